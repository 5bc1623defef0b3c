/*
 * Drives the counter's work from scanned or typed keys to the printed slip: collecting, selling,
 * stocktaking, card top-ups and printer setup. Each test acts on real widgets over a temporary
 * database, then checks the stored rows and, where printing is involved, the bytes a fake network
 * printer received, decoded by readSlip. The fixture's init sets the clock, the settings path, the
 * print handler and one uncollected order before each test, and cleanup takes them back. Scanning
 * and typing are told apart by speed: keys sent without a delay count as a scan, keys 60 ms apart
 * as a person.
 */
#include "PosSupport.h"
#include "UiSupport.h"

#include "cards/CardLogic.h"
#include "cards/uHYK.h"
#include "cards/uHYKCZ.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "check/Consistency.h"
#include "counter/uDYSZ.h"
#include "counter/uXS.h"
#include "orders/OrderReport.h"
#include "orders/ReportPrint.h"
#include "orders/uWX.h"
#include "orders/uWXCZ.h"
#include "orders/uWXDPrint.h"
#include "masterdata/ItemSave.h"
#include "masterdata/uXM.h"
#include "pos/EscPos.h"
#include "pos/PosPrinter.h"
#include "receivables/Receivables.h"
#include "reports/Reports.h"
#include "stock/PurchaseLinesEntry.h"
#include "stock/uPD.h"
#include "receivables/uSF.h"
#include "receivables/uSKGL.h"
#include "receivables/uSKXQ.h"
#include "orders/ReportEngine.h"
#include "ui/Barcode.h"
#include "ui/MoneyEdit.h"
#include "ui/uDataM.h"
#include "orders/OrderLinesGrid.h"
#include "store/Database.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QTableWidget>
#include <QTest>

namespace
{

// The number of the seeded order. Its date part matches the clock fixed in init, and it serves as
// the expected QR content as well as the text a scanner types.
const QString A = QStringLiteral("WX_202103010001");

// One uncollected order: 4 oils at 45.00 make 180.00, one filter costs 1,200.00, together
// 1,380.00, stored as 13800000. Quantities are in hundredths, money in ten-thousandths. The
// filter's name has 20 full-width characters, 40 columns on paper, which leaves little of a
// 48-column line for figures.
void seed()
{
    sqlExec("UPDATE GS SET GSMC='诚信汽修', DH='010-88886666' WHERE GSBH='00001'");
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('JY', '机油', '00001', 450000, '配件'), "
            "('LX', '全合成机油滤清器（原厂配件，含安装工时）', '00001', 12000000, '配件')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE) VALUES (?, '2021-03-01', "
            "'2021-03-01 09:00:00', '00001', '00001', '1', 13800000)",
        { A });
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES (?, 'JY', 400, 450000, 1800000), "
            "(?, 'LX', 100, 12000000, 12000000)",
        { A, A });
}

// Runs an outside tool and returns what it printed, trimmed. A tool that is not installed or takes
// over a minute gives a text naming it, so the caller's comparison fails with the reason in view.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("(%1 did not finish)").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Points the receipt printer at the FakePrinter on this machine. The short timeout keeps the test
// with the silent printer from waiting long. A failed QVERIFY here marks the test as failed but
// returns from this helper alone.
void useFakePrinter(quint16 port, bool drawer)
{
    Pos::PrinterSettings s;
    s.link = Pos::Link::Network;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.columns = 48;
    s.drawerAfterCash = drawer;
    s.timeoutMs = 800;
    QVERIFY(Pos::storeSettings(s));
}

// Collects order A in cash through 收款管理, 1,400 tendered, the slip asked for.
void collectInCash(TfrmSKGL& w)
{
    w.qryWX->moveTo(rowOf(w.qryWX, A));
    bool ran = false;
    whenShown<TfrmSF>(
        [&](TfrmSF* d) {
            // 1,400 against 1,380 due leaves 20.00 change, the figure the slips are checked for.
            type(d->dtSYJE, "1400");
            // The boxes are clicked only if they stand the wrong way, so the helper does not
            // depend on how the dialog first sets them.
            if (d->chSK->isChecked())
                click(d->chSK);
            if (!d->chSJ->isChecked())
                click(d->chSJ);
            click(d->btnQD);
        },
        &ran);
    click(w.btnSK);
    QVERIFY(ran);
}

} // namespace

// The fixture holds the database and the data module for the length of one test. gZDBH is a global
// that cleanup leaves alone, so a test that depends on it has to set or clear it first.
class TestCounterUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Created after the database and released before it; keep that order in init and cleanup.
    std::unique_ptr<TfrmDataM> m_dm;

