/*
 * Checks the order logic against a temporary database, from the amount of one line up to a saved,
 * paid or deleted order. Two table-driven tests cover line arithmetic and typed cells. The others
 * mostly hold an order as a header in insert plus cached lines, pass both to SaveOrder and then
 * read the raw columns back. Money is stored there in ten-thousandths and quantities in
 * hundredths, so 180 reads as 1800000 and 2 as 200. Failures are provoked by making the store
 * refuse one statement, after which neither table may keep a trace.
 */
#include "TestSupport.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "orders/OrderLogic.h"
#include "store/Database.h"
#include "receivables/Receivables.h"
#include "store/Database.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Orders;
using State = DataSet::State;

namespace
{

// Falls back to the text itself when it does not parse, so a data row can hold what a cell would
// contain after bad typing. "50" gives a number, "abc" stays a string.
QVariant money(const char* text)
{
    Money m;
    return Money::parse(QString::fromLatin1(text), &m) ? m.toVariant() : QVariant(QString::fromLatin1(text));
}

// Same fallback as money(). Parsing does not enforce the 0 to 1 range a line needs: "1.5" and "9"
// are passed through here so that the tests can see them refused later.
QVariant rate(const char* text)
{
    Rate r;
    return Rate::parse(QString::fromLatin1(text), &r) ? r.toVariant() : QVariant(QString::fromLatin1(text));
}

// A quantity as stored (hundredths), or the text itself when it is no quantity.
QVariant qty(const char* text)
{
    Quantity q;
    return Quantity::parse(QString::fromUtf8(text), &q) ? q.toVariant() : QVariant(QString::fromUtf8(text));
}

// A null QVariant stands for an empty cell, which the amount functions treat differently from a
// zero.
const QVariant none;

// The customers and items the orders of these tests name: a save checks that they exist.
void seedMasterData()
{
    // Tests that save through SaveOrder need these rows first, since their orders name customer
    // 00001 or 00002 and items A and B.
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲'), ('00002', '乙')");
    sqlExec("INSERT INTO XM (XMBH, XMMC) VALUES ('A', 'A'), ('B', 'B')");
}

// A header in insert and an order's cached lines, as the editor holds them.
struct Order {
    // The header is not cached: it stays in insert or edit state until SaveOrder posts it, while
    // the lines wait as pending updates.
    DataSet header;
    DataSet lines;
    Order()
    {
        header.setTable("WX");
        lines.setTable("WXL");
        // With cached updates, post() and remove() change memory alone. The rows reach WXL when
        // the order is saved, which lets a failed save be repeated with the same lines.
        lines.setCachedUpdates(true);
    }
    // QVERIFY returns from this helper only. A failed open is recorded as a test failure, but the
    // calling test still runs on.
    void open(const QString& zdbh)
    {
        QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh }));
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { zdbh }));
    }
    // The quantity is in whole units, so 2 is stored as 200. JE is taken from CalcLineAmount
    // without looking at its status, so callers must pass a quantity and price whose product is in
    // range.
    void addLine(const QString& zdbh, const QString& item, int sl, const char* dj)
    {
        QVERIFY(lines.append());
        lines.setValue("ZDBH", zdbh);
        lines.setValue("XMBH", item);
        lines.setValue("SL", Quantity::fromUnits(sl).toVariant());
        lines.setValue("DJ", money(dj));
        lines.setValue("JE", CalcLineAmount(Quantity::fromUnits(sl).toVariant(), money(dj)).value.toVariant());
        QVERIFY(lines.post());
    }
};

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name. The tests with a database create their own, so none depends on rows left by another.
class TestOrdersLogic : public QObject
{
    Q_OBJECT
private slots:
    void lineAmounts_data()
    {
        // Chooses the function under test: true calls CalcRatedLineAmount with the rate, false
        // calls CalcLineAmount, which never receives it.
        QTest::addColumn<bool>("rated"); // the ZKL path or the SL/DJ path
        QTest::addColumn<QVariant>("sl");
        QTest::addColumn<QVariant>("dj");
        QTest::addColumn<QVariant>("zkl");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("je");

        QTest::newRow("2 x 50") << false << qty("2") << money("50") << none << int(Amount::Set) << "100";
        QTest::newRow("then rate 0.9") << true << qty("2") << money("50") << rate("0.9") << int(Amount::Set) << "90";
        // The rate is in the row but is not passed on when rated is false, so the result is 3 x 50
        // = 150 and not 135.
        QTest::newRow("then SL 3 ignores the rate")
            << false << qty("3") << money("50") << rate("0.9") << int(Amount::Set) << "150";
        // In binary floating point 3 x 0.1 gives 0.30000000000000004. The expected text 0.3 holds
        // because the calculation is done in scaled integers.
        QTest::newRow("exact decimals") << false << qty("3") << money("0.1") << none << int(Amount::Set) << "0.3";
        // 1 x 0.01 x 0.5 is 0.005, exactly half a fen, and goes up to 0.01.
        QTest::newRow("rated, half a fen rounds up")
            << true << qty("1") << money("0.01") << rate("0.5") << int(Amount::Set) << "0.01";
        // 3 x 33.3333 x 0.85 is 84.999915, which rounds to 85.00. Rounding to the fen happens on
        // the product, after the rate.
        QTest::newRow("rated, thirds to whole fen")
            << true << qty("3") << money("33.3333") << rate("0.85") << int(Amount::Set) << "85";
        QTest::newRow("3.333 x 3 is 10.00, as paid")
            << false << qty("3") << money("3.333") << none << int(Amount::Set) << "10";
        QTest::newRow("below half a fen rounds down")
            << false << qty("1") << money("0.0049") << none << int(Amount::Set) << "0";
        QTest::newRow("the largest amount") << false << qty("1") << money("9999999.99") << none << int(Amount::Set)
                                            << "9999999.99";
        // 1000 x 10000 is 10,000,000.00, one fen more than the 9,999,999.99 accepted in the row
        // above, so the status is Overflow and there is no usable amount.
        QTest::newRow("a fen past the largest amount")
            << false << qty("1000") << money("10000") << none << int(Amount::Overflow) << "0";
        QTest::newRow("litres and fen") << false << qty("1.5") << money("398.5") << none << int(Amount::Set)
                                        << "597.75";
        QTest::newRow("two-decimal quantity, rated")
            << true << qty("2.25") << money("10") << rate("0.9") << int(Amount::Set) << "20.25";
        QTest::newRow("stored quantity") << false << qty("4") << money("12.5") << none << int(Amount::Set)
                                         << "50";
        // Without a rate, a missing quantity or price gives Keep: the JE already on the line,
        // perhaps typed by hand, must not be overwritten.
        QTest::newRow("no quantity keeps JE") << false << none << money("50") << none << int(Amount::Keep) << "0";
        QTest::newRow("no price keeps JE") << false << qty("2") << none << none << int(Amount::Keep) << "0";
        // The rated path differs from the plain one here: an empty quantity gives Set with 0,
        // where CalcLineAmount would answer Keep.
        QTest::newRow("rated, no quantity is 0")
            << true << none << money("50") << rate("0.9") << int(Amount::Set) << "0";
        QTest::newRow("rate 0 is free") << true << qty("2") << money("50") << rate("0") << int(Amount::Set) << "0";
        // An empty rate counts as 0 and makes the line free. It is not read as "no discount",
        // which would leave 100.
        QTest::newRow("rate cleared is 0") << true << qty("2") << money("50") << none << int(Amount::Set) << "0";
        // A rate outside 0 to 1 is not applied or clamped. The amount stays as it was, and the bad
        // rate is left for the line check to report.
        QTest::newRow("rate 1.5 keeps JE")
            << true << qty("2") << money("50") << rate("1.5") << int(Amount::Keep) << "0";
        QTest::newRow("quantity typed as text")
            << false << QVariant("2x") << money("50") << none << int(Amount::Keep) << "0";
        QTest::newRow("negative price") << false << qty("2") << money("-50") << none << int(Amount::Keep) << "0";
        // The product is about 2.1 x 10^14, far past the largest amount. It must come back as
        // Overflow and not as a wrapped number that looks valid.
        QTest::newRow("beyond the amount range")
            << false << qty("21474836.47") << money("9999999") << none << int(Amount::Overflow) << "0";
        QTest::newRow("rated beyond range")
            << true << qty("21474836.47") << money("9999999") << rate("1") << int(Amount::Overflow) << "0";
    }
    void lineAmounts()
    {
        QFETCH(bool, rated);
        QFETCH(QVariant, sl);
        QFETCH(QVariant, dj);
        QFETCH(QVariant, zkl);
        QFETCH(int, status);
        QFETCH(QString, je);
        const Amount a = rated ? CalcRatedLineAmount(sl, dj, zkl) : CalcLineAmount(sl, dj);
        QCOMPARE(int(a.status), status);
        // The value has a meaning only for Set. The "0" in the Keep and Overflow rows just fills
        // the column and is never compared.
        if (a.status == Amount::Set)
            QCOMPARE(a.value.toPlain(), je);
    }

