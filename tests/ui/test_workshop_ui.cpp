#include "TestSupport.h"
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/ReportPrint.h"
#include "orders/uWX.h"
#include "reports/Efficiency.h"
#include "reports/ReportModel.h"
#include "reports/uXLBB.h"
#include "app/uMain.h"
#include "core/Rights.h"
#include "orders/OrderLogic.h"
#include "orders/OrderReport.h"
#include "masterdata/uGS.h"
#include "ui/MoneyEdit.h"
#include "ui/Barcode.h"
#include "stock/PurchaseOrders.h"
#include "workshop/Board.h"
#include "workshop/uBG.h"
#include "workshop/uKB.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{

// A shop with a car in: customer, vehicle, an item, two technicians, an order with a line shared by both.
void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, QCXH) VALUES ('00001', '00001', '京A12345', '卡罗拉')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX, SJ, GS) VALUES ('S1', '更换刹车片', '服务', 1000000, 150)");
    sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '张师傅'), ('00002', '李师傅')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, GZZT, GZMS, YJJC) VALUES ('WX_202103010001', "
            "'2021-03-01', '2021-03-01 09:00:00', '00001', '00001', '1', 1234560000, '接车', '刹车异响', "
            "'2021-03-01 17:00:00')");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202103010001', 'S1', 100, 1234560000, 1234560000)");
    const QVariant line = sqlValue("SELECT ID FROM WXL");
    sqlExec("INSERT INTO WXLJS (ZDBH, WXLID, YGBH, FE) VALUES ('WX_202103010001', ?, '00001', 600000000000000), "
            "('WX_202103010001', ?, '00002', 400000000000000)",
        { line, line });
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("(%1 did not finish)").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Keys to the pop-up menu once it is open, as a person presses them there.
void inMenu(int key)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, key] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QTest::keyClick(menu, Qt::Key(key));
        }
    });
    timer->start();
}

} // namespace

