/*
 * Tests stock keeping end to end on databases made for each test: purchase orders, purchases and
 * returns, parts issued by orders, stocktakes, supplier payments, low-stock suggestions and schema
 * upgrades. Typically a slot sets up a MessageRecorder and a TempDatabase, seeds it, drives the
 * Stock, PurchaseOrders or Orders calls, and compares stored columns and refusal messages.
 * checkLedger then confirms that the movements and the stock on hand agree. Quantities are stored
 * in hundredths and money in ten-thousandths, so Q and M build the expected figures.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "check/Consistency.h"
#include "stock/StockLogic.h"
#include "stock/PurchaseOrders.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlQuery>
#include <QTest>

using namespace Stock;

namespace
{

// Parts P1..P3, the service S1, two suppliers; a fixed day.
void seed()
{
    // Document numbers carry this day, as in DD_202101290001, so the expected numbers hold
    // whenever the tests run.
    Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 0)));
    // The safety stock AQKC is in hundredths as well: 500 means 5 units. P3 has none at all, which
    // is NULL and not 0.
    sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX, AQKC) VALUES ('P1', '机油滤清器', '00001', '配件', 500), "
            "('P2', '刹车片', '00002', '配件', 200), ('P3', '火花塞', '00001', '配件', NULL), "
            "('S1', '更换机油', '00005', '服务', NULL)");
    sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '恒通配件'), ('00002', '顺达汽配')");
    // The customer that Order::create enters on each order.
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
}

// Stock counts in hundredths: Q(4.5) is 450.
constexpr qint64 Q(double units)
{
    // The cast cuts toward zero, so half a hundredth is first added away from zero. Q(-6.4)
    // becomes -640.5 and is cut to -640, and a product that falls a hair short of a whole number
    // still lands on it.
    return qint64(units * Quantity::Scale + (units < 0 ? -0.5 : 0.5));
}

// The raw count in hundredths, to be compared with Q(...). A part that never moved has NULL there
// and reads as 0.
qint64 onHand(const char* xmbh)
{
    return sqlValue("SELECT COALESCE(KCSL,0) FROM XM WHERE XMBH=?", { xmbh }).toLongLong();
}

// The average cost in ten-thousandths, to be compared with M(...).raw(). NULL, for a part with no
// cost yet, reads as 0.
qint64 cost(const char* xmbh)
{
    return sqlValue("SELECT COALESCE(CBJ,0) FROM XM WHERE XMBH=?", { xmbh }).toLongLong();
}

// Stock on hand is the sum of the ledger, and each movement starts where the one before it ended.
void checkLedger()
{
    // Each count must come back: a statement that fails would read as 0.
    auto count = [](const char* sql) {
        const QVariant v = sqlValue(sql);
        return v.isValid() ? v.toInt() : -1;
    };
    // A part without movements has a ledger sum of NULL, taken as 0, so its stock on hand must be
    // 0 or NULL.
    QCOMPARE(count("SELECT COUNT(*) FROM XM WHERE COALESCE(KCSL,0) <> "
                   "(SELECT COALESCE(SUM(SL),0) FROM KCLS WHERE KCLS.XMBH=XM.XMBH)"),
        0);
    // Each movement must add up by itself, opening count plus change giving the closing count, and
    // a movement of nothing may not be booked.
    QCOMPARE(count("SELECT COUNT(*) FROM KCLS WHERE QMSL <> QCSL + SL OR SL = 0"), 0);
    // LAG fetches the closing count of the same part's previous movement, with 0 for the first. A
    // chain of 0>1000, 1000>4000 passes; a second movement opening at 900 would be counted.
    QCOMPARE(count("SELECT COUNT(*) FROM (SELECT QCSL, LAG(QMSL, 1, 0) OVER (PARTITION BY XMBH ORDER BY ID) "
                   "AS PREV FROM KCLS) AS T WHERE QCSL <> PREV"),
        0);
}

// Lines given in whole units, as a person reads them.
Purchase purchase(const char* supplier, QVector<DocLine> lines, bool isReturn = false)
{
    Purchase p;
    p.gysbh = QString::fromLatin1(supplier);
    p.isReturn = isReturn;
    p.lines = std::move(lines);
    // Scales what the caller gave, so lines passed in must be whole units and not Q(...), which
    // would be scaled twice. Tests that need fractions set p.lines themselves afterwards.
    for (DocLine& l : p.lines)
        l.quantity *= Quantity::Scale;
    return p;
}

// A header and its cached lines, as the order editor holds them.
struct Order {
    DataSet header;
    DataSet lines;
    QString zdbh;
    explicit Order(const char* number)
        : zdbh(QString::fromLatin1(number))
    {
        header.setTable("WX");
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        open();
    }
    // Reads header and lines again by number. Tests call it before changing a saved order, so that
    // the edits start from the stored rows; for a number not saved yet both sets are empty.
    void open()
    {
        QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh }));
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { zdbh }));
    }
    // Starts a new header and leaves it unposted, so that writing it is left to Orders::SaveOrder.
    void create()
    {
        QVERIFY(header.append());
        header.setValue("ZDBH", zdbh);
        header.setValue("KHBH", "00001");
        header.setValue("SKZT", "1");
    }
    // Takes whole units and a fixed price of 100. A fraction is put in afterwards with setLine.
    void addLine(const char* item, int sl)
    {
        QVERIFY(lines.append());
        lines.setValue("ZDBH", zdbh);
        lines.setValue("XMBH", item);
        lines.setValue("SL", Quantity::fromUnits(sl).toVariant());
        lines.setValue("DJ", M("100").toVariant());
        QVERIFY(lines.post());
    }
    // `row` counts from 0 in the order the lines were entered. The change is posted to the cached
    // lines and reaches the database when the order is saved.
    void setLine(int row, const char* field, const QVariant& v)
    {
        QVERIFY(lines.moveTo(row));
        QVERIFY(lines.edit());
        lines.setValue(field, v);
        QVERIFY(lines.post());
    }
};

} // namespace

class TestStockLogic : public QObject
{
    Q_OBJECT
private slots:
    // Whatever these writes leave must be what the program keeps.
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    // Qt Test runs this after every slot, a failed one included, so a fixed clock or a
    // technician's session does not reach the next test.
    void cleanup()
    {
        Clock::setFixed({});
        Rights::clearSession();
    }

    // An order books nothing; deliveries against it book what arrived, in parts, and move it from 已下单
    // through 部分到货 to 已到货; more than is still to come, or a cancelled order, is refused.
    void purchaseOrderIsReceivedInParts()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QString no;
        // P1 is entered twice, 10 and 2, and must be stored as one line of 12. The total is 12 x
        // 12 + 4 x 80 = 464.
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P1", Q(10), M("12") }, { "P2", Q(4), M("80") }, { "P1", Q(2), M("12") } },
            "周五送", &no));
        QCOMPARE(no, QString("DD_202101290001"));
        QCOMPARE(sqlValue("SELECT ZT || '|' || HJJE FROM CGDD").toString(), QString("1|%1").arg(M("464").raw()));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CGDDL").toInt(), 2); // P1 once, 12 of it
        QCOMPARE(onHand("P1"), 0);

        QString cg;
        // A delivery is booked as a purchase of its own that carries the order's number in DDBH. 5
        // of the 12 arrive, which leaves 7 to come.
        QVERIFY(PurchaseOrders::receive(no, { { "P1", Q(5), M("12"), QString() } }, &cg));
        QCOMPARE(onHand("P1"), Q(5));
        QCOMPARE(sqlValue("SELECT DDBH FROM CG WHERE CGBH=?", { cg }).toString(), no);
        QCOMPARE(sqlValue("SELECT ZT FROM CGDD").toString(), PurchaseOrders::PartlyReceived);
        QVERIFY(!PurchaseOrders::cancelOrder(no));
        QVERIFY(rec.takeOne().contains("不能作废"));
        // 8 is less than the 12 ordered but more than the 7 still to come, so the check has to
        // count what arrived before.
        QVERIFY(!PurchaseOrders::receive(no, { { "P1", Q(8), M("12"), QString() } }));
        QCOMPARE(rec.takeOne(), QString("P1 到货 8，超过订单未到的 7"));
        QVERIFY(!PurchaseOrders::receive(no, { { "P3", Q(1), M("5"), QString() } }));
        QCOMPARE(rec.takeOne(), QString("P3 不在采购订单 DD_202101290001 中"));
        // The price may differ from the ordered one, 12.5 against 12. With these 7 and the 4 of P2
        // nothing is left to come, and the state becomes received.
        QVERIFY(PurchaseOrders::receive(no, { { "P1", Q(7), M("12.5"), QString() }, { "P2", Q(4), M("80"), QString() } }));
        QCOMPARE(onHand("P1"), Q(12));
        QCOMPARE(onHand("P2"), Q(4));
        QCOMPARE(sqlValue("SELECT ZT FROM CGDD").toString(), PurchaseOrders::Received);
        QVector<PurchaseOrders::Outstanding> left;
        QVERIFY(PurchaseOrders::outstanding(no, &left));
        // Lines that have wholly arrived are still listed, with nothing left on them.
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].received, Q(12));
        QCOMPARE(left[0].left(), 0);
        QVERIFY(!PurchaseOrders::receive(no, { { "P2", Q(1), M("80"), QString() } }));
        QVERIFY(rec.takeOne().contains("已到货"));
        checkLedger();
        // The check finds a state its deliveries do not give.
        QCOMPARE(Consistency::check(Store::connection()), QStringList());
        // The state is set wrong by hand to show that the check notices it, and set right again
        // below because the databases are checked for consistency when they close.
        sqlExec("UPDATE CGDD SET ZT='2' WHERE DDBH=?", { no });
        QCOMPARE(Consistency::check(Store::connection()),
            QStringList { QString("CGDD %1/2: the order's state is not what its deliveries say").arg(no) });
        sqlExec("UPDATE CGDD SET ZT='3' WHERE DDBH=?", { no });

        // Nothing arrived yet: it may be cancelled, and then takes nothing more.
        QString second;
        QVERIFY(PurchaseOrders::createOrder("00002", { { "P3", Q(20), M("3") } }, QString(), &second));
        QVERIFY(PurchaseOrders::cancelOrder(second));
        QVERIFY(!PurchaseOrders::receive(second, { { "P3", Q(1), M("3"), QString() } }));
        QVERIFY(rec.takeOne().contains("作废"));
        // The inner query puts the log entries in the order they were written before they are
        // joined into one text: the order with its content, then the change of state.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("NR") + " FROM (SELECT NR FROM RZ WHERE CZ='采购订单' AND DX=? ORDER BY ID) AS T",
                     { second })
                     .toString(),
            QString("下单：供应商 00002，合计 60.00：P3 20 × 3.00,已下单 → 作废"));
        // A technician may not order.
        Rights::setSession("小李", Rights::Role::Technician);
        // The technician's call is otherwise valid, so the refusal can only come from the missing
        // right.
        QVERIFY(!PurchaseOrders::createOrder("00001", { { "P1", Q(1), M("12") } }, QString()));
        QCOMPARE(rec.takeOne(), QString("当前用户（技师）无此权限：仅限老板、前台使用"));
    }

    // An order changed by hand: while nothing arrived anything may change; after a delivery the supplier
    // stays and no line goes below what arrived of it; the state follows what is left to come.
    void purchaseOrderChangedByHand()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QString no;
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P1", Q(10), M("12") } }, QString(), &no));
        // Supplier, quantity, price, lines and remark all change at once, which is allowed while
        // nothing has arrived. The new total is 6 x 11 + 4 x 80 = 386.
        QVERIFY(PurchaseOrders::updateOrder(no, "00002", { { "P1", Q(6), M("11") }, { "P2", Q(4), M("80") } }, "加急"));
        QCOMPARE(sqlValue("SELECT GYSBH || '|' || ZT || '|' || HJJE || '|' || BZ FROM CGDD").toString(),
            QString("00002|1|%1|加急").arg(M("386").raw()));
        // The newest entry has to show the content before and after the change, not only that
        // there was one.
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='采购订单' ORDER BY ID DESC LIMIT 1").toString(),
            QString("修改：供应商 00001，合计 120.00：P1 10 × 12.00 → 供应商 00002，合计 386.00：P1 6 × 11.00，P2 4 × 80.00"));
        // From here on 4 of the 6 P1 have arrived and none of the P2, the position in which each
        // refusal below is tried.
        QVERIFY(PurchaseOrders::receive(no, { { "P1", Q(4), M("11"), QString() } }));

        // One call per row, each breaking one rule. Leaving P1 out altogether gets the same
        // message as lowering it to 3, since both go below the 4 that arrived.
        const struct {
            const char* supplier;
            QVector<PurchaseOrders::Line> lines;
            const char* message;
        } refused[] = {
            { "00001", { { "P1", Q(6), M("11") }, { "P2", Q(4), M("80") } }, "采购订单 DD_202101290001 已有到货，不能更换供应商" },
            { "00002", { { "P1", Q(3), M("11") }, { "P2", Q(4), M("80") } }, "P1 已到货 4，订购数量不能少于已到货的数量" },
            { "00002", { { "P2", Q(4), M("80") } }, "P1 已到货 4，订购数量不能少于已到货的数量" },
            { "00002", {}, "采购订单没有明细" },
            { "00002", { { "P1", Q(0), M("11") } }, "P1 的订购数量必须大于0" },
            { "", { { "P1", Q(6), M("11") } }, "请选择供应商" },
        };
        for (const auto& r : refused) {
            QVERIFY(!PurchaseOrders::updateOrder(no, r.supplier, r.lines, QString()));
            QCOMPARE(rec.takeOne(), QString::fromUtf8(r.message));
        }
        // After all the refusals the order still has both of its lines.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CGDDL").toInt(), 2);

        // What is left to come is dropped: the order is wholly received, and no longer changed.
        QVERIFY(PurchaseOrders::updateOrder(no, "00002", { { "P1", Q(4), M("11") } }, QString()));
        // P1 is lowered to exactly the 4 that arrived and P2 is dropped, which is allowed because
        // none of it came. Nothing is left to come, so the state turns to 3, and the total is 4 x
        // 11 = 44.
        QCOMPARE(sqlValue("SELECT ZT || '|' || HJJE FROM CGDD").toString(), QString("3|%1").arg(M("44").raw()));
        QVERIFY(sqlValue("SELECT NR FROM RZ WHERE CZ='采购订单' ORDER BY ID DESC LIMIT 1").toString().endsWith("；部分到货 → 已到货"));
        QVERIFY(!PurchaseOrders::updateOrder(no, "00002", { { "P1", Q(5), M("11") } }, QString()));
        QCOMPARE(rec.takeOne(), QString("采购订单 DD_202101290001 的状态是“已到货”，不能修改"));
        checkLedger();
        Rights::setSession("小李", Rights::Role::Technician);
        QVERIFY(!PurchaseOrders::updateOrder(no, "00002", { { "P1", Q(4), M("11") } }, QString()));
        QCOMPARE(rec.takeOne(), QString("当前用户（技师）无此权限：仅限老板、前台使用"));
    }

    // A supplier's payables by document: payments and returns settle the oldest purchases first.
    void supplierDocumentsShowPaidAndDue()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // Three documents in time order: purchases of 100 and 50, then a return of 20. The balance
        // is 130, the figure that paySupplier is given as the one the user saw.
        QVERIFY(Stock::savePurchase({ "00001", false, QString(), { { "P1", Q(10), M("10"), QString() } } }, false));
        QVERIFY(Stock::savePurchase({ "00001", false, QString(), { { "P2", Q(1), M("50"), QString() } } }, false));
        QVERIFY(Stock::savePurchase({ "00001", true, QString(), { { "P1", Q(2), M("10"), QString() } } }, false));
        QVERIFY(Stock::paySupplier("00001", M("90"), M("130"), "00001", QString(), nullptr));
        QVector<Stock::SupplierDocument> docs;
        QVERIFY(Stock::supplierDocuments("00001", &docs));
        QCOMPARE(docs.size(), 3);
        QCOMPARE(docs[0].paid, M("100"));
        QCOMPARE(docs[0].due(), Money());
        QCOMPARE(docs[1].paid, M("10")); // 90 paid + 20 returned, less the first 100
        QCOMPARE(docs[1].due(), M("40"));
        QVERIFY(docs[2].isReturn);
        QCOMPARE(docs[2].amount, M("20"));
        // The dues of the documents must add up to the supplier's balance: 0 + 40 on the purchases
        // against 100 + 50 - 20 - 90 = 40. This holds only if the return itself adds nothing.
        Money due;
        for (const auto& d : docs)
            due += d.due();
        Stock::Balance b;
        QVERIFY(Stock::supplierBalance("00001", &b));
        QCOMPARE(due, b.owed());
    }

    // 生成采购单 drafts one order per supplier, each part from the supplier it was last bought from; a part
    // never bought is named and left out.
    void lowStockDraftsOneOrderPerSupplier()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // All three parts get a safety stock of 5 units, so that P3, which had none, falls under
        // it too.
        sqlExec("UPDATE XM SET AQKC=500 WHERE XMBH IN ('P1', 'P2', 'P3')");
        // P1 is bought first from 00002 and then from 00001, so the later supplier must win. P2
        // comes from 00002 only, and P3 is never bought.
        QVERIFY(Stock::savePurchase({ "00002", false, QString(), { { "P1", Q(1), M("10"), QString() } } }, false));
        QVERIFY(Stock::savePurchase({ "00001", false, QString(), { { "P1", Q(1), M("11"), QString() } } }, false));
        QVERIFY(Stock::savePurchase({ "00002", false, QString(), { { "P2", Q(1), M("70"), QString() } } }, false));
        QStringList numbers;
        QStringList unplaced;
        QVERIFY(PurchaseOrders::draftFromLowStock(Clock::today(), &numbers, &unplaced));
        QCOMPARE(numbers.size(), 2);
        QCOMPARE(unplaced, QStringList { "P3 火花塞" });
        // With nothing used so far, the drafts only fill up to the safety stock: P1 has 2 of 5 and
        // gets 3, P2 has 1 of 5 and gets 4.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("X") + " FROM (SELECT D.GYSBH || ':' || L.XMBH || ':' || L.SL AS X FROM CGDD AS D "
                          "JOIN CGDDL AS L ON L.DDBH=D.DDBH ORDER BY D.GYSBH, L.XMBH) AS T")
                     .toString(),
            QString("00001:P1:%1,00002:P2:%2").arg(Q(3)).arg(Q(4)));
        QCOMPARE(onHand("P1"), Q(2)); // drafting books nothing
    }

    void upgradedFileEqualsNewFile()
    {
        SKIP_ON_SERVER("the server's own upgrade is checked below");
        MessageRecorder rec;
        QString fresh;
        // Lists each table, index and trigger with the SQL it was made by, sorted by name so that
        // the order of creation does not matter. SQLite's own objects are left out.
        auto schemaText = [] {
            QStringList out;
            QSqlQuery q(Store::connection());
            q.exec("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
            while (q.next())
                out << q.value(0).toString() + ' ' + q.value(1).toString() + ' ' + q.value(2).toString();
            return out;
        };
        {
            // The first database only supplies the schema of a new file. It goes out of scope
            // before the second one is opened.
            TempDatabase db;
            fresh = schemaText().join('\n');
        }
        TempDatabase db;
        for (const QString& sql : olderVersionStatements(5)) // as version 5 left a file
            sqlExec(sql);
        // Rows in the columns version 5 had, without stock or cost, to see what the upgrade makes
        // of existing data.
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '滤清器', '00001', '配件')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL) VALUES ('WX_202101290001', 'P1', 200)");
        // The upgrade runs when a file is opened, so the database is closed and opened again by
        // its path.
        Store::closeDatabase();
        QString error;
        QVERIFY2(Store::openDatabase(db.path(), &error), qPrintable(error));
        QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
        QCOMPARE(schemaText().join('\n'), fresh);
        // Old rows: nothing in stock, no cost yet.
        QCOMPARE(onHand("P1"), Q(0));
        // A line entered before costs were kept has NULL for its cost, not 0, which would read as
        // a part that cost nothing.
        QVERIFY(sqlValue("SELECT CBJ FROM WXL").isNull());
        checkLedger();
        QCOMPARE(rec.count(), 0);
    }

    // A server database of the version before stock (the version that brought the server) is upgraded
    // when the program connects, and ends as a new one does.
    void serverDatabaseUpgradesToStock()
    {
        SKIP_ON_SERVER_ONLY();
        MessageRecorder rec;
        // Describes the server's schema as text: columns with their types, then indexes, then
        // triggers. Columns are sorted by name, so one added at the end by the upgrade compares
        // equal to one created in its place.
        auto schemaText = [] {
            QStringList out;
            QSqlQuery q(Store::connection());
            q.exec("SELECT table_name || '.' || column_name || ' ' || data_type FROM information_schema.columns "
                   "WHERE table_schema = current_schema() ORDER BY table_name, column_name");
            while (q.next())
                out << q.value(0).toString();
            q.exec("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() ORDER BY indexname");
            while (q.next())
                out << q.value(0).toString();
            q.exec("SELECT trigger_name || ' ' || event_manipulation || ' ' || action_timing FROM "
                   "information_schema.triggers ORDER BY 1");
            while (q.next())
                out << q.value(0).toString();
            return out;
        };
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        const QStringList fresh = schemaText();
        // Takes the new database back to version 5. The trigger goes before its function, since
        // PostgreSQL refuses to drop a function that a trigger still uses.
        for (const char* sql : { "DROP TRIGGER TR_WXL_CBJ ON WXL", "DROP FUNCTION WXL_CBJ()", "DROP TABLE GYS",
                 "DROP TABLE CG", "DROP TABLE CGL", "DROP TABLE GYFK", "DROP TABLE PD", "DROP TABLE KCLS",
                 "DROP INDEX IX_XM_XMLX", "ALTER TABLE XM DROP COLUMN CBJ", "ALTER TABLE XM DROP COLUMN KCSL",
                 "ALTER TABLE XM DROP COLUMN AQKC", "ALTER TABLE XM DROP COLUMN PP", "ALTER TABLE XM DROP COLUMN ZLLB",
                 "ALTER TABLE XM DROP COLUMN HW", "ALTER TABLE WXL DROP COLUMN CBJ",
                 "ALTER TABLE WX DROP COLUMN BBH", "UPDATE VARNEL_SCHEMA SET VERSION = 5" })
            sqlExec(sql);
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '滤清器', '00001', '配件')");
        Store::closeDatabase();
        QString error;
        QVERIFY2(Store::openServer(TempDatabase::server(db.serverName()), &error), qPrintable(error));
        QCOMPARE(sqlValue("SELECT VERSION FROM VARNEL_SCHEMA").toInt(), Store::SchemaVersion);
        QCOMPARE(schemaText(), fresh);
        QCOMPARE(onHand("P1"), Q(0));
        // Booking a movement shows that the upgraded tables can be used and not only that they
        // look the same.
        stockUp("P1", 3);
        QCOMPARE(onHand("P1"), Q(3));
        checkLedger();
    }

    void typedInput_data()
    {
        // The two parsers differ on purpose in two rows: a quantity must be above zero with at
        // most two decimals, while a cost may be zero and takes a third decimal.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("quantityOk");
        QTest::addColumn<bool>("costOk");
        QTest::newRow("whole") << "3" << true << true;
        QTest::newRow("decimal") << "2.5" << true << true;
        QTest::newRow("hundredths") << "0.25" << true << true;
        QTest::newRow("third decimal") << "2.555" << false << true;
        QTest::newRow("zero") << "0" << false << true;
        QTest::newRow("negative") << "-1" << false << false;
        QTest::newRow("text") << "abc" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("huge") << "99999999999" << false << false;
    }
    void typedInput()
    {
        QFETCH(QString, text);
        QFETCH(bool, quantityOk);
        QFETCH(bool, costOk);
        qint64 q = 0;
        Money m;
        QString why;
        QCOMPARE(parseQuantity(text, &q, &why), quantityOk);
        // A reason must be given exactly when the text is refused, and none when it is accepted.
        QCOMPARE(why.isEmpty(), quantityOk);
        // Cleared so that a reason left by the quantity is not taken for one given by the cost.
        why.clear();
        QCOMPARE(parseCost(text, &m, &why), costOk);
        QCOMPARE(why.isEmpty(), costOk);
    }

    // The quantities here are plain numbers. They only act as weights, so the average is the same
    // whether they count units or hundredths.
    void movingAverages()
    {
        // 10 at 5.00, then 30 at 7.00: (50 + 210) / 40 = 6.50.
        QCOMPARE(movingAverage(10, M("5"), 30, M("7")), M("6.5"));
        // Nothing (or less) on hand: the purchase cost.
        QCOMPARE(movingAverage(0, M("5"), 3, M("7")), M("7"));
        QCOMPARE(movingAverage(-2, M("5"), 3, M("7")), M("7"));
        // 3 at 1.0000 and 1 at 0.0001 -> 0.750025, rounded half up to 0.7500 (exactly: 3.0001/4 = 0.750025).
        QCOMPARE(movingAverage(3, M("1"), 1, M("0.0001")), M("0.7500"));
        QCOMPARE(movingAverage(1, M("0.0001"), 1, M("0.0002")), M("0.0002")); // 0.00015 rounds up
    }

    void purchasesReceiveAndReturn()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QString no;
        // The document's total, checked below, is 10 x 5 + 4 x 80 = 370.
        QVERIFY(savePurchase(purchase("00001", { { "P1", 10, M("5"), {} }, { "P2", 4, M("80"), "前轮" } }), false, &no));
        QCOMPARE(no, QString("CG_202101290001"));
        QVERIFY(savePurchase(purchase("00002", { { "P1", 30, M("7"), {} } }), false, &no));
        QCOMPARE(no, QString("CG_202101290002"));
        checkLedger();
        QCOMPARE(onHand("P1"), Q(40));
        // The average after both purchases: (10 x 5 + 30 x 7) / 40 = 6.5.
        QCOMPARE(cost("P1"), M("6.5").raw());
        QCOMPARE(sqlValue("SELECT HJJE FROM CG WHERE CGBH='CG_202101290001'").toLongLong(), M("370").raw());
        // The ledger of P1 as type, change, opening and closing count, in hundredths: 10 units
        // from 0 to 1000, then 30 from 1000 to 4000.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("LX || ':' || SL || ':' || QCSL || '>' || QMSL") + " FROM "
                          "(SELECT * FROM KCLS WHERE XMBH='P1' ORDER BY ID) AS T")
                     .toString(),
            QString("1:1000:0>1000,1:3000:1000>4000"));

        // A return takes stock back at its own price and leaves the average as it is.
        QVERIFY(savePurchase(purchase("00002", { { "P1", 5, M("7"), {} } }, true), false, &no));
        // Returns are numbered in a series of their own, CT, so the first one is 0001 although two
        // purchases came before it.
        QCOMPARE(no, QString("CT_202101290001"));
        QCOMPARE(onHand("P1"), Q(35));
        QCOMPARE(cost("P1"), M("6.5").raw());
        QCOMPARE(sqlValue("SELECT CGLX FROM CG WHERE CGBH=?", { no }).toString(), QString("2"));
        checkLedger();
        QCOMPARE(rec.count(), 0);

        // Refused with a message, nothing written.
        const int documents = sqlValue("SELECT COUNT(*) FROM CG").toInt();
        // Each row breaks one rule. Where the fault is in a line, the message must name that line,
        // counted from 1.
        const struct {
            Purchase p;
            const char* message;
        } refused[] = {
            { purchase("00001", { { "S1", 1, M("5"), {} } }), "第1行：“S1”是服务项目，不能采购" },
            { purchase("", { { "P1", 1, M("5"), {} } }), "供应商不能为空值" },
            { purchase("00009", { { "P1", 1, M("5"), {} } }), "供应商“00009”不存在" },
            { purchase("00001", {}), "请至少录入一行明细" },
            { purchase("00001", { { "P1", 1, M("5"), {} }, { "P2", 0, M("5"), {} } }), "第2行：数量必须大于0" },
            { purchase("00001", { { "P1", 1, M("-5"), {} } }), "第1行：单价不能小于0" },
            { purchase("00001", { { "PX", 1, M("5"), {} } }), "第1行：项目编号“PX”不存在" },
        };
        for (const auto& r : refused) {
            QVERIFY(!savePurchase(r.p, false));
            // The whole list of messages is compared, so a second message for the same refusal
            // would fail as well.
            QCOMPARE(rec.take(), QStringList { QString::fromUtf8(r.message) });
        }
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CG").toInt(), documents);

        // Returning more than is on hand: refused unless the user agreed to go below zero.
        const Purchase tooMany = purchase("00001", { { "P2", 6, M("80"), {} } }, true);
        // returnShortages only reports and writes nothing: 6 are to go back and 4 are there.
        QCOMPARE(returnShortages(tooMany).size(), 1);
        QCOMPARE(returnShortages(tooMany).at(0).onHand, Q(4));
        QVERIFY(!savePurchase(tooMany, false));
        QVERIFY(rec.takeOne().contains("库存不足"));
        QCOMPARE(onHand("P2"), Q(4));
        // The last argument says that the user agreed to go below zero. 4 - 6 leaves -2.
        QVERIFY(savePurchase(tooMany, true));
        QCOMPARE(onHand("P2"), Q(-2));
        checkLedger();
        // A purchase into negative stock takes its own cost as the average.
        QVERIFY(savePurchase(purchase("00001", { { "P2", 10, M("90"), {} } }), false));
        // -2 + 10 = 8. A weighted average has no meaning with a negative count, so the cost
        // becomes the 90 of this purchase.
        QCOMPARE(onHand("P2"), Q(8));
        QCOMPARE(cost("P2"), M("90").raw());
        checkLedger();
    }

    void failureHalfWayLeavesNothing()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(savePurchase(purchase("00001", { { "P1", 10, M("5"), {} }, { "P3", 10, M("2"), {} } }), false));
        // Makes each ledger entry for P3 fail while P1 still goes through. Documents below list P1
        // first, so the failure comes after something has already been booked.
        sqlRefuse("boom", "KCLS", "INSERT", "boom", "NEW.XMBH='P3'");

        // A purchase whose second movement fails.
        QVERIFY(!savePurchase(purchase("00001", { { "P1", 5, M("9"), {} }, { "P3", 1, M("2"), {} } }), false));
        QVERIFY(rec.takeOne().contains("boom"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CG").toInt(), 1);
        QCOMPARE(onHand("P1"), Q(10));
        // Had the first line stayed, 10 at 5 and 5 at 9 would have moved the average to 6.3333.
        QCOMPARE(cost("P1"), M("5").raw());
        checkLedger();

        // An order whose second part fails to issue: header, lines and the first issue all go.
        Order o("WX_202101290001");
        o.create();
        o.addLine("P1", 2);
        o.addLine("P3", 1);
        // Told means that the message has already been shown, which the next line reads from the
        // recorder.
        QCOMPARE(Orders::SaveOrder(o.header, o.lines).error, Orders::SaveResult::Error::Told);
        QVERIFY(rec.takeOne().contains("boom"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 0);
        QCOMPARE(onHand("P1"), Q(10));
        checkLedger();

        // A stocktake whose second adjustment fails.
        QVERIFY(!bookStocktake({ { "P1", Q(7) }, { "P3", Q(3) } }, {}));
        QVERIFY(rec.takeOne().contains("boom"));
        // The first adjustment would have set P1 to 7. It must be undone together with the
        // stocktake's own record.
        QCOMPARE(onHand("P1"), Q(10));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM PD").toInt(), 0);
        checkLedger();

        // With the obstacle gone the very same header and lines are saved again, so the failed
        // attempt must have left them pending. Stock becomes 10 - 2 = 8 and 10 - 1 = 9.
        sqlDropRefusal("boom", "KCLS");
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        QCOMPARE(onHand("P1"), Q(8));
        QCOMPARE(onHand("P3"), Q(9));
        checkLedger();

        // Deleting the order, refused at its header after its parts went back: they stay issued.
        o.open();
        // Now the failure sits at the last step of a deletion, the header, when the lines and the
        // returned parts have been dealt with. All of that has to be undone.
        sqlRefuse("boom2", "WX", "DELETE", "boom2");
        QVERIFY(!Orders::DeleteOrder(o.header));
        QVERIFY(rec.takeOne().contains("boom2"));
        QCOMPARE(onHand("P1"), Q(8));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 2);
        checkLedger();
        sqlDropRefusal("boom2", "WX");

        // A purchase return whose second line fails.
        sqlRefuse("boom", "KCLS", "INSERT", "boom", "NEW.XMBH='P3'");
        QVERIFY(!savePurchase(purchase("00001", { { "P1", 1, M("5"), {} }, { "P3", 1, M("2"), {} } }, true), false));
        QVERIFY(rec.takeOne().contains("boom"));
        QCOMPARE(onHand("P1"), Q(8));
        // Only the first purchase is there, so the refused return left no document.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CG").toInt(), 1);
        checkLedger();
    }

    void ordersIssueTheirParts()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(savePurchase(purchase("00001", { { "P1", 10, M("5"), {} }, { "P2", 10, M("80"), {} } }), false));

        Order o("WX_202101290001");
        o.create();
        // P1 is on two lines, 2 and 1, with a service between them, to see that the lines of one
        // part are counted together and the service is passed over.
        o.addLine("P1", 2);
        o.addLine("S1", 1);
        o.addLine("P1", 1);
        o.addLine("P2", 4);
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        QCOMPARE(onHand("P1"), Q(7));
        QCOMPARE(onHand("P2"), Q(6));
        checkLedger();
        // Each part line keeps its cost at issue; a service has none.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("XMBH || '=' || COALESCE(CAST(CBJ AS TEXT), '-')") + " FROM "
                          "(SELECT * FROM WXL ORDER BY ID) AS T")
                     .toString(),
            QString("P1=50000,S1=-,P1=50000,P2=800000"));
        // The ledger has one movement for each part, not one for each line: 300 of P1 for its two
        // lines and 400 of P2, each at its average cost at the time.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("LX || ':' || SL || ':' || DJ") + " FROM KCLS WHERE DJBH=?", { o.zdbh })
                     .toString(),
            QString("3:-300:50000,3:-400:800000"));

        // A later purchase changes the average; the lines issued before keep their cost.
        QVERIFY(savePurchase(purchase("00001", { { "P1", 7, M("7"), {} } }), false));
        // 7 left at 5 and 7 bought at 7 give (35 + 49) / 14 = 6.
        QCOMPARE(cost("P1"), M("6").raw());

        // Saving again issues only the difference: one more P1, two P2 back, the P1 line given to P3.
        o.open();
        QVERIFY(o.header.edit());
        o.setLine(0, "SL", Quantity::fromUnits(3).toVariant()); // P1 2 -> 3
        o.setLine(3, "SL", Quantity::fromUnits(2).toVariant()); // P2 4 -> 2
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        // 7 + 7 bought - 1 more issued = 13. Issuing the whole line again would have left less.
        QCOMPARE(onHand("P1"), Q(13));
        QCOMPARE(onHand("P2"), Q(8));
        // The enlarged line keeps the cost of 5.00 from its first issue, although the average is
        // 6.00 by now.
        QCOMPARE(sqlValue("SELECT CBJ FROM WXL WHERE XMBH='P1' ORDER BY ID LIMIT 1").toLongLong(), 50000LL);
        checkLedger();

        // The second P1 line (1) becomes a P3 line: one P1 back, one P3 out at P3's cost.
        QVERIFY(savePurchase(purchase("00001", { { "P3", 5, M("2"), {} } }), false));
        o.open();
        QVERIFY(o.header.edit());
        // Row 2 is the second P1 line; the rows are P1, S1, P1, P2. With another part on it the
        // line must take that part's cost, 2.00, instead of the one it had.
        o.setLine(2, "XMBH", "P3");
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        QCOMPARE(onHand("P1"), Q(14));
        QCOMPARE(onHand("P3"), Q(4));
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("XMBH || '=' || COALESCE(CAST(CBJ AS TEXT), '-')") + " FROM "
                          "(SELECT * FROM WXL ORDER BY ID) AS T")
                     .toString(),
            QString("P1=50000,S1=-,P3=20000,P2=800000"));
        checkLedger();

        // Stock counts hundredths as the lines do: 1.5 of a part on an order takes 1.5.
        Order half("WX_202101290002");
        half.create();
        half.addLine("P3", 1);
        // addLine takes whole units only, so the line is entered as 1 and then set to 150
        // hundredths. 4 - 1.5 leaves 2.5.
        half.setLine(0, "SL", Quantity::fromRaw(150).toVariant());
        QVERIFY(Orders::SaveOrder(half.header, half.lines));
        QCOMPARE(onHand("P3"), Q(2.5));
        checkLedger();
    }

    // Bulk oil by the litre: every movement keeps its hundredths, and the average cost weighs them.
    void fractionsMoveExactly()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // Started without lines because purchase() scales whole units; the lines set below are
        // already in hundredths.
        Purchase p = purchase("00001", {});
        p.lines = { { "P1", Q(20.5), M("30"), {} }, { "P2", Q(0.25), M("33.3333"), {} } };
        QVERIFY(savePurchase(p, false));
        QCOMPARE(onHand("P1"), Q(20.5));
        // 0.25 x 33.3333 = 8.333325: the cost of four decimals, as a whole quantity's would be.
        QCOMPARE(sqlValue("SELECT JE FROM CGL WHERE XMBH='P2'").toLongLong(), M("8.3333").raw());
        // 20.5 x 30 = 615, plus the 8.3333 as rounded on its line, so the total is the sum of the
        // rounded lines.
        QCOMPARE(sqlValue("SELECT HJJE FROM CG").toLongLong(), M("615").raw() + M("8.3333").raw());
        p.lines = { { "P1", Q(4.5), M("41"), {} } };
        QVERIFY(savePurchase(p, false));
        // (20.5 x 30 + 4.5 x 41) / 25 = 799.5 / 25 = 31.98.
        QCOMPARE(cost("P1"), M("31.98").raw());

        Order o("WX_202101290001");
        o.create();
        // Three lines of the same part: 4.5 + 1.5 + 0.4 = 6.4, which goes out as a single movement
        // of -640.
        for (qint64 sl : { Q(4.5), Q(1.5), Q(0.4) }) {
            o.addLine("P1", 1);
            o.setLine(o.lines.rowCount() - 1, "SL", Quantity::fromRaw(sl).toVariant());
        }
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        QCOMPARE(onHand("P1"), Q(25 - 6.4));
        QCOMPARE(sqlValue("SELECT SL FROM KCLS WHERE DJBH=?", { o.zdbh }).toLongLong(), Q(-6.4));
        // A tenth more on one line issues that tenth.
        o.open();
        QVERIFY(o.header.edit());
        o.setLine(2, "SL", Quantity::fromRaw(Q(0.5)).toVariant());
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        QCOMPARE(onHand("P1"), Q(25 - 6.5));
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("CAST(SL AS TEXT)") + " FROM (SELECT * FROM KCLS WHERE DJBH=? "
                          "ORDER BY ID) AS T", { o.zdbh }).toString(),
            QString("-640,-10"));
        // Counted at 18.25: the stocktake books the quarter litre short.
        QVERIFY(bookStocktake({ { "P1", Q(18.25) } }, {}));
        // 18.5 was on record after the order, 25 - 6.5, so the count of 18.25 books -0.25.
        QCOMPARE(onHand("P1"), Q(18.25));
        QCOMPARE(rec.count(), 0);
        checkLedger();

        // What is short is said in the units a person reads.
        o.open();
        QVERIFY(o.header.edit());
        // The line goes from 4.5 to 30, so only the 25.5 on top of what was already issued is
        // needed, and that is the figure the question must show.
        o.setLine(0, "SL", Quantity::fromRaw(Q(30)).toVariant());
        // The question about short stock is answered with no, and the save then gives up.
        rec.answer(false);
        QCOMPARE(Orders::SaveOrder(o.header, o.lines).error, Orders::SaveResult::Error::Told);
        QVERIFY(rec.takeOne().contains("“P1 机油滤清器” 现有 18.25，需要 25.5"));
    }

    // A part marked 整件 takes no fraction on any document; a stocktake may bring a stray fraction back.
    void wholePartsRefuseFractions()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        stockUp("P1", 5);
        stockUp("P2", 10);
        // The half unit is put in directly, and the next statement adds the matching ledger row
        // from 1000 to 1050. Without that row checkLedger would find the two apart.
        sqlExec("UPDATE XM SET KCSL=KCSL+50 WHERE XMBH='P2'"); // 10.5, from before it was marked
        sqlExec("INSERT INTO KCLS (XMBH, LX, DJBH, SL, QCSL, QMSL) VALUES ('P2', '5', 'PD_old', 50, 1000, 1050)");
        // Marked only now, when a fraction is already in stock, because afterwards none could be
        // bought.
        sqlExec("UPDATE XM SET ZJ=1 WHERE XMBH='P2'");
        const QString refused = "“P2 刹车片”按整件计，数量不能有小数";

        Purchase p = purchase("00001", {});
        p.lines = { { "P1", Q(1), M("5"), {} }, { "P2", Q(1.5), M("80"), {} } };
        QVERIFY(!savePurchase(p, false));
        QCOMPARE(rec.take(), QStringList { "第2行：" + refused });

        Order o("WX_202101290001");
        o.create();
        o.addLine("P1", 1);
        o.addLine("P2", 1);
        o.setLine(1, "SL", Quantity::fromRaw(Q(0.5)).toVariant());
        const auto problem = Orders::CheckLines(o.lines);
        QVERIFY(problem);
        QCOMPARE(problem->row, 1);
        QCOMPARE(problem->field, QString("SL"));
        QCOMPARE(problem->message, "第2行：" + refused);
        QVERIFY(!Orders::SaveOrder(o.header, o.lines));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        // Empties the recorder, so that the count of messages at the end covers only what follows.
        rec.take();
        // The same line in whole units goes.
        o.setLine(1, "SL", Quantity::fromUnits(2).toVariant());
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        // 10.5 - 2 = 8.5. The stray half on hand does not matter; only the quantity on the line
        // must be whole.
        QCOMPARE(onHand("P2"), Q(8.5));

        // What has to be whole is the counted figure, not the difference: 7.5 is refused, while 8
        // is accepted although it books -0.5.
        QVERIFY(!bookStocktake({ { "P2", Q(7.5) } }, {}));
        QVERIFY(rec.takeOne().contains(refused));
        QVERIFY(bookStocktake({ { "P2", Q(8) } }, {}));
        QCOMPARE(onHand("P2"), Q(8));
        checkLedger();
        // A part that is not marked takes its fraction.
        p.lines = { { "P1", Q(1.5), M("5"), {} } };
        QVERIFY(savePurchase(p, false));
        QCOMPARE(rec.count(), 0);
    }

    // A file of the version that counted whole units keeps every quantity, now in hundredths.
    void upgradeKeepsWholeQuantities()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(savePurchase(purchase("00001", { { "P1", 12, M("5"), {} } }), false));
        QVERIFY(bookStocktake({ { "P1", Q(11) } }, {}));
        // Back to the old units and the old version, as that version left the file.
        for (const char* sql : { "UPDATE XM SET KCSL = KCSL / 100, AQKC = AQKC / 100", "UPDATE CGL SET SL = SL / 100",
                 "UPDATE KCLS SET SL = SL / 100, QCSL = QCSL / 100, QMSL = QMSL / 100", "ALTER TABLE XM DROP COLUMN ZJ" })
            sqlExec(sql);
        // The raw count is 11 now, plain units, which shows that the step back worked before the
        // upgrade is tried.
        QCOMPARE(onHand("P1"), 11LL);
        // The server keeps the version in a table of its own, SQLite in the file's user_version.
        sqlExec(db.onServer() ? "UPDATE VARNEL_SCHEMA SET VERSION = 12" : "PRAGMA user_version = 12");
        Store::closeDatabase();
        QString error;
        QVERIFY2(db.onServer() ? Store::openServer(TempDatabase::server(db.serverName()), &error)
                               : Store::openDatabase(db.path(), &error),
            qPrintable(error));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        QCOMPARE(onHand("P1"), Q(11));
        QCOMPARE(sqlValue("SELECT AQKC FROM XM WHERE XMBH='P1'").toLongLong(), Q(5));
        QCOMPARE(sqlValue("SELECT SL FROM CGL").toLongLong(), Q(12));
        // The whole chain must be multiplied, opening and closing counts too. Scaling only the
        // changes would break the link between movements.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("SL || ':' || QCSL || '>' || QMSL") + " FROM "
                          "(SELECT * FROM KCLS ORDER BY ID) AS T")
                     .toString(),
            QString("1200:0>1200,-100:1200>1100"));
        // The mark for whole parts was dropped above, so the upgrade must bring the column back,
        // with old parts not marked.
        QCOMPARE(sqlValue("SELECT COALESCE(ZJ,0) FROM XM WHERE XMBH='P1'").toInt(), 0);
        checkLedger();
        QCOMPARE(rec.count(), 0);
    }

    void belowZeroIsAskedOrForbidden()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(savePurchase(purchase("00001", { { "P1", 2, M("5"), {} } }), false));

        Order o("WX_202101290001");
        o.create();
        o.addLine("P1", 3);
        // Declined: nothing written, the order still being entered.
        rec.answer(false);
        QCOMPARE(Orders::SaveOrder(o.header, o.lines).error, Orders::SaveResult::Error::Told);
        QCOMPARE(rec.titles(), QStringList { "库存不足" });
        QVERIFY(rec.takeOne().contains("“P1 机油滤清器” 现有 2，需要 3"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        // The header still waits to be inserted, so the user can go on with the order, and the
        // test saves the same one again below.
        QCOMPARE(o.header.state(), DataSet::State::Insert);
        QCOMPARE(onHand("P1"), Q(2));

        // Forbidden by the preference: refused without a question.
        setNegativeStockAllowed(false);
        QVERIFY(!negativeStockAllowed());
        QVERIFY(!Orders::SaveOrder(o.header, o.lines));
        // Only the refusal is recorded, and no answer is set for this attempt. The preference is
        // checked before anything is written.
        QVERIFY(rec.takeOne().startsWith("库存不足，不能保存"));
        QCOMPARE(onHand("P1"), Q(2));

        // Allowed again and accepted: stock goes below zero.
        setNegativeStockAllowed(true);
        // One answer is given for the one question that this save asks. 2 - 3 leaves -1.
        rec.answer(true);
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        QVERIFY(rec.takeOne().contains("库存不足"));
        QCOMPARE(onHand("P1"), Q(-1));
        checkLedger();

        // Saving again without a change asks nothing.
        o.open();
        QVERIFY(o.header.edit());
        // Nothing more is to be issued, so there is nothing to ask, although the stock is already
        // below zero.
        QVERIFY(Orders::SaveOrder(o.header, o.lines));
        QCOMPARE(rec.count(), 0);

        // Deleting the order returns its parts.
        QVERIFY(Orders::DeleteOrder(o.header));
        QCOMPARE(onHand("P1"), Q(2));
        // Deleting adds an opposite movement of type 4 and leaves the issue of type 3 in place.
        // The ledger is only ever added to here.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("LX || ':' || SL") + " FROM KCLS WHERE DJBH=?", { o.zdbh }).toString(),
            QString("3:-300,4:300"));
        checkLedger();
    }

    void stocktakeBooksDifferences()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(savePurchase(purchase("00001", { { "P1", 10, M("5"), {} }, { "P2", 3, M("80"), {} } }), false));
        QString no;
        int booked = -1;
        // P1 is counted 2 short, P2 exactly as recorded, and P3, which never had a movement, turns
        // up with 4.
        QVERIFY(bookStocktake({ { "P1", Q(8) }, { "P2", Q(3) }, { "P3", Q(4) } }, "年底盘点", &no, &booked));
        QCOMPARE(no, QString("PD_202101290001"));
        // Two adjustments are booked and not three, since P2 shows no difference and the ledger
        // has no movements of zero.
        QCOMPARE(booked, 2);
        QCOMPARE(onHand("P1"), Q(8));
        QCOMPARE(onHand("P3"), Q(4));
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("XMBH || ':' || SL || ':' || QCSL || '>' || QMSL") + " FROM KCLS "
                          "WHERE LX='5'")
                     .toString(),
            QString("P1:-200:1000>800,P3:400:0>400"));
        QCOMPARE(cost("P1"), M("5").raw()); // adjustments leave the average
        checkLedger();
        QVERIFY(!bookStocktake({ { "P1", Q(-1) } }, {}));
        QCOMPARE(rec.takeOne(), QString("“P1”的实盘数量必须是不小于0的数字"));
        QVERIFY(!bookStocktake({ { "S1", Q(1) } }, {}));
        QVERIFY(rec.takeOne().contains("服务项目"));
        // The refused counts left no record, so the first stocktake is still the only one.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM PD").toInt(), 1);
        checkLedger();
    }

    // A technician changes nothing, whichever screen asks: every stock write refuses again.
    void technicianWritesNoStock()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Rights::setSession("小李", Rights::Role::Technician);
        // The wording comes from Rights itself, so the test follows it when the text changes.
        const QString denied = Rights::deniedText(Rights::Action::ChangeData);
        QVERIFY(!savePurchase(purchase("00001", { { "P1", 10, M("5"), {} } }), false));
        QVERIFY(rec.takeOne().endsWith(denied));
        QVERIFY(!bookStocktake({ { "P1", Q(3) } }, {}));
        QVERIFY(rec.takeOne().endsWith(denied));
        QVERIFY(!paySupplier("00001", M("1"), M("0"), "00001", {}));
        QVERIFY(rec.takeOne().endsWith(denied));
        // The session is ended before the tables are looked at. Both counts must be 0, so no
        // refused call wrote anything on its way.
        Rights::clearSession();
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KCLS").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GYFK").toInt(), 0);
    }

    void payablesFollowPurchasesAndPayments()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(savePurchase(purchase("00001", { { "P1", 10, M("100"), {} } }), false));
        QVERIFY(savePurchase(purchase("00001", { { "P1", 2, M("100"), {} } }, true), false));
        Balance b;
        QVERIFY(supplierBalance("00001", &b));
        QCOMPARE(b.owed(), M("800"));
        QString no;
        // The third argument is the balance the caller had on screen, here 10 x 100 - 2 x 100 =
        // 800.
        QVERIFY(paySupplier("00001", M("300"), M("800"), "00001", "转账", &no));
        QCOMPARE(no, QString("FK_202101290001"));
        QVERIFY(supplierBalance("00001", &b));
        QCOMPARE(b.paid, M("300"));
        QCOMPARE(b.owed(), M("500"));
        QVERIFY(!paySupplier("00001", M("600"), M("500"), "00001", {}));
        QCOMPARE(rec.takeOne(), QString("付款金额不能大于应付余额 500.00"));
        // 100 would fit into the 500 that is owed, but the caller still believes in 800, so the
        // payment is refused because of the difference.
        QVERIFY(!paySupplier("00001", M("100"), M("800"), "00001", {})); // a stale balance
        QVERIFY(rec.takeOne().startsWith("该供应商的应付余额已变化"));
        QVERIFY(!paySupplier("00001", M("0"), M("500"), "00001", {}));
        QCOMPARE(rec.takeOne(), QString("付款金额必须大于0"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GYFK").toInt(), 1);

        DataSet list;
        const Statement st = payablesStatement();
        QVERIFY(OpenQuery(list, st.sql, st.params));
        // Both suppliers are listed, the second with nothing bought and nothing owed.
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.value(0, "YFJE").toLongLong(), M("500").raw());
        QCOMPARE(list.value(0, "THJE").toLongLong(), M("200").raw());
        QCOMPARE(list.value(1, "YFJE").toLongLong(), 0LL);
    }

    void lowStockSuggestsQuantities()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(savePurchase(purchase("00001", { { "P1", 20, M("5"), {} }, { "P2", 1, M("80"), {} } }), false));
        // Three months of use of P1: 16 issued, 2 brought back; one issue older than that.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT) VALUES ('WX_202101290001', '2021-01-29', '00001', '1')");
        Movement m;
        m.xmbh = "P1";
        m.docNo = "WX_202101290001";
        m.docId = 1;
        QString error;
        // book is given no date, so the clock is moved to each day before its movement. The oldest
        // day is booked last, and the ledger still holds because it is chained by ID and not by
        // date.
        for (const auto& [move, change, day] : { std::tuple { Move::OrderIssue, Q(-16), QDate(2020, 12, 1) },
                 std::tuple { Move::OrderReturn, Q(2), QDate(2021, 1, 2) },
                 std::tuple { Move::OrderIssue, Q(-1), QDate(2020, 10, 1) } }) {
            Clock::setFixed(QDateTime(day, QTime(9, 0)));
            m.move = move;
            m.change = change;
            QVERIFY2(book(m, false, &error), qPrintable(error));
        }
        checkLedger();
        DataSet list;
        // Three months back from 29 January 2021 begins in late October 2020, so the issue of 1
        // October falls outside it. On hand are 20 - 16 + 2 - 1 = 5.
        const Statement st = lowStockStatement(QDate(2021, 1, 29));
        QVERIFY(OpenQuery(list, st.sql, st.params));
        // P1: 5 on hand, safety 5: not under. P2: 1 under 2.
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.value(0, "XMBH").toString(), QString("P2"));
        // With a safety stock of 10 units P1 falls under it as well and comes first in the list.
        sqlExec("UPDATE XM SET AQKC=1000 WHERE XMBH='P1'");
        QVERIFY(list.reopen());
        QCOMPARE(list.rowCount(), 2);
        // Use is what was issued less what came back: 16 - 2 = 14.
        QCOMPARE(list.value(0, "YL3").toLongLong(), Q(14));
        QCOMPARE(list.value(0, "YJYL").toLongLong(), Q(4.67)); // 14 / 3, rounded up to a hundredth
        // The suggestion fills the gap to the safety stock and adds one month's use: 10 - 5 + 4.67
        // = 9.67.
        QCOMPARE(list.value(0, "JYSL").toLongLong(), Q(10 - 5 + 4.67));
        // A part sold whole is suggested in whole units, rounded up.
        sqlExec("UPDATE XM SET ZJ=1 WHERE XMBH='P1'");
        QVERIFY(list.reopen());
        QCOMPARE(list.value(0, "JYSL").toLongLong(), Q(10));
        // The same rule in whole numbers, given on hand, safety stock and three months' use: 10 -
        // 3 = 7, plus 14 / 3 rounded up to 5, makes 12.
        QCOMPARE(suggestedQuantity(3, 10, 14), 12LL);
        QCOMPARE(suggestedQuantity(1, 2, 0), 1LL);
        // 9 on hand against a safety stock of 2 would give -7, and a suggestion does not go below
        // 0.
        QCOMPARE(suggestedQuantity(9, 2, 0), 0LL);
    }
};

QTEST_GUILESS_MAIN(TestStockLogic)
#include "test_stock_logic.moc"
