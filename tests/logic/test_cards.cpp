/*
 * Drives prepaid cards through issue, use, loss, refund and expiry on a temporary database, and
 * holds every balance and count against the ledger HYKLS. Two helpers do the judging: snapshot()
 * shows that a refusal wrote nothing, ledgerProblems() that cards and ledger agree. payReceipt,
 * syncOrderRedemptions and giveBackDocument are parts of larger writes, so the tests call them
 * inside a transaction, while issueCard, topUp and refund are called on their own. Dates come from
 * a fixed clock, as validity depends on them. The last tests reach the cards through receivables,
 * the order save and the upgrade of an older database.
 */
#include "TestSupport.h"
#include "cards/CardLogic.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "receivables/Receivables.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Cards;

namespace
{

// Two customers, two services and a part; a stored-value type with bonus rules and discounts,
// and a count type of ten washes and two oil services valid for 30 days.
void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三'), ('00002', '李四')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('XC', '洗车', '00001', 30, '服务'), "
            "('BY', '小保养', '00001', 300, '服务'), ('JY', '机油', '00001', 200, '配件')");
    // Discounts are stored with fifteen decimals, so 800000000000000 is 0.8, and the price with
    // four, so 3000000 is 300. Zero days of validity give a card without an end date.
    sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, FWZK, PJZK, JG, YXTS) VALUES "
            "('00001', '金卡', '储值卡', '充1000送100；充500送30', 800000000000000, 950000000000000, 0, 0), "
            "('00002', '洗车套餐', '次卡', '', NULL, NULL, 3000000, 30)");
    sqlExec("INSERT INTO KLXXM (KLXBH, XMBH, CS) VALUES ('00002', 'XC', 10), ('00002', 'BY', 2)");
}

Money balance(const QString& hykh)
{
    return Money::fromVariant(sqlValue("SELECT YE FROM HYK WHERE HYKH=?", { hykh }));
}

qint64 counts(const QString& hykh, const QString& xmbh)
{
    return sqlValue("SELECT SYCS FROM HYKCS WHERE HYKH=? AND XMBH=?", { hykh, xmbh }).toLongLong();
}

// Everything a card operation may change, as one text: a refused operation must leave it as it was.
QString snapshot()
{
    // The ledger is represented by its row count and highest ID, so an added row shows up at once.
    // Order lines are just counted.
    QStringList parts;
    QSqlQuery q(Store::connection());
    for (const char* sql : { "SELECT HYKH, YE, ZT, COALESCE(YXQ,'') FROM HYK ORDER BY HYKH",
             "SELECT HYKH, XMBH, SYCS FROM HYKCS ORDER BY HYKH, XMBH", "SELECT COUNT(*), MAX(ID) FROM HYKLS",
             "SELECT COUNT(*) FROM WXL" }) {
        q.exec(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList row;
            // Columns are joined by a bar and rows by a line break, so two snapshots can be
            // compared as plain text. COALESCE keeps a missing end date as an empty field.
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c).toString();
            parts << row.join(QLatin1Char('|'));
        }
    }
    return parts.join(QLatin1Char('\n'));
}

// Every balance is the sum of its ledger, and each row starts where the card's previous one ended.
QString ledgerProblems()
{
    // Works in two passes: first the current balances and counts against the sums of their ledger
    // rows, then the rows themselves in order of ID. An empty result means that everything agrees.
    QStringList problems;
    QSqlQuery q(Store::connection());
    // Ledger rows without a service move money, the others move counts; only the former may enter
    // the balance. COALESCE makes a card without any rows add up to 0, and a negative balance is
    // reported even if the sum matches.
    q.exec("SELECT H.HYKH FROM HYK H WHERE H.YE <> (SELECT COALESCE(SUM(JE),0) FROM HYKLS L WHERE L.HYKH=H.HYKH "
           "AND COALESCE(L.XMBH,'')='') OR H.YE < 0");
    while (q.next())
        problems << "value " + q.value(0).toString();
    q.exec("SELECT C.HYKH, C.XMBH FROM HYKCS C WHERE C.SYCS <> (SELECT COALESCE(SUM(CS),0) FROM HYKLS L "
           "WHERE L.HYKH=C.HYKH AND L.XMBH=C.XMBH) OR C.SYCS < 0");
    while (q.next())
        problems << "count " + q.value(0).toString() + "/" + q.value(1).toString();
    q.exec("SELECT HYKH, COALESCE(XMBH,''), JE, QYE, HYE, CS, QCS, HCS FROM HYKLS ORDER BY ID");
    // Holds the closing figure of the latest row per card and service, with money under an empty
    // service. A key not seen before starts from 0, so the first row of a card must open at 0.
    QHash<QString, qint64> last;
    while (q.next()) {
        const QString key = q.value(0).toString() + "/" + q.value(1).toString();
        const bool isValue = q.value(1).toString().isEmpty();
        const qint64 delta = q.value(isValue ? 2 : 5).toLongLong();
        const qint64 before = q.value(isValue ? 3 : 6).toLongLong();
        const qint64 after = q.value(isValue ? 4 : 7).toLongLong();
        // A top-up of 630 on 1100 has to read 1100 before and 1730 after. The last condition
        // demands that a money row leaves the count change null and a count row the money change.
        if (before != last.value(key, 0) || after != before + delta || after < 0
            || q.value(isValue ? 5 : 2).isNull() != true)
            problems << "chain " + key;
        // Moves on from the figure as written, even after a break, so one wrong row doesn't make
        // all the later ones look wrong.
        last[key] = after;
    }
    return problems.join(", ");
}

