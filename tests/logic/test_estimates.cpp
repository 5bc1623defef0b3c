// Estimates without windows: revisions made by the order's saves, the customer's signature, and the
// workshop asking before work on an unsigned revision. On both engines.
#include "TestSupport.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/Estimates.h"
#include "orders/OrderHooks.h"
#include "orders/OrderLogic.h"
#include "workshop/WorkStatus.h"

#include <QTest>

using namespace Orders;

namespace
{

// Run inside a live TempDatabase. Leaves one uncollected order whose only line agrees with its
// header: SL 100 is a quantity of one, so DJ 3000000 gives JE 3000000, which is also HJJE and
// reads as 300.
void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, SJ, XMLX) VALUES ('SC', '更换刹车片', 3000000, '服务'), "
            "('XC', '洗车', 300000, '服务')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, SKZT) VALUES ('WX1', '2021-01-29', "
            "'2021-01-29 09:00:00', '00001', 3000000, '1')");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX1', 'SC', 100, 3000000, 3000000)");
}

// The order as the editor holds it, a line added and saved through the order save.
void addLineAndSave(const char* item, const char* price)
{
    DataSet header, lines;
    header.setTable("WX");
    lines.setTable("WXL");
    lines.setCachedUpdates(true);
    QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH='WX1'"));
    QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH='WX1' ORDER BY ID"));
    // QVERIFY returns only from this helper, so after a failure here the calling test still runs
    // on to its next statement.
    QVERIFY(header.edit());
    // A null item means a save that touches only the remark; price is then never read and may be
    // null too.
    if (item) {
        QVERIFY(lines.append());
        lines.setValue("ZDBH", "WX1");
        lines.setValue("XMBH", item);
        lines.setValue("SL", Quantity::fromUnits(1).toVariant());
        lines.setValue("DJ", M(price).toVariant());
        lines.setValue("JE", M(price).toVariant());
        QVERIFY(lines.post());
        // The 300 is the seeded line, so the total is right only for the first line added after
        // seed(): with "30" it gives 330.
        header.setValue("HJJE", (M("300") + M(price)).toVariant());
    } else {
        header.setValue("BZ", "只改备注");
    }
    const SaveResult saved = SaveOrder(header, lines);
    QVERIFY2(bool(saved), qPrintable(saved.message));
}

EstimateState state()
{
    // QVERIFY cannot be used in a function that returns a value, so a failed read is only warned
    // about and the caller compares whatever s holds.
    EstimateState s;
    QString why;
    if (!estimateState("WX1", &s, &why))
        qWarning("%s", qPrintable(why));
    return s;
}

} // namespace