private slots:
    void init()
    {
        // New sale numbers carry this day, as in XS_202103010001, so the expected numbers hold
        // only while the clock is fixed before a screen is opened.
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(10, 30)));
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        // Puts the print settings in the temporary database's own folder, so that what a dialog
        // remembers does not pass from one test to the next.
        Receivables::setPrintSettingsPath(m_db->appPath() + "KVSet.ini");
        m_dm = std::make_unique<TfrmDataM>();
        // A handler that does nothing stands in for order printing. The test that wants a real
        // page removes it first.
        SetPrintHandler([](const QString&, PrintMode) {});
        seed();
    }
    void cleanup()
    {
        // The data module goes first, while its database is still there; the process-wide settings
        // are put back after both.
        m_dm.reset();
        m_db.reset();
        SetPrintHandler({});
        Receivables::setPrintSettingsPath({});
        Clock::setFixed({});
    }

    // A cash collection prints its slip on the receipt printer, then the drawer's pulse, in one job.
    void cashCollectionPrintsSlipAndOpensDrawer()
    {
        MessageRecorder rec;
        FakePrinter printer;
        useFakePrinter(printer.port(), true);
        TfrmSKGL w(*m_dm);
        collectInCash(w);
        QCOMPARE(rec.take(), QStringList());
        // The job arrives over a socket, so the test waits for it. One received job means that the
        // slip and the pulse came together.
        QTRY_COMPARE(printer.received().size(), 1);
        const PrintedSlip got = readSlip(printer.all());
        // Commands that readSlip could not interpret are collected in unknown, so a stray byte
        // sequence fails here with its content shown.
        QVERIFY2(got.unknown.isEmpty(), qPrintable(got.unknown.join("|")));
        QCOMPARE(got.qr, QStringList { A });
        QCOMPARE(got.cuts, 1);
        QCOMPARE(got.pulses, 1);
        QVERIFY(got.text().contains(QStringLiteral("收款收据")));
        QVERIFY(got.text().contains(QStringLiteral("车牌：京A12345")));
        // The blank before the figure makes endsWith match the whole amount: 11,400.00 would not
        // pass for 1,400.00.
        QVERIFY(got.lineWith(QStringLiteral("收银")).endsWith(QStringLiteral(" 1,400.00")));
        QVERIFY(got.lineWith(QStringLiteral("找零")).endsWith(QStringLiteral(" 20.00")));
        QVERIFY(got.lineWith(QStringLiteral("本次收款")).endsWith(QStringLiteral(" 1,380.00")));
        QVERIFY(got.lineWith(QStringLiteral("现金")).endsWith(QStringLiteral(" 1,380.00")));
        QVERIFY(got.lineWith(QStringLiteral("45.00")).endsWith(QStringLiteral("180.00")));
        // Measured in columns and not in characters, since a Chinese character takes two.
        for (const QString& l : got.lines)
            QVERIFY2(EscPos::displayWidth(l) <= 48, qPrintable(l));
    }

    // A printer that does not answer is reported and the collection stays; 收款详情 prints the slip again
    // once the printer is back, without opening the drawer.
    void silentPrinterKeepsTheCollectionAndReprints()
    {
        MessageRecorder rec;
        FakePrinter printer(FakePrinter::Mode::Silent);
        useFakePrinter(printer.port(), true);
        {
            // The inner block closes the collection window before the slip is asked for again from
            // another screen.
            TfrmSKGL w(*m_dm);
            collectInCash(w);
        }
        const QString said = rec.takeOne();
        QVERIFY2(said.contains(QStringLiteral("没有响应")) && said.contains(QStringLiteral("收款已记录")), qPrintable(said));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH=?", { A }).toString(), QString("3"));
        // The failed print neither undid the collection nor recorded it twice.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK WHERE YDBH=?", { A }).toInt(), 1);

        printer.setMode(FakePrinter::Mode::Normal);
        // The details screen learns its order from this global, so it is set before the screen is
        // built.
        gZDBH = A;
        TfrmSKXQ details;
        details.cxGrid1->setCurrentIndex(details.cxGrid1->model()->index(0, 0));
        click(details.btnDYSJ);
        QCOMPARE(rec.take(), QStringList());
        QTRY_COMPARE(printer.received().size(), 2);
        // The silent printer had also taken in the first job, so the reprint is the second entry.
        // Its change of 20.00 can come only from what was stored, as the collection dialog is long
        // closed.
        const PrintedSlip again = readSlip(printer.received().at(1));
        QCOMPARE(again.qr, QStringList { A });
        QCOMPARE(again.pulses, 0);
        QVERIFY(again.lineWith(QStringLiteral("找零")).endsWith(QStringLiteral(" 20.00")));
    }

    // Without the slip, a cash collection still opens the drawer; 开钱箱 opens it and the log keeps it.
    void drawerAloneAndByHand()
    {
        MessageRecorder rec;
        FakePrinter printer;
        useFakePrinter(printer.port(), true);
        TfrmSKGL w(*m_dm);
        w.qryWX->moveTo(rowOf(w.qryWX, A));
        // No flag is needed for this handler: if it did not run, no job would arrive and the wait
        // below would fail.
        whenShown<TfrmSF>([&](TfrmSF* d) {
            if (d->chSK->isChecked())
                click(d->chSK);
            if (d->chSJ->isChecked())
                click(d->chSJ);
            click(d->btnQD);
        });
        click(w.btnSK);
        QTRY_COMPARE(printer.received().size(), 1);
        PrintedSlip got = readSlip(printer.all());
        QCOMPARE(got.pulses, 1);
        // The job holds the pulse and no printed line.
        QVERIFY(got.lines.isEmpty());

        click(w.btnKQX);
        QTRY_COMPARE(printer.received().size(), 2);
        QCOMPARE(readSlip(printer.received().at(1)).pulses, 1);
        QCOMPARE(sqlValue("SELECT DX FROM RZ WHERE CZ='开钱箱'").toString(),
            QStringLiteral("127.0.0.1:%1").arg(printer.port()));
        QCOMPARE(rec.take(), QStringList());
    }

    // 打印设置 by keyboard: the network printer's address and port, 58 mm; a test page in 32 columns;
    // 保存 keeps it for the next start.
    void settingsScreen()
    {
        MessageRecorder rec;
        FakePrinter printer;
        TfrmDYSZ w;
        QVERIFY(showActive(w));
        // With no printer link chosen there is nothing to test, so the button is off until the
        // next step picks one.
        QVERIFY(!w.btnCS->isEnabled());
        w.cbbLJ->setFocus();
        QTest::keyClick(w.cbbLJ, Qt::Key_Down); // 网络打印机
        QVERIFY(w.btnCS->isEnabled());
        // The stacked pages follow the chosen link; the page in front has to be the one that holds
        // the address box.
        QCOMPARE(w.pnlLJ->currentWidget(), w.edtIP->parentWidget());
        click(w.btnCS);
        QCOMPARE(rec.takeOne(), QStringLiteral("打印机地址不能为空值"));
        // The refusal also puts the cursor into the field to be filled, and the keys that follow
        // go there.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edtIP));
        QTest::keyClicks(w.edtIP, "127.0.0.1");
        w.edtDK->selectAll();
        QTest::keyClicks(w.edtDK, QString::number(printer.port()));
        w.cbbZK->setCurrentIndex(w.cbbZK->findData(32));
        click(w.btnCS);
        QCOMPARE(rec.takeOne(), QStringLiteral("测试页已发送到 127.0.0.1:%1").arg(printer.port()));
        QTRY_COMPARE(printer.received().size(), 1);
        const PrintedSlip page = readSlip(printer.all());
        // The ruler of 32 digits has to arrive as one line, which shows that the page used the
        // width just chosen and not the earlier 48.
        QVERIFY(page.lines.contains(QStringLiteral("12345678901234567890123456789012")));
        QCOMPARE(page.cuts, 1);
        // The test page is sent with the values on the screen, while the stored settings still
        // name no printer until 保存.
        QCOMPARE(Pos::settings().link, Pos::Link::None); // not saved yet
        click(w.btnOK);
        QVERIFY(!w.isVisible());
        const Pos::PrinterSettings s = Pos::settings();
        QCOMPARE(s.link, Pos::Link::Network);
        QCOMPARE(s.port, int(printer.port()));
        QCOMPARE(s.columns, 32);
        // The log keeps the old and the new value, which also shows that 48 was the width before.
        QVERIFY(sqlValue("SELECT NR FROM RZ WHERE DX='小票打印机'").toString().contains(QStringLiteral("每行字数：48 → 32")));
        QCOMPARE(rec.take(), QStringList());
    }
    // The printed order carries its number as a QR code that a reader decodes from the page.
    void printedOrderQrDecodes()
    {
        MessageRecorder rec;
        // Removes the handler set in init that does nothing; with it in place no page would be
        // made.
        SetPrintHandler({});
        QTemporaryDir out;
        const QString pdf = out.filePath("order.pdf");
        // Hands the report a PDF printer in place of a real one. The path is captured by value, so
        // the factory does not depend on the local variable.
        ReportPrint::setPrinterFactory([pdf]() {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        PrintOrder(A, PrintMode::Print);
        ReportPrint::setPrinterFactory({});
        QVERIFY(QFile::exists(pdf));
        // With -singlefile the picture is named page.png without a page number. An empty output is
        // the good result here: a tool that is not installed would return a text.
        QCOMPARE(run("pdftoppm", { "-r", "150", "-png", "-singlefile", pdf, out.filePath("page") }), QString());
        // Switches off the other symbologies and asks for the raw content, so the output is the
        // order number with no type in front.
        QCOMPARE(run("zbarimg", { "--raw", "-q", "-Sdisable", "-Sqrcode.enable", out.filePath("page.png") }), A);
        QCOMPARE(rec.take(), QStringList());
    }

    // QRCode() in a template: the value reaches the picture percent-encoded, never as markup; a wrong
    // size is named as a problem. The statement's engine knows it too.
    void qrCodeFunctionInTemplates()
    {
        Report::Engine e = Report::orderEngine();
        Report::DataSource d;
        d.name = QStringLiteral("维修单主表");
        d.fields = QStringList { "ZDBH" };
        d.aliases = QStringList { QStringLiteral("维修编号") };
        d.types = { Report::Type::Text };
        // The quote, the brackets and the ampersand would end the src attribute or start a tag if
        // they went into the HTML unchanged. Encoded they become %22, %3E, %3C and %26, while the
        // letters stay.
        d.rows = { { QVariant(QStringLiteral("A\"><b>x&")) } };
        e.addDataSource(d);
        Report::Result r = e.render(QStringLiteral("{{qrcode(维修单主表.维修编号, 80)}}"));
        QVERIFY(r.problems.isEmpty());
        QCOMPARE(r.html, QStringLiteral("<img src=\"qrcode:A%22%3E%3Cb%3Ex%26\" width=\"80\" height=\"80\">"));
        // A size with a fraction is the wrong size here. The name is written qrcode above and
        // QRCode here, and both are found, so case does not matter.
        r = e.render(QStringLiteral("{{QRCode(维修单主表.维修编号, 5.5)}}"));
        QCOMPARE(r.problems.size(), 1);
        QVERIFY(r.problems.first().text.contains(QStringLiteral("QRCode 的大小")));
        Report::Engine statement;
        QString error;
        Reports::statementData(QStringLiteral("00001"), QDate(2021, 3, 1), &statement, &error);
        QVERIFY(statement.function(QStringLiteral("QRCode")));
    }

    // A scanner typing a printed order's number: the finder takes that order to the editor; 收款管理 lists
    // it whatever the filters, and opens 收费 on it. Typed by hand, the same box stays a search box.
    void scannedOrderOpens()
    {
        MessageRecorder rec;
        {
            // The finder has its own block and is gone before the collection window needs the
            // focus.
            TfrmWXCZ finder;
            QVERIFY(showActive(finder));
            // Keys without a delay come as fast as a scanner sends them.
            QTest::keyClicks(finder.edtCZ, A);
            QTest::keyClick(finder.edtCZ, Qt::Key_Return);
            QCOMPARE(finder.chosenNumber(), A);
        }
        TfrmSKGL w(*m_dm);
        QVERIFY(showActive(w));
        w.cbbSKZT->setCurrentIndex(3); // 已收: A is not listed
        click(w.btnSS);
        QCOMPARE(w.qryWX->rowCount(), 0);
        QString opened;
        // Notes which order the dialog was opened on, then cancels, so that nothing is collected
        // and the order can be used again below.
        whenShown<TfrmSF>([&](TfrmSF* d) {
            opened = gZDBH;
            click(d->btnQX);
        });
        w.dtKHMC->setFocus();
        QTest::keyClicks(w.dtKHMC, A);
        QTest::keyClick(w.dtKHMC, Qt::Key_Return);
        // Waits, because the dialog need not have opened by the time the Return key has been
        // handled.
        QTRY_COMPARE(opened, A);
        QCOMPARE(w.qryWX->text("ZDBH"), A);
        // A scan empties the box, so the number does not stay behind as a search text.
        QCOMPARE(w.dtKHMC->text(), QString());

        // A person typing: the box searches by name as ever.
        QTest::keyClicks(w.dtKHMC, A, Qt::NoModifier, 60);
        QTest::keyClick(w.dtKHMC, Qt::Key_Return);
        QCOMPARE(w.dtKHMC->text(), A);
        // The same characters at typing speed are taken as a name, and no customer is called that.
        QCOMPARE(w.qryWX->rowCount(), 0);
        w.dtKHMC->clear();
        QTest::keyClicks(w.dtKHMC, QStringLiteral("WX_209901010001"));
        QTest::keyClick(w.dtKHMC, Qt::Key_Return);
        QCOMPARE(rec.takeOne(), QStringLiteral("没有单号为 WX_209901010001 的维修单"));
        QCOMPARE(rec.take(), QStringList());
    }
    // A barcode belongs to one item: saved on the item, refused on a second one.
    void barcodeOnItems()
    {
        MessageRecorder rec;
        DataSet items;
        items.setTable(QStringLiteral("XM"));
        QVERIFY(items.open(QStringLiteral("SELECT * FROM XM ORDER BY ID")));
        items.moveTo(rowOf(&items, "JY", "XMBH"));
        QVERIFY(items.edit());
        // The blanks around the code are dropped on saving; the stored value below has none.
        items.setValue(QStringLiteral("TM"), QStringLiteral(" 6901234567892 "));
        bool shown = false;
        // The flag reports whether saveItem has already told the user what is wrong. The refused
        // save further down sets it, along with the one message.
        QVERIFY(MasterData::saveItem(items, &shown));
        QCOMPARE(sqlValue("SELECT TM FROM XM WHERE XMBH='JY'").toString(), QString("6901234567892"));
        bool ok = false;
        QCOMPARE(MasterData::itemOfBarcode("6901234567892", &ok), QString("JY"));
        QVERIFY(ok);
        // An unknown code gives an empty item number.
        QCOMPARE(MasterData::itemOfBarcode("6900000000000", &ok), QString());
        items.moveTo(rowOf(&items, "LX", "XMBH"));
        QVERIFY(items.edit());
        items.setValue(QStringLiteral("TM"), QStringLiteral("6901234567892"));
        QVERIFY(!MasterData::saveItem(items, &shown));
        QVERIFY(shown);
        QCOMPARE(rec.takeOne(), QStringLiteral("条码 6901234567892 已用于项目 JY，一个条码只能对应一个项目"));
        // The refused record is still being edited, so it has to be cancelled before the data set
        // is left.
        QVERIFY(items.isEditing());
        items.cancel();
        // The items screen has the box and the column.
        TfrmXM xm(*m_dm);
        QCOMPARE(xm.dbedtTM->objectName(), QString("dbedtTM"));
        xm.qryXM->moveTo(rowOf(xm.qryXM, "JY", "XMBH"));
        QCOMPARE(xm.dbedtTM->text(), QString("6901234567892"));
    }

    // The stocktake counts one of a part per scan; an unknown code says so; typed by hand, the box filters.
    void stocktakeByScanning()
    {
        MessageRecorder rec;
        sqlExec("UPDATE XM SET TM='6901234567892' WHERE XMBH='JY'");
        TfrmPD w;
        QVERIFY(showActive(w));
        QCOMPARE(w.grdPD->rowCount(), 2);
        w.edtFilter->setFocus();
        // Four digits at typing speed: the box keeps them as a filter and no count is entered.
        QTest::keyClicks(w.edtFilter, "6901", Qt::NoModifier, 60);
        QTest::keyClick(w.edtFilter, Qt::Key_Return);
        QCOMPARE(w.edtFilter->text(), QString("6901")); // typing, not a scan
        QVERIFY(w.grdPD->item(w.rowOf("JY"), TfrmPD::CountedColumn)->text().isEmpty());
        w.edtFilter->clear();
        w.edtFilter->setFocus();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(w.edtFilter, "6901234567892");
            QTest::keyClick(w.edtFilter, Qt::Key_Return);
        }
        // Three scans of one code count three. The box was emptied after each, so both rows are
        // still listed and no filter has stuck.
        QCOMPARE(w.grdPD->item(w.rowOf("JY"), TfrmPD::CountedColumn)->text(), QString("3"));
        QCOMPARE(w.edtFilter->text(), QString());
        QCOMPARE(w.grdPD->rowCount(), 2);
        QTest::keyClicks(w.edtFilter, "6900000000000");
        QTest::keyClick(w.edtFilter, Qt::Key_Return);
        QCOMPARE(rec.takeOne(), QStringLiteral("未知条码：6900000000000"));
        QVERIFY(w.grdPD->item(w.rowOf("LX"), TfrmPD::CountedColumn)->text().isEmpty());
        // Queued before reject(), which asks about the counts while it runs.
        rec.answer(true); // leaving with counts not booked
        w.reject();
        rec.take();
    }

    // A purchase line's part box takes a scanned barcode as its part.
    void purchaseLineByBarcode()
    {
        MessageRecorder rec;
        sqlExec("UPDATE XM SET TM='6901234567892' WHERE XMBH='JY'");
        QDialog host;
        // The dialog is the parent and deletes the entry with itself, so there is no delete here.
        auto* entry = new PurchaseLinesEntry(&host);
        QVERIFY(showActive(host));
        entry->edtXMBH->setFocus();
        QTest::keyClicks(entry->edtXMBH, "6901234567892");
        QTest::keyClick(entry->edtXMBH, Qt::Key_Return);
        // The scanned code is replaced by the item's own number, which is what addLine then
        // receives.
        QCOMPARE(entry->edtXMBH->text(), QString("JY"));
        QCOMPARE(entry->lblXMMC->text(), QStringLiteral("机油"));
        QVERIFY(entry->addLine(entry->edtXMBH->text(), "2", "30"));
        QCOMPARE(entry->lines().first().xmbh, QString("JY"));
        rec.take();
    }
    // A barcode scanned into an order line's item cell puts that item on the line.
    void orderLineByBarcode()
    {
        MessageRecorder rec;
        sqlExec("UPDATE XM SET TM='6901234567892' WHERE XMBH='JY'");
        // A number left over from an earlier test would still be in this global when the screen is
        // built.
        gZDBH.clear();
        TfrmWX w(*m_dm);
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "张三"));
        w.dbedtGZMS->setFocus();
        // Enter in the last box of the order's head leads to the item cell of a line, where the
        // code is then scanned.
        enter();
        QCOMPARE(focusName(), QString("edtXMBH"));
        keys("6901234567892");
        enter();
        QTRY_COMPARE(focusName(), QString("edtSL"));
        QCOMPARE(w.qryWXL->text("XMBH"), QString("JY"));
        QCOMPARE(w.qryWXL->text("XMMC"), QStringLiteral("机油"));
        rec.take();
    }
    // A counter sale by keyboard alone: the oil scanned twice and the filter typed, collected in cash at
    // once with its slip and drawer (Tab from 条码 goes to a new line); the parts leave stock, the receipt is booked, the sale is numbered
    // XS_… apart from the orders, and the shop stays consistent. A sale is paid in full: no debt.
    void counterSaleByKeyboard()
    {
        MessageRecorder rec;
        // The lines go before their order. With the seeded order gone, the numbering and the
        // consistency check at the end see just what this test writes.
        sqlExec("DELETE FROM WXL");
        sqlExec("DELETE FROM WX");
        sqlExec("UPDATE XM SET TM='6901234567892' WHERE XMBH='JY'");
        stockUp("JY", 10);
        stockUp("LX", 5);
        // Taken before any sale, so that the same call at the end shows whether the XS_ numbers
        // used up one of the orders' own.
        const QString nextOrder = CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX");
        FakePrinter printer;
        useFakePrinter(printer.port(), true);
        TfrmXS w;
        QVERIFY(showActive(w));
        QCOMPARE(focusName(), QString("edtTM"));
        for (int i = 0; i < 2; ++i) {
            QTest::keyClicks(w.edtTM, "6901234567892");
            QTest::keyClick(w.edtTM, Qt::Key_Return);
        }
        // The second scan raises the quantity of the line already there: 200 is two pieces, and 2
        // × 45.00 is 90.00, stored as 900000.
        QCOMPARE(w.qryWXL->rowCount(), 1);
        QCOMPARE(w.qryWXL->value(0, "SL").toLongLong(), 200);
        QCOMPARE(w.qryWXL->value(0, "JE").toLongLong(), 900000);
        QCOMPARE(w.edtTM->text(), QString());
        // Typed: the item search of the order lines, on the line after the last.
        QTest::keyClick(w.edtTM, Qt::Key_Tab);
        QCOMPARE(focusName(), QString("edtXMBH"));
        keys("LX");
        enter();
        QTRY_COMPARE(focusName(), QString("edtSL"));
        // 90.00 for the two oils plus 1,200.00 for the filter.
        QCOMPARE(w.lblHJJE->text(), QStringLiteral("合计：1,290.00"));
        bool ran = false;
        whenShown<TfrmSF>(
            [&](TfrmSF* d) {
                QVERIFY(d->lblDD->text().contains("XS_202103010001"));
                // 1,300 against 1,290 leaves the 10.00 change looked for on the slip.
                type(d->dtSYJE, "1300");
                if (d->chSK->isChecked())
                    click(d->chSK);
                if (!d->chSJ->isChecked())
                    click(d->chSJ);
                click(d->btnQD);
            },
            &ran);
        QTest::keyClick(keyTarget("TfrmXS"), Qt::Key_F9);
        QVERIFY(ran);
        const QString sale = w.lastSale();
        QCOMPARE(sale, QString("XS_202103010001"));
        // COALESCE is needed because joining a NULL with || makes the whole string NULL. The
        // expected text reads: collected, 1,290.00 received, nothing owed, and KHBH, CLBH and GZZT
        // empty.
        QCOMPARE(sqlValue("SELECT SKZT || '|' || SSJE || '|' || COALESCE(QKJE,0) || '|' || COALESCE(KHBH,'') || '|' || "
                          "COALESCE(CLBH,'') || '|' || COALESCE(GZZT,'') FROM WX WHERE ZDBH=?", { sale }).toString(),
            QString("3|12900000|0|||"));
        QCOMPARE(sqlValue("SELECT SUM(SK) FROM SK WHERE YDBH=?", { sale }).toLongLong(), 12900000);
        // 10 in stock less 2 sold is 8, stored as 800; the filter goes from 5 to 4.
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='JY'").toInt(), 800);
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='LX'").toInt(), 400);
        QTRY_COMPARE(printer.received().size(), 1);
        const PrintedSlip got = readSlip(printer.all());
        QCOMPARE(got.qr, QStringList { sale });
        QCOMPARE(got.pulses, 1);
        QVERIFY(got.lineWith(QStringLiteral("找零")).endsWith(QStringLiteral(" 10.00")));
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(w.qryWXL->rowCount(), 0); // the next sale begins
        keyTarget("TfrmXS");
        QCOMPARE(focusName(), QString("edtTM"));

        // The next sale: an unknown code is said so; an amount left owing is refused, paid in full it is taken.
        QTest::keyClicks(w.edtTM, "6900000000000");
        QTest::keyClick(w.edtTM, Qt::Key_Return);
        QCOMPARE(rec.takeOne(), QStringLiteral("未知条码：6900000000000"));
        // An item number typed by hand into the barcode box is accepted as well, at typing speed.
        QTest::keyClicks(w.edtTM, "JY", Qt::NoModifier, 60); // typed by hand
        QTest::keyClick(w.edtTM, Qt::Key_Return);
        QCOMPARE(w.qryWXL->value(0, "XMBH").toString(), QString("JY"));
        ran = false;
        whenShown<TfrmSF>(
            [&](TfrmSF* d) {
                // 20 of the 45.00 due would leave a debt. The dialog stays open after the refusal,
                // and the same dialog then takes the full amount.
                type(d->dtSSJE, "20");
                click(d->btnQD);
                QCOMPARE(rec.takeOne(), QStringLiteral("销售单须当场收清，不能欠款"));
                QVERIFY(d->isVisible());
                type(d->dtSSJE, "45");
                type(d->dtSYJE, "50");
                click(d->btnQD);
            },
            &ran);
        QTest::keyClick(w.edtTM, Qt::Key_F9);
        QVERIFY(ran);
        // The refused attempt took no number of its own: the second sale is 0002.
        QCOMPARE(w.lastSale(), QString("XS_202103010002"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH='XS_202103010002'").toString(), QString("3"));
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='JY'").toInt(), 700);
        // 收费 closed without collecting: the sale stays saved, uncollected, for 财务管理.
        keyTarget("TfrmXS");
        QTest::keyClicks(w.edtTM, "6901234567892");
        QTest::keyClick(w.edtTM, Qt::Key_Return);
        ran = false;
        whenShown<TfrmSF>([&](TfrmSF* d) { click(d->btnQX); }, &ran);
        QTest::keyClick(w.edtTM, Qt::Key_F9);
        QVERIFY(ran);
        QCOMPARE(rec.takeOne(), QStringLiteral("销售单 XS_202103010003 已保存，尚未收款：可在“财务管理”中收款"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH='XS_202103010003'").toString(), QString("1"));
        // The sale is uncollected, yet its oil has left the stock: 700 becomes 600.
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='JY'").toInt(), 600);
        // The orders' own numbers go on as before.
        QCOMPARE(CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), nextOrder);
        rec.take();
        const QStringList faults = Consistency::check(Store::connection());
        // An empty list means the books agree; otherwise the faults become the text of the
        // failure.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
    // A card top-up at the counter prints its slip: paid, bonus, method, the balance after; cash opens the drawer.
    void cardTopUpSlip()
    {
        MessageRecorder rec;
        FakePrinter printer;
        useFakePrinter(printer.port(), true);
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, JG, YXTS) VALUES ('00001', '金卡', '储值卡', "
                "'充1000送100', 0, 0)");
        // 100 is below the 1,000 of the rule, so the card starts at exactly 100.00 with no bonus.
        QVERIFY(Cards::issueCard({ "00000001", "00001", "00001", M("100"), "00001", {} }));
        TfrmHYK s;
        QVERIFY(showActive(s));
        whenShown<TfrmHYKCZ>([&](TfrmHYKCZ* d) {
            type(d->dtJE, "1000");
            // The method is picked by its name because the drawer's pulse depends on cash.
            d->cbbFKFS->setCurrentIndex(d->cbbFKFS->findText(QStringLiteral("现金")));
            click(d->btnQD);
        });
        click(s.btnCZ);
        QTRY_COMPARE(printer.received().size(), 1);
        const PrintedSlip got = readSlip(printer.all());
        QVERIFY2(got.text().contains(QStringLiteral("会员卡充值收据")), qPrintable(got.text()));
        QVERIFY(got.text().contains(QStringLiteral("卡号：00000001")));
        QVERIFY(got.text().contains(QStringLiteral("持卡人：张三")));
        QVERIFY(got.lineWith(QStringLiteral("充值金额")).endsWith(QStringLiteral(" 1,000.00")));
        QVERIFY(got.lineWith(QStringLiteral("赠送金额")).endsWith(QStringLiteral(" 100.00")));
        // 100.00 on the card, 1,000.00 paid and 100.00 bonus make 1,200.00.
        QVERIFY(got.lineWith(QStringLiteral("卡内余额")).endsWith(QStringLiteral(" 1,200.00")));
        QCOMPARE(got.pulses, 1);
        QCOMPARE(got.cuts, 1);
        QCOMPARE(rec.take(), QStringList());
    }
    // The shop's 收款码 from Rep/SKM.png goes on the slip as the printer's raster, and still scans.
    void payCodeOnTheSlip()
    {
        MessageRecorder rec;
        FakePrinter printer;
        useFakePrinter(printer.port(), false);
        // Reads back the settings just stored and changes one of them, so the address and port of
        // the fake printer stay.
        Pos::PrinterSettings s = Pos::settings();
        s.payCode = true;
        QVERIFY(Pos::storeSettings(s));
        const QString file = Report::shopTemplateFile(QStringLiteral("SKM.png"));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        // Removes the picture however the test ends, including a failed check that returns early.
        const auto removeAfter = qScopeGuard([file] { QFile::remove(file); }); // it is the shop's folder
        const QString link = QStringLiteral("https://pay.example.cn/s/00001");
        QVERIFY(Barcode::qrCode(link, 6).save(file));
        TfrmSKGL w(*m_dm);
        collectInCash(w);
        QTRY_COMPARE(printer.received().size(), 1);
        const PrintedSlip got = readSlip(printer.all());
        QCOMPARE(got.images.size(), 1);
        const PrintedSlip::Raster& r = got.images.first();
        // 576 * 2 / 3 is 384 dots, and the 7 allows for filling up the last byte. 48 bytes, 384
        // dots, still pass; 49 bytes would be 392 and over the limit of 391.
        QVERIFY(r.widthBytes * 8 <= 576 * 2 / 3 + 7);
        // Back to a picture, each dot four pixels, for the reader.
        QByteArray pgm = QByteArray("P5\n") + QByteArray::number(r.widthBytes * 32) + ' ' + QByteArray::number(r.height * 4)
            + "\n255\n";
        // Each dot becomes a square of four by four pixels. For x = 37 the dot is 9, which lies in
        // byte 1 under the mask 0x80 >> 1: the highest bit is the leftmost dot. A set bit is
        // printed and so becomes black, 0 in the picture.
        for (int y = 0; y < r.height * 4; ++y)
            for (int x = 0; x < r.widthBytes * 32; ++x) {
                const uchar byte = uchar(r.bits[(y / 4) * r.widthBytes + (x / 4) / 8]);
                pgm.append((byte & (0x80 >> ((x / 4) % 8))) ? char(0) : char(255));
            }
        QTemporaryDir dir;
        QFile out(dir.filePath("skm.pgm"));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(pgm) == pgm.size());
        // Closing writes out what is still buffered, so the reader started next finds the whole
        // picture.
        out.close();
        QCOMPARE(run("zbarimg", { "--raw", "-q", "-Sdisable", "-Sqrcode.enable", out.fileName() }), link);
        QCOMPARE(rec.take(), QStringList());
    }
};

// Runs the private slots as tests, with init and cleanup around each. The moc file below belongs
// to the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TestCounterUi)
#include "test_counter_ui.moc"
