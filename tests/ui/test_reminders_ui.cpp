/*
 * Runs the reminder windows on a small seeded database under a fixed clock: the notice on the main
 * menu, the list of vehicles due with its message, contact and settings dialogs, the vehicle
 * history, and the mileage checks in the order and vehicle editors. Many expected texts and counts
 * follow from seed() and kToday, so changing either affects several tests. A dialog is driven by a
 * callback registered with whenShown before the click that opens it, and a flag proves that it
 * ran. Messages land in a MessageRecorder, whose answer is set before the click that asks.
 */
#include "UiSupport.h"
#include "core/Rights.h"
#include "app/uMain.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "masterdata/uCL.h"
#include "orders/uWX.h"
#include "reminders/Reminders.h"
#include "reminders/uCLLS.h"
#include "reminders/uTX.h"
#include "store/Settings.h"
#include "ui/GridFooter.h"
#include "ui/uDataM.h"

#include <QScreen>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace
{

// Day counts in the expected texts are measured from here: 2026-12-26 is 12 days away, 2027-01-05
// is 22 and 2027-03-01 is 77.
const QDate kToday(2026, 12, 14);

// Returns the plates in the order of the dataset's rows, so comparing the result checks the
// sorting as well as the filter.
QStringList listedPlates(const TfrmTX& w)
{
    QStringList out;
    for (int r = 0; r < w.qryTX->rowCount(); ++r)
        out << w.qryTX->value(r, QStringLiteral("CPHM")).toString();
    return out;
}

// Two customers with two vehicles each, chosen around the 30 and 90 day limits. 粤B12345 is overdue
// for service and has insurance ending in 12 days, 粤B22222 has nothing due, 粤C33333 has a date 22
// days away, and 粤C44444 only comes in when the limit is 90 days.
void seed()
{
    sqlExec(
        "INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张三', '13800000001'), ('00002', '李四', '13900000002')");
    // Missing dates are stored both as NULL and as empty text, and neither may put a vehicle on
    // the list.
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, XCBY, NJSJ, CXDQ, XSLC, XCBYLC) VALUES "
            "('00001', '00001', '粤B12345', '2026-11-30', NULL, '2026-12-26', 48000, 50000), "
            "('00001', '00002', '粤B22222', '', '', '', 1000, NULL), "
            "('00002', '00003', '粤C33333', NULL, '2027-01-05', NULL, NULL, NULL), "
            "('00002', '00004', '粤C44444', '2027-03-01', NULL, NULL, NULL, NULL)");
    sqlExec("INSERT INTO XM (XMBH, XMMC, SJ) VALUES ('FW1', '小保养', 1000000)");
    // Vehicle 00001 gets two orders of 1000000 and 2500000, which is 100.00 and 250.00, at 45000
    // and 48000 km. The third order belongs to another vehicle and must stay out of its history.
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, HJJE, SKZT, JCLC) VALUES "
            "('WX_202605300001', '2026-05-30', '2026-05-30 10:00:00', '00001', '00001', 1000000, '3', 45000), "
            "('WX_202611300001', '2026-11-30', '2026-11-30 09:00:00', '00001', '00001', 2500000, '1', 48000), "
            "('WX_202611300002', '2026-11-30', '2026-11-30 11:00:00', '00002', '00003', 100, '1', NULL)");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202611300001', 'FW1', 1, 2500000, 2500000)");
}

} // namespace

class TestRemindersUi : public QObject
{
    Q_OBJECT
private:
    // One folder serves the whole class, which is why init() deletes the settings file before each
    // test.
    QTemporaryDir m_settings;

private slots:
    void init()
    {
        Clock::setFixed(QDateTime(kToday, QTime(9, 30)));
        Store::setSettingsPath(m_settings.filePath(QStringLiteral("KVSet.ini")));
        // Without the file the preferences start from their defaults, so what one test saves
        // cannot change the next.
        QFile::remove(Store::settingsPath());
    }
    // Runs after a failed test too. The order opener has to go because the history test installs
    // one that refers to a local list.
    void cleanup()
    {
        Clock::setFixed({});
        Store::setSettingsPath({});
        SetHistoryOrderOpener({});
    }

