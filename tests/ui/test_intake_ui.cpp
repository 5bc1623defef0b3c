#include "TestSupport.h"
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "intake/CarOutline.h"
#include "intake/Intake.h"
#include "intake/Photos.h"
#include "intake/uYJ.h"
#include "orders/ReportPrint.h"
#include "orders/uWX.h"
#include "reminders/uCLLS.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace
{

void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, QCXH, XSLC) VALUES ('00001', '00001', '京A12345', '卡罗拉', 50000)");
    sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX, SJ) VALUES ('S1', '更换刹车片', '服务', 1000000)");
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("(%1 did not finish)").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return f.fileName();
}

QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A saved intake of the seeded car: two marks, one check found abnormal.
QString savedIntake()
{
    DataSet header;
    header.setTable("YJ");
    if (!header.open("SELECT * FROM YJ WHERE 1=0") || !header.append())
        return {};
    header.setValue("KHBH", "00001");
    header.setValue("CLBH", "00001");
    header.setValue("JCLC", 51000);
    header.setValue("GZMS", "刹车异响");
    QVector<Intake::Check> checks = Intake::newChecklist();
    checks[0] = { checks[0].item, "异常", "左前门划痕" };
    QString why;
    if (!Intake::saveIntake(header, checks, { { "左", 0.3, 0.4, "划痕", {} }, { "前", 0.5, 0.5, "凹陷", {} } }, &why))
        qWarning("%s", qPrintable(why));
    return header.text("YJBH");
}

// A key pressed where the keyboard sends it, in the intake window.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = keyTarget("TfrmYJ");
    QVERIFY2(target, "no window takes the keys");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

} // namespace

