// The program killed (kill -9) at any moment of a write: the database stays sound and every figure
// still agrees with the rows it sums.
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "receivables/Receivables.h"
#include "store/Database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace Orders;

namespace
{

// The write paths the worker runs, one per round, over and over until it is killed.
enum Path { NewOrder, EditOrder, Collect, Repay, Reverse, DeleteOrder_, QuickCustomer, PathCount };
// Indexed by Path, so the order must follow the enum; a wrong order would name the wrong write in
// a failure message.
const char* const kPathNames[] = { "new order", "edit order", "collect", "repay", "reverse", "delete order",
    "quick customer" };

// The worker has nobody to answer it: messages are swallowed and questions are answered with yes,
// so no write path stops to wait.
class QuietSink final : public Messages::Sink
{
public:
    void show(const QString&, const QString&) override { }
    bool confirm(const QString&, const QString&) override { return true; }
};

// Qt seeds the global generator itself, so each run draws other orders and other kill times, and a
// failure may not come back on the next run.
QRandomGenerator& rnd()
{
    return *QRandomGenerator::global();
}

// Builds an order the way an editor would, a header plus cached lines, and hands both to
// SaveOrder. The number is passed out only when the save succeeded, so a caller never goes on with
// an order that isn't there.
bool newOrder(QString* zdbh = nullptr)
{
    DataSet header, lines;
    header.setTable("WX");
    lines.setTable("WXL");
    // Posted lines stay in memory until SaveOrder sends them; written one by one, a kill could
    // leave lines without their order.
    lines.setCachedUpdates(true);
    // No row has the ID -1, so these queries bring only the columns to append to.
    if (!OpenQuery(header, "SELECT * FROM WX WHERE ID=-1") || !OpenQuery(lines, "SELECT * FROM WXL WHERE ID=-1")
        || !header.append())
        return false;
    header.setValue("ZDBH", CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"));
    header.setValue("ZDRQ", DateText(Clock::today()));
    header.setValue("ZDSJ", DateTimeText(Clock::now()));
    header.setValue("SKZT", OrderStatus::Uncollected);
    header.setValue("KHBH", "00001");
    // One to four lines; bounded(4) gives 0 to 3.
    const int n = 1 + int(rnd().bounded(4));
    for (int i = 0; i < n; ++i) {
        lines.append();
        lines.setValue("ZDBH", header.value("ZDBH"));
        // The first line gets item B, the next A and so on, the two items that the test inserts
        // before the first round.
        lines.setValue("XMBH", i % 2 ? "A" : "B");
        const QVariant sl = Quantity::fromUnits(1 + int(rnd().bounded(3))).toVariant();
        // The upper bound is exclusive: 1 to 4999 fen, times 100 raw units, is a price from 0.01
        // to 49.99.
        const Money dj = Money::fromRaw(qint64(rnd().bounded(1, 5000)) * 100);
        lines.setValue("SL", sl);
        lines.setValue("DJ", dj.toVariant());
        lines.setValue("JE", CalcLineAmount(sl, dj.toVariant()).value.toVariant());
        lines.post();
    }
    // The total is taken from the posted lines after the last one is in, since the first invariant
    // compares it with the sum of the stored lines.
    header.setValue("HJJE", CalcOrderTotal(lines)->toVariant());
    const bool saved = bool(SaveOrder(header, lines));
    if (saved && zdbh)
        *zdbh = header.text("ZDBH");
    return saved;
}

// An order of the given status, chosen at random; empty when there is none.
QString anyOrder(const QString& status)
{
    // The offset of 0 to 4 picks among the five newest orders of that status. With only two of
    // them an offset of 3 finds no row, so an empty result may also mean that the draw went past
    // the end.
    return QueryValue("SELECT ZDBH FROM WX WHERE SKZT=? ORDER BY ID DESC LIMIT 1 OFFSET ?",
        { status, qint64(rnd().bounded(5)) })
        .toString();
}

void editOrder()
{
    const QString zdbh = anyOrder(OrderStatus::Uncollected);
    // Falling back to a new order keeps the round writing, so the kill still has something to
    // interrupt.
    if (zdbh.isEmpty())
        return void(newOrder());
    DataSet header, lines;
    header.setTable("WX");
    lines.setTable("WXL");
    lines.setCachedUpdates(true);
    if (!OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh })
        || !OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { zdbh }) || !header.edit())
        return;
    // The first line is removed only if another remains, so an edit never empties an order;
    // otherwise a line is added.
    if (lines.rowCount() > 1 && rnd().bounded(2)) {
        lines.moveTo(0);
        lines.remove();
    } else {
        lines.append();
        lines.setValue("ZDBH", zdbh);
        lines.setValue("XMBH", "A");
        // With a quantity of 1 the line amount equals the price, 12.34, so it is written without
        // calculating.
        lines.setValue("SL", Quantity::fromUnits(1).toVariant());
        lines.setValue("DJ", Money::fromRaw(123400).toVariant());
        lines.setValue("JE", Money::fromRaw(123400).toVariant());
        lines.post();
    }
    // The total has to be worked out again after the line was removed or posted, and before both
    // are saved together.
    header.setValue("HJJE", CalcOrderTotal(lines)->toVariant());
    SaveOrder(header, lines);
}

