// Two copies of the program, as two processes, do the same money or stock movement at the same moment,
// round after round: every movement either happens once or is refused in the desk's words, and every
// ledger still adds up to the balance it keeps.
#include "TestSupport.h"
#include "cards/CardLogic.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "receivables/Receivables.h"
#include "stock/StockLogic.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <thread>

namespace
{

// What each round races on: a top-up against a payment, two top-ups, two payments from a card that
// covers one, two orders for the last part, two collections of one order.
enum Kind { TopUpAndPay, TwoTopUps, TwoPayments, LastPart, TwoCollections, Kinds };
// Five kinds share 250 rounds, 50 each. Keep it a multiple of Kinds, or the kinds get unequal
// shares and the totals that divide by Kinds still need checking.
constexpr int kRounds = 250;
const QString kSharedCard = QStringLiteral("R0");
// Registered below as a payment method with HYK set to 1; collecting with it charges the card that
// is passed along.
const QString kCardMethod = QStringLiteral("00009");

// The kind follows from the round number alone, so both copies and the checking process agree on
// it without exchanging anything: round 7 is 7 % 5 = 2, TwoPayments.
Kind kindOf(int round)
{
    return Kind(round % Kinds);
}
QString roundCard(int round)
{
    return QStringLiteral("P%1").arg(round);
}
QString roundPart(int round)
{
    return QStringLiteral("LP%1").arg(round);
}
// Gives each round two order numbers: round 3 has 0007 for copy 0 and 0008 for copy 1. The padding
// to four digits makes text order equal number order, which the last check of the test relies on.
QString roundOrder(int round, int copy)
{
    return QStringLiteral("WX_20210129%1").arg(round * 2 + copy + 1, 4, 10, QLatin1Char('0'));
}

// Keeps whatever the desk would be shown and answers no to every question. A question is recorded
// too, so a movement that unexpectedly asks is seen in the round's outcome.
class CollectingSink final : public Messages::Sink
{
public:
    void show(const QString&, const QString& text) override { shown << text; }
    bool confirm(const QString&, const QString& text) override
    {
        shown << QStringLiteral("question: ") + text;
        return false;
    }
    QStringList shown;
};

// A new order of one part line as the editor saves it.
bool saveOrderWith(const QStringList& parts, QString* why)
{
    // Both queries ask for an ID that matches no row, to get the columns of the tables and start
    // from an empty set.
    DataSet header;
    DataSet lines;
    header.setTable(QStringLiteral("WX"));
    lines.setTable(QStringLiteral("WXL"));
    lines.setCachedUpdates(true);
    if (!OpenQuery(header, QStringLiteral("SELECT * FROM WX WHERE ID=-1"))
        || !OpenQuery(lines, QStringLiteral("SELECT * FROM WXL WHERE ID=-1")) || !header.append())
        return false;
    // The same number goes into the header and every line, which is what ties them together.
    const QString zdbh = CreateOrderNum(QStringLiteral("ZDBH"), QStringLiteral("WX"), QStringLiteral("ZDRQ"), QStringLiteral("WX"));
    header.setValue(QStringLiteral("ZDBH"), zdbh);
    header.setValue(QStringLiteral("ZDRQ"), DateText(Clock::today()));
    header.setValue(QStringLiteral("ZDSJ"), DateTimeText(Clock::now()));
    header.setValue(QStringLiteral("SKZT"), OrderStatus::Uncollected);
    header.setValue(QStringLiteral("KHBH"), QStringLiteral("00001"));
    for (const QString& part : parts) {
        if (!lines.append())
            return false;
        lines.setValue(QStringLiteral("ZDBH"), zdbh);
        lines.setValue(QStringLiteral("XMBH"), part);
        lines.setValue(QStringLiteral("SL"), Quantity::fromUnits(1).toVariant());
        lines.setValue(QStringLiteral("DJ"), Money::fromRaw(100000).toVariant());
        lines.setValue(QStringLiteral("JE"), Money::fromRaw(100000).toVariant());
        if (!lines.post())
            return false;
    }
    // Must equal the sum of the lines: two parts at 100000 raw make 200000, which is 20.00.
    header.setValue(QStringLiteral("HJJE"), Money::fromRaw(100000 * parts.size()).toVariant());
    const Orders::SaveResult saved = Orders::SaveOrder(header, lines);
    // Only a refusal by SaveOrder fills why. A failure in the steps before it returns false with
    // no text, and the checking process rejects such a round as a failure without a reason.
    if (!saved)
        *why = saved.message;
    return bool(saved);
}

// One copy's side of a round; true when its movement was made.
bool play(int round, int copy)
{
    // Raw money has four decimal places, so 1000000 is 100.00.
    const Money hundred = Money::fromRaw(1000000);
    switch (kindOf(round)) {
    case TopUpAndPay:
        // One copy adds 300 to the shared card while the other pays 100 from it. The balance
        // covers both orders of events, so both must succeed, and a lost update would show in the
        // final balance.
        if (copy == 0)
            return Cards::topUp(kSharedCard, Money::fromRaw(3000000), QStringLiteral("00001"));
        return Receivables::collect({ roundOrder(round, copy), hundred, Money(), hundred, kCardMethod }, nullptr,
            kSharedCard);
    case TwoTopUps:
        return Cards::topUp(kSharedCard, Money::fromRaw(3000000), QStringLiteral("00001"));
    // The round's card holds 100 and each copy wants 60 for its own order. Together that is 120,
    // so only the card's balance can turn one of them away.
    case TwoPayments: {
        const Money sixty = Money::fromRaw(600000);
        return Receivables::collect({ roundOrder(round, copy), sixty, Money(), sixty, kCardMethod }, nullptr,
            roundCard(round));
    }
    case LastPart: {
        // The two copies name their parts in opposite orders, as two clerks would.
        QStringList parts { roundPart(round), QStringLiteral("OIL") };
        if (copy == 1)
            std::reverse(parts.begin(), parts.end());
        QString why;
        const bool saved = saveOrderWith(parts, &why);
        // SaveOrder hands its message back instead of showing it; passing it to the sink puts
        // every kind of refusal in the same place for runCopy to report.
        if (!why.isEmpty())
            Messages::show(why);
        return saved;
    }
    // Both copies name copy 0's order, so the second one must find it already collected. Copy 1's
    // order of this round stays uncollected.
    case TwoCollections:
        return Receivables::collect({ roundOrder(round, 0), hundred, Money(), hundred, QStringLiteral("00001") });
    case Kinds:
        break;
    }
    return false;
}

// Both copies start each round together: each marks the round begun and waits for the other's mark.
void meet(const QString& dir, int round, int copy)
{
    // The mark is an empty file named by copy and round, such as 0.17; its existence is the whole
    // signal. It has to be made before waiting, or both copies would wait for each other.
    QFile mine(QStringLiteral("%1/%2.%3").arg(dir).arg(copy).arg(round));
    mine.open(QIODevice::WriteOnly);
    mine.close();
    const QString theirs = QStringLiteral("%1/%2.%3").arg(dir).arg(1 - copy).arg(round);
    QElapsedTimer waited;
    waited.start();
    // The short sleep lets both copies go on within a fraction of a millisecond or so of seeing
    // the mark. After 30 seconds a copy goes on alone, so a partner that died cannot hang it.
    while (!QFile::exists(theirs) && waited.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The life of one copy, started by the test with its place, directory and number in the
// environment. Standard output carries only the outcome rows; errors go to standard error with
// exit code 2.
int runCopy()
{
    CollectingSink sink;
    Messages::setSink(&sink);
    // Lets a copy wait for the other's lock for up to ten seconds; being told of a lock is not
    // among the outcomes the test accepts.
    Store::setBusyTimeoutMs(10000);
    const QString dir = qEnvironmentVariable("VARNEL_RACE_DIR");
    Store::setSettingsPath(dir + QStringLiteral("/KVSet.ini"));
    QString error;
    if (!TempDatabase::openLocation(qEnvironmentVariable("VARNEL_RACE_DB"), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const int copy = qEnvironmentVariableIntValue("VARNEL_RACE_COPY");
    for (int round = 0; round < kRounds; ++round) {
        meet(dir, round, copy);
        // Without this a refusal from an earlier round would be reported again.
        sink.shown.clear();
        const bool done = play(round, copy);
        // One line a round: the outcome, and what the desk was told.
        fprintf(stdout, "%d %d %s\n", round, done ? 1 : 0,
            qPrintable(sink.shown.join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        // Output to a pipe is buffered, so without the flush rows could be lost if the copy died.
        fflush(stdout);
    }
    return 0;
}

// One row of a copy's output: "17 0 余额不足" becomes done = false with the text in told.
struct Outcome {
    bool done = false;
    QString told;
};

// For sums and counts compared as whole numbers; a NULL result reads as 0.
qint64 raw(const QString& sql, const QVariantList& params = {})
{
    return sqlValue(sql, params).toLongLong();
}

} // namespace

class TestRaces : public QObject
{
    Q_OBJECT
private slots:
    void twoCopiesRaceOnEveryMovement()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // With negative stock allowed both orders for the last part could go through, and that
        // round would have no loser.
        Stock::setNegativeStockAllowed(false);
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        sqlExec("INSERT INTO FKFS (FKBH, FKMC, HYK) VALUES (?, '储值卡', 1)", { kCardMethod });
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, JG, YXTS) VALUES ('00001', '储值', '储值卡', '', 0, 0)");
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX) VALUES ('OIL', '机油', '配件')");
        stockUp("OIL", 1000);
        QVERIFY(Cards::issueCard({ kSharedCard, "00001", "00001", M("1000"), "00001", "" }));
        // Every order is the day's; the copies' own orders are numbered after them.
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(9, 0)));
        // Everything the rounds need is laid out before the copies start, so while they run they
        // make only the movements under test.
        for (int round = 0; round < kRounds; ++round) {
            switch (kindOf(round)) {
            case TwoPayments:
                QVERIFY(Cards::issueCard({ roundCard(round), "00001", "00001", M("100"), "00001", "" }));
                break;
            case LastPart:
                sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX) VALUES (?, '最后一件', '配件')", { roundPart(round) });
                stockUp(roundPart(round), 1);
                break;
            default:
                break;
            }
            // Both orders are made even in rounds that use one or none. Those left over stay at
            // status 1 and must end without a receipt. The totals match what play collects: 60 for
            // TwoPayments, otherwise 100.
            for (int copy = 0; copy < 2; ++copy)
                sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES (?, '2021-01-29', '00001', ?, '1')",
                    { roundOrder(round, copy), kindOf(round) == TwoPayments ? 600000 : 1000000 });
        }
        Clock::setFixed({});
        // This process lets go of the database before the copies start, so the race is between
        // those two alone.
        Store::closeDatabase();