class TestWorkshopUi : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        ReportPrint::setPrinterFactory({});
        Clock::setFixed({});
        gZDBH.clear();
    }

    // 派工 moves the car on and prints its sheet: the lines without prices, the complaint, the
    // technicians with their shares and a barcode of the order number that a reader decodes. The status
    // menu is worked by keys alone; 待料 asks what for.
    void dispatchAndStatusByKeyboard()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(9, 30)));
        QTemporaryDir out;
        const QString pdf = out.filePath("pgd.pdf");
        ReportPrint::setPrinterFactory([pdf]() {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        TfrmDataM dm;
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        auto* badge = findWidget<QLabel>(&w, "lblGZZT");
        QCOMPARE(badge->text(), QString("接车"));
        QCOMPARE(findWidget<QWidget>(&w, "dbedtGZMS")->property("text").toString(), QString("刹车异响"));

        QTest::keyClick(&w, Qt::Key_W, Qt::AltModifier); // 派工
        QTRY_VERIFY(QFile::exists(pdf));
        QCOMPARE(badge->text(), QString("派工"));
        QCOMPARE(sqlValue("SELECT GZZT FROM WX").toString(), QString("派工"));
        const QString text = run("pdftotext", { "-layout", pdf, "-" });
        QVERIFY2(text.contains("WX_202103010001") && text.contains("京A12345") && text.contains("刹车异响")
                && text.contains("更换刹车片") && text.contains("张师傅 60%") && text.contains("40%"),
            qPrintable(text));
        QVERIFY2(!text.contains("123,456") && !text.contains("123456"), qPrintable(text)); // no prices
        QVERIFY(run("pdftoppm", { "-r", "150", "-png", "-singlefile", pdf, out.filePath("page") }).isEmpty());
        QCOMPARE(run("zbarimg", { "--raw", "-q", "-Sdisable", "-Scode128.enable", out.filePath("page.png") }),
            QString("WX_202103010001"));

        // Alt+G opens the status menu; 4 is 待料, which asks what the car waits for.
        bool asked = false;
        whenShown<QInputDialog>(
            [](QInputDialog* d) {
                d->findChild<QLineEdit*>()->insert("刹车片"); // as an input method commits it
                QTest::keyClick(d->findChild<QLineEdit*>(), Qt::Key_Return);
            },
            &asked);
        inMenu(Qt::Key_4);
        QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(asked);
        QTRY_COMPARE(badge->text(), QString("待料：刹车片"));
        // An hour and a half on the clock shows beside it once the order is read again.
        sqlExec("INSERT INTO BGJL (YGBH, ZDBH, KSSJ, JSSJ, SC) VALUES ('00001', 'WX_202103010001', "
                "'2021-03-01 08:00:00', '2021-03-01 09:30:00', 5400)");
        w.refreshOrder();
        QTRY_COMPARE(findWidget<QLabel>(&w, "lblBGGS")->text(), QString("已做 1.5 小时"));
        QCOMPARE(sqlValue("SELECT DLBZ FROM WX").toString(), QString("刹车片"));
        QVERIFY(rec.take().isEmpty());
    }

    // A scanner types its code and Enter into the window: badge, then the sheet starts the clock, the
    // same again stops it; the list shows who is on which car. A printed badge scans as its code.
    void scanWindowAndBadge()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmBG w;
        QVERIFY(showActive(w));
        QCOMPARE(QApplication::focusWidget(), w.edtSM);
        auto burst = [&](const char* code) {
            QTest::keyClicks(QApplication::focusWidget(), code);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        burst("YG00001");
        QCOMPARE(w.lblTS->text(), QString("张师傅：请扫描派工单"));
        QCOMPARE(w.edtSM->text(), QString());
        burst("WX_202103010001");
        QCOMPARE(w.lblTS->text(), QString("张师傅 开始 WX_202103010001"));
        QCOMPARE(w.qryBG->rowCount(), 1);
        QCOMPARE(w.qryBG->text("CPHM"), QString("京A12345"));
        QCOMPARE(sqlValue("SELECT GZZT FROM WX").toString(), QString("维修中"));
        burst("YG00001");
        burst("WX_202103010001");
        QCOMPARE(w.lblTS->text(), QString("张师傅 停止 WX_202103010001"));
        QCOMPARE(w.qryBG->rowCount(), 0);
        QTest::keyClick(w.edtSM, Qt::Key_F5);
        QVERIFY(!w.isVisible());

        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath("badge.pdf"));
        Barcode::setBadgePage(&printer);
        QVERIFY(Barcode::printBadge(&printer, "诚信汽修", "张师傅", "00001"));
        QVERIFY(run("pdftoppm", { "-r", "300", "-png", "-singlefile", out.filePath("badge.pdf"), out.filePath("b") })
                .isEmpty());
        QCOMPARE(run("zbarimg", { "--raw", "-q", out.filePath("b.png") }), QString("YG00001"));
        QVERIFY(run("pdftotext", { out.filePath("badge.pdf"), "-" }).contains("张师傅"));
        QVERIFY(rec.take().isEmpty());
    }

    // 等料 (Alt+K) in the order editor: the current part line waits for a purchase order picked by keys; the
    // badge and the board show 待料 naming it until the part arrives, then where the car was before.
    void lineWaitsForAPurchaseOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(9, 30)));
        sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '恒通配件')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX) VALUES ('P1', '刹车片', '配件')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202103010001', 'P1', 100, 800000, 800000)");
        QString dd;
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P1", 400, Money::fromUnits(50) } }, QString(), &dd));
        TfrmDataM dm;
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        auto* badge = findWidget<QLabel>(&w, "lblGZZT");
        QCOMPARE(badge->text(), QString("接车"));
        QVERIFY(w.qryWXL->moveTo(w.qryWXL->locate("XMBH", "P1")));
        bool asked = false;
        whenShown<QInputDialog>(
            [&](QInputDialog* d) {
                QCOMPARE(d->objectName(), QString("dlgDLDD"));
                QCOMPARE(d->comboBoxItems(), QStringList { dd + "  恒通配件  2021-03-01  未到 4" });
                QTest::keyClick(keyTarget("dlgDLDD"), Qt::Key_Return);
            },
            &asked);
        QTest::keyClick(&w, Qt::Key_K, Qt::AltModifier);
        QTRY_VERIFY(asked);
        QTRY_COMPARE(badge->text(), QString("待料：刹车片 %1").arg(dd));
        QVector<Workshop::Card> cards;
        QString why;
        QVERIFY(Workshop::readBoard(Clock::now(), &cards, &why));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0].status, QString("待料"));
        QCOMPARE(cards[0].awaited, QString("刹车片 %1").arg(dd));

        QVERIFY(PurchaseOrders::receive(dd, { { "P1", 400, Money::fromUnits(50), QString() } }));
        w.refreshOrder();
        QTRY_COMPARE(badge->text(), QString("接车"));
        QVERIFY(Workshop::readBoard(Clock::now(), &cards, &why));
        QCOMPARE(cards[0].status, QString("接车"));
        QVERIFY(rec.take().isEmpty());
    }

    // The board shows every car in the shop in its status's column, late ones first and marked; a change
    // written by another PC's connection shows within the 5 seconds; F11 fills the screen, Esc leaves.
    void boardFollowsTheOtherPc()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00002', '京B00002')");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, CLBH, SKZT, GZZT, YJJC) VALUES ('WX_202103010002', '2021-03-01', "
                "'00001', '00002', '1', '接车', '2021-03-01 11:00:00'), ('WX_202103010003', '2021-03-01', '00001', "
                "'00002', '3', '交车', NULL)");
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(12, 0)));
        TfrmKB w;
        w.resize(1366, 700);
        QVERIFY(showActive(w));
        auto column = [&](const char* status) {
            QStringList plates;
            for (const Workshop::Card& c : w.cards())
                if (c.status == QString::fromUtf8(status))
                    plates << c.plate + (c.late ? "!" : "");
            return plates.join(',');
        };
        // 11:00 has passed for 京B00002: late, so first; the delivered car is not on the board.
        QCOMPARE(column("接车"), QString("京B00002!,京A12345"));
        QCOMPARE(w.cards().size(), 2);
        QCOMPARE(w.cards().at(1).technicians, QString("张师傅、李师傅"));

        // Another PC moves a car: its own connection writes the status and counts the change.
        {
            QSqlDatabase other = TempDatabase::openSide(db.location(), "otherPc");
            QSqlQuery q(other);
            QVERIFY(q.exec("UPDATE WX SET GZZT='待料', DLBZ='刹车片' WHERE ZDBH='WX_202103010001'"));
            QVERIFY(q.exec("UPDATE BDJS SET N = N + 1"));
        }
        QSqlDatabase::removeDatabase("otherPc");
        QTRY_COMPARE_WITH_TIMEOUT(column("待料"), QString("京A12345"), 5000);
        QCOMPARE(w.cards().at(w.cards().at(0).status == "待料" ? 0 : 1).awaited, QString("刹车片"));
        w.pnlKB->grab(); // drawn without fault at this size

        QTest::keyClick(&w, Qt::Key_F11);
        QTRY_VERIFY(w.isFullScreen());
        QTest::keyClick(&w, Qt::Key_F11);
        QTRY_VERIFY(!w.isFullScreen());
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(rec.take().isEmpty());
    }

    // The shop's labour rate and a vehicle class's are set in 公司信息; a service with standard hours is
    // then priced as hours x the vehicle's rate; the printed order shows labour and parts apart.
    void labourHours()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("UPDATE CL SET CLLB='B' WHERE CLBH='00001'");
        sqlExec("UPDATE GS SET GSMC='诚信汽修'");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00002', '京B00002')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX, SJ) VALUES ('P1', '刹车片', '配件', 2000000)");
        {
            TfrmGS w;
            QVERIFY(showActive(w));
            w.dtGSDJ->setFocus();
            QTest::keyClicks(w.dtGSDJ, "120");
            QTest::keyClick(w.dtGSDJ, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // A stays 0: the shop's rate
            QCOMPARE(QApplication::focusWidget(), w.dtGSDJLB.at(1));
            QTest::keyClicks(w.dtGSDJLB.at(1), "150");
            QTest::keyClick(w.dtGSDJLB.at(1), Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(rec.takeOne(), QString("保存成功"));
        }
        QCOMPARE(Orders::LabourRate("00001"), M("150"));
        QCOMPARE(Orders::LabourRate("00002"), M("120"));
        const Orders::LabourPrice p = Orders::PriceByHours(sqlValue("SELECT GS FROM XM WHERE XMBH='S1'"), M("150"));
        QVERIFY(p.byHours);
        QCOMPARE(p.hours.raw(), 150); // 1.5 hours
        QVERIFY(!Orders::PriceByHours(QVariant(), M("150")).byHours);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='改价' AND DX LIKE '工时单价%'").toInt(), 2);

        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202103010001', 'P1', 100, 2000000, 2000000)");
        DataSet gs, wx, wxxm, kh;
        QVERIFY(Report::openOrderData("WX_202103010001", { &gs, &wx, &wxxm, &kh, nullptr }));
        QCOMPARE(wx.money("GSF"), M("123456"));
        QCOMPARE(wx.money("CLF"), M("200"));
    }

    // 返修 (Alt+Y) offers the vehicle's orders still under warranty; the one chosen is marked on the order.
    void comebackByKeyboard()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(9, 30)));
        sqlExec("UPDATE XM SET BXTS=30 WHERE XMBH='S1'");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, CLBH, SKZT, GZZT) VALUES ('WX_202102200001', '2021-02-20', '00001', "
                "'00001', '3', '交车')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL) VALUES ('WX_202102200001', 'S1', 100)");
        gZDBH = "WX_202103010001";
        TfrmDataM dm;
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        QStringList offered;
        bool asked = false;
        whenShown<QInputDialog>(
            [&](QInputDialog* d) {
                offered = d->comboBoxItems();
                d->setTextValue(offered.value(1));
                d->accept();
            },
            &asked);
        QTest::keyClick(&w, Qt::Key_Y, Qt::AltModifier);
        QTRY_VERIFY(asked);
        QCOMPARE(offered.value(1), QString("WX_202102200001  2021-02-20  更换刹车片"));
        QCOMPARE(sqlValue("SELECT FXDH FROM WX WHERE ZDBH='WX_202103010001'").toString(), QString("WX_202102200001"));
        QTRY_COMPARE(findWidget<QToolButton>(&w, "btnFX")->text(), QString("返修✓&Y"));
        QVERIFY(rec.take().isEmpty());
    }

    // 技师效率 (统计报表 menu): hours clocked against hours billed by share, per technician and month.
    void technicianEfficiency()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed(); // 更换刹车片: 1.5 hours, shared 60/40 by 张 and 李
        Clock::setFixed(QDateTime(QDate(2021, 3, 20), QTime(9, 0)));
        sqlExec("INSERT INTO BGJL (YGBH, ZDBH, KSSJ, JSSJ, SC) VALUES ('00001', 'WX_202103010001', '2021-03-01 10:00:00', "
                "'2021-03-01 11:00:00', 3600), ('00002', 'WX_202103010001', '2021-03-01 10:00:00', "
                "'2021-03-01 11:30:00', 5400)");
        Reports::Table t;
        QString why;
        QVERIFY2(Reports::technicianEfficiency(QDate(2021, 3, 1), QDate(2021, 3, 31), &t, &why), qPrintable(why));
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.rows.at(0), (QVector<QVariant> { "2021-03", "张师傅", 1.0, 0.9, "90%" }));
        QCOMPARE(t.rows.at(1), (QVector<QVariant> { "2021-03", "李师傅", 1.5, 0.6, "40%" }));
        TfrmXLBB w;
        QVERIFY(showActive(w));
        QCOMPARE(w.model->rowCount(), 3); // with the total

        // A comeback of that order in the month, with 50.00 waived: charged to both technicians of its line.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, CLBH, SKZT, GZZT, YHJE, FXDH) VALUES ('WX_202103150001', '2021-03-15', "
                "'00001', '00001', '3', '交车', 500000, 'WX_202103010001')");
        QVERIFY2(Reports::comebacks(QDate(2021, 3, 1), QDate(2021, 3, 31), &t, &why), qPrintable(why));
        QStringList rows;
        for (const auto& r : t.rows)
            rows << QStringList { r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                r.at(4).toString(), Money::fromVariant(r.at(5)).toPlain() }.join('|');
        rows.sort();
        QCOMPARE(rows, QStringList({ "张师傅|更换刹车片|1|1|100%|50", "李师傅|更换刹车片|1|1|100%|50" }));
        TfrmFXBB f;
        QVERIFY(showActive(f));
        QCOMPARE(f.objectName(), QString("TfrmFXBB"));
        QCOMPARE(f.model->rowCount(), 3);
        QVERIFY(rec.take().isEmpty());
    }

    // Once the main window is up, the day at a glance takes the picture's place: the cars in the shop
    // with the late one named, today's orders and takings (not for a technician), reminders and low
    // stock; the cars' line opens the board; a change made elsewhere shows within seconds.
    void dayAtAGlance()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(18, 0)));
        sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, SKLB, FKBH) VALUES ('SK_202103010001', '2021-03-01', "
                "'WX_202103010001', 1000000, '1', '00001')");
        TfrmDataM dm;
        TfrmMain w(dm);
        QVERIFY(showActive(w));
        QTRY_VERIFY(w.lblJR->isVisible());
        QVERIFY(!w.Image1->isVisible());
        const QString text = w.lblJR->text();
        QVERIFY2(text.contains("在厂车辆 1 辆") && text.contains("接车 1") && text.contains("京A12345 接车 约定17:00交车，已超时")
                && text.contains("今日开单 1 张") && text.contains("收款 100.00 元"),
            qPrintable(text));
        sqlExec("UPDATE WX SET GZZT='完工'");
        sqlExec("UPDATE BDJS SET N = N + 1");
        QTRY_VERIFY_WITH_TIMEOUT(w.lblJR->text().contains("完工 1"), 5000);
        bool opened = false;
        whenShown<TfrmKB>([](TfrmKB* kb) { kb->reject(); }, &opened);
        QMetaObject::invokeMethod(w.lblJR, "linkActivated", Q_ARG(QString, "kb"));
        QTRY_VERIFY(opened);

        Rights::setSession("小李", Rights::Role::Technician);
        w.refreshGlance();
        QVERIFY(!w.lblJR->text().contains("收款"));
        Rights::clearSession();
        rec.take();
    }
};

QTEST_MAIN(TestWorkshopUi)
#include "test_workshop_ui.moc"