class TestEstimates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed once for the whole run; init() would repeat it before each test.
        installParticipants();
        Workshop::installOrderParticipants();
    }
    // The signature texts below contain this exact minute, 2021-01-29 10:30.
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    // Runs after a failed test as well, so the fixed time does not outlast it.
    void cleanup() { Clock::setFixed({}); }

    // Revision 1 from the saved lines; a save that changes no line makes none; 增项 makes revision 2,
    // revision 1 kept as it was; each logged.
    void revisionsFollowTheLines()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QString why;
        QVERIFY(!state().isEstimate());
        QCOMPARE(estimateText(state()), QString());
        QVERIFY2(startEstimate("WX1", &why), qPrintable(why));
        QVERIFY(!startEstimate("WX1", &why));
        QCOMPARE(why, QString("维修单 WX1 已是报价单"));
        QCOMPARE(state().latest, 1);
        QCOMPARE(estimateText(state()), QString("报价单 第1版 · 待客户确认"));

        // Only BZ changes, so the lines still equal revision 1 and no revision 2 appears.
        addLineAndSave(nullptr, nullptr);
        QCOMPARE(state().latest, 1);
        addLineAndSave("XC", "30");
        QCOMPARE(state().latest, 2);
        // Each revision holds a full copy of the lines: one row for revision 1, two for revision
        // 2, not just the added one.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BJL WHERE ZDBH='WX1' AND BB=1").toInt(), 1);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BJL WHERE ZDBH='WX1' AND BB=2").toInt(), 2);
        QCOMPARE(sqlValue("SELECT XMMC FROM BJL WHERE ZDBH='WX1' AND BB=1").toString(), QString("更换刹车片"));
        QCOMPARE(sqlValue("SELECT HJJE FROM BJ WHERE ZDBH='WX1' AND BB=2").toLongLong(), M("330").raw());
        // One entry for the start and one for revision 2; the refused second start and the remark
        // save add none.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='报价' AND DX='维修单 WX1'").toInt(), 2);

        // A collected order is no longer estimated.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES ('WX2', '2021-01-29', '00001', 0, '3')");
        QVERIFY(!startEstimate("WX2", &why));
        QCOMPARE(why, QString("此维修单已做过账款处理，不能再报价"));
    }

    // The customer signs the latest revision only, once; a later 增项 needs a new signature before work,
    // and the workshop asks before 派工 until then.
    void signatureAndWork()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QString why;
        QVERIFY(startEstimate("WX1", &why));
        QCOMPARE(workQuestion("WX1"), QString("维修单 WX1 的报价单第1版客户尚未确认。仍要开工吗？"));

        // The answer has to be set before the call that asks. Declining makes setStatus fail with
        // an empty why, which tells a "no" from an error.
        rec.answer(false);
        QVERIFY(!Workshop::setStatus("WX1", Workshop::Dispatched, {}, &why));
        QVERIFY(why.isEmpty());
        QCOMPARE(rec.takeOne(), QString("维修单 WX1 的报价单第1版客户尚未确认。仍要开工吗？"));
        QVERIFY(sqlValue("SELECT GZZT FROM WX WHERE ZDBH='WX1'").toString() != Workshop::Dispatched);

        QVERIFY(!confirmEstimate("WX1", 1, "  ", &why));
        QCOMPARE(why, QString("请填写签字确认的客户"));
        // The latest is 1, so 2 is refused as well: the number must equal the latest revision,
        // which the message names.
        QVERIFY(!confirmEstimate("WX1", 2, "王先生", &why));
        QCOMPARE(why, QString("报价单已改到第1版，请确认最新一版"));
        QVERIFY2(confirmEstimate("WX1", 1, "王先生", &why), qPrintable(why));
        QVERIFY(!confirmEstimate("WX1", 1, "王先生", &why));
        QCOMPARE(state().confirmed, 1);
        QCOMPARE(state().signer, QString("王先生"));
        QCOMPARE(estimateText(state()), QString("报价单 第1版 · 客户已确认第1版（王先生 2021-01-29 10:30）"));
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='报价确认'").toString(), QString("客户 王先生 确认报价单第1版"));
        // With confirmed equal to latest there is no question, so the next setStatus needs no
        // prepared answer.
        QVERIFY(workQuestion("WX1").isEmpty());
        QVERIFY2(Workshop::setStatus("WX1", Workshop::Dispatched, {}, &why), qPrintable(why));

        // The signature stays with revision 1 while latest moves to 2, so the question returns
        // with its other wording.
        addLineAndSave("XC", "30");
        QCOMPARE(estimateText(state()), QString("报价单 第2版 · 客户已确认第1版（王先生 2021-01-29 10:30），第2版待确认"));
        rec.answer(true);
        QVERIFY2(Workshop::setStatus("WX1", Workshop::InRepair, {}, &why), qPrintable(why));
        QCOMPARE(rec.takeOne(), QString("维修单 WX1 的报价单已改到第2版，客户只确认了第1版。仍要开工吗？"));
        QCOMPARE(sqlValue("SELECT QRR FROM BJ WHERE ZDBH='WX1' AND BB=1").toString(), QString("王先生"));
        QVERIFY(sqlValue("SELECT QRR FROM BJ WHERE ZDBH='WX1' AND BB=2").isNull());
    }
};

QTEST_GUILESS_MAIN(TestEstimates)
#include "test_estimates.moc"
