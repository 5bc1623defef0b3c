#include "TestSupport.h"
#include "UiSupport.h"
#include "WebShop.h"
#include "core/ShopSettings.h"
#include "web/uSJBG.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Rights::Role;

class TestWebUi : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Rights::clearSession(); }

    // 手机报工: the address the service recorded is shown with a QR code a phone reads back; the owner
    // gives a technician a PIN by keyboard (a PIN of letters cannot even be typed, a short one is refused)
    // and takes it away again.
    void addressQrAndPins()
    {
        MessageRecorder rec;
        TempDatabase db;
        WebShop::make();
        sqlExec("INSERT INTO YG (YGBH, YGXM, ZT) VALUES ('00004', '赵工', '启用')");
        QVERIFY(ShopSettings::store("手机页面", { { "WebAddress", "http://192.168.1.10:8080/" } }));
        Rights::setSession("老板", Role::Owner);

        TfrmSJBG w;
        QVERIFY(showActive(w));
        QCOMPARE(w.edtDZ->text(), QString("http://192.168.1.10:8080/"));
        QVERIFY(!w.lblQR->pixmap().isNull());
        QTemporaryDir out;
        QVERIFY(w.lblQR->pixmap().save(out.filePath("qr.png")));
        QProcess zbar;
        zbar.start("zbarimg", { "--raw", "-q", "-Sdisable", "-Sqrcode.enable", out.filePath("qr.png") });
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QString("http://192.168.1.10:8080/"));

        // 赵工 is the fourth row, without a PIN.
        int row = -1;
        for (int r = 0; r < w.qryJS->rowCount(); ++r)
            if (w.qryJS->value(r, "YGBH").toString() == "00004")
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(w.qryJS->value(row, "PIN").toString(), QString("未设置"));
        clickCell(w.cxGridJS, row, 1);
        w.edtPIN->setFocus();
        QTest::keyClicks(w.edtPIN, "12ab");
        QCOMPARE(w.edtPIN->text(), QString("12"));
        QTest::keyClick(w.edtPIN, Qt::Key_Return);
        QCOMPARE(rec.takeOne(), QString("PIN须为4到6位数字"));
        QTest::keyClicks(w.edtPIN, "3456");
        QTest::keyClick(w.edtPIN, Qt::Key_Return);
        QCOMPARE(rec.takeOne(), QString("已为 00004 设置手机PIN"));
        QVERIFY(sqlValue("SELECT MM FROM JSPIN WHERE YGBH='00004'").toString().startsWith("$argon2id$"));
        QCOMPARE(w.qryJS->value(row, "PIN").toString(), QString("已设置"));

        rec.answer(true);
        click(w.btnQCPIN);
        rec.take();
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM JSPIN WHERE YGBH='00004'").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE NR LIKE '%PIN%' AND DX LIKE '%00004%'").toInt(), 2);
    }
};

QTEST_MAIN(TestWebUi)
#include "test_web_ui.moc"