    void typedCells_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("message");
        const QString sl = "数量必须是不小于0的数字，最多两位小数";
        const QString dj = "单价必须是不小于0的数字";
        const QString zkl = "折扣率必须是0到1之间的数字";
        QTest::newRow("quantity") << "SL"
                                  << " 3 " << qty("3") << "";
        // Full-width digits and the full-width stop, as a Chinese input method produces them, are
        // read like their ASCII forms. The price row below also accepts the ideographic full stop.
        QTest::newRow("quantity in full width") << "SL"
                                                << "１．５" << qty("1.5") << "";
        // Blank text becomes a null value and not a zero or an empty string, and a null passes the
        // check without a message.
        QTest::newRow("empty") << "SL"
                               << "  " << QVariant() << "";
        QTest::newRow("quantity not a number") << "SL"
                                               << "三" << QVariant("三") << sl;
        QTest::newRow("quantity with two decimals") << "SL"
                                                    << "2.25" << qty("2.25") << "";
        // Three decimals do not fit hundredths. The text is kept unrounded, so the user sees what
        // was typed next to the message.
        QTest::newRow("quantity with three decimals") << "SL"
                                                      << "1.255" << QVariant("1.255") << sl;
        QTest::newRow("quantity negative") << "SL"
                                           << "-2" << qty("-2") << sl;
        QTest::newRow("quantity too large") << "SL"
                                            << "99999999999" << qty("99999999999") << sl;
        QTest::newRow("price in full width") << "DJ"
                                             << "３９８。５" << money("398.5") << "";
        QTest::newRow("price") << "DJ"
                               << "1,234.5" << money("1234.5") << "";
        QTest::newRow("price not a number") << "DJ"
                                            << "abc" << QVariant("abc") << dj;
        QTest::newRow("price huge") << "DJ"
                                    << "1e30" << QVariant("1e30") << dj;
        QTest::newRow("amount negative") << "JE"
                                         << "-1" << money("-1") << "金额必须是不小于0的数字，最多两位小数";
        // An amount is limited to whole fen, so 9.999 stays text here. A price may have more
        // decimals: 3.333 is used as a price elsewhere in these tests.
        QTest::newRow("amount below a fen") << "JE"
                                            << "9.999" << QVariant("9.999") << "金额必须是不小于0的数字，最多两位小数";
        // This price is a valid number, so it is stored as one and fails on the upper limit, which
        // has its own message.
        QTest::newRow("price past the largest amount") << "DJ"
                                                       << "10000000" << money("10000000") << "单价不能超过9,999,999.99";
        QTest::newRow("rate") << "ZKL"
                              << "0.85" << rate("0.85") << "";
        QTest::newRow("rate 0") << "ZKL"
                                << "0" << rate("0") << "";
        QTest::newRow("rate 1") << "ZKL"
                                << "1" << rate("1") << "";
        QTest::newRow("rate 1.5") << "ZKL"
                                  << "1.5" << rate("1.5") << zkl;
        // A 9 meant as 90% is refused and not converted. Accepting it would charge nine times the
        // list amount.
        QTest::newRow("rate 9 for 90%") << "ZKL"
                                        << "9" << rate("9") << zkl;
        QTest::newRow("rate text") << "ZKL"
                                   << "九折" << QVariant("九折") << zkl;
        QTest::newRow("remark as typed") << "BZ"
                                         << "它's" << QVariant("它's") << "";
    }
    void typedCells()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        // The two steps are tested together: ParseLineValue never reports an error, it leaves
        // unusable text as a string, and CheckLineValue then turns that value into the message for
        // the field.
        const QVariant v = ParseLineValue(field, typed);
        QCOMPARE(v.isNull(), stored.isNull());
        QCOMPARE(v.toString(), stored.toString());
        // toString() makes the text "3" and a number that prints the same look equal, so whether
        // the value is a string has to be compared separately.
        QCOMPARE(v.metaType().id() == QMetaType::QString, stored.metaType().id() == QMetaType::QString);
        QCOMPARE(CheckLineValue(field, v), message);
    }

    void totalAndLineChecks()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH) VALUES ('A', '机油', '00001'), ('B', '工时', '00005')");
        // These are raw stored values: SL 100 is 1 and DJ and JE 100000 are 10. The second row has
        // no JE at all.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_1', 'A', 100, 100000, 100000),"
                " ('WX_1', 'B', 1, 5000, NULL)");
        Order o;
        o.open("WX_1");
        QCOMPARE(CalcOrderTotal(o.lines)->toPlain(), QString("10")); // an empty JE counts as 0
        o.addLine("WX_1", "A", 3, "0.1");
        QCOMPARE(CalcOrderTotal(o.lines)->toPlain(), QString("10.3"));
        QVERIFY(o.lines.moveTo(0));
        QVERIFY(o.lines.remove()); // removed in the cache: not counted
        QCOMPARE(CalcOrderTotal(o.lines)->toPlain(), QString("0.3"));
        // Two lines remain: B, whose empty JE is no problem, and the added A line, now at index 1.
        QVERIFY(!CheckLines(o.lines));

        // Each kind of line that cannot be saved, found with its row and field.
        auto problemAfter = [&](const char* field, const QVariant& v) {
            // Changes the second line, index 1, and posts it to the cache. The changes add up from
            // call to call, so a bad value must be put right before the next problem can be looked
            // for.
            QVERIFY(o.lines.moveTo(1));
            QVERIFY(o.lines.edit());
            o.lines.setValue(field, v);
            QVERIFY(o.lines.post());
        };
        problemAfter("XMBH", "ZZ");
        auto p = CheckLines(o.lines);
        QVERIFY(p);
        // The row is a zero-based index for moving the grid, while the message counts from 1: row
        // 1 is reported as 第2行.
        QCOMPARE(p->row, 1);
        QCOMPARE(p->field, QString("XMBH"));
        QCOMPARE(p->message, QString("第2行：项目编号“ZZ”不存在"));
        problemAfter("XMBH", " ");
        QCOMPARE(CheckLines(o.lines)->message, QString("第2行：项目编号不能为空值"));
        problemAfter("XMBH", "A");
        problemAfter("ZKL", rate("1.5"));
        QCOMPARE(CheckLines(o.lines)->field, QString("ZKL"));
        problemAfter("ZKL", rate("0.5"));
        problemAfter("SL", qty("21474836.47"));
        problemAfter("DJ", money("9999999"));
        QCOMPARE(CheckLines(o.lines)->message, QString("第2行：金额超出范围,请检查数量和单价"));
        // With SL 1, DJ 9999999 and rate 0.5 the product is in range, yet JE is set to 6000000.
        // CheckLines accepts it, so JE need not equal the calculated amount.
        problemAfter("SL", qty("1"));
        problemAfter("JE", money("6000000"));
        QVERIFY(!CheckLines(o.lines));
        // 6000000 + 5000000 is 11000000, above 9,999,999.99. No single line is at fault, so the
        // problem carries row -1, and CalcOrderTotal returns no value; test it before
        // dereferencing.
        o.addLine("WX_1", "B", 1, "5000000"); // each line fits, the order's total does not
        p = CheckLines(o.lines);
        QVERIFY(p);
        QCOMPARE(p->row, -1);
        QVERIFY(!CalcOrderTotal(o.lines));
    }

    // A feature's participant writes inside the save's transaction and sees the order as written; its
    // refusal, or a refusal before the transaction, leaves nothing written.
    void participantsShareTheSave()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedMasterData();
        sqlExec("CREATE TABLE HOOKLOG (ZDBH TEXT, LINES INTEGER, NEW INTEGER)");
        bool refuse = false;
        bool decline = false;
        Participant p;
        p.name = "test";
        p.rank = 100;
        // Runs before anything is written. The note it leaves must arrive in the save step, and
        // returning false stops the save without a write.
        p.prepare = [&](const DataSet&, const DataSet&, QVariantHash* notes) {
            notes->insert("test.seen", 1);
            return !decline;
        };
        p.save = [&](OrderSave& save, QString* why) {
            if (!save.notes.contains("test.seen") || !save.tx.isActive())
                return false;
            // The row is written before the refusal below on purpose: HOOKLOG is empty afterwards
            // only if this insert is rolled back together with the order.
            if (!ExecSql("INSERT INTO HOOKLOG VALUES (?, ?, ?)",
                    { save.zdbh, save.lines.rowCount(), save.isNew ? 1 : 0 }))
                return false;
            if (refuse)
                *why = "participant says no";
            return !refuse;
        };
        p.remove = [&](OrderRemoval& removal, QString*) {
            return ExecSql("DELETE FROM HOOKLOG WHERE ZDBH=?", { removal.zdbh });
        };
        registerParticipant(p);
        // The participant's lambdas refer to local flags, and a failing QVERIFY leaves the test
        // early. As this object is declared after those flags it is destroyed before them, so no
        // later test can call into dead variables.
        struct Unregister {
            ~Unregister() { unregisterParticipant("test"); }
        } unregister;

        Order o;
        o.open("WX_202101290001");
        QVERIFY(o.header.append());
        o.header.setValue("ZDBH", "WX_202101290001");
        o.header.setValue("KHBH", "00001");
        o.addLine("WX_202101290001", "A", 2, "50");

        decline = true;
        // A refusal in prepare is reported as Told, while one in the save step is Failed and
        // carries the participant's own text.
        QCOMPARE(SaveOrder(o.header, o.lines).error, SaveResult::Error::Told);
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        decline = false;

        refuse = true;
        SaveResult saved = SaveOrder(o.header, o.lines);
        QCOMPARE(saved.error, SaveResult::Error::Failed);
        QCOMPARE(saved.message, QString("participant says no"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        QCOMPARE(QueryCount("SELECT * FROM HOOKLOG"), 0);
        // The header is still in insert after the refusal, which is why the same order can be
        // saved again below without being entered anew.
        QCOMPARE(o.header.state(), State::Insert);

        refuse = false;
        QVERIFY(SaveOrder(o.header, o.lines));
        // One line and the new-order flag: the participant saw the order as it was being saved.
        QCOMPARE(sqlValue("SELECT ZDBH || ':' || LINES || ':' || NEW FROM HOOKLOG").toString(),
            QString("WX_202101290001:1:1"));

        o.open("WX_202101290001");
        QVERIFY(DeleteOrder(o.header));
        QCOMPARE(QueryCount("SELECT * FROM HOOKLOG"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
    }

    void saveWritesHeaderAndLinesTogether()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedMasterData();
        Order o;
        o.open("WX_202101290001");
        QVERIFY(o.header.append());
        o.header.setValue("ZDBH", "WX_202101290001");
        o.header.setValue("KHBH", "00001");
        o.header.setValue("BZ", "客户's 备注");
        o.addLine("WX_202101290001", "A", 2, "50");
        o.addLine("WX_202101290001", "B", 1, "80");
        o.header.setValue("HJJE", CalcOrderTotal(o.lines)->toVariant());

        // The store refuses the header (a full disk, a broken file).
        sqlRefuse("refuse_wx", "WX", "INSERT", "no header");
        SaveResult saved = SaveOrder(o.header, o.lines);
        QVERIFY(!saved);
        QCOMPARE(saved.error, SaveResult::Error::Failed);
        QVERIFY(saved.message.contains("no header"));
        // After a failure the editor must still hold the user's work: insert state, field values
        // and pending lines.
        QCOMPARE(o.header.state(), State::Insert);
        QCOMPARE(o.header.text("BZ"), QString("客户's 备注"));
        QVERIFY(o.lines.hasPendingUpdates());
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        sqlDropRefusal("refuse_wx", "WX");

        // The line batch fails after the header was written: the header goes too.
        sqlRefuse("refuse_b", "WXL", "INSERT", "no B", "NEW.XMBH='B'");
        saved = SaveOrder(o.header, o.lines);
        QVERIFY(!saved);
        QCOMPARE(saved.error, SaveResult::Error::Failed);
        QVERIFY(saved.message.contains("no B"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 0);
        QCOMPARE(o.header.state(), State::Insert);

        sqlDropRefusal("refuse_b", "WXL");
        QVERIFY(SaveOrder(o.header, o.lines));
        QCOMPARE(o.header.state(), State::Browse);
        QVERIFY(!o.lines.hasPendingUpdates());
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX_202101290001'").toLongLong(), 1800000);
        QCOMPARE(sqlValue("SELECT BZ FROM WX").toString(), QString("客户's 备注"));
        // The ID is assigned by the store and read back into the header, so later edits address
        // the right row.
        QCOMPARE(sqlValue("SELECT ID FROM WX").toLongLong(), o.header.value("ID").toLongLong());
        // Reads SL and JE in stored form: A is 2 x 50, or 200 and 1000000, and B is 1 x 80, or 100
        // and 800000. The sorted subquery keeps the lines in insertion order.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("XMBH || SL || '=' || JE") + " FROM (SELECT * FROM WXL ORDER BY ID) AS L")
                     .toString(),
            QString("A200=1000000,B100=800000"));

        // Editing: an update of the header and a changed line, again together.
        QVERIFY(o.header.edit());
        // The header is left in edit state. SaveOrder posts it along with the removed line.
        o.header.setValue("BZ", "改");
        QVERIFY(o.lines.moveTo(0));
        QVERIFY(o.lines.remove());
        QVERIFY(SaveOrder(o.header, o.lines));
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 1);
        QCOMPARE(sqlValue("SELECT BZ FROM WX").toString(), QString("改"));
    }

    void saveIntoALargeOrderSet()
    {
        // "SELECT * FROM WX" over many orders is read lazily; a new order saved there stays findable
        // after its page was dropped.
        MessageRecorder rec;
        TempDatabase db;
        seedMasterData();
        sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                "INSERT INTO WX (ZDBH, KHBH, SKZT) SELECT 'WX_20210128' || " + sqlPadded("i", 4) + ", '00001', '1' FROM n");
        Order o;
        // The mode is set before the query is opened; isLazy() then confirms that the rows really
        // are fetched on demand, without which this test would prove nothing.
        o.header.setFetchMode(DataSet::FetchMode::Lazy);
        QVERIFY(OpenQuery(o.header, "SELECT * FROM WX"));
        QVERIFY(o.header.isLazy());
        QVERIFY(o.header.last());
        QVERIFY(o.header.append());
        o.header.setValue("ZDBH", "WX_202101290001");
        o.header.setValue("KHBH", "00002");
        QVERIFY(OpenQuery(o.lines, "SELECT * FROM WXL WHERE ZDBH=?", { "WX_202101290001" }));
        o.addLine("WX_202101290001", "A", 1, "10");
        QVERIFY(SaveOrder(o.header, o.lines));
        QVERIFY(o.header.first());
        for (int r = 0; r < 5000; r += 64) // reading far away lets the pages near the end go
            QVERIFY(!o.header.value(r, "ZDBH").toString().isEmpty());
        QVERIFY(o.header.last());
        QCOMPARE(o.header.rowCount(), 6001);
        QCOMPARE(o.header.text("ZDBH"), QString("WX_202101290001"));
        QCOMPARE(o.header.text("KHBH"), QString("00002"));
        // Edits the row after it was read back from the store, to show that it still updates the
        // right order.
        QVERIFY(o.header.edit());
        o.header.setValue("BZ", "later");
        QVERIFY(o.header.post());
        QCOMPARE(sqlValue("SELECT BZ FROM WX WHERE ZDBH='WX_202101290001'").toString(), QString("later"));
    }

    void deleteRemovesLinesAndHeader()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH) VALUES ('WX_1'), ('WX_2')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH) VALUES ('WX_1', 'A'), ('WX_1', 'B'), ('WX_2', 'A')");
        sqlExec("INSERT INTO SK (SKBH, YDBH) VALUES ('SK_1', 'WX_2')");
        QCOMPARE(OrderReceiptCount("WX_1"), 0);
        QCOMPARE(OrderReceiptCount("WX_2"), 1);

        DataSet header;
        header.setTable("WX");
        QVERIFY(OpenQuery(header, "SELECT * FROM WX ORDER BY ID"));
        // The header delete fails (a rule of the store): the lines stay as well.
        sqlRefuse("keep_wx", "WX", "DELETE", "kept");
        // DeleteOrder works on the current row, here WX_1 as the first by ID. When the header
        // cannot go, its two lines and the row in the data set must remain.
        QVERIFY(!DeleteOrder(header));
        QVERIFY(rec.takeOne().contains("kept"));
        QCOMPARE(QueryCount("SELECT * FROM WXL WHERE ZDBH='WX_1'"), 2);
        QCOMPARE(header.rowCount(), 2);
        sqlDropRefusal("keep_wx", "WX");
        QVERIFY(DeleteOrder(header));
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 1);
        QCOMPARE(QueryCount("SELECT * FROM WX"), 1);
        // The current row has moved on to the next order, and the line of WX_2 was not touched.
        QCOMPARE(header.text("ZDBH"), QString("WX_2"));

        // A receipts test that cannot run counts as failed, not as "no receipts".
        sqlExec("ALTER TABLE SK RENAME TO SK_OLD");
        // A caller must treat -1 apart from 0. Taking it for "no receipts" could let an order with
        // receipts be deleted.
        QCOMPARE(OrderReceiptCount("WX_2"), -1);
        QVERIFY(rec.takeOne().contains(TempDatabase::onServer() ? "\"sk\" does not exist" : "no such table: SK"));
    }

    // 3.333 x 3 is saved as 10.00 on the line and the order; 10 paid settles it, with nothing left owing
    // in the order, its receipt or the day's totals.
    void wholeFenFromLineToReceipt()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedMasterData();
        Order o;
        o.open("WX_202101290001");
        QVERIFY(o.header.append());
        o.header.setValue("ZDBH", "WX_202101290001");
        o.header.setValue("ZDRQ", "2021-01-29");
        o.header.setValue("KHBH", "00001");
        o.header.setValue("SKZT", "1");
        o.addLine("WX_202101290001", "A", 3, "3.333");
        o.header.setValue("HJJE", CalcOrderTotal(o.lines)->toVariant());
        QVERIFY(SaveOrder(o.header, o.lines));
        // The product 9.999 is stored as 100000, which is 10.00. Kept as 99990 it would differ
        // from the 10 paid by a tenth of a fen and the order would never balance.
        QCOMPARE(sqlValue("SELECT JE FROM WXL").toLongLong(), 100000);
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 100000);
        const Receivables::Collection paid { "WX_202101290001", Money::fromUnits(10), Money(), Money::fromUnits(10), "00001" };
        QVERIFY(Receivables::collect(paid));
        QCOMPARE(rec.take(), QStringList());
        // State, amount owing and amount received are checked in one string: the order went from
        // state 1 to 3 with nothing owing.
        QCOMPARE(sqlValue("SELECT SKZT || '/' || QKJE || '/' || SSJE FROM WX").toString(), QString("3/0/100000"));
        QCOMPARE(sqlValue("SELECT SK FROM SK").toLongLong(), 100000);
        QCOMPARE(sqlValue("SELECT HJJE || '/' || SSJE || '/' || QKJE FROM WXTJ WHERE N > 0").toString(),
            QString("100000/100000/0"));
    }

    void quickCustomerInOneTransaction()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00003', '00007', '京A1')");
        // InsertQuickCustomer takes its input from these globals, and they keep their values
        // between calls. The later attempts therefore change just the fields that matter to them.
        // The apostrophes check that such text reaches the store unharmed.
        gKHBH = "00004";
        gKHMC = "O'Neil 汽修";
        gJC = "O'Neil";
        gPYJM = "O'NeilQX";
        gDH = gLXR = gDZ = gBZ = QString();
        gCPHM = "沪B12345";
        gCJH = gQCXH = gDPH = gFDJH = QString();
        gXSLC = 12345.5;
        gXCBY = QDate(2021, 6, 1);
        // Null dates must be stored as NULL. They are checked by a separate query below, since
        // concatenating a NULL in SQL would make the whole string NULL.
        gNJSJ = gCXDQ = QDate();
        QString clbh;
        QVERIFY(InsertQuickCustomer(&clbh));
        QCOMPARE(clbh, QString("00008")); // after 00007, whoever owns it
        QCOMPARE(sqlValue("SELECT KHMC FROM KH WHERE KHBH='00004'").toString(), QString("O'Neil 汽修"));
        QCOMPARE(sqlValue("SELECT KHBH || CPHM || XSLC || XCBY FROM CL WHERE CLBH='00008'").toString(),
            QString("00004沪B1234512345.52021-06-01"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL WHERE CLBH='00008' AND NJSJ IS NULL AND CXDQ IS NULL").toInt(), 1);

        // A customer insert that fails leaves no vehicle behind.
        gCPHM = "沪C1";
        clbh.clear();
        sqlRefuse("no_kh", "KH", "INSERT", "no");
        QVERIFY(!InsertQuickCustomer(&clbh));
        QVERIFY(rec.takeOne().startsWith("出错"));
        sqlDropRefusal("no_kh", "KH");
        // The vehicle code is handed out on success only, so a caller cannot go on to use a number
        // whose row does not exist.
        QVERIFY(clbh.isEmpty());
        QCOMPARE(QueryCount("SELECT * FROM CL WHERE CPHM='沪C1'"), 0);
        // And a failing vehicle insert takes the customer back.
        sqlRefuse("no_cl", "CL", "INSERT", "no");
        gKHBH = "00005";
        QVERIFY(!InsertQuickCustomer(&clbh));
        // The message names the CL insert, so the failure came at the vehicle. The new customer
        // 00005 must then be gone as well.
        QVERIFY(rec.takeOne().startsWith("出错INSERT INTO CL"));
        QCOMPARE(QueryCount("SELECT * FROM KH WHERE KHBH='00005'"), 0);
    }

    void editableLinesModelStaysConsistent()
    {
        // The grid over the cached lines: appending through the new-line row and posting keep the view's rows.
        MessageRecorder rec;
        TempDatabase db;
        DataSet lines;
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        DataSetModel* m = lines.model();
        // The tester watches the model's signals and checks rows and indexes after them. In QtTest
        // mode an inconsistency fails this test.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m->setEditable(true);
        m->setAppendRow(true);
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=?", { "none" }));
        int resets = 0;
        // Connected after the query is opened, so the reset that opening may cause is not counted.
        connect(m, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        // Writing into the new-line row turns it into a real line in insert. The count stays 1,
        // because a fresh new-line row appears only once the line is posted.
        QVERIFY(m->setData(m->index(0, lines.fieldIndex("XMBH")), "A"));
        QCOMPARE(m->rowCount(), 1);
        QVERIFY(lines.post());
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->headerData(1, Qt::Vertical).toString(), QString("*"));
        QVERIFY(m->setData(m->index(1, lines.fieldIndex("XMBH")), "B"));
        // Cancelling discards B and gives back the new-line row, so the count is again 2: the
        // posted line A and the row marked "*".
        lines.cancel();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(resets, 0); // an open cell editor survives all of this
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included after it because
// a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestOrdersLogic)
#include "test_orders_logic.moc"
