/*
 * Drives the order editor and the two payment dialogs while a script halts and resumes the
 * PostgreSQL server under them. The server goes either before the write or, through a hook, right
 * after the commit, when the client cannot tell whether its data was stored. From there the path
 * is the same: press save, get the disconnected message, find the input still in place, resume the
 * server, wait for the link, press save again and count what the database holds. Without a server
 * of its own a test skips. The after-commit hook, clock and print handler are process-wide and
 * have to be reset.
 */
#include "UiSupport.h"
#include "app/LinkStatus.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "orders/uWXDPrint.h"
#include "ui/MoneyEdit.h"
#include "receivables/Receivables.h"
#include "receivables/uHK.h"
#include "receivables/uSF.h"
#include "receivables/uSKGL.h"
#include "store/Database.h"
#include "store/Link.h"
#include "ui/uDataM.h"

#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

// Runs the script named by VARNEL_PG_SCRIPT with the action and the cluster from
// VARNEL_PG_CLUSTER. The result is true only for a normal exit with code 0 within 60 seconds, so a
// hung or crashed script counts as a failure.
bool cluster(const char* action)
{
    QProcess p;
    p.start(QStringLiteral("bash"),
        { qEnvironmentVariable("VARNEL_PG_SCRIPT"), QString::fromLatin1(action), qEnvironmentVariable("VARNEL_PG_CLUSTER") });
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The hook takes itself off before it halts the server. Left in place, it would fire again on the
// commit of the second save and take down the server just resumed.
bool haltAfterCommit()
{
    Store::setAfterCommitHook(nullptr);
    return cluster("halt");
}

} // namespace

// The order editor open on the second PC while the server restarts: what was typed stays in the window,
// the status strip tells the state, and 保存 once the server is back stores the change once.
class TestReconnectUi : public QObject
{
    Q_OBJECT
private slots:
    // Short delays let the link come back well inside the 15 seconds the tests allow after a
    // resume.
    void initTestCase() { Store::Link::instance().setDelays({ 50, 100, 200 }); }
    void cleanup()
    {
        // A test that fails before any commit leaves the hook armed, and the next row would then
        // lose its server at an unplanned point.
        Store::setAfterCommitHook(nullptr);
        gZDBH.clear();
        // A test that failed with its server halted must not fail the ones after it.
        if (QTest::currentTestFailed() && TempDatabase::onServer())
            cluster("resume");
    }