// Runs a part of a larger write the way its callers do: in one transaction, shown on failure.
bool inTx(const std::function<bool(QString*)>& work, QString* error)
{
    // Returning before commit leaves the transaction to its destructor. The tests count on that
    // undoing whatever the work wrote before it was refused.
    Store::Transaction tx;
    if (!work(error) || !tx.commit())
        return false;
    return true;
}

// The order belongs to customer 00001 and starts with SKZT 1, the value it must still have after a
// refused collection.
void addOrder(const QString& zdbh)
{
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, SKZT) VALUES (?, '2021-01-29', '2021-01-29 09:00:00', '00001', "
            "'1')",
        { zdbh });
}

} // namespace

class TestCards : public QObject
{
    Q_OBJECT

private slots:
    // Expected dates count from here: 30 days after 29 January is 28 February.
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 0))); }
    void cleanup() { Clock::setFixed(QDateTime()); }

    void bonusRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("bonus");
        QTest::newRow("none") << "" << true << "1000"
                              << "0";
        QTest::newRow("reached") << "充1000送100" << true << "1000"
                                 << "100";
        QTest::newRow("below") << "充1000送100" << true << "999.99"
                               << "0";
        // Full-width and plain separators may be mixed. 1500 passes the thresholds 500 and 1000,
        // and just the highest one reached pays: 100, neither 130 for both nor 150 in proportion.
        QTest::newRow("highest reached") << "充500送30；充1000送100,充2000送300" << true << "1500"
                                         << "100";
        QTest::newRow("decimals") << "充99.5送0.5" << true << "100"
                                  << "0.5";
        // In the rows that aren't valid, amount and bonus are placeholders and are not looked at.
        QTest::newRow("words") << "充一千送一百" << false << "0"
                               << "0";
        QTest::newRow("zero threshold") << "充0送10" << false << "0"
                                        << "0";
        // Two rules with the same threshold contradict each other, so the text is refused instead
        // of one of them being picked.
        QTest::newRow("repeated") << "充100送1;充100送2" << false << "0"
                                  << "0";
    }
    void bonusRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, amount);
        QFETCH(QString, bonus);
        QVector<BonusRule> rules;
        QString error;
        QCOMPARE(parseBonusRules(text, &rules, &error), valid);
        // The error text is set exactly when parsing fails, so callers may show it without a
        // further check.
        QCOMPARE(error.isEmpty(), valid);
        if (valid) {
            Money a, b;
            QVERIFY(Money::parse(amount, &a) && Money::parse(bonus, &b));
            QCOMPARE(bonusFor(rules, a), b);
        }
    }

    void storedValueCardLife()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(db.isOpen());
        seed();
        // The fields are card number, customer, card type, amount paid and payment method, with a
        // last one left empty throughout these tests.
        QVERIFY(issueCard({ "A1", "00001", "00001", M("1000"), "00001", "" }));
        QCOMPARE(balance("A1"), M("1100")); // 充1000送100
        QCOMPARE(sqlValue("SELECT ZT || '/' || FKRQ || '/' || COALESCE(YXQ,'-') FROM HYK WHERE HYKH='A1'").toString(),
            QString("1/2021-01-29/-"));
        // 600 reaches the threshold of 500 but not that of 1000, so 630 is added: 1100 + 630 =
        // 1730. Another payment method is used so that the takings below can be told apart.
        QVERIFY(topUp("A1", M("600"), "00002"));
        QCOMPARE(balance("A1"), M("1730"));
        QString error;
        QVERIFY(inTx([](QString* e) { return payReceipt("A1", M("230"), "SK_202101290001", e); }, &error));
        QCOMPARE(balance("A1"), M("1500"));
        // Just the document number is given; the card and the amount to return are found from what
        // the ledger holds under it.
        QVERIFY(inTx([](QString* e) { return giveBackDocument("SK_202101290001", e); }, &error));
        QCOMPARE(balance("A1"), M("1730"));
        // A second give-back finds nothing left to give.
        QVERIFY(inTx([](QString* e) { return giveBackDocument("SK_202101290001", e); }, &error));
        QCOMPARE(balance("A1"), M("1730"));

        // Loss and replacement keep the balance on the new card.
        QVERIFY(reportLoss("A1"));
        // The loss is reported first, then the whole balance moves to the new number. The old card
        // stays in the table, stopped and at zero.
        QVERIFY(replaceCard("A1", "A2"));
        QCOMPARE(balance("A1"), Money());
        QCOMPARE(balance("A2"), M("1730"));
        QCOMPARE(sqlValue("SELECT ZT FROM HYK WHERE HYKH='A1'").toString(), StatusStopped);
        // The new card takes over customer and type, is active, and names the card it replaced in
        // YKH.
        QCOMPARE(sqlValue("SELECT KHBH || '/' || KLXBH || '/' || YKH || '/' || ZT FROM HYK WHERE HYKH='A2'").toString(),
            QString("00001/00001/A1/1"));

        // Refund pays out at most the balance and empties the card; the owner only.
        Rights::setSession("小王", Rights::Role::FrontDesk);
        // mayRefund answers beforehand; refund checks the right again by itself and shows the
        // denial, so a caller that skips the question is stopped too.
        QVERIFY(!mayRefund());
        QVERIFY(!refund("A2", M("100"), "00001"));
        QVERIFY(rec.takeOne().contains(Rights::deniedText(Rights::Action::RefundCard)));
        Rights::clearSession();
        // One cent above the balance is refused. Its message is read at the end of the test.
        QVERIFY(!refund("A2", M("1730.01"), "00001"));
        // Less than the balance may be paid out, but the card is emptied all the same: 1600 goes
        // to the customer and the ledger takes off 1730.
        QVERIFY(refund("A2", M("1600"), "00001"));
        QCOMPARE(balance("A2"), Money());
        QCOMPARE(sqlValue("SELECT ZT FROM HYK WHERE HYKH='A2'").toString(), StatusRefunded);

        const auto takings = cardTakings(QDate(2021, 1, 29), QDate(2021, 1, 29));
        // Takings count money received and paid out by method: 1000 - 1600 = -600 here. Bonuses
        // and the 230 paid with the card don't enter, since no cash moved.
        QCOMPARE(takings.value("00001"), M("1000") - M("1600"));
        QCOMPARE(takings.value("00002"), M("600"));

        // Turns each ledger row into a line of kind, change, balance before, balance after and
        // money received, so the whole history is compared at once.
        const QStringList kinds = [] {
            QStringList out;
            QSqlQuery q(Store::connection());
            q.exec("SELECT LB, JE, QYE, HYE, SKJE FROM HYKLS ORDER BY ID");
            while (q.next())
                out << QStringList { moveText(q.value(0).toString()), Money::fromVariant(q.value(1)).toPlain(),
                    Money::fromVariant(q.value(2)).toPlain(), Money::fromVariant(q.value(3)).toPlain(),
                    Money::fromVariant(q.value(4)).toPlain() }
                           .join(' ');
            return out;
        }();
        // The replacement appears as a pair, 转出 on the old card and 转入 on the new one. Rows with 0
        // at the end changed a balance without any money received.
        QCOMPARE(kinds,
            QStringList({ "开卡 1100 0 1100 1000", "充值 630 1100 1730 600", "消费 -230 1730 1500 0",
                "退回 230 1500 1730 0", "转出 -1730 1730 0 0", "转入 1730 0 1730 0", "退卡 -1730 1730 0 -1600" }));
        QCOMPARE(ledgerProblems(), QString());
        // This is the message of the refused refund of 1730.01, with the limit written with a
        // thousands separator.
        QVERIFY(rec.takeOne().contains("退款金额不能大于 1,730.00 元"));
    }

    void countCardRedeemsOrderLines()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(db.isOpen());
        seed();
        QVERIFY(issueCard({ "C1", "00001", "00002", M("300"), "00001", "" }));
        // The counts come from the card type's list in KLXXM, not from the amount paid.
        QCOMPARE(counts("C1", "XC"), 10);
        QCOMPARE(counts("C1", "BY"), 2);
        QCOMPARE(sqlValue("SELECT YXQ FROM HYK WHERE HYKH='C1'").toString(), QString("2021-02-28"));

        addOrder("WX_1");
        // Quantities have two decimals, so 200 is two washes. The redeemed line keeps its unit
        // price but has the amount 0; the oil line names no card and must not touch the counts.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, HYKH) VALUES ('WX_1', 'XC', 200, 300000, 0, 'C1'), "
                "('WX_1', 'JY', 100, 2000000, 2000000, NULL)");
        QString error;
        // Compares what the order's lines redeem with what the ledger already holds for the order
        // and books the difference. That is why it can run at each save: 10 - 2 = 8 first, 8 again
        // when repeated, then 9 once the line is down to one.
        QVERIFY2(inTx([](QString* e) { return syncOrderRedemptions("WX_1", e); }, &error), qPrintable(error));
        QCOMPARE(counts("C1", "XC"), 8);
        // Saving again without changes uses nothing more; a smaller line gives the difference back.
        QVERIFY(inTx([](QString* e) { return syncOrderRedemptions("WX_1", e); }, &error));
        QCOMPARE(counts("C1", "XC"), 8);
        sqlExec("UPDATE WXL SET SL=100 WHERE ZDBH='WX_1' AND XMBH='XC'");
        QVERIFY(inTx([](QString* e) { return syncOrderRedemptions("WX_1", e); }, &error));
        QCOMPARE(counts("C1", "XC"), 9);
        // Deleting the order gives every count back.
        QVERIFY(inTx([](QString* e) { return giveBackDocument("WX_1", e); }, &error));
        QCOMPARE(counts("C1", "XC"), 10);

        // Top-up renews: the counts again and the validity from its end.
        QVERIFY(topUp("C1", M("300"), "00001"));
        // The unused counts are kept and the package is added to them: 10 + 10 = 20. Likewise the
        // 30 days are added to 28 February, not to today, which gives 30 March.
        QCOMPARE(counts("C1", "XC"), 20);
        QCOMPARE(sqlValue("SELECT YXQ FROM HYK WHERE HYKH='C1'").toString(), QString("2021-03-30"));
        // A count card has no money balance, so its refund limit rests on what was paid for it,
        // 300 + 300.
        QCOMPARE(refundLimit([] {
            Card c;
            readCard("C1", &c);
            return c;
        }()),
            M("600"));

        // After its validity the card can no longer be used, and its expiry writes the rest off.
        Clock::setFixed(QDateTime(QDate(2021, 3, 31), QTime(9, 0)));
        sqlExec("UPDATE WXL SET SL=100 WHERE ZDBH='WX_1' AND XMBH='XC'");
        // The line asks for one wash while the ledger holds none for this order after the
        // give-back, so a new count would have to be taken, and that is refused.
        QVERIFY(!inTx([](QString* e) { return syncOrderRedemptions("WX_1", e); }, &error));
        QVERIFY(error.contains("过期"));
        QVERIFY(expireCard("C1"));
        QCOMPARE(counts("C1", "XC"), 0);
        QCOMPARE(counts("C1", "BY"), 0);
        // The write-off has to be in the ledger as well, or the counts of 0 would no longer match
        // their sums.
        QCOMPARE(ledgerProblems(), QString());
        // The refused redemption reported through its error text; it showed no message of its own.
        QVERIFY(rec.take().isEmpty());
    }

    void discountByItemType()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(db.isOpen());
        seed();
        QVERIFY(issueCard({ "A1", "00001", "00001", M("100"), "00001", "" }));
        addOrder("WX_1");
        // Services 330 at 0.8, parts 200.01 at 0.95: 66 + 10.0005 -> 10.00 (190.0095 rounds to 190.01).
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_1', 'XC', 100, 300000, 300000), "
                "('WX_1', 'BY', 100, 3000000, 3000000), ('WX_1', 'JY', 100, 2000100, 2000100)");
        Card card;
        QVERIFY(readCard("A1", &card));
        Money discount;
        QVERIFY(orderDiscount(card, "WX_1", &discount));
        QCOMPARE(discount, M("76"));
        // 00005 is the payment method that stands for the card itself; the other tests use it for
        // collections and for refused top-ups.
        QVERIFY(isCardMethod("00005"));
        QVERIFY(!isCardMethod("00001"));
    }

    // Bad input is refused with a message and writes nothing.
    void refusals_data()
    {
        // The number selects the case in refusals(), and the message is a fragment that the text
        // shown must contain.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("message");
        QTest::newRow("top-up zero") << 0 << "充值金额必须大于0";
        QTest::newRow("top-up negative") << 1 << "充值金额必须大于0";
        QTest::newRow("overdraw") << 2 << "余额不足";
        QTest::newRow("lost card pays") << 3 << "已挂失";
        QTest::newRow("stopped card pays") << 4 << "已停用";
        QTest::newRow("expired card pays") << 5 << "过期";
        QTest::newRow("beyond the counts") << 6 << "只剩 2 次";
        QTest::newRow("service not on the card") << 7 << "不含项目";
        QTest::newRow("priced redeemed line") << 8 << "金额必须为0";
        QTest::newRow("count card pays") << 9 << "不是储值卡";
        QTest::newRow("value card redeems") << 10 << "不是次卡";
        QTest::newRow("card number taken") << 11 << "已存在";
        QTest::newRow("unknown card") << 12 << "不存在";
        QTest::newRow("top-up of lost card") << 13 << "已挂失";
        QTest::newRow("refund twice") << 14 << "已退卡";
        QTest::newRow("card pays a top-up") << 15 << "不能选择“会员卡”";
        QTest::newRow("bad bonus rules") << 16 << "无法识别";
        QTest::newRow("loss of a lost card") << 17 << "不能挂失";
    }
    void refusals()
    {
        QFETCH(int, op);
        QFETCH(QString, message);
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(db.isOpen());
        seed();
        // One card for each state: A1 is usable and holds 100 without a bonus, C1 is a count card,
        // L1 is lost, S1 stopped and R1 refunded.
        QVERIFY(issueCard({ "A1", "00001", "00001", M("100"), "00001", "" }));
        QVERIFY(issueCard({ "C1", "00002", "00002", M("300"), "00001", "" }));
        QVERIFY(issueCard({ "L1", "00002", "00001", M("100"), "00001", "" }));
        QVERIFY(reportLoss("L1"));
        QVERIFY(issueCard({ "S1", "00002", "00001", M("100"), "00001", "" }));
        QVERIFY(stopCard("S1"));
        QVERIFY(issueCard({ "R1", "00002", "00001", M("100"), "00001", "" }));
        // Paying out 0 is allowed and still closes the card, which the second refund further down
        // needs.
        QVERIFY(refund("R1", M("0"), "00001"));
        addOrder("WX_1");
        // C1 belongs to customer 00002 and the order to 00001; the redemption goes through
        // nevertheless. The order thus holds one wash before the snapshot is taken, so a refusal
        // that disturbed an earlier redemption would show.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, HYKH) VALUES ('WX_1', 'XC', 100, 300000, 0, 'C1')");
        QString error;
        QVERIFY(inTx([](QString* e) { return syncOrderRedemptions("WX_1", e); }, &error));
        QVERIFY(rec.take().isEmpty());
        const QString before = snapshot();

        // Failures in here arrive in error, not as a shown message, because payReceipt leaves the
        // showing to its caller.
        auto pay = [&](const char* card, const char* amount) {
            return inTx([&](QString* e) { return payReceipt(card, M(amount), "SK_1", e); }, &error);
        };
        // The line is inserted outside the transaction, so a refusal doesn't take it away. It is
        // deleted afterwards, keeping the order's first line, because the snapshot counts the rows
        // in WXL.
        auto redeem = [&](const char* line) {
            sqlExec(QString::fromUtf8(line));
            const bool ok = inTx([](QString* e) { return syncOrderRedemptions("WX_1", e); }, &error);
            sqlExec("DELETE FROM WXL WHERE ZDBH='WX_1' AND ID > (SELECT MIN(ID) FROM WXL WHERE ZDBH='WX_1')");
            return ok;
        };
        bool done = true;
        switch (op) {
        case 0:
            done = topUp("A1", Money(), "00001");
            break;
        case 1:
            done = topUp("A1", M("-5"), "00001");
            break;
        case 2:
            done = pay("A1", "110.01");
            break;
        case 3:
            done = pay("L1", "1");
            break;
        case 4:
            done = pay("S1", "1");
            break;
        case 5:
            // C1 ended on 28 February. The stored-value cards have no end date, so a count card
            // has to show the expiry, through a redemption.
            Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(9, 0)));
            done = redeem("INSERT INTO WXL (ZDBH, XMBH, SL, JE, HYKH) VALUES ('WX_1', 'BY', 100, 0, 'C1')");
            break;
        case 6:
            // 300 is three services, one more than the package contains.
            done = redeem("INSERT INTO WXL (ZDBH, XMBH, SL, JE, HYKH) VALUES ('WX_1', 'BY', 300, 0, 'C1')");
            break;
        case 7:
            done = redeem("INSERT INTO WXL (ZDBH, XMBH, SL, JE, HYKH) VALUES ('WX_1', 'JY', 100, 0, 'C1')");
            break;
        case 8:
            done = redeem("INSERT INTO WXL (ZDBH, XMBH, SL, JE, HYKH) VALUES ('WX_1', 'BY', 100, 10, 'C1')");
            break;
        case 9:
            done = pay("C1", "1");
            break;
        case 10:
            done = redeem("INSERT INTO WXL (ZDBH, XMBH, SL, JE, HYKH) VALUES ('WX_1', 'XC', 100, 0, 'A1')");
            break;
        case 11:
            // A card number is unique across customers: A1 is taken although another customer asks
            // for it.
            done = issueCard({ "A1", "00002", "00001", M("100"), "00001", "" });
            break;
        case 12:
            done = pay("NOPE", "1");
            break;
        case 13:
            done = topUp("L1", M("100"), "00001");
            break;
        case 14:
            // Even a refund of nothing is refused once the card is closed.
            done = refund("R1", Money(), "00001");
            break;
        case 15:
            // A card can't be topped up with the card method, as no money would come in.
            done = topUp("A1", M("100"), "00005");
            break;
        case 16:
            // An unreadable rule text refuses the top-up as a whole instead of quietly giving no
            // bonus.
            sqlExec("UPDATE KLX SET CZGZ='充多少送多少' WHERE KLXBH='00001'");
            done = topUp("A1", M("100"), "00001");
            sqlExec("UPDATE KLX SET CZGZ='充1000送100' WHERE KLXBH='00001'");
            break;
        case 17:
            done = reportLoss("L1");
            break;
        }
        QVERIFY(!done);
        // The calls that stand alone show their message, which the recorder holds, while
        // payReceipt and syncOrderRedemptions fill error. Whichever was used is checked.
        const QString shown = error.isEmpty() ? rec.takeOne() : error;
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QCOMPARE(snapshot(), before);
        QCOMPARE(ledgerProblems(), QString());
    }

    // Long random runs of every card operation, good and bad: after each one every balance and count
    // is the sum of its ledger, a refused one changed nothing, and each order holds exactly the counts
    // its lines redeem.
    void randomSequences()
    {
        // Fixed seeds let the same build repeat a run, and a failure names seed, step and
        // operation so it can be found again.
        for (quint32 seedValue : { 7u, 2021u }) {
            MessageRecorder rec;
            TempDatabase db;
            QVERIFY(db.isOpen());
            seed();
            QRandomGenerator rnd(seedValue);
            QStringList cards;
            QStringList orders;
            QDate day(2021, 1, 1);
            int refused = 0;
            int nextCard = 1;
            int nextOrder = 1;
            // An empty list gives NONE, a number that no card or order has, so the early steps
            // also try unknown ones.
            auto pick = [&](const QStringList& list) {
                return list.isEmpty() ? QStringLiteral("NONE") : list.at(rnd.bounded(int(list.size())));
            };
            // Gives whole cents from -2.00 to 149.99, so that some amounts are zero or negative
            // and must be refused. One cent is 100 raw units.
            auto amount = [&] { return Money::fromRaw(qint64(rnd.bounded(-200, 15000)) * 100); };
            for (int step = 0; step < 1000; ++step) {
                Clock::setFixed(QDateTime(day, QTime(9, 0)));
                // Taken before each step, as it isn't known in advance whether the step will be
                // refused.
                const QString before = snapshot();
                QString error;
                bool done = false;
                // Money and counts move often; status changes, refunds and expiry now and then.
                static const int weighted[]
                    = { 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 7, 8, 9, 10, 10, 11, 12, 13 };
                const int op = weighted[rnd.bounded(int(std::size(weighted)))];
                switch (op) {
                case 0: {
                    // One card in six reuses a number already issued, which has to be refused.
                    // Amounts run from 0 to 1999 yuan and so reach both bonus thresholds.
                    const QString no
                        = rnd.bounded(6) == 0 && !cards.isEmpty() ? pick(cards) : QString("K%1").arg(nextCard++);
                    done = issueCard({ no, rnd.bounded(2) ? "00001" : "00002", rnd.bounded(2) ? "00001" : "00002",
                        Money::fromRaw(qint64(rnd.bounded(0, 2000)) * 10000), "00001", "" });
                    if (done)
                        cards << no;
                    break;
                }
                case 1:
                case 2:
                    // One top-up in five names the card method and must fail.
                    done = topUp(pick(cards), amount(), rnd.bounded(5) ? "00001" : "00005");
                    break;
                case 3: {
                    // Numbered by the step, so a receipt number is used once in a run and
                    // operation 7 can find it later.
                    const QString skbh = QString("SK_%1").arg(step);
                    done = inTx([&](QString* e) { return payReceipt(pick(cards), amount(), skbh, e); }, &error);
                    break;
                }
                case 4: {
                    // An order line redeemed with a card; some lines priced, some beyond what is left.
                    QString zdbh
                        = rnd.bounded(3) || orders.isEmpty() ? QString("WX_%1").arg(nextOrder++) : pick(orders);
                    // Order, line and redemption share one transaction: if the card refuses, a
                    // newly added order and its line must go with it.
                    Store::Transaction tx;
                    if (!orders.contains(zdbh))
                        addOrder(zdbh);
                    // JY is a part outside the package, so no card can redeem it.
                    const char* items[] = { "XC", "BY", "JY" };
                    QSqlQuery q(Store::connection());
                    q.prepare("INSERT INTO WXL (ZDBH, XMBH, SL, JE, HYKH) VALUES (?, ?, ?, ?, ?)");
                    q.addBindValue(zdbh);
                    q.addBindValue(QString(items[rnd.bounded(3)]));
                    // Now and then a part of a unit, which a card cannot redeem.
                    q.addBindValue(rnd.bounded(-1, 5) * 100 + (rnd.bounded(8) ? 0 : 50));
                    q.addBindValue(rnd.bounded(10) ? 0 : 100);
                    q.addBindValue(pick(cards));
                    done = q.exec() && syncOrderRedemptions(zdbh, &error) && tx.commit();
                    // An order is remembered after the commit, so the list holds just those that
                    // are really in the database.
                    if (done && !orders.contains(zdbh))
                        orders << zdbh;
                    break;
                }
                case 5: {
                    // A line changed or removed, as the order editor saves it.
                    const QString zdbh = pick(orders);
                    Store::Transaction tx;
                    // The order's oldest line is changed or removed, followed by the same
                    // synchronisation as after an insert. One more unit may exceed what is left;
                    // then the change to the line has to be undone too.
                    const QVariant id = sqlValue("SELECT MIN(ID) FROM WXL WHERE ZDBH=?", { zdbh });
                    done = id.isValid()
                        && ExecSql(
                            rnd.bounded(2) ? "DELETE FROM WXL WHERE ID=?" : "UPDATE WXL SET SL=SL+100 WHERE ID=?", { id })
                        && syncOrderRedemptions(zdbh, &error) && tx.commit();
                    break;
                }
                case 6: {
                    // The order deleted: its counts come back.
                    const QString zdbh = pick(orders);
                    Store::Transaction tx;
                    // The counts are returned before the lines go, and all of it in one
                    // transaction, so that a failure can't leave an order without lines that still
                    // holds counts.
                    done = giveBackDocument(zdbh, &error) && ExecSql("DELETE FROM WXL WHERE ZDBH=?", { zdbh })
                        && ExecSql("DELETE FROM WX WHERE ZDBH=?", { zdbh }) && tx.commit();
                    if (done)
                        orders.removeAll(zdbh);
                    break;
                }
                case 7: {
                    // Any number up to the current step may come up, often one that was never paid
                    // or was given back already. Such a call has nothing to return.
                    const QString skbh = QString("SK_%1").arg(rnd.bounded(step + 1));
                    done = inTx([&](QString* e) { return giveBackDocument(skbh, e); }, &error);
                    break;
                }
                case 8: {
                    const QString card = pick(cards);
                    Card c;
                    readCard(card, &c);
                    const Money limit = c.exists ? refundLimit(c) : Money();
                    // Twice in three half the limit is paid out, otherwise one cent more than
                    // allowed, which must be refused. A card that doesn't exist has the limit 0.
                    done = rnd.bounded(3) ? refund(card, Money::fromRaw(limit.raw() / 2), "00001")
                                          : refund(card, limit + Money::fromRaw(100), "00001");
                    break;
                }
                case 9:
                    done = reportLoss(pick(cards));
                    break;
                case 10:
                    done = rnd.bounded(2) ? cancelLoss(pick(cards)) : restartCard(pick(cards));
                    break;
                case 11:
                    done = stopCard(pick(cards));
                    break;
                case 12: {
                    // Four times in five the new number is free; otherwise it is one already
                    // issued.
                    const QString to = rnd.bounded(5) ? QString("K%1").arg(nextCard++) : pick(cards);
                    done = replaceCard(pick(cards), to);
                    if (done)
                        cards << to;
                    break;
                }
                case 13:
                    done = expireCard(pick(cards));
                    // The date moves on here alone, by 0 to 3 days whether the expiry worked or
                    // not. With about 42 such steps in 1000 that makes some two months, enough for
                    // 30-day cards to run out.
                    day = day.addDays(rnd.bounded(4));
                    break;
                }
                rec.take(); // refusals are expected here
                const QString where = QString("seed %1 step %2 op %3").arg(seedValue).arg(step).arg(op);
                const QString problems = ledgerProblems();
                QVERIFY2(problems.isEmpty(), qPrintable(where + ": " + problems));
                if (!done) {
                    ++refused;
                    QVERIFY2(snapshot() == before, qPrintable(where + " changed data though refused: " + error));
                }
                // Each living order holds exactly what its card lines redeem; deleted ones hold nothing.
                const int wrong
                    = sqlValue("SELECT COUNT(*) FROM (SELECT L.YDBH, L.HYKH, L.XMBH, -SUM(L.CS) AS N FROM HYKLS L "
                               "WHERE L.LB IN ('4','9') AND L.YDBH LIKE 'WX_%' GROUP BY L.YDBH, L.HYKH, L.XMBH) T "
                               "WHERE T.N <> COALESCE((SELECT SUM(COALESCE(SL,100)) / 100 FROM WXL W WHERE W.ZDBH=T.YDBH "
                               "AND W.HYKH=T.HYKH AND W.XMBH=T.XMBH), 0)")
                          .toInt();
                QVERIFY2(wrong == 0, qPrintable(where + " order counts differ from their lines"));
            }
            qInfo("seed %u: %d refused, %d ledger rows, %d cards", seedValue, refused,
                sqlValue("SELECT COUNT(*) FROM HYKLS").toInt(), int(cards.size()));
            // Makes sure that the run was worth something: both refusals and successful movements
            // must have come up in number.
            QVERIFY(refused > 100);
            QVERIFY(sqlValue("SELECT COUNT(*) FROM HYKLS").toInt() > 400);
        }
    }

    // Paying with a card in a collection: debited with the receipt in one transaction, or nothing at all.
    void collectionPaidByCard()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(db.isOpen());
        seed();
        QVERIFY(issueCard({ "A1", "00001", "00001", M("100"), "00001", "" }));
        // Each order is due 150, stored as 1500000: the first for the card, the second for another
        // method, the third for the lost card.
        for (const char* zdbh : { "WX_1", "WX_2", "WX_3" }) {
            addOrder(zdbh);
            sqlExec("UPDATE WX SET HJJE=1500000 WHERE ZDBH=?", { QString(zdbh) });
        }
        const QString before = snapshot();
        const int receipts = sqlValue("SELECT COUNT(*) FROM SK").toInt();
        // More than the balance; the card method without a card; a lost card.
        QVERIFY(!Receivables::collect({ "WX_1", M("150"), Money(), M("120"), "00005" }, nullptr, "A1"));
        QVERIFY(rec.takeOne().contains("余额不足"));
        QVERIFY(!Receivables::collect({ "WX_1", M("150"), Money(), M("60"), "00005" }, nullptr, ""));
        const QString noCard = rec.takeOne();
        QVERIFY2(noCard.contains("请输入会员卡号"), qPrintable(noCard));
        QCOMPARE(snapshot(), before);
        // Neither a receipt nor a changed payment state may remain, since the card is debited in
        // the same transaction.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), receipts);
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH='WX_1'").toString(), QString("1"));

        QString receipt;
        // A card may pay part of an order: 60 of 150 leaves 100 - 60 = 40 on it.
        QVERIFY(Receivables::collect({ "WX_1", M("150"), Money(), M("60"), "00005" }, &receipt, "A1"));
        QCOMPARE(balance("A1"), M("40"));
        // The ledger row carries the receipt number as its document, and through it the reversal
        // finds what to give back.
        QCOMPARE(sqlValue("SELECT YDBH FROM HYKLS WHERE LB='3'").toString(), receipt);
        QCOMPARE(sqlValue("SELECT YDBH || '/' || SK || '/' || FKBH FROM SK WHERE SKBH=?", { receipt }).toString(),
            QString("WX_1/600000/00005"));
        // The owner reverses the receipt: the card gets its money back with it.
        QVERIFY(Receivables::reverse(receipt, "收错了"));
        QCOMPARE(balance("A1"), M("100"));
        QVERIFY(Receivables::collect({ "WX_1", M("150"), Money(), M("60"), "00005" }, &receipt, "A1"));
        QCOMPARE(balance("A1"), M("40"));
        // Another method takes nothing from the card, whatever card number came along.
        QVERIFY(Receivables::collect({ "WX_2", M("150"), Money(), M("80"), "00001" }, nullptr, "A1"));
        QCOMPARE(balance("A1"), M("40"));
        QVERIFY(reportLoss("A1"));
        // The remaining 40 would cover 10, so just the reported loss can be the reason.
        QVERIFY(!Receivables::collect({ "WX_3", M("150"), Money(), M("10"), "00005" }, nullptr, "A1"));
        QVERIFY(rec.takeOne().contains("已挂失"));
        QCOMPARE(ledgerProblems(), QString());
    }

    // The order editor's save and delete: a redeemed line takes its count in the save, deleting gives it back.
    void orderSaveAndDeleteMoveCounts()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(db.isOpen());
        seed();
        QVERIFY(issueCard({ "C1", "00001", "00002", M("300"), "00001", "" }));
        addOrder("WX_1");
        DataSet header;
        header.setTable("WX");
        DataSet lines;
        lines.setTable("WXL");
        // With cached updates a posted line stays in the data set until SaveOrder writes it, which
        // is why WXL is still empty after the refused save.
        lines.setCachedUpdates(true);
        QVERIFY(header.open("SELECT * FROM WX WHERE ZDBH=?", { "WX_1" }));
        QVERIFY(lines.open("SELECT * FROM WXL WHERE ZDBH=?", { "WX_1" }));
        // A QVERIFY that fails in here leaves the lambda, not the test; the failure is recorded
        // all the same.
        auto addLine = [&](const char* xmbh, int sl, const char* card) {
            QVERIFY(lines.append());
            lines.setValue("ZDBH", "WX_1");
            lines.setValue("XMBH", xmbh);
            lines.setValue("SL", Quantity::fromUnits(sl).toVariant());
            lines.setValue("JE", 0);
            lines.setValue("HYKH", card);
            QVERIFY(lines.post());
        };
        QVERIFY(header.edit());
        addLine("BY", 3, "C1"); // two are left
        const Orders::SaveResult refused = Orders::SaveOrder(header, lines);
        QVERIFY(!refused);
        QVERIFY2(refused.message.contains("只剩 2 次"), qPrintable(refused.message));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 0);
        QCOMPARE(counts("C1", "BY"), 2);
        // The refused line is still the current row of the data set, so the user can correct it
        // and save again without entering it anew.
        QVERIFY(lines.edit());
        lines.setValue("SL", Quantity::fromUnits(2).toVariant());
        QVERIFY(lines.post());
        addLine("XC", 1, "C1");
        // Both lines are redeemed in this one save: 2 - 2 = 0 services and 10 - 1 = 9 washes.
        const Orders::SaveResult saved = Orders::SaveOrder(header, lines);
        QVERIFY2(saved, qPrintable(saved.message));
        QCOMPARE(counts("C1", "BY"), 0);
        QCOMPARE(counts("C1", "XC"), 9);
        // Deleting through the order logic returns the counts without a separate call to the
        // cards.
        QVERIFY(Orders::DeleteOrder(header));
        QCOMPARE(counts("C1", "BY"), 2);
        QCOMPARE(counts("C1", "XC"), 10);
        QCOMPARE(ledgerProblems(), QString());
        QVERIFY(rec.take().isEmpty());
    }

    // A database of the version before cards, file or server, upgrades on opening to what a new one is.
    void upgradeFromPreviousVersion()
    {
        MessageRecorder rec;
        const bool server = TempDatabase::onServer();
        // Describes the database as sorted text so that two states can be compared: columns and
        // indexes on the server, the stored definitions in a file.
        auto schemaText = [server] {
            QStringList out;
            QSqlQuery q(Store::connection());
            if (server) {
                q.exec("SELECT table_name, column_name, data_type FROM information_schema.columns WHERE "
                       "table_schema=current_schema() ORDER BY table_name, column_name");
                while (q.next())
                    out << q.value(0).toString() + "." + q.value(1).toString() + " " + q.value(2).toString();
                q.exec("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname=current_schema() ORDER BY indexname");
            } else {
                q.exec("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
            }
            // Reads the index list on the server or the definitions of the file, whichever query
            // ran last; both have three columns or fewer.
            while (q.next())
                out << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
            // The payment methods are included with their card flag, because the upgrade has to
            // bring rows as well as tables.
            out << sqlValue("SELECT " + sqlGroupConcat("FKBH || FKMC || COALESCE(HYK,0)") + " FROM FKFS").toString();
            return out.join('\n');
        };
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        const QString fresh = schemaText();
        // As the previous version left it: no cards.
        for (QString sql : olderVersionStatements(Store::AuditChainVersion - 1)) {
            if (server && sql.startsWith("PRAGMA user_version"))
                sql = QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(Store::AuditChainVersion - 1);
            sqlExec(sql);
        }
        // Proves that the statements really took something away; otherwise the comparison at the
        // end would pass without any upgrade.
        QVERIFY(schemaText() != fresh);
        // The upgrade runs on opening, so the database has to be closed and opened again.
        Store::closeDatabase();
        QString error;
        QVERIFY2(server ? Store::openServer(TempDatabase::server(db.serverName()), &error)
                        : Store::openDatabase(db.path(), &error),
            qPrintable(error));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        QCOMPARE(schemaText(), fresh);
        QVERIFY(rec.take().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCards)
#include "test_cards.moc"
