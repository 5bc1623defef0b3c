/*
 * Seeds one order that waits for a part, opens the order editor at a fixed size and saves a
 * picture of the window; apart from the window becoming active it checks nothing.
 */
#include "TestSupport.h"
#include "UiSupport.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "ui/uDataM.h"
#include <QTest>
class Shots : public QObject
{
    Q_OBJECT
private slots:
    void editor()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A11111')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX) VALUES ('A', '机油', '配件')");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, GZZT, DLBZ, GZMS, YJJC) VALUES ('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00001', '00001', '1', '待料', '刹车片', '刹车异响，左前轮', '2021-01-29 17:00:00')");
        TfrmDataM dm;
        gZDBH.clear();
        TfrmWX w(dm);
        w.setWindowState(Qt::WindowNoState);
        w.resize(1366, 740);
        QVERIFY(showActive(w));
        // Runs the event loop for 200 ms so that pending layout and painting can finish before the
        // grab.
        QTest::qWait(200);
        w.grab().save("/tmp/shots/wx.png");
        rec.take();
    }
};
QTEST_MAIN(Shots)
#include "test_zz_shots.moc"