void collect()
{
    QString zdbh;
    if (!newOrder(&zdbh))
        return;
    const Money total = Money::fromVariant(QueryValue("SELECT HJJE FROM WX WHERE ZDBH=?", { zdbh }));
    // Half of the time the order is paid in full, otherwise half plus one fen: of 10.00 that is
    // 5.01, which leaves a debt of 4.99.
    const Money paid = rnd().bounded(2) ? total : Money::fromRaw(total.raw() / 2 + 100);
    Receivables::collect({ zdbh, total, Money(), paid, "00001" });
}

void repay()
{
    const QString zdbh = anyOrder(OrderStatus::Owing);
    if (zdbh.isEmpty())
        return collect();
    const Money balance = Money::fromVariant(QueryValue("SELECT QKJE FROM WX WHERE ZDBH=?", { zdbh }));
    // One raw unit is the least that is paid, because the integer division gives 0 for a balance
    // of 1 or 2 raw units.
    const Money part = rnd().bounded(2) ? balance : Money::fromRaw(qMax<qint64>(1, balance.raw() / 3));
    Receivables::repay({ zdbh, balance, part, Money(), "00002" });
}

void reverse()
{
    // Picks the newest receipt that is not of kind 3, that no other receipt names in YSKBH, and
    // that no later receipt of the same order follows, those of kind 3 aside. An order's receipts
    // are thus undone from the last one backwards.
    const QString skbh = QueryValue("SELECT S.SKBH FROM SK AS S WHERE S.SKLB<>'3' AND NOT EXISTS (SELECT 1 FROM SK "
                                    "AS R WHERE R.YSKBH=S.SKBH) AND NOT EXISTS (SELECT 1 FROM SK AS L WHERE "
                                    "L.YDBH=S.YDBH AND L.ID>S.ID AND L.SKLB<>'3') ORDER BY S.ID DESC LIMIT 1")
                             .toString();
    if (skbh.isEmpty())
        return collect();
    Receivables::reverse(skbh, "收错");
}

void deleteOrder()
{
    // Each deletion is preceded by a new order, so the table doesn't run dry while this path
    // repeats.
    newOrder();
    // Only orders of status 1 without any receipt qualify; deleting one with receipts would break
    // the rule that no receipt lacks its order.
    const QString zdbh = QueryValue("SELECT ZDBH FROM WX W WHERE SKZT='1' AND NOT EXISTS "
                                    "(SELECT 1 FROM SK WHERE SK.YDBH=W.ZDBH) ORDER BY ID DESC LIMIT 1")
                             .toString();
    DataSet header;
    header.setTable("WX");
    if (!zdbh.isEmpty() && OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh }))
        DeleteOrder(header);
}