class TestIntakeUi : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        Intake::setPhotoFolder(m_dir.filePath("YJZP"));
    }
    void cleanup()
    {
        ReportPrint::setPrinterFactory({});
        TfrmYJ::setOrderStarter({});
        TfrmYJ::setFileAsker({});
        Clock::setFixed({});
        gZDBH.clear();
    }

    // A new intake by keyboard: the plate first (its owner follows), a mileage below the recorded one
    // asked about as the order editor asks, fuel, complaint, a check found abnormal, marks placed by
    // click and by the keyboard's cross; all of it stored.
    void newIntakeByKeyboardAndClicks()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 30)));
        TfrmYJ w;
        QVERIFY(showActive(w));
        press(Qt::Key_A, Qt::AltModifier); // 新增, clicked after a moment as a shortcut clicks
        QTRY_VERIFY(w.qryYJ->isEditing());
        QCOMPARE(focusName(), QString("cbbCLBH"));
        QVERIFY(searchAndPick(w.cbbCLBH, "A12345"));
        QCOMPARE(w.qryYJ->text("KHBH"), QString("00001"));
        QCOMPARE(keyTarget("TfrmYJ")->objectName(), QString("dbedtJCLC"));
        typeText(keyTarget("TfrmYJ"), "48000");
        press(Qt::Key_Return);
        QCOMPARE(keyTarget("TfrmYJ")->objectName(), QString("cbbYL"));
        for (int i = 0; i < 6 && w.cbbYL->currentText() != "1/2"; ++i)
            press(Qt::Key_Down);
        QCOMPARE(w.cbbYL->currentText(), QString("1/2"));
        w.dbedtGZMS->setFocus();
        typeText(keyTarget("TfrmYJ"), "刹车异响");
        // The first check abnormal with a note, by keys: 3 is 异常, Space steps on from 未检 to 正常.
        auto* state = qobject_cast<QComboBox*>(w.tblJC->cellWidget(0, 1));
        QVERIFY(state && state->isEnabled());
        keyTarget("TfrmYJ"); // the window active again after the plate's list
        w.tblJC->setFocus();
        QCOMPARE(keyTarget("TfrmYJ"), w.tblJC);
        w.tblJC->setCurrentCell(0, 1);
        press(Qt::Key_3);
        QCOMPARE(state->currentText(), QString("异常"));
        w.tblJC->setCurrentCell(1, 1);
        press(Qt::Key_Space);
        QCOMPARE(qobject_cast<QComboBox*>(w.tblJC->cellWidget(1, 1))->currentText(), QString("正常"));
        w.tblJC->setCurrentCell(0, 2);
        press(Qt::Key_F2);
        typeText(keyTarget("TfrmYJ"), "左前门划痕");
        press(Qt::Key_Return);
        QTRY_COMPARE(w.tblJC->item(0, 2)->text(), QString("左前门划痕"));
        // A scratch clicked on the left side, a dent placed by the keyboard's cross.
        Intake::Mark left { "左", 0.3, 0.4, {}, {} };
        QTest::mouseClick(w.imgCL, Qt::LeftButton, {}, w.imgCL->pointOf(left).toPoint());
        press(Qt::Key_2, Qt::AltModifier); // 凹陷
        QTRY_VERIFY(w.rbAX->isChecked());
        w.imgCL->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.imgCL, Qt::Key_Right);
        QTest::keyClick(w.imgCL, Qt::Key_Return);
        QCOMPARE(w.imgCL->marks().size(), 2);
        // A right click away from any mark takes none.
        QTest::mouseClick(w.imgCL, Qt::RightButton, {}, QPoint(2, 2));
        QCOMPARE(w.imgCL->marks().size(), 2);

        rec.answer(true); // 换过里程表
        press(Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(w.qryYJ->state(), DataSet::State::Browse);
        QVERIFY2(rec.takeOne().contains("小于该车已记录的行驶里程 50000"), "mileage asked");
        QCOMPARE(sqlValue("SELECT YJBH FROM YJ").toString(), QString("YJ_202701040001"));
        QCOMPARE(sqlValue("SELECT JCLC FROM YJ").toDouble(), 48000.0);
        QCOMPARE(sqlValue("SELECT YL FROM YJ").toString(), QString("1/2"));
        QCOMPARE(sqlValue("SELECT GZMS FROM YJ").toString(), QString("刹车异响"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJJC").toInt(), Intake::checklistItems().size());
        QCOMPARE(sqlValue("SELECT ZT || BZ FROM YJJC WHERE XH=1").toString(), QString("异常左前门划痕"));
        QCOMPARE(sqlValue("SELECT ZT FROM YJJC WHERE XH=2").toString(), QString("正常"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJJC WHERE ZT='未检'").toInt(), Intake::checklistItems().size() - 2);
        DataSet marks;
        QVERIFY(marks.open("SELECT MW, X, Y, LX FROM YJSS ORDER BY ID"));
        QCOMPARE(marks.rowCount(), 2);
        QCOMPARE(marks.value(0, 0).toString(), QString("左"));
        QVERIFY(qAbs(marks.value(0, 1).toDouble() - 0.3) < 0.02 && qAbs(marks.value(0, 2).toDouble() - 0.4) < 0.02);
        QCOMPARE(marks.value(0, 3).toString(), QString("划痕"));
        QCOMPARE(marks.value(1, 3).toString(), QString("凹陷"));
        QCOMPARE(marks.value(1, 0).toString(), QString("左")); // the cross starts on the left side

        // Shown again as stored, read-only.
        QVERIFY(!w.imgCL->isEditable());
        QCOMPARE(w.lblZT->text(), QString("未签字"));
    }

    // Photos from files: an image is taken and shown as a thumbnail, a file that is not one is told by
    // name; printed, the sheet carries the checks, the marks on the outline and the signature box; the
    // signature is kept and logged and the intake no longer changes.
    void photosPrintAndSignature()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 30)));
        const QString yjbh = savedIntake();
        QVERIFY(!yjbh.isEmpty());
        const QString good = writeFile(m_dir, "door.png", png(800, 600));
        const QString bad = writeFile(m_dir, "notes.jpg", "this is a letter, not a picture");
        TfrmYJ w(yjbh);
        QVERIFY(showActive(w));
        TfrmYJ::setFileAsker([&](QWidget*) { return QStringList { good, bad }; });
        click(w.btnTJZP);
        const QString told = rec.takeOne();
        QVERIFY2(told.contains("notes.jpg") && told.contains("不是照片") && !told.contains("door.png"), qPrintable(told));
        QCOMPARE(w.lstZP->count(), 1);
        QVERIFY(!w.lstZP->item(0)->icon().isNull());

        const QString pdf = m_dir.filePath("yjd.pdf");
        ReportPrint::setPrinterFactory([pdf]() {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        w.dxbrPrint->trigger();
        QTRY_VERIFY(QFile::exists(pdf));
        const QString text = pdfText(pdf);
        for (const char* expected : { "单号：YJ_202701040001", "京A12345", "王先生", "刹车异响", "51,000", "左前门划痕", "异常",
                 "客户签字", "凹陷", "划痕", "已有损伤 2 处", "车顶" })
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The marks are drawn on the outline: the page holds the scratch's red.
        QVERIFY(run("pdftoppm", { "-r", "60", "-png", "-singlefile", pdf, m_dir.filePath("page") }).isEmpty());
        const QImage page(m_dir.filePath("page.png"));
        int red = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        QVERIFY2(red > 3, qPrintable(QString::number(red)));

        rec.answer(true);
        click(w.btnQZ);
        rec.take();
        QVERIFY(!sqlValue("SELECT QZSJ FROM YJ").toString().isEmpty());
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='预检签字'").toInt(), 1);
        QVERIFY(w.lblZT->text().startsWith("客户已签字 2027-01-04 09:30"));
        QVERIFY(!w.BtnEdit->isEnabled());
        QVERIFY(!w.btnQZ->isEnabled());
        QVERIFY(!w.btnSCZP->isEnabled());
        // The logic refuses a change as well, whatever a screen allows.
        DataSet header;
        header.setTable("YJ");
        QVERIFY(header.open("SELECT * FROM YJ WHERE YJBH=?", { yjbh }) && header.edit());
        header.setValue("GZMS", "改过");
        QString why;
        QVERIFY(!Intake::saveIntake(header, {}, {}, &why));
        QVERIFY(why.contains("已由客户签字"));
        QCOMPARE(sqlValue("SELECT GZMS FROM YJ").toString(), QString("刹车异响"));
    }

    // 转维修单 opens an order with the vehicle, mileage and complaint; its save links the intake, which
    // the order then shows, and the vehicle's history lists it.
    void turnedIntoOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 30)));
        const QString yjbh = savedIntake();
        TfrmDataM dm;
        TfrmYJ::setOrderStarter([&dm](QWidget* parent, const IntakeOrderStart& start) {
            Intake::setPendingIntake(start.yjbh, start.clbh);
            TfrmWX editor(dm, parent);
            editor.startOrder(start.khbh, start.clbh, start.km, start.complaint);
            editor.exec();
            Intake::setPendingIntake({}, {});
        });
        TfrmYJ w(yjbh);
        QVERIFY(showActive(w));
        bool ran = false;
        whenShown<TfrmWX>(
            [](TfrmWX* order) {
                QCOMPARE(order->qryWX->state(), DataSet::State::Insert);
                QCOMPARE(order->qryWX->text("CLBH"), QString("00001"));
                QCOMPARE(order->qryWX->text("KHBH"), QString("00001"));
                QCOMPARE(order->dbedtJCLC->text(), QString("51000"));
                QCOMPARE(order->dbedtGZMS->text(), QString("刹车异响"));
                QVERIFY(order->qryWXL->append());
                order->qryWXL->setValue("XMBH", "S1");
                order->qryWXL->setValue("SL", Quantity::fromUnits(1).toVariant());
                QVERIFY(order->qryWXL->post());
                click(order->BtnSave);
                QCOMPARE(order->qryWX->state(), DataSet::State::Browse);
                QTRY_COMPARE(findWidget<QLabel>(order, "lblYJ")->text().contains(QStringLiteral("YJ_202701040001")), true);
                order->close();
            },
            &ran);
        press(Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY(ran);
        rec.take();
        const QString zdbh = sqlValue("SELECT ZDBH FROM WX").toString();
        QCOMPARE(sqlValue("SELECT ZDBH FROM YJ").toString(), zdbh);
        QCOMPARE(w.lblZT->text(), QString("未签字，维修单 %1").arg(zdbh));

        TfrmCLLS history("00001", "00001");
        QVERIFY(showActive(history));
        QString captions;
        for (int i = 0; i < history.tabMX->count(); ++i)
            captions += history.tabMX->tabText(i) + " ";
        QVERIFY2(captions.contains("预检单（1）"), qPrintable(captions));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestIntakeUi)
#include "test_intake_ui.moc"