    void mainWindowShowsTheNoticeAndOpensTheDueList()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmDataM dm;
        TfrmMain main(dm);
        FIND(QPushButton, btnTX, &main, "btnTX");
        FIND(QLabel, lblTX, &main, "lblTX");
        // Counted only once the menu is on screen, then shown by itself.
        QCoreApplication::processEvents();
        QVERIFY(lblTX->text().isEmpty());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(btnTX->text(), QStringLiteral("客户提醒"));
        QTRY_VERIFY(lblTX->isVisible());
        QVERIFY2(lblTX->text().contains(QStringLiteral("有 2 辆车")), qPrintable(lblTX->text()));
        // Still opening: it stays centred with the notice that came after it was painted.
        const QPoint off = main.geometry().center() - main.screen()->availableGeometry().center();
        // A few pixels are allowed because halving odd sizes and the window frame can shift the
        // centre slightly.
        QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));

        // The notice is gone once every due vehicle has been called.
        bool ran = false;
        // The contacts are written while the list is open, so the notice behind it has to be
        // counted afresh once the list closes.
        whenShown<TfrmTX>(
            [](TfrmTX* tx) {
                QCOMPARE(listedPlates(*tx), (QStringList { "粤B12345", "粤C33333" }));
                // The vehicle number comes first and the customer number second, as the next call
                // shows with 00003 and 00002. The date is the later of the vehicle's two due
                // dates, so the contact covers both the service and the insurance.
                QVERIFY(Reminders::recordContact({ "00001", "00001", "已联系", {}, {}, QDate(2026, 12, 26) }));
                QVERIFY(Reminders::recordContact({ "00003", "00002", "已联系", {}, {}, QDate(2027, 1, 5) }));
            },
            &ran);
        QTest::mouseClick(btnTX, Qt::LeftButton);
        QVERIFY(ran);
        QVERIFY(!lblTX->isVisible());
    }

    void dueListFiltersContactsAndMessages()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmTX w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // With no settings file the limit is 30 days, which leaves out 粤C44444 at 77 days.
        QCOMPARE(w.spnTS->value(), 30);
        QCOMPARE(listedPlates(w), (QStringList { "粤B12345", "粤C33333" }));
        QCOMPARE(w.cxGridTXFooter->text(w.qryTX->fieldIndex("CPHM")), QStringLiteral("共2辆"));
        // A vehicle due for two things takes one row with both kinds in DQXM, not a row for each.
        QCOMPARE(w.qryTX->value(0, QStringLiteral("DQXM")).toString(), QStringLiteral("保养 车险"));
        // The date comes from the newer of the vehicle's two orders, not from the one of
        // 2026-05-30.
        QCOMPARE(w.qryTX->value(0, QStringLiteral("SCJC")).toString(), QStringLiteral("2026-11-30"));
        QVERIFY(!w.cxGridTX->isColumnHidden(w.qryTX->fieldIndex("KHMC")));
        QVERIFY(w.cxGridTX->isColumnHidden(w.qryTX->fieldIndex("ID")));

        // Filters: by kind, by days, by text typed with Enter.
        w.cbbLX->setCurrentIndex(2);
        QCOMPARE(listedPlates(w), QStringList { "粤C33333" });
        w.cbbLX->setCurrentIndex(0);
        // With 90 days 粤C44444 comes into range, so the search for 李四 finds both vehicles of that
        // customer.
        w.spnTS->setValue(90);
        w.edtSS->setFocus();
        typeText(w.edtSS, "李四");
        QTest::keyClick(w.edtSS, Qt::Key_Return);
        QCOMPARE(listedPlates(w), (QStringList { "粤C33333", "粤C44444" }));
        w.edtSS->clear();
        w.spnTS->setValue(30);
        // The search text was emptied by code, without an Enter key, so the button applies the
        // filters this time.
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        QCOMPARE(listedPlates(w), (QStringList { "粤B12345", "粤C33333" }));

        // The message for the first vehicle, from the template, copied for WeChat.
        sqlExec("UPDATE GS SET GSMC='顺达汽修', DH='0755-1234567' WHERE GSBH='00001'");
        // The message and contact buttons work on the current row, so it is set explicitly before
        // each use.
        w.cxGridTX->setCurrentIndex(w.qryTX->model()->index(0, w.qryTX->fieldIndex("CPHM")));
        bool ran = false;
        whenShown<TfrmDX>(
            [](TfrmDX* d) {
                // A date already past is given as the date itself, while one ahead is given in
                // days: 26 minus 14 is 12. The shop's name and telephone come from the GS row
                // updated above.
                QCOMPARE(d->memDX->toPlainText(),
                    QStringLiteral(
                        "张三您好！您的爱车粤B12345保养已到期（2026-11-30），车险 12 天后到期，欢迎提前预约回店办理。"
                        "顺达汽修 电话：0755-1234567"));
                QTest::mouseClick(d->btnCopy, Qt::LeftButton);
            },
            &ran);
        QTest::mouseClick(w.btnDX, Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(QApplication::clipboard()->text().left(5), QStringLiteral("张三您好！"));

        // 已联系 with a result and a note; the vehicle leaves the list of those still to call.
        QTest::mouseClick(w.chkDLX, Qt::LeftButton);
        // Ticking the box changes nothing yet, since no vehicle has been contacted.
        QCOMPARE(listedPlates(w), (QStringList { "粤B12345", "粤C33333" }));
        w.cxGridTX->setCurrentIndex(w.qryTX->model()->index(0, w.qryTX->fieldIndex("CPHM")));
        ran = false;
        whenShown<TfrmYLX>(
            [](TfrmYLX* d) {
                QCOMPARE(d->lblNR->text(), QStringLiteral("粤B12345 保养已到期（2026-11-30），车险 12 天后到期"));
                // Entry 1 of the list is 已预约, the result read back from TXJL below.
                d->cbbJG->setCurrentIndex(1);
                d->memBZ->setFocus();
                typeText(d->memBZ, "周六上午来");
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
            },
            &ran);
        QTest::mouseClick(w.btnYLX, Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(listedPlates(w), QStringList { "粤C33333" });
        // DQRQ holds 2026-12-26, the later of the two due dates, and LXSJ is the fixed clock's
        // time. Both would vary from run to run if the clock were not fixed.
        QCOMPARE(
            sqlValue("SELECT JG || '/' || BZ || '/' || DQRQ || '/' || LXSJ FROM TXJL WHERE CLBH='00001'").toString(),
            QStringLiteral("已预约/周六上午来/2026-12-26/2026-12-14 09:30:00"));

        // Cancelled: nothing is recorded.
        ran = false;
        whenShown<TfrmYLX>([](TfrmYLX* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); }, &ran);
        QTest::mouseClick(w.btnYLX, Qt::LeftButton);
        QVERIFY(ran);
        // The one row is the contact saved before; the cancelled dialog added none.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM TXJL").toInt(), 1);

        // The second click clears the box, so the contacted vehicle is listed again, now with its
        // state and result.
        QTest::mouseClick(w.chkDLX, Qt::LeftButton);
        const int first = w.qryTX->locate(QStringLiteral("CPHM"), QStringLiteral("粤B12345"));
        QCOMPARE(w.qryTX->value(first, QStringLiteral("LXZT")).toString(), QStringLiteral("已联系"));
        QCOMPARE(w.qryTX->value(first, QStringLiteral("LXJG")).toString(), QStringLiteral("已预约"));
    }

    void printAndExportTheList()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // One name tests three things: the quotes must become entities in the HTML, the comma and
        // quotes need quoting in the CSV, and the leading equals sign must be defused there. In
        // the file the name therefore gets an apostrophe in front, its quotes doubled, and a pair
        // of quotes around the whole field.
        sqlExec("UPDATE KH SET KHMC='=HYPERLINK(\"x\"),\"坏\"' WHERE KHBH='00002'");
        // The window is never shown here; constructing it is enough to fill the list for printing
        // and export.
        TfrmTX w;
        QCOMPARE(w.qryTX->rowCount(), 2);
        QVERIFY(w.btnPrint->isEnabled());
        const QString html = w.listHtml();
        QVERIFY(html.contains(QStringLiteral("<td>粤B12345</td>")));
        QVERIFY(html.contains(QStringLiteral("=HYPERLINK(&quot;x&quot;),&quot;坏&quot;")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tx.csv"));
        QString error;
        QVERIFY2(w.exportTo(path, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding of the Chinese text. The three bytes are cut off before the lines are
        // compared.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4); // header, two vehicles, the empty end
        QVERIFY(lines[0].startsWith(QStringLiteral("客户名称,电话,车牌号码,汽车型号,到期项目,到期日期")));
        // The empty field after the plate is the vehicle model, which seed() leaves unset. The two
        // equal dates are the due date and the last visit, and 50000 is the mileage of the next
        // service.
        QVERIFY2(
            lines[1].startsWith(QStringLiteral("张三,13800000001,粤B12345,,保养 车险,2026-11-30,2026-11-30,50000")),
            qPrintable(lines[1]));
        // A name a spreadsheet would run as a formula stays text.
        QVERIFY2(lines[2].startsWith(QStringLiteral("\"'=HYPERLINK(\"\"x\"\"),\"\"坏\"\"\",13900000002,粤C33333")),
            qPrintable(lines[2]));
        // A folder that does not exist makes the export return false.
        QVERIFY(!w.exportTo(dir.filePath(QStringLiteral("no/such/folder/tx.csv")), &error));
    }

    void printingAVeryLongListIsAskedFirst()
    {
        MessageRecorder rec;
        TempDatabase db;
        // The recursive query counts from 1 to 2001 and makes one vehicle for each number, due in
        // 6 days and so inside the default limit. seed() is not called, as its vehicles would
        // change the exact count expected below.
        sqlExec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2001) "
            "INSERT INTO CL (KHBH, CLBH, CPHM, CXDQ) SELECT '00001', printf('%05d', i), 'P' || i, '2026-12-20' FROM n");
        TfrmTX w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.qryTX->rowCount(), 2001);
        // The answer is set before the click because the question comes up, and is answered, while
        // the click is being handled. Refusing also keeps the test from printing 2001 rows.
        rec.answer(false);
        click(w.btnPrint);
        QCOMPARE(rec.titles(), QStringList { "打印" });
        QVERIFY(rec.takeOne().startsWith(QStringLiteral("共 2001 辆车，打印需要较长时间")));
    }

    void preferencesChangeTheWindow()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmTX w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        bool ran = false;
        // Three settings are changed at once, and each is checked in its own place: the days in
        // the window, the kilometres in the stored preferences and the template in the message
        // text.
        whenShown<TfrmTXSZ>(
            [](TfrmTXSZ* d) {
                FIND(QSpinBox, days, d, "spnTQ");
                days->setValue(90);
                d->spnBYLC->setValue(7500);
                d->memMB->setPlainText(QStringLiteral("{车牌}：{到期}"));
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
            },
            &ran);
        QTest::mouseClick(w.btnSZ, Qt::LeftButton);
        QVERIFY(ran);
        // The open window takes over the saved limit without being reopened, and the list grows by
        // the vehicle that is 77 days away.
        QCOMPARE(w.spnTS->value(), 90);
        QCOMPARE(listedPlates(w), (QStringList { "粤B12345", "粤C33333", "粤C44444" }));
        QCOMPARE(Reminders::readPreferences().serviceKm, 7500);
        // Row 2 is 粤C44444, the vehicle the new limit brought in. Its message shows that the
        // template is filled from the current row.
        w.cxGridTX->setCurrentIndex(w.qryTX->model()->index(2, w.qryTX->fieldIndex("CPHM")));
        QCOMPARE(w.messageText(), QStringLiteral("粤C44444：保养 77 天后到期"));
    }

    void historyListsOrdersNewestFirstAndOpensThem()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QStringList opened;
        // The opener is replaced by one that only notes the order number, so no editor opens
        // during the test.
        SetHistoryOrderOpener([&](QWidget*, const QString& zdbh) { opened << zdbh; });
        // The clock stands still, so both calls carry the same time. The later one must still come
        // first in the list, which the time alone cannot decide.
        QVERIFY(Reminders::recordContact({ "00001", "00001", "未接通", {}, "保养", QDate(2026, 11, 30) }));
        QVERIFY(Reminders::recordContact({ "00001", "00001", "已预约", "周六", "保养", QDate(2026, 11, 30) }));
        TfrmCLLS w("00001", "00001");
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("车辆历史 - 粤B12345"));
        QVERIFY(w.lblCL->text().contains(QStringLiteral("张三")));
        QCOMPARE(w.qryLS->rowCount(), 2);
        QCOMPARE(w.qryLS->value(0, QStringLiteral("ZDBH")).toString(), QStringLiteral("WX_202611300001"));
        QCOMPARE(w.qryLS->value(0, QStringLiteral("SKZTC")).toString(), QStringLiteral("未收"));
        // The footer adds the two orders: 1000000 plus 2500000 is 3500000, shown as 350.00.
        QCOMPARE(w.cxGridLSFooter->text(w.qryLS->fieldIndex("HJJE")), QStringLiteral("350.00"));
        // The lines belong to the current order. The newest one is current on opening and has the
        // single line from seed().
        QCOMPARE(w.qryMX->rowCount(), 1);
        QCOMPARE(w.qryMX->value(0, QStringLiteral("XMMC")).toString(), QStringLiteral("小保养"));
        QCOMPARE(w.qryLX->rowCount(), 2); // the calls about the vehicle, newest first
        QCOMPARE(w.qryLX->value(0, QStringLiteral("JG")).toString(), QStringLiteral("已预约"));
        QCOMPARE(w.qryLX->value(1, QStringLiteral("NR")).toString(), QStringLiteral("保养"));
        QCOMPARE(w.tabMX->tabText(1), QStringLiteral("联系记录（2）"));

        // The older order: its lines (none) follow.
        const int zdbh = w.qryLS->fieldIndex("ZDBH");
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the grid itself.
        QTest::mouseClick(w.cxGridLS->viewport(), Qt::LeftButton, {},
            w.cxGridLS->visualRect(w.qryLS->model()->index(1, zdbh)).center());
        QCOMPARE(w.qryMX->rowCount(), 0);
        const QPoint at = w.cxGridLS->visualRect(w.qryLS->model()->index(1, zdbh)).center();
        QTest::mouseDClick(w.cxGridLS->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened, QStringList { "WX_202605300001" });

        // Opened from an order being edited, the history only shows.
        TfrmCLLS readOnly("00001", "00001", nullptr, false);
        // The handler is called directly because this window is never shown. The column index
        // found for the first window fits here too, as both have the same columns.
        readOnly.cxGridLSDblClick(readOnly.qryLS->model()->index(0, zdbh));
        // The count stays at the one order opened by the double click above.
        QCOMPARE(opened.size(), 1);
    }

    void orderEditorNoticeMileageAndNextService()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // An order number left over from elsewhere would make the editor start on that order.
        gZDBH.clear();
        TfrmDataM dm;
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "张三"));
        // Reminders belong to a vehicle, so choosing the customer alone shows nothing.
        QVERIFY(!w.lblTX->isVisible());
        QVERIFY(searchAndPick(w.cbbCLBH, "12345"));
        QCOMPARE(w.qryWX->text("CLBH"), QStringLiteral("00001"));
        // Chosen: what the vehicle is due for shows at once, and nothing stops the clerk.
        QVERIFY(w.lblTX->isVisible());
        QCOMPARE(w.lblTX->text(), QStringLiteral("粤B12345 保养已到期（2026-11-30），车险 12 天后到期"));
        QVERIFY(w.btnLS->isEnabled());
        w.dbedtJCLC->setFocus();
        typeText(w.dbedtJCLC, "52000");
        // 52000 has passed the 50000 set for the next service, so the mileage joins the two dates
        // in the notice before anything is saved.
        QCOMPARE(w.lblTX->text(),
            QStringLiteral("粤B12345 保养已到期（2026-11-30），车险 12 天后到期，保养里程已到（50000 公里）"));
        QVERIFY(w.dbedtXCBYLC->text().isEmpty()); // no service line yet

        // A service line proposes the next service by the shop's interval.
        w.cxGrid1->setFocus();
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("XMBH")));
        keys("FW1");
        enter();
        // Focus moves to the next cell editor through the event loop, so it is waited for; keys
        // sent too early would go to the wrong field.
        QTRY_COMPARE(focusName(), QString("edtSL"));
        keys("1");
        enter();
        keys("100");
        enter();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The proposal counts from today and from the intake typed above: six months after
        // 2026-12-14 is 2027-06-14, and 52000 plus 5000 is 57000.
        QCOMPARE(w.qryWX->text("XCBY"), QStringLiteral("2027-06-14"));
        QCOMPARE(w.dbdtXCBY->date(), QDate(2027, 6, 14));
        QCOMPARE(w.dbedtXCBYLC->text(), QStringLiteral("57000"));

        // The clerk changes it; below the intake mileage it is refused.
        w.dbedtXCBYLC->setFocus();
        w.dbedtXCBYLC->selectAll();
        typeText(w.dbedtXCBYLC, "51000");
        click(w.BtnSave);
        QCOMPARE(
            rec.takeOne(), QStringLiteral("下次保养里程（51000 公里）必须大于当前行驶里程（52000 公里），请重新输入"));
        // After the refusal the order is still being edited and the cursor is back in the field at
        // fault, so the value can be corrected and saved again.
        QCOMPARE(focusName(), QString("dbedtXCBYLC"));
        QVERIFY(w.qryWX->isEditing());
        w.dbedtXCBYLC->selectAll();
        typeText(w.dbedtXCBYLC, "58000");
        click(w.BtnSave);
        QVERIFY(!w.qryWX->isEditing());
        // Saving the order also updates the vehicle: its mileage becomes the intake reading, and
        // the clerk's 58000 replaces the proposed 57000.
        QCOMPARE(sqlValue("SELECT XSLC || '/' || XCBY || '/' || XCBYLC FROM CL WHERE CLBH='00001'").toString(),
            QStringLiteral("52000.0/2027-06-14/58000.0"));
        // The new order's number is made from the fixed date and a counter that starts at 0001 for
        // that day.
        QCOMPARE(sqlValue("SELECT JCLC FROM WX WHERE ZDBH='WX_202612140001'").toDouble(), 52000.0);
        // The service is now due in June or at 58000 km, both still ahead, so only the insurance
        // remains in the notice.
        QCOMPARE(w.lblTX->text(), QStringLiteral("粤B12345 车险 12 天后到期"));

        // The vehicle's history, the new order on top.
        bool ran = false;
        whenShown<TfrmCLLS>(
            [](TfrmCLLS* h) {
                // Two orders come from seed() and the third is the one just saved.
                QCOMPARE(h->qryLS->rowCount(), 3);
                QCOMPARE(h->qryLS->value(0, QStringLiteral("ZDBH")).toString(), QStringLiteral("WX_202612140001"));
                QCOMPARE(h->qryLS->value(0, QStringLiteral("JCLC")).toDouble(), 52000.0);
            },
            &ran);
        click(w.btnLS);
        QVERIFY(ran);
    }

    // An intake below the vehicle's recorded 48000: asked whether the odometer was replaced; a next
    // service at or below the vehicle's mileage is refused even when the intake typed is lower.
    void intakeBelowTheRecordedMileage()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        gZDBH.clear();
        TfrmDataM dm;
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "张三"));
        QVERIFY(searchAndPick(w.cbbCLBH, "12345"));
        w.dbedtJCLC->setFocus();
        typeText(w.dbedtJCLC, "3000");
        w.dbedtXCBYLC->setFocus();
        typeText(w.dbedtXCBYLC, "8000");
        const QString asked = QStringLiteral("进厂里程 3000 公里小于该车已记录的行驶里程 48000 公里。\n是否换过里程表？\n"
                                             "确定：按新里程表记录这个里程；取消：回去修改进厂里程");
        // Answering no stands for the cancel button: nothing is saved and the cursor goes back to
        // the intake field.
        rec.answer(false);
        click(w.BtnSave);
        QCOMPARE(rec.takeOne(), asked);
        QCOMPARE(focusName(), QString("dbedtJCLC"));
        QVERIFY(w.qryWX->isEditing());
        // A mistyped reading: corrected, the next service must still lie beyond the vehicle's 48000.
        w.dbedtJCLC->selectAll();
        typeText(w.dbedtJCLC, "30000");
        rec.answer(false);
        click(w.BtnSave);
        // 30000 is still below 48000, so the same question returns with only the typed reading
        // changed. The longer search text keeps the replacement to that one place.
        QCOMPARE(rec.takeOne(), QString(asked).replace("3000 公里小于", "30000 公里小于"));
        // A technician may not enter it at all.
        Rights::setSession("小李", Rights::Role::Technician);
        // The check is called directly, without a save. No answer is prepared, because a
        // technician gets a refusal and not a question.
        QVERIFY(w.checkNextService() == false);
        QCOMPARE(rec.takeOne(), QStringLiteral("进厂里程 30000 公里小于该车已记录的行驶里程 48000 公里，请重新输入（换过里程表请由前台录入）"));
        // The session is global. With the technician still set, the new odometer entered below
        // would be refused instead of asked about.
        Rights::clearSession();
        // Without an intake, the vehicle's own mileage is the current one.
        w.dbedtJCLC->selectAll();
        // With the intake emptied there is no odometer question, and 8000 is compared with the
        // vehicle's stored 48000.
        QTest::keyClick(w.dbedtJCLC, Qt::Key_Delete);
        click(w.BtnSave);
        QCOMPARE(rec.takeOne(), QStringLiteral("下次保养里程（8000 公里）必须大于当前行驶里程（48000 公里），请重新输入"));
        // A new odometer: its reading becomes the vehicle's mileage.
        w.dbedtJCLC->setFocus();
        typeText(w.dbedtJCLC, "3000");
        // Once the replacement is confirmed, 3000 counts as the current mileage, so the 8000
        // refused a moment ago is now acceptable.
        rec.answer(true);
        click(w.BtnSave);
        QCOMPARE(rec.takeOne(), asked);
        QVERIFY(!w.qryWX->isEditing());
        QCOMPARE(sqlValue("SELECT XSLC || '/' || XCBYLC FROM CL WHERE CLBH='00001'").toString(), QStringLiteral("3000.0/8000.0"));
    }

    void vehiclesScreenRefusesALowNextServiceMileageAndShowsHistory()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // The global picks the customer whose vehicles the screen shows, so it is set before the
        // window is made.
        gKHBH = "00001";
        TfrmCL w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.btnLS->isEnabled());
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        // The history cannot be opened while a vehicle is being edited.
        QVERIFY(!w.btnLS->isEnabled());
        w.dbdtXCBYLC->setFocus();
        w.dbdtXCBYLC->selectAll();
        // 40000 lies below the 48000 stored for the vehicle, so the same rule as in the order
        // editor applies, with the same wording.
        typeText(w.dbdtXCBYLC, "40000");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(
            rec.takeOne(), QStringLiteral("下次保养里程（40000 公里）必须大于当前行驶里程（48000 公里），请重新输入"));
        QCOMPARE(QApplication::focusWidget(), w.dbdtXCBYLC);
        QVERIFY(w.qryCL->isEditing());
        w.dbdtXCBYLC->selectAll();
        typeText(w.dbdtXCBYLC, "53000");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QVERIFY(!w.qryCL->isEditing());
        QCOMPARE(sqlValue("SELECT XCBYLC FROM CL WHERE CLBH='00001'").toDouble(), 53000.0);

        bool ran = false;
        // The two orders of 粤B12345 from seed() are listed; editing the vehicle adds none.
        whenShown<TfrmCLLS>([](TfrmCLLS* h) { QCOMPARE(h->qryLS->rowCount(), 2); }, &ran);
        QTest::mouseClick(w.btnLS, Qt::LeftButton);
        QVERIFY(ran);
    }
};

QTEST_MAIN(TestRemindersUi)
#include "test_reminders_ui.moc"