void quickCustomer()
{
    // InsertQuickCustomer gets only the place for its result as an argument, so the globals must
    // be filled before the call. Name and plate are built from the new code, which keeps them
    // different from one customer to the next.
    gKHBH = CreateCode("KH", "KHBH", { "CL.KHBH" });
    gKHMC = QStringLiteral("客户%1").arg(gKHBH);
    gCPHM = QStringLiteral("京B%1").arg(gKHBH);
    QString clbh;
    InsertQuickCustomer(&clbh);
}

// The child process's side: opens the database named in the environment and repeats one write
// path. It returns only when the database can't be opened; otherwise the kill ends it.
int runCrashWorker()
{
    QuietSink sink;
    Messages::setSink(&sink);
    // A locked database is waited for up to five seconds instead of failing the write at once.
    Store::setBusyTimeoutMs(5000);
    QString error;
    if (!TempDatabase::openLocation(qEnvironmentVariable("VARNEL_WORKER_DB"), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const int path = qEnvironmentVariableIntValue("VARNEL_WORKER_PATH");
    fprintf(stdout, "ready\n");
    // Output to a pipe is buffered, so without the flush the parent would not see the word and
    // would give up waiting.
    fflush(stdout);
    for (;;) {
        switch (path) {
        case NewOrder: newOrder(); break;
        case EditOrder: editOrder(); break;
        case Collect: collect(); break;
        case Repay: repay(); break;
        case Reverse: reverse(); break;
        case DeleteOrder_: deleteOrder(); break;
        default: quickCustomer(); break;
        }
    }
}

// Rows that break a rule; each statement counts them.
const char* const kInvariants[][2] = {
    { "order total = sum of its lines",
        "SELECT COUNT(*) FROM WX W WHERE COALESCE(W.HJJE,0) <> COALESCE((SELECT SUM(JE) FROM WXL WHERE "
        "WXL.ZDBH=W.ZDBH),0)" },
    { "paid = sum of the receipts",
        "SELECT COUNT(*) FROM WX W WHERE COALESCE(W.SSJE,0) <> COALESCE((SELECT SUM(SK) FROM SK WHERE "
        "SK.YDBH=W.ZDBH),0)" },
    { "written off = sum of the receipts' write-offs",
        "SELECT COUNT(*) FROM WX W WHERE COALESCE(W.HZJE,0) <> COALESCE((SELECT SUM(HZ) FROM SK WHERE "
        "SK.YDBH=W.ZDBH),0)" },
    { "debt = receivable - paid - written off",
        "SELECT COUNT(*) FROM WX WHERE SKZT<>'1' AND COALESCE(QKJE,0) <> COALESCE(YSJE,0)-COALESCE(SSJE,0)-"
        "COALESCE(HZJE,0)" },
    { "status follows the debt",
        "SELECT COUNT(*) FROM WX WHERE (SKZT='3' AND COALESCE(QKJE,0)<>0) OR (SKZT='2' AND COALESCE(QKJE,0)<=0)" },
    { "no line without its order",
        "SELECT COUNT(*) FROM WXL WHERE NOT EXISTS (SELECT 1 FROM WX WHERE WX.ZDBH=WXL.ZDBH)" },
    { "no receipt without its order",
        "SELECT COUNT(*) FROM SK WHERE NOT EXISTS (SELECT 1 FROM WX WHERE WX.ZDBH=SK.YDBH)" },
    { "no vehicle without its customer",
        "SELECT COUNT(*) FROM CL WHERE NOT EXISTS (SELECT 1 FROM KH WHERE KH.KHBH=CL.KHBH)" },
    { "totals table = sums of the orders",
        "SELECT COUNT(*) FROM (SELECT COALESCE(ZDRQ,'') AS D, COALESCE(SKZT,'') AS S, COUNT(*) AS N, "
        "COALESCE(SUM(HJJE),0) AS H, COALESCE(SUM(YSJE),0) AS Y, COALESCE(SUM(SSJE),0) AS P, "
        "COALESCE(SUM(QKJE),0) AS Q, COALESCE(SUM(HZJE),0) AS Z FROM WX GROUP BY COALESCE(ZDRQ,''), "
        "COALESCE(SKZT,'')) AS G LEFT JOIN WXTJ T ON T.ZDRQ=G.D AND T.SKZT=G.S WHERE T.N IS NULL OR T.N<>G.N OR "
        "T.HJJE<>G.H OR T.YSJE<>G.Y OR T.SSJE<>G.P OR T.QKJE<>G.Q OR T.HZJE<>G.Z" },
    { "no totals row without its orders",
        "SELECT COUNT(*) FROM WXTJ T WHERE T.N<>0 AND NOT EXISTS (SELECT 1 FROM WX WHERE COALESCE(WX.ZDRQ,'')=T.ZDRQ "
        "AND COALESCE(WX.SKZT,'')=T.SKZT)" },
};

} // namespace

// The parent prepares the database and closes it. In each round it starts its own executable as
// the worker, kills it after a random delay, opens the database again and runs the invariant
// queries. The data is never reset between rounds, so later rounds work on what earlier kills left
// behind.
class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedAtAnyMomentOfEachWrite()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // newOrder() and collect() write this customer code, and the order lines use items A and
        // B.
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX) VALUES ('A', '工时', '工时'), ('B', '检测', '工时')");
        // The parent must let go of the database before a worker opens it, as it does again at the
        // end of each round.
        Store::closeDatabase();

        // Bounded in time: rounds go on until the budget is spent, every path at least twice.
        QElapsedTimer budget;
        budget.start();
        int round = 0;
        int checkedOrders = 0;
        // There are seven paths, so at least 14 rounds run even on a slow machine; after that the
        // 20 seconds decide.
        while (round < 2 * PathCount || budget.elapsed() < 20000) {
            const int path = round % PathCount;
            QProcess worker;
            // The worker needs the parent's own environment as well, such as library paths, so the
            // three variables are added to a copy of it.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VARNEL_WORKER", "crash");
            env.insert("VARNEL_WORKER_DB", db.location());
            env.insert("VARNEL_WORKER_PATH", QString::number(path));
            worker.setProcessEnvironment(env);
            worker.start(QCoreApplication::applicationFilePath(), {});
            // The worker reports only after its database is open, so the delay that follows is
            // spent on writes and not on starting up.
            QVERIFY(worker.waitForReadyRead(20000));
            // 30 to 399 milliseconds, so that the kill falls at a different point of the write
            // each time.
            QTest::qSleep(int(rnd().bounded(30, 400)));
            worker.kill(); // SIGKILL: no clean-up of any kind
            // The process must be gone before the database is opened again, or its locks could
            // still be held.
            QVERIFY(worker.waitForFinished(10000));

            QString error;
            QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));
            if (!TempDatabase::onServer())
                QCOMPARE(sqlValue("PRAGMA integrity_check").toString(), QString("ok"));
            // Each statement counts the rows that break its rule, so anything but 0 fails and
            // names both the rule and the path that was interrupted.
            for (const auto& [rule, sql] : kInvariants)
                QVERIFY2(sqlValue(QString::fromLatin1(sql)).toInt() == 0,
                    qPrintable(QStringLiteral("%1 broken after a kill during %2").arg(rule, kPathNames[path])));
            checkedOrders = sqlValue("SELECT COUNT(*) FROM WX").toInt();
            Store::closeDatabase();
            ++round;
        }
        qInfo("%d kills, %d orders checked at the end", round, checkedOrders);
        // The rules hold trivially on empty tables; this makes sure that orders were really
        // written.
        QVERIFY(checkedOrders > 0);
    }
};

// Written out instead of using a QTest main macro because the same executable is also the worker,
// and the environment decides which of the two it becomes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("VARNEL_WORKER") == QLatin1String("crash"))
        return runCrashWorker();
    TestCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash.moc"
