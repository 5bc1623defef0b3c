// 预约登记 at the desk: a booking with a deposit taken by keyboard, the reminder text, 到店 into an order
// and its intake, 未到 counted on the customer, and the day's bookings on the main window.
#include "UiSupport.h"

#include "appointments/Bookings.h"
#include "appointments/uYYDJ.h"
#include "receivables/uSF.h"
#include "app/uMain.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "intake/uYJ.h"
#include "masterdata/CustomerSearchBox.h"
#include "ui/MoneyEdit.h"
#include "ui/uDataM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace
{

void seed()
{
    sqlExec("UPDATE GS SET GSMC='诚信汽修', DH='020-12345678' WHERE GSBH='00001'");
    sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '王先生', '13800000000')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤A12345')");
}

} // namespace

class TestBookingsUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup() { Clock::setFixed({}); }

    void bookArriveAndMiss()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmYYDJ w;
        QVERIFY(showActive(w));
        QCOMPARE(w.qryYY->rowCount(), 0);

        click(w.btnDJ);
        QCOMPARE(rec.takeOne(), QString("客户名称不能为空值"));
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        QCOMPARE(w.cbbCLBH->currentText(), QString("粤A12345"));
        QVERIFY(w.lblWD->text().isEmpty());
        w.dtYYSJ->setDateTime(QDateTime(QDate(2021, 1, 29), QTime(14, 0)));
        typeText(w.edtNR, "小保养");
        type(w.dtDJJE, "100");
        click(w.btnDJ);
        QCOMPARE(rec.takeOne(), QString("已登记预约 YY_202101290001，收定金 100.00 元，收据号 DJ_202101290001"));
        QCOMPARE(w.qryYY->rowCount(), 1);
        QCOMPARE(w.qryYY->text("ZT"), QString("已预约"));

        click(w.btnTX);
        QVERIFY(rec.takeOne().startsWith("王先生您好！您已预约1月29日（周五） 14:00，爱车粤A12345到店办理小保养，定金100.00元已收"));

        // 到店: an order with the deposit, and its intake opened for it.
        bool intake = false;
        whenShown<TfrmYJ>([](TfrmYJ* yj) {
            QCOMPARE(yj->qryYJ->text("CLBH"), QString("00001"));
            QCOMPARE(yj->qryYJ->text("ZDBH"), QString("WX_202101290001"));
            yj->btnCancelClick(); // the intake is not taken this time
        }, &intake);
        click(w.btnDD);
        QVERIFY(intake);
        QCOMPARE(w.qryYY->text("ZT"), QString("已到店"));
        QCOMPARE(w.qryYY->text("ZDBH"), QString("WX_202101290001"));
        QCOMPARE(sqlValue("SELECT DJJE FROM WX WHERE ZDBH='WX_202101290001'").toLongLong(), M("100").raw());
        QVERIFY(!w.btnDD->isEnabled());

        // A second booking the customer misses: counted when the customer is picked again.
        w.dtYYSJ->setDateTime(QDateTime(QDate(2021, 1, 29), QTime(16, 0)));
        click(w.btnDJ);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(w.qryYY->rowCount(), 2);
        rec.answer(true);
        click(w.btnWD);
        QCOMPARE(rec.takeOne(), QString("预约 YY_202101290002 的客户没有来，记为未到？"));
        QCOMPARE(w.qryYY->text("ZT"), QString("未到"));
        click(w.rbWeek);
        QCOMPARE(w.qryYY->rowCount(), 2);
        w.close();

        // The next booking of the customer shows the no-show.
        TfrmYYDJ again;
        QVERIFY(showActive(again));
        QCOMPARE(again.qryYY->rowCount(), 2);
        QVERIFY(searchAndPick(again.cbbKHBH, "王先生"));
        QCOMPARE(again.lblWD->text(), QString("该客户曾 1 次预约未到"));
    }

    // The main window names the day's bookings still to come; the line and 预约登记 open the bookings.
    void dayBookingsOnTheMainWindow()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Bookings::Booking b;
        b.when = QDateTime(QDate(2021, 1, 29), QTime(14, 0));
        b.khbh = "00001";
        b.clbh = "00001";
        b.what = "换轮胎";
        QString yybh, why;
        QVERIFY(Bookings::addBooking(b, &yybh, &why));
        TfrmDataM dm;
        TfrmMain w(dm);
        QVERIFY(showActive(w));
        QTRY_VERIFY(w.lblJR->isVisible());
        QVERIFY2(w.lblJR->text().contains("今日预约 1 个：14:00 王先生 粤A12345 换轮胎"), qPrintable(w.lblJR->text()));
        bool opened = false;
        whenShown<TfrmYYDJ>([](TfrmYYDJ* d) { QCOMPARE(d->qryYY->rowCount(), 1); }, &opened);
        QMetaObject::invokeMethod(w.lblJR, "linkActivated", Q_ARG(QString, "yy"));
        QTRY_VERIFY(opened);
        opened = false;
        whenShown<TfrmYYDJ>([](TfrmYYDJ*) {}, &opened);
        click(w.btnYYDJ);
        QVERIFY(opened);
        rec.take();
    }

    // The deposit taken at booking goes into the order's collection as paid in its own method: the cash
    // to hand over now is what is left.
    void depositCarriedIntoCollection()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO XM (XMBH, XMMC, SJ, XMLX) VALUES ('BY', '小保养', 3000000, '服务')");
        Bookings::Booking b;
        b.when = QDateTime(QDate(2021, 1, 29), QTime(14, 0));
        b.khbh = "00001";
        b.clbh = "00001";
        b.deposit = M("100");
        b.fkbh = "00001"; // 现金
        QString yybh, zdbh, why;
        QVERIFY(Bookings::addBooking(b, &yybh, &why));
        QVERIFY(Bookings::arrive(yybh, &zdbh, &why));
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES (?, 'BY', 100, 3000000, 3000000)", { zdbh });
        sqlExec("UPDATE WX SET HJJE=3000000 WHERE ZDBH=?", { zdbh });
        gZDBH = zdbh;
        gHJJE = M("300");
        TfrmSF dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.lblZJJE->text(), QString("300.00元（含预约定金100.00元，现金）"));
        QCOMPARE(dlg.cbbFKSBH->currentText(), QString("现金"));
        QCOMPARE(dlg.dtFKJE->value(), M("300"));
        QCOMPARE(dlg.dtSYJE->value(), M("200")); // the cash handed over now
        dlg.chSK->setChecked(false);
        dlg.chSJ->setChecked(false);
        click(dlg.btnQD);
        QVERIFY(rec.take().isEmpty());
        // Paid in full, in cash: the 200.00 handed over now is enough.
        QVERIFY(gOK);
        QCOMPARE(gSSJE, M("300"));
        QCOMPARE(gSKZT, QString("3"));
    }

    // Paid by another method, the deposit is that method's share of the collection.
    void depositInAnotherMethod()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Bookings::Booking b;
        b.when = QDateTime(QDate(2021, 1, 29), QTime(14, 0));
        b.khbh = "00001";
        b.deposit = M("100");
        b.fkbh = "00002"; // 微信
        QString yybh, zdbh, why;
        QVERIFY(Bookings::addBooking(b, &yybh, &why));
        QVERIFY(Bookings::arrive(yybh, &zdbh, &why));
        sqlExec("UPDATE WX SET HJJE=0 WHERE ZDBH=?", { zdbh });
        gZDBH = zdbh;
        gHJJE = M("0");
        {
            // An order that came to less than the deposit takes no more of it than its total.
            TfrmSF dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QCOMPARE(dlg.dtFKJE2->value(), Money());
        }
        sqlExec("INSERT INTO XM (XMBH, XMMC, SJ, XMLX) VALUES ('BY', '小保养', 3000000, '服务')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES (?, 'BY', 100, 3000000, 3000000)", { zdbh });
        sqlExec("UPDATE WX SET HJJE=3000000 WHERE ZDBH=?", { zdbh });
        gHJJE = M("300");
        TfrmSF dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.cbbFKSBH2->currentText(), QString("微信"));
        QCOMPARE(dlg.dtFKJE2->value(), M("100"));
        QCOMPARE(dlg.dtFKJE->value(), M("200"));
        QCOMPARE(dlg.dtSYJE->value(), M("200"));
    }
};

QTEST_MAIN(TestBookingsUi)
#include "test_bookings_ui.moc"
