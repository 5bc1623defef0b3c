#include "UiSupport.h"
#include "app/LinkStatus.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "store/Database.h"
#include "store/Link.h"
#include "ui/uDataM.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

bool cluster(const char* action)
{
    QProcess p;
    p.start(QStringLiteral("bash"),
        { qEnvironmentVariable("VARNEL_PG_SCRIPT"), QString::fromLatin1(action), qEnvironmentVariable("VARNEL_PG_CLUSTER") });
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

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
    void initTestCase() { Store::Link::instance().setDelays({ 50, 100, 200 }); }
    void cleanup()
    {
        Store::setAfterCommitHook(nullptr);
        gZDBH.clear();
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
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, SKZT, BBH) VALUES ('WX_202101280001', '2021-01-28', "
                "'2021-01-28 09:00:00', '00001', 300000, '1', 1)");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101280001', 'B002', 100, 300000, 300000)");
        LinkStatus status;
        TfrmDataM dm;
        gZDBH = "WX_202101280001";
        TfrmWX w(dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w.BtnEdit);
        typeText(w.dbedtBZ, "下午取车");

        if (replyLost)
            Store::setAfterCommitHook(&haltAfterCommit);
        else
            QVERIFY(cluster("halt"));
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList({ Store::disconnectedText() }));
        QCOMPARE(w.qryWX->state(), DataSet::State::Edit);
        QCOMPARE(w.dbedtBZ->text(), QString("下午取车"));
        QTRY_VERIFY(status.isVisible());
        QVERIFY(status.text().startsWith(Store::disconnectedText()));

        QVERIFY(cluster("resume"));
        QTRY_VERIFY_WITH_TIMEOUT(!Store::Link::instance().isLost(), 15000);
        QVERIFY(status.text().startsWith("已重新连接"));
        QCOMPARE(w.dbedtBZ->text(), QString("下午取车"));
        click(w.BtnSave);
        if (replyLost)
            QVERIFY(rec.takeOne().contains("没有重复保存"));
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(w.dbedtBZ->text(), QString("下午取车"));
        QCOMPARE(sqlValue("SELECT BZ FROM WX").toString(), QString("下午取车"));
        // Written once: the order's version went up by one save.
        QCOMPARE(sqlValue("SELECT BBH FROM WX").toInt(), 2);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 1);
    }
};

QTEST_MAIN(TestReconnectUi)
#include "test_reconnect_ui.moc"