        // Holds the marks of both copies and is removed when the test ends, so it has to outlive
        // them.
        QTemporaryDir meeting;
        QList<QProcess*> copies;
        for (int copy = 0; copy < 2; ++copy) {
            auto* p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VARNEL_RACE_DB", db.location());
            env.insert("VARNEL_RACE_DIR", meeting.path());
            env.insert("VARNEL_RACE_COPY", QString::number(copy));
            p->setProcessEnvironment(env);
            // Starts this same program again; the variable with the copy number makes main call
            // runCopy instead of the test.
            p->start(QCoreApplication::applicationFilePath(), {});
            copies << p;
        }
        QVector<QVector<Outcome>> outcome(2, QVector<Outcome>(kRounds));
        for (int copy = 0; copy < 2; ++copy) {
            QProcess* p = copies[copy];
            QVERIFY(p->waitForFinished(240000));
            QVERIFY2(p->exitCode() == 0, qPrintable(QString::fromUtf8(p->readAllStandardError())));
            const QStringList rows = QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            // One row per round exactly, which is why the copies replace line breaks inside
            // messages with blanks.
            QCOMPARE(rows.size(), kRounds);
            // The third part runs to the end of the row, so blanks within the message are kept.
            for (const QString& row : rows)
                outcome[copy][row.section(' ', 0, 0).toInt()] = { row.section(' ', 1, 1) == "1", row.section(' ', 2) };
        }
        QString error;
        QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));

        // What a loser is told names the cause; never a statement, the driver's text or a lock.
        const QStringList allowed { "余额不足", "库存不足", "收款状态已改变" };
        int topUps = 0;
        int payments = 0;
        int refused = 0;
        for (int round = 0; round < kRounds; ++round) {
            const Outcome& a = outcome[0][round];
            const Outcome& b = outcome[1][round];
            const QString where = QStringLiteral("round %1: [%2] [%3]").arg(round).arg(a.told, b.told);
            for (const Outcome* o : { &a, &b }) {
                // A movement made must be silent, and one not made must give a reason.
                QVERIFY2(o->done == o->told.isEmpty(), qPrintable(where));
                if (o->done)
                    continue;
                // Only logged. Three of the five kinds turn away one copy a round, so 150 is the
                // figure to expect.
                ++refused;
                bool named = false;
                for (const QString& cause : allowed)
                    named = named || o->told.contains(cause);
                QVERIFY2(named, qPrintable(where));
            }
            switch (kindOf(round)) {
            case TopUpAndPay:
                QVERIFY2(a.done && b.done, qPrintable(where));
                ++topUps;
                ++payments;
                break;
            case TwoTopUps:
                QVERIFY2(a.done && b.done, qPrintable(where));
                // In all 50 + 2 × 50 = 150 top-ups and 50 payments, so the shared card must end at
                // 1,000 + 45,000 - 5,000 = 41,000.
                topUps += 2;
                break;
            case TwoPayments:
            case LastPart:
            case TwoCollections:
                // Exactly one copy wins: two successes would spend something twice, and two
                // refusals would mean they blocked each other.
                QVERIFY2(a.done != b.done, qPrintable(where));
                break;
            case Kinds:
                break;
            }
        }
        qInfo("%d rounds, %d movements refused", kRounds, refused);

        // The shared card holds every top-up and every payment, and its ledger says so row by row.
        QCOMPARE(raw("SELECT YE FROM HYK WHERE HYKH=?", { kSharedCard }), M("1000").raw() + topUps * M("300").raw() - payments * M("100").raw());
        QCOMPARE(raw("SELECT COUNT(*) FROM HYKLS WHERE HYKH=? AND LB=?", { kSharedCard, Cards::moveCode(Cards::Move::TopUp) }), qint64(topUps));
        // Every card's ledger: each row starts where the one before it ended, and the last ends at the balance.
        QCOMPARE(raw("SELECT COUNT(*) FROM HYKLS AS L WHERE COALESCE(L.XMBH,'')='' AND (L.HYE<>L.QYE+L.JE OR "
                     "L.QYE<>COALESCE((SELECT P.HYE FROM HYKLS AS P WHERE P.HYKH=L.HYKH AND COALESCE(P.XMBH,'')='' "
                     "AND P.ID<L.ID ORDER BY P.ID DESC LIMIT 1),0))"),
            qint64(0));
        // Adds the check from the other side: the balance kept on the card must equal the sum of
        // its movements, and never be negative. Ledger rows that name an item are left out of the
        // sum.
        QCOMPARE(raw("SELECT COUNT(*) FROM HYK AS H WHERE H.YE<>(SELECT COALESCE(SUM(JE),0) FROM HYKLS AS L "
                     "WHERE L.HYKH=H.HYKH AND COALESCE(L.XMBH,'')='') OR H.YE<0"),
            qint64(0));
        // Every card payment is a receipt's, and every collected order has exactly its one receipt.
        QCOMPARE(raw("SELECT COUNT(*) FROM HYKLS AS L WHERE L.LB=? AND NOT EXISTS (SELECT 1 FROM SK WHERE SK.SKBH=L.YDBH)",
                     { Cards::moveCode(Cards::Move::Payment) }),
            qint64(0));
        QCOMPARE(raw("SELECT COUNT(*) FROM WX AS W WHERE W.SKZT<>'1' AND "
                     "(SELECT COUNT(*) FROM SK WHERE SK.YDBH=W.ZDBH)<>1"),
            qint64(0));
        // The reverse of the check above: a refused collection must not leave a receipt behind for
        // an order still marked uncollected.
        QCOMPARE(raw("SELECT COUNT(*) FROM WX AS W WHERE W.SKZT='1' AND EXISTS (SELECT 1 FROM SK WHERE SK.YDBH=W.ZDBH)"),
            qint64(0));
        // Stock: no part below zero, each ledger row starts where the last ended, the last at the stock.
        QCOMPARE(raw("SELECT COUNT(*) FROM XM WHERE KCSL<0"), qint64(0));
        // A part's first row has none before it, so COALESCE makes it start from 0.
        QCOMPARE(raw("SELECT COUNT(*) FROM KCLS AS L WHERE L.QMSL<>L.QCSL+L.SL OR L.QCSL<>COALESCE((SELECT P.QMSL "
                     "FROM KCLS AS P WHERE P.XMBH=L.XMBH AND P.ID<L.ID ORDER BY P.ID DESC LIMIT 1),0)"),
            qint64(0));
        QCOMPARE(raw("SELECT COUNT(*) FROM XM AS X WHERE X.XMLX='配件' AND COALESCE(X.KCSL,0)<>(SELECT COALESCE(SUM(SL),0) "
                     "FROM KCLS AS L WHERE L.XMBH=X.XMBH)"),
            qint64(0));
        const int lastParts = kRounds / Kinds;
        // One oil leaves stock in each LastPart round: 1000 - 50 = 950. The copy that names the
        // oil first may be refused over the last part afterwards, and its oil must then not be
        // missing.
        QCOMPARE(raw("SELECT KCSL FROM XM WHERE XMBH='OIL'"), qint64(1000 - lastParts) * Quantity::Scale);
        // The prepared orders end at 0500 and this bound is 0502, so only orders saved by the
        // copies are counted, one for each LastPart round.
        QCOMPARE(raw("SELECT COUNT(*) FROM WX WHERE ZDBH>?", { roundOrder(kRounds, 1) }), qint64(lastParts));
    }
};

// Written out because the program plays two roles. The variable must be looked at before the test
// is run, or each copy would run the test itself and start two more.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("VARNEL_RACE_COPY"))
        return runCopy();
    TestRaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_races.moc"
