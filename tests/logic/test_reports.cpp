/*
 * Checks the takings, aging, commission and margin reports, and the tables kept for them, against
 * small sets of rows whose results can be worked out by hand. The helpers write orders, lines and
 * receipts by plain SQL into the database that is open for the running test, so a test can set up
 * states without going through the order logic. A report call then fills a table, which is read by
 * row number and column key, with totals read separately because a total isn't always the sum of
 * its rows. Money is compared as raw integers in ten-thousandths, so 100000 stands for 10.00.
 */
#include "TestSupport.h"
#include "cards/CardLogic.h"
#include "check/Consistency.h"
#include "core/Clock.h"
#include "orders/OrderLogic.h"
#include "reports/Commission.h"
#include "reports/Margin.h"
#include "reports/Reports.h"
#include "store/Database.h"

#include <QScopeGuard>
#include <QSqlQuery>

#include <QDate>

using Reports::Period;

namespace
{

// Leaving out yhje or qkje stores NULL, not zero, which is how an uncollected order looks in these
// tests. An empty clbh is an order without a vehicle. The customer is fixed at 00001, so tests
// that need others write their own INSERT.
void order(const char* zdbh, const char* day, const char* clbh, const char* skzt, const char* hjje,
    const char* yhje = nullptr, const char* qkje = nullptr)
{
    // Amounts go in as raw integers, since the columns hold them in that form and the expected
    // values are compared the same way.
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YHJE, QKJE) VALUES (?, ?, ?, '00001', ?, ?, ?, ?, ?)",
        { zdbh, day, QString(day) + " 09:00:00", clbh, skzt, M(hjje).raw(),
            yhje ? QVariant(M(yhje).raw()) : QVariant(), qkje ? QVariant(M(qkje).raw()) : QVariant() });
}

// je is the amount of the whole line and the unit price is derived from it, so sl must not be
// zero: 2 units at 100 give a price of 50. cbj is the cost of one unit, not of the line, and
// leaving it out stores NULL, which the margin report treats differently from a cost of zero.
void line(const char* zdbh, const char* xmbh, int sl, const char* je, const char* fwry, const char* cbj = nullptr)
{
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, FWRY, CBJ) VALUES (?, ?, ?, ?, ?, ?, ?)",
        { zdbh, xmbh, Quantity::fromUnits(sl).raw(), M(je).raw() / sl, M(je).raw(), fwry,
            cbj ? QVariant(M(cbj).raw()) : QVariant() });
}

// Finds the row by order and item, so an item may stand only once on an order for the answer to be
// certain.
qint64 lineId(const char* zdbh, const char* xmbh)
{
    return sqlValue("SELECT ID FROM WXL WHERE ZDBH=? AND XMBH=?", { zdbh, xmbh }).toLongLong();
}

// Stops the whole run on a text that doesn't parse, so that a typing mistake in a test can't pass
// on as some other rate.
Rate R(const char* text)
{
    Rate r;
    if (!Rate::parse(QString::fromLatin1(text), &r))
        qFatal("bad rate %s", text);
    return r;
}

// Lists each schema object with its SQL text, sorted by type and name, so two databases compare
// equal whatever order their objects were created in. Names reserved by SQLite, such as automatic
// indexes, are left out.
QStringList schemaObjects()
{
    QStringList out;
    QSqlQuery q(Store::connection());
    q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QStringLiteral(": ")
                + q.value(2).toString();
    return out;
}

// sklb is 1 for money taken at collection, 2 for a repayment and 3 for the reversal of one, which
// carries negative amounts and names the reversed receipt in yskbh. qk is what is still owed after
// the receipt: 500 with 300 paid leaves 200. The arguments come in a different order from the
// bound values, which follow the column list.
void receipt(const char* skbh, const char* day, const char* zdbh, const char* sklb, const char* fkbh, const char* sk,
    const char* qk, const char* hz = nullptr, const char* yskbh = nullptr)
{
    sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB, SKSJ, SKRBH, BZ, YSKBH) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?)",
        { skbh, day, zdbh, M(sk).raw(), M(qk).raw(), hz ? QVariant(M(hz).raw()) : QVariant(), fkbh, sklb,
            QString(day) + " 10:00:00", yskbh ? QVariant(yskbh) : QVariant() });
}

} // namespace

// Qt Test runs each private slot as a test, with init before and cleanup after it, and once more
// for each row that a matching _data slot supplies. No test can therefore lean on rows written by
// another.
class TestReports : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;

