/*
 * Checks listing, collecting, repaying, reversing and numbering of receivables against a temporary
 * database, and the print preferences against a temporary file. In the database tests, orders are
 * inserted first, then collect(), repay() or reverse() changes an order and adds receipts, and
 * plain SQL reads both back while a recorder captures the messages shown. Clock, user session and
 * settings path are shared global state: init() pins the clock and cleanup() resets all three.
 * Steps inside a test build on one another, so later receipt numbers, balances and counts depend
 * on the earlier calls. Stored amounts are integers of ten-thousandths, so M("350") reads back as
 * 3500000.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "receivables/Receivables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Receivables;

namespace
{

// Customers, vehicles and orders around 2021-01-29; amounts in ten-thousandths.
void seed()
{
    // The names are picked for the filter tests: a quote, a percent sign, and 'A_B' beside 'AxB',
    // which a filter treating the underscore as a wildcard could not tell apart.
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三'), ('00002', 'O''Brien'), ('00003', '100%车行'), "
            "('00004', 'A_B'), ('00005', 'AxB')");
    // Customer 00001 owns two vehicles, so a test can tell the order's own plate from another
    // plate of the same customer. '粤C_1' and '粤CX1' do for plates what 'A_B' and 'AxB' do for
    // names.
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345'), ('00001', '00002', '沪B777'), "
            "('00002', '00003', '粤C_1'), ('00004', '00004', '粤CX1')");
    // Covers each status: '1' uncollected, '2' owing, '3' settled, and an empty one on the order
    // of 2021-01-25, whose customer 00099 has no row in KH. Uncollected orders keep NULL in YSJE,
    // SSJE and QKJE. The order of 2021-01-30 lies one day after the pinned clock, outside the date
    // range used by listFilters().
    sqlExec(
        "INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, SSJE, QKJE) VALUES "
        "('WX_202101210001', '2021-01-21', '2021-01-21 09:00:00', '00001', '00001', '3', 1000000, 1000000, 1000000, "
        "0), "
        "('WX_202101220001', '2021-01-22', '2021-01-22 09:00:00', '00001', '00001', '1', 3500000, NULL, NULL, NULL), "
        "('WX_202101250001', '2021-01-25', '2021-01-25 09:00:00', '00099', '00001', '', NULL, NULL, NULL, NULL), "
        "('WX_202101260001', '2021-01-26', '2021-01-26 09:00:00', '00002', '00003', '2', 2000000, 2000000, 1500000, "
        "500000), "
        "('WX_202101270001', '2021-01-27', '2021-01-27 09:00:00', '00003', '', '1', 1234567, NULL, NULL, NULL), "
        "('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00004', '00004', '1', 100, NULL, NULL, NULL), "
        "('WX_202101290001', '2021-01-29', '2021-01-29 09:00:00', '00005', '', '1', 200, NULL, NULL, NULL), "
        "('WX_202101300001', '2021-01-30', '2021-01-30 09:00:00', '00001', '00002', '1', 300, NULL, NULL, NULL)");
}

// Runs the list statement and reduces each order number to its last six characters, day plus
// sequence: WX_202101290001 becomes "290001". Row order is kept, so comparisons check the sorting
// too. Pass out to examine the full rows afterwards. A failing query yields the single entry
// "failed", which cannot be mistaken for an empty result.
QStringList listed(const Filter& f, DataSet* out = nullptr)
{
    DataSet local;
    DataSet& ds = out ? *out : local;
    const Statement st = listStatement(f);
    if (!OpenQuery(ds, st.sql, st.params))
        return { QStringLiteral("failed") };
    QStringList numbers;
    for (int row = 0; row < ds.rowCount(); ++row)
        numbers << ds.value(row, QStringLiteral("ZDBH")).toString().right(6);
    return numbers;
}

// Sets just the two ends of the range; status, name and plate keep their defaults until the caller
// changes them.
Filter days(const QDate& from, const QDate& to)
{
    Filter f;
    f.begin = from;
    f.end = to;
    return f;
}

// Reads one receipt as a list in SELECT order, which the tests address by position: 2 to 4 are SK,
// QK and HZ, 5 is FKBH, 9 is BZ. Reordering the columns breaks every mid() and value() on the
// result.
QVariantList receipt(const QString& skbh)
{
    DataSet ds;
    OpenQuery(ds, QStringLiteral("SELECT SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB, SKSJ, SKRBH, BZ FROM SK WHERE SKBH=?"),
        { skbh });
    QVariantList v;
    // NULL becomes the text "null", so an expected value can tell a missing amount from a stored 0
    // and a missing code from an empty one.
    for (int c = 0; c < ds.fieldCount(); ++c)
        v << (ds.value(0, c).isNull() ? QVariant(QStringLiteral("null")) : ds.value(0, c));
    return v;
}

} // namespace

// Each private slot is run by Qt Test as a test of its own, except init() and cleanup(), which
// surround every test and every data row, and the slots ending in _data, which supply the rows for
// the test of the same name.
class TestReceivables : public QObject
{
    Q_OBJECT
private slots:
    // Receipt numbers, dates and times are compared literally, for example SK_202101290001 and
    // 10:30:00, so the clock has to stand still.
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    // Runs even when a failed QVERIFY or QCOMPARE has left the test early, so the resets belong
    // here and not at the end of a test body. Without them a pinned date, a path into a deleted
    // directory or a logged-in user would leak into the next test.
    void cleanup()
    {
        Clock::setFixed({});
        setPrintSettingsPath({});
        Rights::clearSession();
    }

    void listFilters_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QStringList>("expected");
        const QStringList week { "270001", "260001", "250001", "220001" };
        // Status 0 means no status filter, so the order with the empty status is listed as well.
        // The orders of the 22nd and the 29th prove that both ends count, and the 21st and the
        // 30th fall out.
        QTest::newRow("eight days, both ends inclusive")
            << 0 << true << ""
            << "" << QStringList { "290001", "280001", "270001", "260001", "250001", "220001" };
        // The order of the 25th is missing here: an empty status does not count as uncollected.
        QTest::newRow("未收") << 1 << true << ""
                              << "" << QStringList { "290001", "280001", "270001", "220001" };
        QTest::newRow("欠款") << 2 << true << ""
                              << "" << QStringList { "260001" };
        QTest::newRow("已收, all dates") << 3 << false << ""
                                         << "" << QStringList { "210001" };
        // Without the date limit the order dated after the pinned day appears too. Newest comes
        // first.
        QTest::newRow("all dates") << 0 << false << ""
                                   << ""
                                   << QStringList { "300001", "290001", "280001", "270001", "260001", "250001",
                                          "220001", "210001" };
        // The blanks must be trimmed before matching, since no customer name contains them.
        QTest::newRow("name, blanks around") << 0 << false << "  张 "
                                             << "" << QStringList { "300001", "220001", "210001" };
        // After trimming nothing is left, and an empty name has to mean no filter, not a search
        // for blanks.
        QTest::newRow("blank-only name adds nothing")
            << 0 << false << "   "
            << "" << QStringList { "300001", "290001", "280001", "270001", "260001", "250001", "220001", "210001" };
        QTest::newRow("quote matched literally") << 0 << false << "O'B"
                                                 << "" << QStringList { "260001" };
        QTest::newRow("percent matched literally") << 0 << false << "0%"
                                                   << "" << QStringList { "270001" };
        // As a wildcard the underscore would also match 'AxB' and bring in order 290001.
        QTest::newRow("underscore matched literally") << 0 << false << "A_"
                                                      << "" << QStringList { "280001" };
        // A plate of the second vehicle finds the customer's orders for the first one too.
        QTest::newRow("plate of any vehicle") << 0 << false << ""
                                              << "沪b" << QStringList { "300001", "220001", "210001" };
        // As a wildcard this would also match '粤CX1' and bring in order 280001.
        QTest::newRow("plate underscore literal") << 0 << false << ""
                                                  << "C_" << QStringList { "260001" };
        // Both conditions must hold for the same customer: 张三 has no plate with 粤, and the owners
        // of such plates have no 张 in their names, so the result is empty.
        QTest::newRow("name and plate") << 0 << false << "张"
                                        << "粤" << QStringList {};
    }
    void listFilters()
    {
        QFETCH(int, status);
        QFETCH(bool, byDate);
        QFETCH(QString, name);
        QFETCH(QString, plate);
        QFETCH(QStringList, expected);
        // Declared before the database and therefore destroyed after it, so the recorder is still
        // in place while the database is torn down.
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // The range is filled in for every row, but it takes effect only where byDate is true.
        Filter f = days(QDate(2021, 1, 22), QDate(2021, 1, 29));
        f.status = status;
        f.byDate = byDate;
        f.name = name;
        f.plate = plate;
        QCOMPARE(listed(f), expected);

        // The footer counts and sums exactly what is listed.
        DataSet list;
        listed(f, &list);
        // Summed from the listed rows rather than written into the test data, so the totals
        // statement is held to the same filter as the list. For the row that finds nothing, the
        // count must be 0 and the sum must equal a default Money.
        Money hj;
        for (int row = 0; row < list.rowCount(); ++row)
            hj += Money::fromVariant(list.value(row, QStringLiteral("HJJE")));
        DataSet totals;
        const Statement st = totalsStatement(f);
        QVERIFY(OpenQuery(totals, st.sql, st.params));
        QCOMPARE(totals.value(QStringLiteral("N")).toInt(), expected.size());
        QCOMPARE(totals.money(QStringLiteral("HJJE")), hj);
    }

    void listRowContents()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Filter f;
        f.byDate = false;
        DataSet ds;
        listed(f, &ds);
        // Fixes the names and the order of the columns, so adding, dropping or moving one in the
        // list statement fails here first.
        QCOMPARE(ds.fieldNames(),
            (QStringList { "ID", "ZDBH", "KHBH", "KHMC", "CPHM", "BZ", "SKZT", "SKZTC", "HJJE", "YSJE", "YHJE", "SSJE",
                "QKJE", "HZJE", "ZDSJ" }));
        // Gives the row index of an order, or -1 when it is not listed.
        auto row = [&](const QString& zdbh) {
            for (int r = 0; r < ds.rowCount(); ++r)
                if (ds.value(r, QStringLiteral("ZDBH")) == zdbh)
                    return r;
            return -1;
        };
        // The order's own vehicle, not the customer's other one.
        const int second = row("WX_202101300001");
        QCOMPARE(ds.value(second, "CPHM").toString(), QString("沪B777"));
        QCOMPARE(ds.value(row("WX_202101220001"), "CPHM").toString(), QString("京A12345"));
        // A missing customer row still lists the order, with an empty name and 0 for empty amounts.
        const int orphan = row("WX_202101250001");
        QVERIFY(orphan >= 0);
        QVERIFY(ds.value(orphan, "KHMC").isNull());
        QCOMPARE(ds.value(orphan, "SKZTC").toString(), QString("收款状态异常"));
        // The loop variable hides the filter f inside the loop only; the filter is used again
        // below. The null check comes first because the money comparison alone might not show
        // whether the database delivered 0 or NULL.
        for (const char* f : { "HJJE", "YSJE", "YHJE", "SSJE", "QKJE", "HZJE" }) {
            QVERIFY(!ds.value(orphan, f).isNull());
            QCOMPARE(Money::fromVariant(ds.value(orphan, f)), Money());
        }
        QCOMPARE(ds.value(row("WX_202101260001"), "SKZTC").toString(), QString("欠款"));
        // All four decimals survive the way from the stored 1234567 to Money.
        QCOMPARE(Money::fromVariant(ds.value(row("WX_202101270001"), "HJJE")), M("123.4567"));

        // Name and plate filters never match an order whose customer row is missing.
        f.name = QStringLiteral("%");
        QVERIFY(!listed(f).contains("250001"));
    }

    void collectionWritesOrderAndReceipt()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // 350 less a discount of 20, 300 received: 30 left owing.
        QString no;
        // The figures are receivable, discount and received, in that order. Receivable plus
        // discount makes the order's total, 330 + 20 = 350, and receivable less received stays as
        // debt, 330 - 300 = 30, so the status becomes '2'.
        QVERIFY(collect({ "WX_202101220001", M("330"), M("20"), M("300"), "00001" }, &no));
        QCOMPARE(no, QString("SK_202101290001"));
        // One NULL would turn the whole concatenation into NULL, hence the COALESCE around HZJE,
        // which a collection leaves unset. The total HJJE stays at 350; the discount is recorded
        // beside it.
        QCOMPARE(
            sqlValue("SELECT YSJE || ',' || YHJE || ',' || SSJE || ',' || QKJE || ',' || SKZT || ',' || HJJE || ','"
                     " || COALESCE(CAST(HZJE AS TEXT), 'null') FROM WX WHERE ZDBH='WX_202101220001'")
                .toString(),
            QString("3300000,200000,3000000,300000,2,3500000,null"));
        // The receipt carries the debt left after it (300000) and no write-off. SKRBH is empty
        // because nobody is logged in.
        QCOMPARE(receipt(no),
            (QVariantList { "2021-01-29", "WX_202101220001", 3000000, 300000, "null", "00001", "1",
                "2021-01-29 10:30:00", "", "现金:300;欠款:30" }));

        // No payment method: an empty code and a memo starting with ":".
        QVERIFY(collect({ "WX_202101270001", M("123.4567"), M("0"), M("123.4567"), "" }, &no));
        QCOMPARE(no, QString("SK_202101290002"));
        // receipt() would show a NULL as "null", so this also proves that the code is stored as an
        // empty string.
        QCOMPARE(receipt(no).value(5).toString(), QString());
        QCOMPARE(receipt(no).value(9).toString(), QString(":123.4567;欠款:0"));

        // An order no longer uncollected is not collected twice.
        QVERIFY(!collect({ "WX_202101220001", M("330"), M("20"), M("300"), "00001" }, &no));
        QVERIFY(rec.takeOne().contains("不能再次收款"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 2);
        QVERIFY(!collect({ "WX_209901010001", M("1"), M("0"), M("1"), "00001" }, &no));
        QVERIFY(rec.takeOne().contains("已不存在"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 2);
    }

    // 微信 300 + 现金 200 on 790: one receipt per method in one collection, each naming who took the
    // money; the repayment the same; 红冲 of any of them reverses its whole payment.
    void splitPaymentAndItsReversal()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // Raises the total to 793.83, which is the receivable 790 plus the discount 3.83 used
        // below.
        sqlExec("UPDATE WX SET HJJE=7938300 WHERE ZDBH='WX_202101220001'");
        Rights::setSession("小王", Rights::Role::FrontDesk);
        const QString E = "WX_202101220001";
        QString no;
        // 500 is the whole sum received. The list names the further methods only, so 00001 gets
        // what is left: 500 - 300 = 200. The last entry, without method or amount, is an unused
        // slot and produces no receipt.
        Collection c { E, M("790"), M("3.83"), M("500"), "00001", {}, { { "00002", M("300") }, { "", M("0") } } };
        // Tendered less change equals the cash part alone, 250 - 50 = 200, not the 500 of the
        // whole collection.
        c.tendered = M("250");
        c.change = M("50");
        QVERIFY2(collect(c, &no), qPrintable(rec.take().join('|')));
        QCOMPARE(no, QString("SK_202101290001"));
        // Lists the order's receipts of one kind in the order written: "1" collections, "2"
        // repayments, "3" reversals. NULL amounts show as "-", so a missing value differs from 0.
        const auto rows = [&](const QString& sklb) {
            DataSet ds;
            OpenQuery(ds, QStringLiteral("SELECT SKBH, SK, QK, COALESCE(CAST(HZ AS TEXT),'-'), FKBH, SKRBH, SKPC, "
                                         "COALESCE(CAST(SYJE AS TEXT),'-'), COALESCE(CAST(ZLJE AS TEXT),'-'), BZ "
                                         "FROM SK WHERE YDBH=? AND SKLB=? ORDER BY ID"),
                { E, sklb });
            QStringList out;
            for (int r = 0; r < ds.rowCount(); ++r) {
                QStringList cells;
                for (int col = 0; col < ds.fieldCount(); ++col)
                    cells << ds.value(r, col).toString();
                out << cells.join('|');
            }
            return out;
        };
        // The debt runs down from receipt to receipt: 790 - 200 = 590, then 590 - 300 = 290. Both
        // rows carry the first receipt's number in SKPC, which ties them together as one payment.
        // Tendered and change are stored on the first row alone.
        QCOMPARE(rows("1"),
            (QStringList { "SK_202101290001|2000000|5900000|-|00001|小王|SK_202101290001|2500000|500000|现金:200;欠款:590",
                "SK_202101290002|3000000|2900000|-|00002|小王|SK_202101290001|-|-|微信:300;欠款:290" }));
        QCOMPARE(sqlValue("SELECT SSJE || ',' || QKJE || ',' || SKZT FROM WX WHERE ZDBH=?", { E }).toString(),
            QString("5000000,2900000,2"));

        // 还款 200 by 现金 150 and 微信 50, the other 90 written off (the owner may).
        Rights::setSession("老张", Rights::Role::Owner);
        bool settled = false;
        QVERIFY(repay({ E, M("290"), M("200"), M("90"), "00001", {}, { { "00002", M("50") } } }, &no, &settled));
        QVERIFY(settled);
        // The write-off sits on the first receipt only: 290 - 150 - 90 leaves 50, and the second
        // receipt brings that to 0. Its HZ stays NULL although its memo says 坏账:0.
        QCOMPARE(rows("2"),
            (QStringList { "HK_202101290001|1500000|500000|900000|00001|老张|HK_202101290001|-|-|现金:150;坏账:90",
                "HK_202101290002|500000|0|-|00002|老张|HK_202101290001|-|-|微信:50;坏账:0" }));

        // The collection cannot go before the repayment that came after it; reversing the repayment's second
        // receipt reverses both of its receipts.
        QVERIFY(!reverse("SK_202101290002", "收错了"));
        QVERIFY(rec.takeOne().contains("不是维修单"));
        QVERIFY(reverse("HK_202101290002", "收错了", &no));
        QCOMPARE(rows("3").size(), 2);
        // The order is back at its state after the collection, with HZJE NULL again rather than 0.
        QCOMPARE(sqlValue("SELECT SSJE || ',' || QKJE || ',' || COALESCE(CAST(HZJE AS TEXT),'null') || ',' || SKZT "
                          "FROM WX WHERE ZDBH=?", { E }).toString(),
            QString("5000000,2900000,null,2"));
        // This receipt was never named in a reversal itself, but it went with its partner, so it
        // counts as reversed.
        QVERIFY(!reverse("HK_202101290001", "再冲"));
        QVERIFY(rec.takeOne().contains("已经红冲过"));
        // Then the collection, both methods at once: the order is uncollected again.
        QVERIFY(reverse("SK_202101290001", "收错了"));
        QCOMPARE(rows("3").size(), 4);
        // SSJE has returned to NULL, which COALESCE turns into nothing, so only the status '1'
        // remains.
        QCOMPARE(sqlValue("SELECT SKZT || COALESCE(CAST(SSJE AS TEXT),'') FROM WX WHERE ZDBH=?", { E }).toString(),
            QString("1"));
        // Reversals are added as receipts with opposite amounts and the originals stay: 200 + 300
        // + 150 + 50 is cancelled to 0.
        QCOMPARE(sqlValue("SELECT SUM(SK) FROM SK WHERE YDBH=?", { E }).toLongLong(), 0);
        QCOMPARE(rec.count(), 0);
        Rights::clearSession();
    }

    void splitPartsAreChecked_data()
    {
        QTest::addColumn<QString>("fkbh2");
        QTest::addColumn<QString>("amount2");
        QTest::addColumn<QString>("fkbh3");
        QTest::addColumn<QString>("amount3");
        QTest::addColumn<QString>("message"); // empty: accepted
        // The first method is left with 500 - 500 = 0 and so drops out of the parts.
        QTest::newRow("second covers all") << "00002" << "500" << "" << "0" << "";
        QTest::newRow("three methods") << "00002" << "100" << "00003" << "100" << "";
        QTest::newRow("amount without method") << "" << "100" << "" << "0" << "请选择第二种付款方式";
        QTest::newRow("third without method") << "00002" << "100" << "" << "5" << "请选择第三种付款方式";
        // 00001 is the first method in the test body, so the clash here is with the first one, not
        // between the further ones.
        QTest::newRow("same method twice") << "00001" << "100" << "" << "0" << "同一种付款方式只能选一次";
        QTest::newRow("second and third same") << "00002" << "100" << "00002" << "100" << "同一种付款方式只能选一次";
        // Each part is below 500, but together they come to 600.
        QTest::newRow("more than received") << "00002" << "300" << "00003" << "300" << "大于 500.00 元";
        QTest::newRow("negative") << "00002" << "-1" << "" << "0" << "不能小于0";
    }

    void splitPartsAreChecked()
    {
        QFETCH(QString, fkbh2);
        QFETCH(QString, amount2);
        QFETCH(QString, fkbh3);
        QFETCH(QString, amount3);
        QFETCH(QString, message);
        const Collection c { "WX_1", M("790"), M("0"), M("500"), "00001", {},
            { { fkbh2, M(qPrintable(amount2)) }, { fkbh3, M(qPrintable(amount3)) } } };
        // No database is opened here: the check works on the figures alone.
        const auto problem = checkCollection(c);
        // Every string contains the empty string, so the extra isEmpty() test keeps an unexpected
        // problem from passing in a row that should be accepted.
        QCOMPARE(problem ? problem->message.contains(message) && !message.isEmpty() : message.isEmpty(), true);
        // The first method takes what the others leave; a part of nothing is no receipt.
        if (!problem) {
            Money sum;
            // Dropping empty parts applies to a split of money received; a collection of 0 still
            // leaves a receipt, as zeroCollectionAndWholeWriteOff() shows.
            for (const Payment& p : paymentParts(c.fkbh, c.ssje, c.more)) {
                QVERIFY(!p.amount.isZero());
                sum += p.amount;
            }
            QCOMPARE(sum, c.ssje);
        }
    }

    // 150.40 paid 100.30 and then 50.10 is settled: exact money, not doubles.
    void repaymentsSettleExactly()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_202101290001', '2021-01-29', '00001', '1', "
                "1504000)");
        QVERIFY(collect({ "WX_202101290001", M("150.40"), M("0"), M("100.30"), "00002" }));
        QString no;
        // Starts as true so that the check below proves repay() sets it to false for a partial
        // payment.
        bool settled = true;
        // A part first: still owing.
        QVERIFY(repay({ "WX_202101290001", M("50.10"), M("20.05"), M("0"), "00002" }, &no, &settled));
        QVERIFY(!settled);
        QCOMPARE(no, QString("HK_202101290001"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX").toString(), QString("2"));
        QCOMPARE(receipt(no),
            (QVariantList { "2021-01-29", "WX_202101290001", 200500, 300500, 0, "00002", "2", "2021-01-29 10:30:00", "",
                "微信:20.05;坏账:0" }));
        QVERIFY(repay({ "WX_202101290001", M("30.05"), M("30.05"), M("0"), "00002" }, &no, &settled));
        QVERIFY(settled);
        QCOMPARE(no, QString("HK_202101290002"));
        QCOMPARE(sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE || ',' || HZJE FROM WX").toString(),
            QString("3,1504000,0,0"));

        // A write-off settles too: 50 owed, 30 repaid and 20 written off.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE) VALUES ('WX_202101290002', "
                "'2021-01-29', '00001', '2', 3500000, 3500000, 0, 3000000, 500000)");
        QVERIFY(repay({ "WX_202101290002", M("50"), M("30"), M("20"), "00001" }, &no, &settled));
        QVERIFY(settled);
        QCOMPARE(receipt(no).mid(2, 3), (QVariantList { 300000, 0, 200000 }));
        QCOMPARE(receipt(no).value(9).toString(), QString("现金:30;坏账:20"));
        // SSJE grows by the money only, 300 + 30 = 330; the 20 goes to HZJE. Together they make up
        // the 350 receivable.
        QCOMPARE(
            sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE || ',' || HZJE FROM WX WHERE ZDBH='WX_202101290002'")
                .toString(),
            QString("3,3300000,0,200000"));

        // A balance that changed since the dialog read it is not repaid again.
        sqlExec("UPDATE WX SET SKZT='2', QKJE=100000 WHERE ZDBH='WX_202101290002'");
        QVERIFY(!repay({ "WX_202101290002", M("50"), M("10"), M("0"), "00001" }, &no, &settled));
        QVERIFY(rec.takeOne().contains("欠款余额已变化"));
        // One collection and three repayments so far; the refused one added nothing.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 4);
    }

    // The money rules hold whoever writes: figures the check refuses are refused by collect() and
    // repay() too, with the check's message and nothing written.
    void collectAndRepayRefuseWhatTheCheckRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("a"); // collection: 应收 / repayment: balance
        QTest::addColumn<QString>("b"); // collection: 实收 / repayment: 还款
        QTest::addColumn<QString>("c"); // collection: 优惠 / repayment: 坏账
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing received") << "SK" << "350" << "0" << "" << "SSJE" << "实收金额不能等于小于0，输入错误，请检查！";
        QTest::newRow("negative received") << "SK" << "350" << "-1" << "" << "SSJE" << "实收金额不能等于小于0，输入错误，请检查！";
        // The excess is one ten-thousandth, the smallest unit. The message shows all four decimals
        // where they matter and two otherwise.
        QTest::newRow("more than receivable") << "SK" << "350" << "350.0001" << "" << "SSJE" << "实收金额 350.0001 元大于应收金额 350.00 元：实收不能大于应收，请改小实收或改大应收！";
        // The negative discount is what makes the total smaller than the receivable: 351 - 1 =
        // 350.
        QTest::newRow("receivable above the total") << "SK" << "351" << "351" << "-1" << "YSJE" << "应收金额 351.00 元大于合计金额 350.00 元：应收不能大于合计，请改小应收！";
        QTest::newRow("nothing repaid") << "HK" << "50" << "0" << "0" << "HKJE" << "本次还款必须大于0，输入错误，请检查！";
        QTest::newRow("negative repayment") << "HK" << "50" << "-10" << "0" << "HKJE" << "本次还款必须大于0，输入错误，请检查！";
        // A repayment of 0 is accepted only together with a write-off of the whole balance, so 20
        // out of 50 is refused, and the fault is reported on the write-off field.
        QTest::newRow("nothing repaid, part written off") << "HK" << "50" << "0" << "20" << "HZJE" << "本次还款为0时只能把欠款余额50.00元全部作为坏账核销，请检查坏账金额";
        QTest::newRow("negative write-off") << "HK" << "50" << "10" << "-0.01" << "HZJE" << "坏账金额必须大于等于0，输入错误，请检查！";
        // 30 + 20.0001 exceeds the balance of 50 by the smallest unit.
        QTest::newRow("beyond the balance") << "HK" << "50" << "30" << "20.0001" << "HKJE" << "本次还款+坏账金额不能大于欠款余额,请正确输入本次还款";
    }
    void collectAndRepayRefuseWhatTheCheckRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(QString, field);
        QFETCH(QString, message);
        // M() takes a C string, and the pointer from qPrintable() lives only until the end of the
        // full expression, so the conversion happens in one go.
        auto m = [](const QString& t) { return M(qPrintable(t)); };
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // A snapshot of all orders, not just the one addressed. group_concat skips NULL values, so
        // without COALESCE the uncollected orders would vanish from it.
        const QString before = sqlValue("SELECT group_concat(ZDBH || SKZT || COALESCE(SSJE,'') || COALESCE(QKJE,''), ';') "
                                        "FROM WX").toString();
        std::optional<Problem> problem;
        // Starts as true, so the test fails unless collect() or repay() reports the refusal.
        bool written = true;
        if (kind == "SK") {
            // The order still has its seeded total of 350 and status '1', so nothing but the
            // figures can cause the refusal.
            const Collection col { "WX_202101220001", m(a), c.isEmpty() ? Money() : m(c), m(b), "00001" };
            problem = checkCollection(col);
            written = collect(col);
        } else {
            // This seeded order owes exactly 50, the balance given in the rows, so a changed
            // balance cannot be the reason for refusing.
            const Repayment rep { "WX_202101260001", m(a), m(b), m(c), "00001" };
            problem = checkRepayment(rep);
            written = repay(rep);
        }
        QVERIFY(problem);
        QCOMPARE(problem->field, field);
        QCOMPARE(problem->message, message);
        QVERIFY(!written);
        // Exactly one message: the check returns its problem silently, and only the writing call
        // shows it.
        QCOMPARE(rec.take(), QStringList { message });
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
        QCOMPARE(sqlValue("SELECT group_concat(ZDBH || SKZT || COALESCE(SSJE,'') || COALESCE(QKJE,''), ';') FROM WX")
                     .toString(),
            before);
    }

    // An order of 0 is closed with 实收 0, and a debt is written off whole with a repayment of 0: each
    // leaves its receipt and a settled order.
    void zeroCollectionAndWholeWriteOff()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_202101290001', '2021-01-29', '00001', '1', 0), "
                "('WX_202101290002', '2021-01-29', '00001', '1', 3500000)");
        QString no;
        // With nothing receivable the debt is 0 at once, so the order goes straight from '1' to
        // '3'.
        QVERIFY(collect({ "WX_202101290001", M("0"), M("0"), M("0"), "00001" }, &no));
        QCOMPARE(receipt(no).mid(2, 3), (QVariantList { 0, 0, "null" }));
        QCOMPARE(receipt(no).value(9).toString(), QString("现金:0;欠款:0"));
        QCOMPARE(sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE FROM WX WHERE ZDBH='WX_202101290001'").toString(),
            QString("3,0,0"));
        // 实收 0 stays refused where something is receivable.
        QVERIFY(!collect({ "WX_202101290002", M("350"), M("0"), M("0"), "00001" }, &no));
        QCOMPARE(rec.takeOne(), QString("实收金额不能等于小于0，输入错误，请检查！"));

        QVERIFY(collect({ "WX_202101290002", M("350"), M("0"), M("300"), "00001" }, &no));
        bool settled = false;
        QVERIFY(repay({ "WX_202101290002", M("50"), M("0"), M("50"), "00001" }, &no, &settled));
        QVERIFY(settled);
        // Repayments count on their own, so this is number 0001 although two collections came
        // before it.
        QCOMPARE(no, QString("HK_202101290001"));
        QCOMPARE(receipt(no).mid(2, 3), (QVariantList { 0, 0, 500000 }));
        QCOMPARE(receipt(no).value(9).toString(), QString("现金:0;坏账:50"));
        // SSJE stays at the 300 really received; the 50 appears in HZJE alone.
        QCOMPARE(
            sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE || ',' || HZJE FROM WX WHERE ZDBH='WX_202101290002'")
                .toString(),
            QString("3,3000000,0,500000"));
        QVERIFY(rec.take().isEmpty());
    }

    // What a collection and a repayment leave: the debt and the status, at the limits the check allows.
    void debtAndStatusAfter()
    {
        // Receivable 330 less received 300 is 30. The discount of 20 is not subtracted again,
        // because the receivable is already the sum after it.
        const Collection part { "X", M("330"), M("20"), M("300"), "" };
        QVERIFY(!checkCollection(part));
        QCOMPARE(debtAfter(part), M("30"));
        QCOMPARE(statusAfter(part), QString("2"));
        const Collection full { "X", M("123.4567"), M("0"), M("123.4567"), "" };
        QVERIFY(!checkCollection(full));
        QCOMPARE(debtAfter(full), M("0"));
        QCOMPARE(statusAfter(full), QString("3"));
        // Both the repayment and the write-off reduce the debt: 50 - 30 - 20 = 0.
        const Repayment all { "X", M("50"), M("30"), M("20"), "" };
        QVERIFY(!checkRepayment(all));
        QCOMPARE(debtAfter(all), M("0"));
        const Repayment some { "X", M("50.10"), M("20.05"), M("0"), "" };
        QVERIFY(!checkRepayment(some));
        QCOMPARE(debtAfter(some), M("30.05"));
    }

    // Receipt numbers run per prefix and per day.
    void receiptNumbering()
    {
        MessageRecorder rec;
        TempDatabase db;
        // Three orders of 100, so that collections and repayments can alternate and the second day
        // still has an order to collect.
        for (int i = 1; i <= 3; ++i)
            sqlExec(QStringLiteral("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_20210129000%1', "
                                   "'2021-01-29', '00001', '1', 1000000)")
                        .arg(i));
        QStringList numbers;
        QString no;
        // Collections and repayments take turns on purpose: with one shared counter the first
        // repayment would get 0002 instead of 0001.
        QVERIFY(collect({ "WX_202101290001", M("100"), M("0"), M("60"), "00001" }, &no));
        numbers << no;
        QVERIFY(repay({ "WX_202101290001", M("40"), M("10"), M("0"), "00001" }, &no));
        numbers << no;
        QVERIFY(collect({ "WX_202101290002", M("100"), M("0"), M("60"), "00001" }, &no));
        numbers << no;
        QVERIFY(repay({ "WX_202101290001", M("30"), M("10"), M("0"), "00001" }, &no));
        numbers << no;
        // Both counters start again at 0001. The orders are dated the 29th, so it is the day of
        // the payment that goes into the number, not the day of the order.
        Clock::setFixed(QDateTime(QDate(2021, 1, 30), QTime(8, 0)));
        QVERIFY(collect({ "WX_202101290003", M("100"), M("0"), M("100"), "00001" }, &no));
        numbers << no;
        QVERIFY(repay({ "WX_202101290002", M("40"), M("40"), M("0"), "00001" }, &no));
        numbers << no;
        QCOMPARE(numbers,
            (QStringList { "SK_202101290001", "HK_202101290001", "SK_202101290002", "HK_202101290002",
                "SK_202101300001", "HK_202101300001" }));
    }

    // A failing receipt insert takes the order update back with it.
    void failedWriteRollsBackBoth()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        const QString before
            = sqlValue("SELECT COALESCE(CAST(YSJE AS TEXT),'') || SKZT FROM WX WHERE ZDBH='WX_202101220001'").toString();
        // Makes every insert into SK fail with the given text, while updates of WX still go
        // through, so the failure hits just the receipt.
        sqlRefuse("no_receipts", "SK", "INSERT", "disk full");
        QVERIFY(!collect({ "WX_202101220001", M("350"), M("0"), M("350"), "00001" }));
        QCOMPARE(sqlValue("SELECT COALESCE(CAST(YSJE AS TEXT),'') || SKZT FROM WX WHERE ZDBH='WX_202101220001'").toString(), before);
        // Read before take(), which empties the record.
        QCOMPARE(rec.kinds(), (QStringList { "critical", "critical" })); // a failure, not input to correct
        const QStringList shown = rec.take();
        QCOMPARE(shown.size(), 2);
        // The first message carries the database's own error, the second tells the user that
        // nothing was changed.
        QVERIFY(shown[0].startsWith("出错"));
        QVERIFY(shown[0].contains("disk full"));
        QCOMPARE(shown[1], QString("收款未完成，数据未做任何修改"));
        sqlDropRefusal("no_receipts", "SK");

        // The repayment's receipt insert fails the same way.
        sqlRefuse("no_receipts", "SK", "INSERT", "disk full");
        QVERIFY(!repay({ "WX_202101260001", M("50"), M("50"), M("0"), "00001" }));
        // Status, received sum and debt are the seeded ones, and HZJE is still NULL, so the
        // repayment's update of the order was undone as well.
        QCOMPARE(sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE || ',' || COALESCE(CAST(HZJE AS TEXT), 'null') FROM WX "
                          "WHERE ZDBH='WX_202101260001'")
                     .toString(),
            QString("2,1500000,500000,null"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
        sqlDropRefusal("no_receipts", "SK");
        const QStringList repayShown = rec.take();
        QCOMPARE(repayShown.size(), 2);
        QVERIFY(repayShown[0].startsWith("出错"));
        QCOMPARE(repayShown[1], QString("还款未完成，数据未做任何修改"));
        // The connection is usable again afterwards.
        QVERIFY(collect({ "WX_202101220001", M("350"), M("0"), M("350"), "00001" }));
    }

    void printPreference()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/KVSet.ini";
        // Has to come before the first read or write, or the preference would go to the regular
        // settings file. cleanup() takes it back.
        setPrintSettingsPath(path);
        // Without a file the answer is yes, so printing is on until someone turns it off.
        QVERIFY(readPrintPreference()); // missing file
        writePrintPreference(false);
        QVERIFY(!readPrintPreference());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("[KV]\nSK=0"));
        // The same QFile object is opened again further down, which fails on a file that is still
        // open.
        f.close();
        writePrintPreference(true);
        QVERIFY(readPrintPreference());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // True is written as -1, but reading accepts other non-zero numbers as well, as the cases
        // below show.
        QVERIFY(f.readAll().contains("SK=-1"));
        f.close();
        // The receipt slip has a key of its own, not ticked until chosen.
        QVERIFY(!readReceiptPreference());
        writeReceiptPreference(true);
        QVERIFY(readReceiptPreference());
        writeReceiptPreference(false);
        QVERIFY(!readReceiptPreference());
        // Writing the receipt key has left the other key in the same file untouched.
        QVERIFY(readPrintPreference());

        int padding = 0;
        // Replaces the whole file with the given content and returns the preference read from it.
        auto stored = [&](const QByteArray& content) {
            QFile w(path);
            w.open(QIODevice::WriteOnly | QIODevice::Truncate);
            // QSettings keeps a file it read while its size and time stay the same.
            w.write(content + QByteArray(20 * ++padding, '\n'));
            w.close();
            return readPrintPreference();
        };
        QVERIFY(!stored("[KV]\r\nSK=0\r\n"));
        QVERIFY(stored("[KV]\r\nSK=1\r\n"));
        QVERIFY(stored("[KV]\r\nSK=7\r\n"));
        QVERIFY(stored("[KV]\r\nSK=yes\r\n")); // not a whole number: the default
        QVERIFY(stored("[Other]\r\nX=1\r\n"));
        QVERIFY(stored(QByteArray("\x00\xff\xfe[[[=\x01\n", 11)));

        // A file that cannot be written keeps what it has, and nothing breaks (root writes anyway).
        QVERIFY(!stored("[KV]\nSK=0\n"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        writePrintPreference(true);
        if (geteuid() != 0)
            QVERIFY(!readPrintPreference());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Something that is no file at all.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        QVERIFY(readPrintPreference());
        writePrintPreference(false);
        // The write of "no" had nowhere to go, so the default comes back, and neither call fails
        // on a directory.
        QVERIFY(readPrintPreference());
    }
};

QTEST_GUILESS_MAIN(TestReceivables)
#include "test_receivables_logic.moc"