    void editorKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("replyLost");
        QTest::newRow("server gone before the save") << false;
        QTest::newRow("server gone after its commit") << true;
    }
    void editorKeepsTheEdit()
    {
        if (!TempDatabase::onServer())
            QSKIP("stops its own server (the PostgreSQL run)");
        QFETCH(bool, replyLost);
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, SJ) VALUES ('B002', '汽车清洗', 300000)");
        // BBH starts at 1, so a value of 2 at the end means one counted save, and 3 would mean
        // two.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, SKZT, BBH) VALUES ('WX_202101280001', '2021-01-28', "
                "'2021-01-28 09:00:00', '00001', 300000, '1', 1)");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101280001', 'B002', 100, 300000, 300000)");
        LinkStatus status;
        TfrmDataM dm;
        // The global names the order to show, so it is set before the editor is constructed.
        gZDBH = "WX_202101280001";
        TfrmWX w(dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w.BtnEdit);
        typeText(w.dbedtBZ, "下午取车");

        // With the hook, the halt happens inside the save, after the data is stored; otherwise the
        // server is already down when the button is pressed. The checks up to the second save are
        // the same for both.
        if (replyLost)
            Store::setAfterCommitHook(&haltAfterCommit);
        else
            QVERIFY(cluster("halt"));
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList({ Store::disconnectedText() }));
        // Staying in Edit is what lets the same button send the same input again later.
        QCOMPARE(w.qryWX->state(), DataSet::State::Edit);
        QCOMPARE(w.dbedtBZ->text(), QString("下午取车"));
        QTRY_VERIFY(status.isVisible());
        QVERIFY(status.text().startsWith(Store::disconnectedText()));

        QVERIFY(cluster("resume"));
        QTRY_VERIFY_WITH_TIMEOUT(!Store::Link::instance().isLost(), 15000);
        QVERIFY(status.text().startsWith("已重新连接"));
        QCOMPARE(w.dbedtBZ->text(), QString("下午取车"));
        click(w.BtnSave);
        // When the first try did commit, the second save has to recognise its own earlier write
        // and say that nothing was saved twice.
        if (replyLost)
            QVERIFY(rec.takeOne().contains("没有重复保存"));
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(w.dbedtBZ->text(), QString("下午取车"));
        QCOMPARE(sqlValue("SELECT BZ FROM WX").toString(), QString("下午取车"));
        // Written once: the order's version went up by one save.
        QCOMPARE(sqlValue("SELECT BBH FROM WX").toInt(), 2);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 1);
    }

    // 收费 and 还款 open while the server restarts: the dialog stays open with what was typed, and 确定
    // once the server is back takes the money once, whether or not the first try was committed.
    void tillKeepsTheDialog_data()
    {
        QTest::addColumn<bool>("repayment");
        QTest::addColumn<bool>("replyLost");
        QTest::newRow("收费, server gone before the write") << false << false;
        QTest::newRow("收费, server gone after its commit") << false << true;
        QTest::newRow("还款, server gone before the write") << true << false;
        QTest::newRow("还款, server gone after its commit") << true << true;
    }
    void tillKeepsTheDialog()
    {
        if (!TempDatabase::onServer())
            QSKIP("stops its own server (the PostgreSQL run)");
        QFETCH(bool, repayment);
        QFETCH(bool, replyLost);
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30)));
        // A failing QVERIFY returns from the function at once, so the resets sit in a scope guard
        // and not at the end of the body.
        const auto restore = qScopeGuard([] {
            Clock::setFixed({});
            Receivables::setPrintSettingsPath({});
            SetPrintHandler({});
        });
        Receivables::setPrintSettingsPath(db.appPath() + "KVSet.ini");
        int prints = 0;
        SetPrintHandler([&](const QString&, PrintMode) { ++prints; });
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
        const QString zdbh = "WX_202101280001";
        // Money is stored in ten-thousandths: the 500000 still owed here is 50.00, and the unpaid
        // order in the other branch is 300.00.
        if (repayment)
            sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, YSJE, YHJE, SSJE, QKJE, SKZT) VALUES (?, "
                    "'2021-01-28', '2021-01-28 09:00:00', '00001', 2000000, 2000000, 0, 1500000, 500000, '2')",
                { zdbh });
        else
            sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, SKZT) VALUES (?, '2021-01-28', "
                    "'2021-01-28 09:00:00', '00001', 3000000, '1')",
                { zdbh });
        TfrmDataM dm;
        TfrmSKGL w(dm);
        w.qryWX->moveTo(rowOf(w.qryWX, zdbh));

        bool ran = false;
        // Both payment dialogs go through the same steps. A check that fails in here leaves only
        // the lambda, although the test is still marked as failed.
        auto tryTwice = [&](QDialog* d, MoneyEdit* amount, QPushButton* ok) {
            type(amount, repayment ? "30" : "200");
            if (replyLost)
                Store::setAfterCommitHook(&haltAfterCommit);
            else
                QVERIFY(cluster("halt"));
            click(ok);
            const QStringList shown = rec.take();
            QVERIFY2(!shown.isEmpty() && shown.join('\n').contains(Store::disconnectedText()), qPrintable(shown.join('|')));
            // The clerk should see the plain disconnected text and no database error.
            QVERIFY(!shown.join('\n').contains("SQL"));
            QVERIFY(d->isVisible());
            QCOMPARE(amount->value(), M(repayment ? "30" : "200"));

            QVERIFY(cluster("resume"));
            QTRY_VERIFY_WITH_TIMEOUT(!Store::Link::instance().isLost(), 15000);
            QCOMPARE(amount->value(), M(repayment ? "30" : "200"));
            click(ok);
            if (replyLost)
                QVERIFY(rec.takeOne().contains("没有重复记账"));
            QVERIFY(!d->isVisible());
        };
        if (repayment)
            whenShown<TfrmHK>([&](TfrmHK* d) { tryTwice(d, d->dtBCHK, d->cxButton1); }, &ran);
        else
            whenShown<TfrmSF>([&](TfrmSF* d) { tryTwice(d, d->dtSSJE, d->btnQD); }, &ran);
        // The click returns only after the dialog has closed, so its handler is registered
        // beforehand.
        click(w.btnSK);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        // Taken once.
        QCOMPARE(QueryCount("SELECT * FROM SK"), 1);
        // Repaying 30 moves 300000 from owed to paid: 1500000 becomes 1800000 and 500000 becomes
        // 200000. Paying 200 of 300 gives 2000000 paid and 1000000 owed. A payment booked twice
        // would show up in both figures.
        if (repayment)
            QCOMPARE(sqlValue("SELECT SSJE || '|' || QKJE || '|' || SKZT FROM WX").toString(),
                QString("1800000|200000|2"));
        else
            QCOMPARE(sqlValue("SELECT SSJE || '|' || QKJE || '|' || SKZT FROM WX").toString(),
                QString("2000000|1000000|2"));
    }
};

QTEST_MAIN(TestReconnectUi)
#include "test_reconnect_ui.moc"