private slots:
    // A failed check here makes Qt Test skip the test function, so no test body runs without an
    // open database.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    void cleanup() { m_db.reset(); }

    // Four days with one order outside the range, covering the split by payment method, new debt,
    // a repayment and its reversal.
    void takingsAddUpOrdersAndReceiptsByDay()
    {
        // Methods of a new file: 00001 现金, 00002 微信, 00003 支付宝, 00004 银行卡, 00005 会员卡.
        order("WX_202101280001", "2021-01-28", "00001", "3", "300", "20");
        // The order holds a debt of 100 while its receipt below holds 200. Row 0 expects 200, so
        // new debt is read from the receipt taken at collection and not from what the order owes
        // now.
        order("WX_202101280002", "2021-01-28", "00001", "2", "500", nullptr, "100");
        order("WX_202101280003", "2021-01-28", "00002", "1", "80");
        order("WX_202101300001", "2021-01-30", "", "1", "60");
        order("WX_202102010001", "2021-02-01", "00003", "1", "999"); // outside the range
        receipt("SK_202101280001", "2021-01-28", "WX_202101280001", "1", "00001", "280", "0");
        receipt("SK_202101280002", "2021-01-28", "WX_202101280002", "1", "00002", "300", "200");
        // Repaid 50 with 50 written off, then that repayment taken back on the next day.
        receipt("HK_202101290001", "2021-01-29", "WX_202101280002", "2", "00001", "50", "100", "50");
        receipt("HC_202101300001", "2021-01-30", "WX_202101280002", "3", "00001", "-50", "-100", "-50",
            "HK_202101290001");
        // A method no longer in the list.
        receipt("SK_202101300001", "2021-01-30", "WX_202101300001", "1", "00009", "60", "0");

        Reports::Table t;
        QString error;
        QVERIFY2(Reports::takings(QDate(2021, 1, 28), QDate(2021, 1, 31), Period::Day, &t, &error), qPrintable(error));
        QStringList captions;
        for (const auto& c : t.columns)
            captions << c.caption;
        // One column for each listed method, then one for a code that only a receipt knows, so
        // that money taken by a removed method still shows and the columns add up to 实收合计.
        QCOMPARE(captions,
            (QStringList { "日期", "单数", "车辆数", "合计金额", "优惠金额", "现金", "微信", "支付宝", "银行卡",
                "会员卡", "付款方式00009", "实收合计", "新增欠款", "还款", "坏账", "会员卡充值" }));
        QCOMPARE(t.rows.size(), 4); // the quiet 31st included
        QCOMPARE(t.value(0, "QJ").toString(), QString("2021-01-28"));
        // Three orders by two vehicles, as 00001 came twice that day.
        QCOMPARE(t.raw(0, "DS"), 3);
        QCOMPARE(t.raw(0, "CLS"), 2);
        QCOMPARE(t.raw(0, "HJJE"), M("880").raw());
        QCOMPARE(t.raw(0, "YHJE"), M("20").raw());
        QCOMPARE(t.raw(0, "FK_00001"), M("280").raw());
        QCOMPARE(t.raw(0, "FK_00002"), M("300").raw());
        // 280 in cash and 300 by the second method. The 200 left owing isn't money received.
        QCOMPARE(t.raw(0, "SSHJ"), M("580").raw());
        QCOMPARE(t.raw(0, "XZQK"), M("200").raw());
        QCOMPARE(t.raw(1, "HKJE"), M("50").raw());
        QCOMPARE(t.raw(1, "HZJE"), M("50").raw());
        // The repayment receipt also carries an amount still owed, 100, but that is old debt, so
        // it must not appear as new.
        QCOMPARE(t.raw(1, "XZQK"), 0);
        // The reversal counts against repayments on its own day.
        QCOMPARE(t.raw(2, "HKJE"), M("-50").raw());
        QCOMPARE(t.raw(2, "HZJE"), M("-50").raw());
        // The reversal takes its money out of the method it was paid by, so a day's figure for a
        // method can be negative.
        QCOMPARE(t.raw(2, "FK_00001"), M("-50").raw());
        QCOMPARE(t.raw(2, "FK_00009"), M("60").raw());
        QCOMPARE(t.raw(2, "CLS"), 0); // an order without a vehicle
        QCOMPARE(t.raw(3, "DS"), 0);
        // Totals: a vehicle that came twice counts once.
        QCOMPARE(t.totalRaw("DS"), 4);
        QCOMPARE(t.totalRaw("CLS"), 2);
        // 580 on the 28th, 50 on the 29th, then -50 and 60 on the 30th.
        QCOMPARE(t.totalRaw("SSHJ"), M("640").raw());
        QCOMPARE(t.totalRaw("HKJE"), 0);
        QCOMPARE(t.totalRaw("CZJE"), 0);
    }

    // Money taken for member cards counts on its day: a top-up with a bonus counts what was paid, a refund
    // what was paid back.
    void takingsCountCardMoney()
    {
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        // The bonus rule makes the amount paid differ from the amount credited, so a report that
        // added up credit would miss the 1000 expected below.
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ) VALUES ('00001', '金卡', '储值卡', '充1000送100')");
        // The card calls are given no date, so the clock is set to place the issue and the refund
        // on different days of the report.
        Clock::setFixed(QDateTime(QDate(2021, 1, 28), QTime(9, 0)));
        QVERIFY(Cards::issueCard({ "A1", "00001", "00001", M("1000"), "00001", "" }));
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(9, 0)));
        QVERIFY(Cards::refund("A1", M("900"), "00001"));
        Clock::setFixed({});
        Reports::Table t;
        QString error;
        QVERIFY2(Reports::takings(QDate(2021, 1, 28), QDate(2021, 1, 29), Period::Day, &t, &error), qPrintable(error));
        QCOMPARE(t.raw(0, "CZJE"), M("1000").raw());
        QCOMPARE(t.raw(1, "CZJE"), M("-900").raw());
        // 1000 paid in less 900 paid back. The total is net and isn't split into top-ups and
        // refunds.
        QCOMPARE(t.totalRaw("CZJE"), M("100").raw());
    }

    // Both rows use the same four orders. February has none and must still give a row with a count
    // of 0, just as a quiet day does.
    void takingsGroupByMonthAndYear_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<qlonglong>>("counts");
        QTest::newRow("month") << int(Period::Month) << QStringList { "2020-12", "2021-01", "2021-02", "2021-03" }
                               << QList<qlonglong> { 1, 2, 0, 1 };
        QTest::newRow("year") << int(Period::Year) << QStringList { "2020", "2021" } << QList<qlonglong> { 1, 3 };
    }

    // The range starts and ends inside a month, yet the keys are those of the whole month or year.
    // Orders on 31 December, 1 January and 31 January check the edges of the periods.
    void takingsGroupByMonthAndYear()
    {
        QFETCH(int, period);
        QFETCH(QStringList, keys);
        QFETCH(QList<qlonglong>, counts);
        order("WX_202012310001", "2020-12-31", "00001", "1", "10");
        order("WX_202101010001", "2021-01-01", "00001", "1", "20");
        order("WX_202101310001", "2021-01-31", "00001", "1", "30");
        order("WX_202103150001", "2021-03-15", "00002", "1", "40");
        Reports::Table t;
        QString error;
        QVERIFY2(Reports::takings(QDate(2020, 12, 20), QDate(2021, 3, 20), Period(period), &t, &error),
            qPrintable(error));
        QStringList got;
        QList<qlonglong> n;
        for (int r = 0; r < t.rows.size(); ++r) {
            got << t.value(r, "QJ").toString();
            n << t.raw(r, "DS");
        }
        QCOMPARE(got, keys);
        QCOMPARE(n, counts);
        // 10 + 20 + 30 + 40, the same total however the rows are grouped.
        QCOMPARE(t.totalRaw("HJJE"), M("100").raw());
    }

    // An end before the start is refused with a message, not answered with an empty table.
    void takingsRefuseABackwardRange()
    {
        Reports::Table t;
        QString error;
        QVERIFY(!Reports::takings(QDate(2021, 2, 1), QDate(2021, 1, 1), Period::Day, &t, &error));
        QVERIFY(!error.isEmpty());
    }

    // The vehicles of each period and of the whole range, whichever way the range is read: whole months
    // and years from the kept counts, cut ones and days from the orders, a range reaching the newest or the
    // oldest order from each vehicle's first and last order.
    void takingsCountEachVehicleOnce_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("byEnds"); // the middle of a long shop: from each vehicle's first and last order
        QTest::newRow("whole months") << QDate(2020, 12, 1) << QDate(2021, 3, 31) << int(Period::Month) << false;
        QTest::newRow("cut months") << QDate(2020, 12, 20) << QDate(2021, 3, 10) << int(Period::Month) << false;
        // Stops one day short of the month's end, so the two orders of vehicle 00002 on the 31st
        // must stay out. A count kept for the whole of January would give 2 where 1 is right.
        QTest::newRow("inside one month") << QDate(2021, 1, 1) << QDate(2021, 1, 30) << int(Period::Month) << false;
        QTest::newRow("years up to the newest") << QDate(2020, 1, 1) << QDate(2021, 12, 31) << int(Period::Year) << false;
        QTest::newRow("from the oldest") << QDate(2020, 1, 1) << QDate(2021, 1, 31) << int(Period::Month) << false;
        QTest::newRow("the middle by day") << QDate(2021, 1, 1) << QDate(2021, 2, 28) << int(Period::Day) << false;
        QTest::newRow("up to the newest") << QDate(2021, 2, 1) << QDate(2021, 3, 15) << int(Period::Day) << false;
        // Fewer vehicles come back after the range than came before it, and the other way round.
        QTest::newRow("the middle, by the orders after") << QDate(2021, 1, 1) << QDate(2021, 2, 28) << int(Period::Month) << true;
        QTest::newRow("the middle, by the orders before") << QDate(2021, 1, 1) << QDate(2021, 1, 31) << int(Period::Day) << true;
        // Vehicle 00001 has orders before and after this day but none on it, so having its first
        // and last order on either side must not be enough to count it. Only 00002 counts.
        QTest::newRow("the middle, one day") << QDate(2021, 1, 31) << QDate(2021, 1, 31) << int(Period::Day) << true;
    }
    // The expected figures come from a plain COUNT(DISTINCT) over the orders, so each way of
    // reading the range is held to the same simple definition.
    void takingsCountEachVehicleOnce()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, period);
        QFETCH(bool, byEnds);
        // A limit of 0 keeps the range's orders from being counted directly, which brings a small
        // test file to the way otherwise used for a long shop history.
        Reports::setRangeOrdersCountedAtMost(byEnds ? 0 : 100000);
        // The limit outlives the test, and a failed QCOMPARE returns at once, so a scope guard
        // puts it back on every way out.
        auto restore = qScopeGuard([] { Reports::setRangeOrdersCountedAtMost(100000); });
        // Vehicle 00001 comes in three different months, 00002 twice on one day and 00003 once.
        // The last order has no vehicle and must not be counted as one.
        order("WX_1", "2020-12-31", "00001", "1", "10");
        order("WX_2", "2021-01-01", "00001", "1", "20");
        order("WX_3", "2021-01-31", "00002", "1", "30");
        order("WX_4", "2021-01-31", "00002", "1", "30");
        order("WX_5", "2021-02-15", "00003", "1", "40");
        order("WX_6", "2021-03-15", "00001", "1", "40");
        order("WX_7", "2021-03-15", "", "1", "40");
        // Moved and removed again, so the kept counts have been taken from as well as added to.
        order("WX_8", "2021-02-20", "00004", "1", "5");
        sqlExec("UPDATE WX SET ZDRQ='2021-03-01', CLBH='00005' WHERE ZDBH='WX_8'");
        sqlExec("DELETE FROM WX WHERE ZDBH='WX_8'");
        Reports::Table t;
        QString error;
        QVERIFY2(Reports::takings(from, to, Period(period), &t, &error), qPrintable(error));
        const QVariantList range { from.toString("yyyy-MM-dd"), to.toString("yyyy-MM-dd") };
        // Cuts the order date to the same text as the row's key: 2021-01-31 stays whole by day,
        // becomes 2021-01 by month and 2021 by year.
        const QString byKey = period == int(Period::Day) ? "ZDRQ" : period == int(Period::Month) ? "substr(ZDRQ,1,7)" : "substr(ZDRQ,1,4)";
        // The range limits apply along with the period key, so a month cut by the range is
        // expected to count only the days inside it.
        for (int r = 0; r < t.rows.size(); ++r)
            QCOMPARE(t.raw(r, "CLS"),
                sqlValue("SELECT COUNT(DISTINCT CLBH) FROM WX WHERE ZDRQ>=? AND ZDRQ<=? AND CLBH<>'' AND " + byKey + "=?",
                    range + QVariantList { t.value(r, "QJ") })
                    .toLongLong());
        // Not the sum of the rows: for the whole months they give 1, 2, 1 and 1, while the range
        // as a whole has 3 vehicles.
        QCOMPARE(t.totalRaw("CLS"),
            sqlValue("SELECT COUNT(DISTINCT CLBH) FROM WX WHERE ZDRQ>=? AND ZDRQ<=? AND CLBH<>''", range).toLongLong());
        // Keeps the comparison above from passing merely because both sides found nothing.
        QVERIFY(t.totalRaw("CLS") > 0);
    }

    // What the reports keep beside the orders follows every kind of write of an order.
    void reportTablesFollowEveryWrite()
    {
        order("WX_1", "2021-01-05", "00001", "2", "100", nullptr, "100");
        order("WX_2", "2021-02-05", "00001", "2", "50", nullptr, "50");
        order("WX_3", "2021-02-06", "00002", "1", "70");
        // The statements run one after another on the same rows, so their order matters. They
        // change the debt, the state, the customer, the date into another year and the vehicle,
        // then set the vehicle to NULL, delete one order and at last delete all. Each leaves the
        // rows the next one starts from.
        const QStringList writes = { "UPDATE WX SET QKJE=40 WHERE ZDBH='WX_1'", "UPDATE WX SET SKZT='3', QKJE=0 WHERE ZDBH='WX_2'",
            "UPDATE WX SET SKZT='2', QKJE=700000 WHERE ZDBH='WX_3'", "UPDATE WX SET KHBH='00002' WHERE ZDBH='WX_1'",
            "UPDATE WX SET ZDRQ='2020-12-31' WHERE ZDBH='WX_1'", "UPDATE WX SET CLBH='00002' WHERE ZDBH='WX_1'",
            "UPDATE WX SET CLBH=NULL WHERE ZDBH='WX_3'", "DELETE FROM WX WHERE ZDBH='WX_2'", "DELETE FROM WX" };
        // Keeps only the findings whose text begins with one of the four report tables. Anything
        // else the check may say about these bare rows isn't the matter of this test.
        auto reportFaults = [] {
            QStringList out;
            for (const QString& f : Consistency::check(Store::connection()))
                for (const char* table : { "CLQJ", "CLTJ", "CLFW", "KHQK" })
                    if (f.startsWith(QLatin1String(table)))
                        out << f;
            return out;
        };
        // The inserts alone must already have filled the tables correctly, before the first change
        // is tried.
        QCOMPARE(reportFaults(), QStringList());
        QCOMPARE(sqlValue("SELECT QKJE FROM KHQK WHERE KHBH='00001'").toLongLong(), M("150").raw());
        // Checked after each statement, so a failure names the write that caused it and a later
        // one can't cover it up.
        for (const QString& sql : writes) {
            sqlExec(sql);
            QVERIFY2(reportFaults().isEmpty(), qPrintable(sql + "\n" + reportFaults().join('\n')));
        }
        // A customer's row may stay in KHQK once its count of debts is back to zero, whereas CLFW
        // must be empty when no order is left.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KHQK WHERE DS<>0").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CLFW").toInt(), 0);
    }

    // The debts of the first customer are 100, 200 and so on up to 700, one for each age, so a
    // bucket's sum shows which orders fell into it.
    void agingPutsEachDebtInItsBucket()
    {
        sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张三', '138'), ('00002', '李四', '139'), "
                "('00003', '王五', '137')");
        // The day is handed to the report, so the ages don't depend on when the test runs.
        const QDate today(2021, 6, 30);
        // Days since the order: the edges of each bucket.
        const int ages[] = { 0, 30, 31, 60, 61, 90, 91 };
        int n = 0;
        // Values in a braced list are evaluated from left to right, so the ++n in the order code
        // takes effect before the amounts read n: the first row is WX_X1 with 100.
        for (int age : ages)
            sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE, YSJE, SSJE, QKJE) VALUES (?, ?, '00001', '2', ?, ?, 0, ?)",
                { QString("WX_X%1").arg(++n), today.addDays(-age).toString("yyyy-MM-dd"), M("100").raw() * n,
                    M("100").raw() * n, M("100").raw() * n });
        // Paid, uncollected and two other customers' equal small debts, the later code owing first.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE, QKJE) VALUES ('WX_T', '2021-06-02', '00003', '2', 100000, 100000)");
        // The paid order has a debt of 0 and the uncollected one NULL. Each has a total of 500,
        // which would show up in the sums if either were taken for a debt.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE, QKJE) VALUES "
                "('WX_P', '2021-01-01', '00001', '3', 5000000, 0), ('WX_U', '2021-01-01', '00001', '1', 5000000, NULL), "
                "('WX_L', '2021-06-01', '00002', '2', 100000, 100000)");
        Reports::Table t;
        QString error;
        QVERIFY2(Reports::aging(today, &t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), 3);
        QCOMPARE(t.value(0, "KHMC").toString(), QString("张三")); // largest debt first
        QCOMPARE(t.raw(0, "DS"), 7);
        QCOMPARE(t.raw(0, "D30"), M("300").raw()); // 0 and 30 days
        QCOMPARE(t.raw(0, "D60"), M("700").raw()); // 31 and 60
        QCOMPARE(t.raw(0, "D90"), M("1100").raw()); // 61 and 90
        QCOMPARE(t.raw(0, "D90P"), M("700").raw()); // 91
        QCOMPARE(t.raw(0, "QKJE"), M("2800").raw());
        // The date of the oldest order still owing. The paid and uncollected orders are older,
        // from 1 January, and must not set it.
        QCOMPARE(t.value(0, "ZZRQ").toString(), today.addDays(-91).toString("yyyy-MM-dd"));
        QCOMPARE(t.raw(1, "QKJE"), M("10").raw());
        QCOMPARE(t.value(1, "KHBH").toString(), QString("00002")); // equal debts by customer code
        QCOMPARE(t.value(2, "KHBH").toString(), QString("00003"));
        QCOMPARE(t.totalRaw("QKJE"), M("2820").raw());
    }

    // Sets up a percentage for a type, a fixed amount per unit for one item, a line split between
    // two employees, a line nobody did and an item without a rule, then checks the summary and one
    // employee's statement.
    void commissionFollowsRulesAndShares()
    {
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '老王'), ('00002', '小李')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '机油', '00001', '配件'), "
                "('S1', '保养工时', '00005', '服务'), ('S2', '洗车', '00005', '服务'), ('S3', '检测', '00005', '服务')");
        // The item's own rule comes before its type's.
        sqlExec("INSERT INTO TCGZ (XMLX, XMBH, FS, BL, DE) VALUES ('服务', '', '比例', ?, NULL), "
                "('', 'S2', '定额', NULL, ?), ('配件', '', '比例', ?, NULL)",
            { R("0.1").raw(), M("5").raw(), R("0.05").raw() });
        order("WX_202103010001", "2021-03-01", "00001", "1", "600");
        line("WX_202103010001", "S1", 1, "200", "00001");
        line("WX_202103010001", "S2", 3, "300", "00001");
        line("WX_202103010001", "P1", 2, "100", "00002");
        line("WX_202103010001", "S3", 1, "50", ""); // nobody did it
        line("WX_202103010001", "GONE", 1, "70", "00002"); // an item no longer kept: no rule
        order("WX_202104010001", "2021-04-01", "00001", "1", "999");
        line("WX_202104010001", "S1", 1, "999", "00001"); // another month

        QString error;
        // The shares take the place of the employee written on the line, so 00001 earns only 60%
        // of it although the line names that code alone.
        QVERIFY2(Orders::setLineTechnicians(lineId("WX_202103010001", "S2"),
                     { { "00001", R("0.6") }, { "00002", R("0.4") } }, &error),
            qPrintable(error));

        Reports::Table t;
        QVERIFY2(Commission::summary(QDate(2021, 3, 1), QDate(2021, 3, 31), &t, &error), qPrintable(error));
        // The line without an employee gives no row of its own and adds to nobody's figures.
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.value(0, "YGXM").toString(), QString("老王"));
        QCOMPARE(t.raw(0, "TS"), 2);
        QCOMPARE(t.raw(0, "JE"), M("380").raw()); // 200 + 60% of 300
        // The fixed rule pays by quantity and not by amount: 3 units at 5 make 15, of which 60% is
        // 9, and 10% of 200 adds 20.
        QCOMPARE(t.raw(0, "TC"), M("29").raw()); // 10% of 200 + 60% of 3 x 5
        QCOMPARE(t.raw(1, "TS"), 3);
        // The line without a rule still counts as work done, here with 70, though it earns no
        // commission.
        QCOMPARE(t.raw(1, "JE"), M("290").raw()); // 40% of 300 + 100 + 70
        QCOMPARE(t.raw(1, "TC"), M("11").raw()); // 40% of 15 + 5% of 100
        QCOMPARE(t.totalRaw("TC"), M("40").raw());

        // One row for each line the employee had a part in, with the share and the rule that were
        // applied, so the 11 of the summary can be followed line by line.
        QVERIFY(Commission::statement(QDate(2021, 3, 1), QDate(2021, 3, 31), "00002", &t, &error));
        QCOMPARE(t.rows.size(), 3);
        QCOMPARE(t.value(0, "FE").toString(), QString("40%"));
        QCOMPARE(t.value(0, "GZ").toString(), QString("定额 5.00/单位"));
        QCOMPARE(t.value(1, "GZ").toString(), QString("比例 5%"));
        QCOMPARE(t.value(2, "GZ").toString(), QString("无规则"));
        QCOMPARE(t.raw(2, "TC"), 0);
    }

    // who and shares run in parallel, one share for each employee, so both lists must have the
    // same length.
    void lineSharesMustAddUp_data()
    {
        QTest::addColumn<QStringList>("who");
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<bool>("ok");
        QTest::newRow("whole") << QStringList { "00001" } << QStringList { "1" } << true;
        QTest::newRow("halves") << QStringList { "00001", "00002" } << QStringList { "0.5", "0.5" } << true;
        QTest::newRow("short") << QStringList { "00001", "00002" } << QStringList { "0.5", "0.4" } << false;
        // The shares add up to 1, so the refusal is for naming the same employee twice.
        QTest::newRow("twice") << QStringList { "00001", "00001" } << QStringList { "0.5", "0.5" } << false;
        // This one also adds up to 1. A share of zero is refused in itself.
        QTest::newRow("zero") << QStringList { "00001", "00002" } << QStringList { "1", "0" } << false;
        QTest::newRow("no such employee") << QStringList { "00009" } << QStringList { "1" } << false;
        // An empty list is valid: it clears the stored shares, and the employee on the line counts
        // again.
        QTest::newRow("back to FWRY") << QStringList {} << QStringList {} << true;
    }

    void lineSharesMustAddUp()
    {
        QFETCH(QStringList, who);
        QFETCH(QStringList, shares);
        QFETCH(bool, ok);
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '老王'), ('00002', '小李')");
        order("WX_202103010001", "2021-03-01", "00001", "1", "100");
        line("WX_202103010001", "S1", 1, "100", "00001");
        const qint64 id = lineId("WX_202103010001", "S1");
        QString error;
        // Gives the line a known share first, so that a refused list can be seen to have left it
        // untouched instead of half replaced.
        QVERIFY(Orders::setLineTechnicians(id, { { "00002", R("1") } }, &error));
        QVector<QPair<QString, Rate>> list;
        for (int i = 0; i < who.size(); ++i)
            list.append({ who[i], R(shares[i].toLatin1().constData()) });
        QCOMPARE(Orders::setLineTechnicians(id, list, &error), ok);
        const auto stored = Orders::lineTechnicians(id, &error);
        if (ok) {
            QCOMPARE(stored.size(), list.size());
        } else {
            // Refused: what the line had stays.
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0].first, QString("00002"));
            QVERIFY(!error.isEmpty());
        }
        // The empty list is accepted for a line that exists, so here only the unknown ID can cause
        // the refusal.
        QVERIFY(!Orders::setLineTechnicians(id + 1000, {}, &error)); // no such line
    }

    // Paid on every order of the month, or, once the shop chooses it, only on the orders collected in full;
    // the choice is the shop's and is logged.
    void commissionOnCollectedOrdersOnly()
    {
        MessageRecorder rec;
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '老王')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('S1', '保养工时', '00005', '服务')");
        sqlExec("INSERT INTO TCGZ (XMLX, XMBH, FS, BL, DE) VALUES ('服务', '', '比例', ?, NULL)", { R("0.1").raw() });
        order("WX_202103010001", "2021-03-01", "00001", "3", "200"); // collected
        line("WX_202103010001", "S1", 1, "200", "00001");
        order("WX_202103020001", "2021-03-02", "00001", "2", "300", nullptr, "100"); // still owing
        line("WX_202103020001", "S1", 1, "300", "00001");
        order("WX_202103030001", "2021-03-03", "00001", "1", "400"); // not collected
        line("WX_202103030001", "S1", 1, "400", "00001");
        Reports::Table t;
        QString error;
        // With nothing chosen yet, every order counts. The log text checked below likewise shows
        // the old value as a default.
        QCOMPARE(Commission::basis(), Commission::Basis::AllOrders);
        QVERIFY(Commission::summary(QDate(2021, 3, 1), QDate(2021, 3, 31), &t, &error));
        // 10% of 200 + 300 + 400, whatever the state of the orders.
        QCOMPARE(t.totalRaw("TC"), M("90").raw());
        QVERIFY(Commission::setBasis(Commission::Basis::Collected));
        QCOMPARE(Commission::basis(), Commission::Basis::Collected);
        QVERIFY(Commission::summary(QDate(2021, 3, 1), QDate(2021, 3, 31), &t, &error));
        // 10% of the 200 only. The order still owing 100 of its 300 is left out whole, not counted
        // for the part already paid.
        QCOMPARE(t.totalRaw("TC"), M("20").raw());
        QCOMPARE(t.raw(0, "TS"), 1);
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='设置变更'").toString(),
            QString("提成基数：（默认） → 已收款的维修单"));
        QVERIFY(rec.take().isEmpty());
    }

    // A line without a cost can't have a margin. Its amount is reported in columns of its own,
    // since treating the missing cost as zero would show the whole amount as profit.
    void marginCountsLinesWithoutACostApart()
    {
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '机油', '00001', '配件'), "
                "('P2', '滤芯', '00001', '配件'), ('S1', '工时', '00005', '服务')");
        // The order total is 0 here, so the expected figures can only come from the amounts of the
        // lines.
        order("WX_202103010001", "2021-03-01", "00001", "1", "0");
        line("WX_202103010001", "P1", 2, "100", "00001", "30"); // cost 60, margin 40
        line("WX_202103010001", "P2", 1, "50", "00001"); // issued before costs were kept
        line("WX_202103010001", "S1", 1, "80", "00001");
        order("WX_202103020001", "2021-03-02", "00001", "1", "0");
        line("WX_202103020001", "P2", 3, "90", "00001", "40"); // cost 120: a loss of 30
        Reports::Table t;
        QString error;
        QVERIFY2(Margin::margin(QDate(2021, 3, 1), QDate(2021, 3, 31), Margin::By::ItemType, &t, &error),
            qPrintable(error));
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.value(0, "K").toString(), QString("服务"));
        QCOMPARE(t.raw(0, "CBHS"), 0);
        QCOMPARE(t.raw(0, "WCBJE"), M("80").raw());
        // With no costed line there is no amount to divide by, so the rate is an empty text and
        // not 0%.
        QCOMPARE(t.value(0, "MLL").toString(), QString());
        QCOMPARE(t.value(1, "K").toString(), QString("配件"));
        QCOMPARE(t.raw(1, "HS"), 3);
        QCOMPARE(t.raw(1, "CBHS"), 2);
        QCOMPARE(t.raw(1, "CB"), M("180").raw());
        // 40 gained on the first part and 30 lost on the second. The 50 without a cost stays out
        // of this and of the 190 that the rate is worked out on.
        QCOMPARE(t.raw(1, "ML"), M("10").raw());
        QCOMPARE(t.value(1, "MLL").toString(), QString("5.3%")); // 10 / 190
        QCOMPARE(t.raw(1, "WCBHS"), 1);
        QCOMPARE(t.raw(1, "WCBJE"), M("50").raw());

        // Grouped by order, the loss that the item type hid shows on its own: -30 on 90. The total
        // margin stays at 10, as grouping only divides the same lines differently.
        QVERIFY(Margin::margin(QDate(2021, 3, 1), QDate(2021, 3, 31), Margin::By::Order, &t, &error));
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.raw(1, "ML"), M("-30").raw());
        QCOMPARE(t.value(1, "MLL").toString(), QString("-33.3%"));
        QCOMPARE(t.totalRaw("ML"), M("10").raw());
        QCOMPARE(t.totalRaw("WCBHS"), 2);
        // Nothing given away yet: the net margin is the gross one.
        QCOMPARE(t.totalRaw("JML"), M("10").raw());
    }

    // An order's discount and its written-off debt are shared among its lines by amount: the net margin
    // takes off the part the lines with a cost carry; the gross margin stays as it was.
    void netMarginTakesOffDiscountsAndWriteOffs()
    {
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '机油', '00001', '配件'), "
                "('S1', '工时', '00005', '服务')");
        // Starts with a total of 0, and the UPDATE below fills in the amounts, because the helper
        // has no parameters for the amount due, received or written off.
        order("WX_202103010001", "2021-03-01", "00001", "1", "0");
        line("WX_202103010001", "P1", 3, "300", "00001", "60"); // 300, cost 180
        line("WX_202103010001", "S1", 1, "100", "00001"); // 100, no cost
        // 400 collected at 370 (优惠 30), of which 70 later written off.
        sqlExec("UPDATE WX SET HJJE=4000000, YSJE=3700000, YHJE=300000, SSJE=3000000, QKJE=0, HZJE=700000, SKZT='3' "
                "WHERE ZDBH='WX_202103010001'");
        Reports::Table t;
        QString error;
        QVERIFY(Margin::margin(QDate(2021, 3, 1), QDate(2021, 3, 31), Margin::By::ItemType, &t, &error));
        QCOMPARE(t.value(1, "K").toString(), QString("配件"));
        QCOMPARE(t.raw(1, "ML"), M("120").raw());
        QCOMPARE(t.raw(1, "YH"), M("22.50").raw()); // 30 × 300/400
        QCOMPARE(t.raw(1, "HZ"), M("52.50").raw()); // 70 × 300/400
        // 120 - 22.50 - 52.50. Only three quarters of the discount and the write-off are taken
        // off, as the costed line makes up 300 of the order's 400.
        QCOMPARE(t.raw(1, "JML"), M("45").raw());
        // The base shrinks along with the margin: 300 - 22.50 - 52.50 = 225.
        QCOMPARE(t.value(1, "JMLL").toString(), QString("20.0%")); // 45 / 225
        QCOMPARE(t.raw(0, "YH"), 0); // the service line has no cost: its share is not in a margin
        // By month both lines fall into one row, and the results stay the same: 45 net, and a
        // gross rate of 120 / 300, without the 100 that has no cost.
        QVERIFY(Margin::margin(QDate(2021, 3, 1), QDate(2021, 3, 31), Margin::By::Month, &t, &error));
        QCOMPARE(t.rows.size(), 1);
        QCOMPARE(t.totalRaw("JML"), M("45").raw());
        QCOMPARE(t.value(0, "MLL").toString(), QString("40.0%"));
    }

    // A file of the version before commission: upgraded on opening, it ends as a new file does.
    void previousVersionUpgradesToTheNewSchema()
    {
        SKIP_ON_SERVER("the upgrade is compared on the file's own schema text");
        // The path is taken while the database is open, since the same file has to be opened again
        // after it is closed.
        const QString path = m_db->path();
        // Must be read before the statements below take the schema back one version, as it is what
        // the upgraded file is compared with.
        const QStringList fresh = schemaObjects();
        for (const QString& sql : olderVersionStatements(Store::SchemaVersion - 1))
            sqlExec(sql);
        // The upgrade happens on opening, so the file has to be closed and opened again for it to
        // run.
        Store::closeDatabase();
        QString error;
        QVERIFY2(Store::openDatabase(path, &error), qPrintable(error));
        QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
        // Compares the SQL text as well as the names, so an upgrade step must leave a definition
        // worded exactly as a new file has it.
        QCOMPARE(schemaObjects(), fresh);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
