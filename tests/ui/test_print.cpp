/*
 * Runs the printing code end to end against PDF output and reads the result back as text, page
 * sizes and font names. Before a test function or data row runs, init builds a temporary database
 * with one order, copies the order template into a temporary folder and installs a printer factory
 * that writes to a PDF there; cleanup takes the hooks away again. The tests then call the print
 * functions and inspect the PDF, the messages caught by the recorder, or the dialogs driven
 * through whenShown handlers. Those handlers and the answers to questions must be set before the
 * call that opens the dialog. The template layout checks work differently: they skip the order
 * data and render shipped templates with invented extreme values.
 */
#include "UiSupport.h"
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "orders/OrderReport.h"
#include "orders/ReportEngine.h"
#include "orders/ReportPrint.h"
#include "orders/uWXDDesign.h"
#include "orders/uWXDPrint.h"
#include "store/DataFolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <sys/stat.h>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include "ui/Controls.h"
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtTest>

namespace
{

// Runs the pdfinfo command-line tool and returns its standard output. If the tool cannot be
// started the result is empty, so the callers' matches fail instead of passing unnoticed.
QString pdfInfo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { path });
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An empty string means either an empty file or one that could not be opened; a caller that must
// tell these apart has to check further.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A shipped template filled with the largest amount (9,999,999.99) in every amount, the longest names
// and dates, and three lines in every block: every data set and alias it names, typed by how it is used.
Report::Engine largestFill(const QString& text)
{
    // Text doubles as "not typed yet": the scan below replaces it as soon as a use of the field
    // shows something more exact.
    struct Field {
        Report::Type type = Report::Type::Text;
    };
    // QMap keeps its keys sorted, so sources and fields come out in the same order on every run,
    // whatever order the template names them in.
    QMap<QString, QMap<QString, Field>> sources; // name -> alias -> type
    QStringList blocks;
    // Group 1 is the block marker, group 2 the name without surrounding blanks, group 3 the
    // pattern after the bar. A tag holding 维修单主表.合计金额 | #,##0.00 gives an empty marker, 维修单主表.合计金额
    // and #,##0.00.
    static const QRegularExpression tag("\\{\\{\\s*([#^/]?)\\s*([^}|]+?)\\s*(?:\\|\\s*([^}]*?))?\\s*\\}\\}");
    // Blanks, parentheses, commas and dots end a name, so the match also finds a field inside a
    // function call: MoneyToCn(维修单主表.合计金额) gives 维修单主表 and 合计金额.
    static const QRegularExpression qualified("([^\\s().,]+)\\.([^\\s().,]+)");
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString kind = m.captured(1), name = m.captured(2), pattern = m.captured(3);
        if (kind == "#" || kind == "^") {
            blocks << name;
            // operator[] inserts an empty entry when there is none, so a block becomes a data
            // source even if no field is used inside it.
            sources[name];
            continue;
        }
        if (kind == "/") {
            // Closes the innermost open block without comparing names. The template must have
            // balanced tags, as removeLast needs a non-empty list.
            blocks.removeLast();
            continue;
        }
        Report::Type type = Report::Type::Text;
        // The order of these tests matters: "#,##0.##" also contains "0.##", so Real has to be
        // tried before Rate or it would never be chosen. "#,##0.00" contains neither of those two
        // and is caught here as Money.
        if (pattern.contains("0.00"))
            type = Report::Type::Money;
        else if (pattern.contains("yyyy") || pattern.contains("HH"))
            type = Report::Type::DateTime;
        else if (pattern.contains("#,##0.##"))
            type = Report::Type::Real;
        else if (pattern.contains("0.##"))
            type = Report::Type::Rate;
        // Matched against the name alone, so dots in the pattern, as in 0.00, are not taken for a
        // field separator.
        const auto q = qualified.match(name);
        if (name.contains('(')) { // a function of a field: MoneyToCn(维修单主表.合计金额)
            // Set without looking at the earlier type, so an amount that is also printed plainly
            // still becomes Money; a later plain use cannot undo it, because only Text is
            // replaced.
            if (q.hasMatch())
                sources[q.captured(1)][q.captured(2)].type = Report::Type::Money;
        } else if (q.hasMatch()) {
            Field& f = sources[q.captured(1)][q.captured(2)];
            // The first type other than Text stays. A field printed once without a pattern and
            // once with #,##0.00 therefore ends up as Money in either order.
            if (f.type == Report::Type::Text)
                f.type = type;
        } else if (!blocks.isEmpty() && name != "序号") {
            // A bare name belongs to the innermost open block. Outside a block it is ignored, and
            // 序号 is left out so that it does not become a column of the data source.
            Field& f = sources[blocks.last()][name];
            // 数量 is a Quantity whatever its pattern says, because quantities are stored on another
            // scale than Real and Rate values.
            if (f.type == Report::Type::Text)
                f.type = name == "数量" ? Report::Type::Quantity : type;
        }
    }
    Report::Engine engine = Report::orderEngine();
    for (auto s = sources.cbegin(); s != sources.cend(); ++s) {
        Report::DataSource d;
        d.name = s.key();
        QVector<QVariant> row;
        // Names, aliases, types and values are appended together in one pass, so position i means
        // the same field in the four lists.
        for (auto f = s->cbegin(); f != s->cend(); ++f) {
            d.fields << f.key();
            d.aliases << f.key();
            d.types << f->type;
            switch (f->type) {
            case Report::Type::Money:
                // Money travels as a scaled integer, not a double; this raw value is the one
                // expected to print as 9,999,999.99.
                row << QVariant::fromValue<qlonglong>(Money::MaxRaw);
                break;
            case Report::Type::Quantity:
                row << QVariant::fromValue<qlonglong>(99950); // 999.5
                break;
            case Report::Type::Rate:
                // Ninety-five hundredths of the scale. Dividing before multiplying keeps the
                // intermediate value below the scale itself.
                row << QVariant::fromValue<qlonglong>(Rate::Scale / 100 * 95);
                break;
            case Report::Type::Real:
                row << 999999.0;
                break;
            case Report::Type::DateTime:
                row << QString("2026-12-31 23:59:59");
                break;
            default:
                // Fields whose name speaks of a name, a remark or an address get 18 characters,
                // the others six, so that the wide columns press on the amounts beside them.
                row << (f.key().contains("名称") || f.key().contains("备注") || f.key().contains("地址")
                               ? QString("普利司通机油滤清器总成长城汽车专用件")
                               : QString("长城汽修服务"));
            }
        }
        d.rows = blocks.contains(s.key()) ? QVector<QVector<QVariant>>(3, row) : QVector<QVector<QVariant>> { row };
        // A data set not listed here gets three copies of the row, enough to see a repeating block
        // grow; the listed ones stand for a single record.
        if (d.name != "对账汇总" && d.name != "公司资料" && d.name != "维修单主表" && d.name != "客户资料"
            && d.name != "收款单")
            d.rows = QVector<QVector<QVariant>>(3, row);
        engine.addDataSource(d);
    }
    return engine;
}

} // namespace

// The fixture members are rebuilt by init and released by cleanup around each test function and
// data row, so no test sees the order changes, files or messages of another.
class TestPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Catches the messages and questions the program would show. Tests empty it with take and set
    // the reply to a question with answer before the question is asked.
    std::unique_ptr<MessageRecorder> m_rec;
    // Holds the templates, PDFs and pictures the tests write; the folder and its content disappear
    // when it is reset in cleanup.
    std::unique_ptr<QTemporaryDir> m_out;
    QString m_template; // the template file the print form reads
    QString m_pdf; // where the stand-in default printer writes
    // Counts factory calls, which lets a test prove that one print asked for exactly one printer.
    int m_printersMade = 0;

    // The factory captures this and reads m_pdf when it is called, not when it is installed, so it
    // writes to the path that init set for the current test.
    void usePdfPrinter()
    {
        ReportPrint::setPrinterFactory([this]() {
            ++m_printersMade;
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(m_pdf);
            return p;
        });
    }

private slots:
    // The shipped order, statement and receipt templates keep every amount up to 9,999,999.99 on one line
    // on each paper they are printed on, with the longest names beside them.
    void amountsStayOnOneLine_data()
    {
        // Two page templates on three papers and the receipt on two rolls give eight rows, each
        // named after its file and paper.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("paper");
        for (const char* file : { "WX.fr3", "DZD.fr3" })
            for (const char* paper : { "A4 portrait 12mm 14mm 12mm 14mm", "A5 landscape 8mm", "241x140mm 6mm" })
                QTest::newRow(qPrintable(QString("%1 %2").arg(file, paper))) << file << paper;
        for (const char* paper : { "80xauto 3mm", "58xauto 2mm" })
            QTest::newRow(qPrintable(QString("SK.fr3 %1").arg(paper))) << "SK.fr3" << paper;
    }
    // Checks line breaks twice: first by measuring the rendered HTML against the printer's page,
    // then by counting the amounts in a PDF really written. An amount split over two lines no
    // longer matches as one string, so the second count would fall short.
    void amountsStayOnOneLine()
    {
        QFETCH(QString, file);
        QFETCH(QString, paper);
        QString text = readFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../runtime/Rep/") + file);
        QVERIFY(!text.isEmpty());
        // Swaps only the paper named in the template, so the same layout is tried on other sizes.
        // A template without this tag would stay on its own paper.
        text.replace(QRegularExpression("<meta name=\"page\" content=\"[^\"]*\">"),
            QString("<meta name=\"page\" content=\"%1\">").arg(paper));
        const Report::Result r = largestFill(text).render(text);
        // The message argument may be evaluated even when the check passes, so first() must not be
        // reached with an empty list.
        QVERIFY2(r.problems.isEmpty(), r.problems.isEmpty() ? "" : qPrintable(r.problems.first().text));
        const QString largest = "9,999,999.99";
        const int amounts = int(r.html.count(largest));
        // Without a minimum the test would pass on a template that printed no amounts, since zero
        // would equal zero below.
        QVERIFY(amounts >= 3);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // wrappedNumbers measures against this printer, so the page has to be set first; the same
        // layout then goes to exportPdf, which keeps both checks on one paper.
        ReportPrint::applyPageSetup(&printer, r.page);
        QCOMPARE(ReportPrint::wrappedNumbers(r.html, &printer), QStringList());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("largest.pdf");
        QString error;
        QVERIFY2(ReportPrint::exportPdf(r.html, printer.pageLayout(), pdf, &error), qPrintable(error));
        const QString printed = pdfText(pdf);
        QCOMPARE(int(printed.count(largest)), amounts);
    }

    // A character beyond the shop's font (𠮷, CJK Extension B) prints from the packaged fallback font
    // and comes back out of the PDF, not as an empty box.
    void rareCharactersPrint()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rare.pdf");
        QString error;
        const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
            QPageLayout::Millimeter);
        QVERIFY2(ReportPrint::exportPdf("<p>𠮷野家 长城汽修</p>", a4, path, &error), qPrintable(error));
        // The PDF writer gives no text for a character beyond the BMP, so the glyph is looked for in the
        // fonts embedded: the shop's font for the rest, the fallback for 𠮷.
        QVERIFY2(pdfText(path).contains("野家 长城汽修"), qPrintable(pdfText(path)));
        // pdffonts lists the fonts embedded in the file, which shows the fallback was really used
        // for drawing.
        QProcess fonts;
        fonts.start("pdffonts", { path });
        QVERIFY(fonts.waitForFinished(30000));
        const QString embedded = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(embedded.contains("BabelStone") && embedded.contains("WenQuanYi"), qPrintable(embedded));
        // 0x20BB7 is the code point of 𠮷. It takes two QChars in UTF-16, so the check for a single
        // QChar could not look it up.
        QVERIFY(QFontMetrics(QFont(Controls::rareCharacterFamily())).inFontUcs4(0x20BB7));
    }

    // QtTest calls this before every test function and data row; a failed check here keeps that
    // test from running. The database has to be open before the first sqlExec, and the template in
    // place before a print.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        m_rec = std::make_unique<MessageRecorder>();
        m_out = std::make_unique<QTemporaryDir>();
        m_template = m_out->filePath(QStringLiteral("Rep/WX.fr3"));
        m_pdf = m_out->filePath(QStringLiteral("printed.pdf"));
        m_printersMade = 0;
        // QFile::copy does not create folders, so Rep has to exist before the template is copied
        // into it.
        QDir().mkpath(m_out->filePath(QStringLiteral("Rep")));
        QVERIFY(QFile::copy(GetAppPath() + QStringLiteral("Rep/WX.fr3"), m_template));
        // Points the print form at the copy, which lets tests rewrite, delete or replace the
        // template without touching the shipped one.
        TfrmWXDPrint::setTemplatePath(m_template);
        usePdfPrinter();

        // The company row already exists in a new database and is only updated, while the other
        // tables get new rows. They hang together by code: the order names customer and car 00001,
        // its line names part JY01 and worker 00001.
        sqlExec("UPDATE GS SET GSMC = '顺达汽修厂', DH = '0755-88886666', LXR = '李师傅', DZ = '创业路8号'"
                " WHERE GSBH = '00001'");
        sqlExec("INSERT INTO DW (DWBH, DWMC) VALUES ('90001', '升')");
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '王小明')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, GG, DWBH, XMLX) VALUES ('JY01', '全合成机油', '5W-30', '90001', '配件')");
        sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张建华', '13800138000')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, QCXH) VALUES ('00001', '00001', '粤B12345', '丰田卡罗拉')");
        // The amounts fit together: 1234.56 less a 34.56 reduction is 1200, of which 1000 is paid
        // and 200 is owed. Since the five differ, a field printed in the wrong place shows up.
        sqlExec("INSERT INTO WX (ZDBH, ZDSJ, ZDRQ, KHBH, CLBH, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE, SKZT)"
                " VALUES ('WX_202101290001', '2021-01-29 09:05:00', '2021-01-29', '00001', '00001',"
                " ?, ?, ?, ?, ?, 0, '2')",
            { M("1234.56").raw(), M("1200").raw(), M("34.56").raw(), M("1000").raw(), M("200").raw() });
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, ZKL, FWRY)"
                " VALUES ('WX_202101290001', 'JY01', 4, ?, ?, 1000000000000000, '00001')",
            { M("308.64").raw(), M("1234.56").raw() });
    }

    // Runs after failed tests too. The hooks are static and outlive a test, and some path askers
    // capture local variables by reference, so they must be cleared before the next test can call
    // them.
    void cleanup()
    {
        ReportPrint::setPrinterFactory({});
        ReportPrint::setPdfPathAsker({});
        TfrmWXDPrint::setTemplatePath(QString());
        SetPrintHandler({});
        m_rec.reset();
        m_db.reset();
        m_out.reset();
    }

    // Mode "1": straight to the default printer, laid out on the template's paper.
    void printsTheOrderToTheDefaultPrinter()
    {
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        QCOMPARE(m_printersMade, 1);
        const QString text = pdfText(m_pdf);
        for (const char* s : { "顺达汽修厂", "0755-88886666", "李师傅", "创业路8号", "WX_202101290001", "张建华",
                 "粤B12345", "丰田卡罗拉", "全合成机油", "5W-30", "王小明", "308.64", "1,234.56", "1,200.00", "34.56",
                 "1,000.00", "200.00", "壹仟贰佰叁拾肆元伍角陆分", "客户签字" })
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // The paper comes from the template, not from the printer: the factory sets no page size.
        const QString info = pdfInfo(m_pdf);
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        // The line break in the pattern pins the number, so 10 or 12 pages would not pass for 1.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY(!text.contains(QLatin1Char('{'))); // no placeholder left behind
    }

    // Margins typed too wide in the template do not stop the print nor blame the printer.
    void marginsWiderThanThePaperStillPrint()
    {
        // A4 is 210 mm wide, so 140 mm on both sides would need 280 mm and leave a negative width
        // for the text.
        QString tpl = readFile(m_template);
        tpl.replace(QRegularExpression(QStringLiteral("<meta name=\"page\" content=\"[^\"]*\">")),
            QStringLiteral("<meta name=\"page\" content=\"A4 portrait 140mm\">"));
        QFile f(m_template);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tpl.toUtf8());
        f.close();
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("顺达汽修厂")));
    }

    // A template names its paper in mm: a continuous form prints on exactly that page, a roll on one
    // page as long as its content, however many lines.
    void paperOfAnySize_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("widthPt");
        QTest::addColumn<double>("minHeightPt"); // 0: exactly the height below
        QTest::addColumn<double>("heightPt");
        // Sizes are in points, millimetres times 72 / 25.4: 241 mm gives 683.15, 140 mm gives
        // 396.85, 80 mm gives 226.77 and 58 mm gives 164.41. For the rolls the last value is an
        // upper limit, not the expected height.
        QTest::newRow("241x140 form") << "241x140mm 5mm" << 1 << 683.15 << 0.0 << 396.85;
        QTest::newRow("80 mm roll, one line") << "80xauto 3mm" << 1 << 226.77 << 113.0 << 2835.0;
        QTest::newRow("58 mm roll, forty lines") << "58xauto 2mm" << 40 << 164.41 << 1500.0 << 8000.0;
    }
    // Adds order lines, rewrites the paper in the template, prints, and compares the page size
    // read back from the PDF.
    void paperOfAnySize()
    {
        QFETCH(QString, page);
        QFETCH(int, lines);
        QFETCH(double, widthPt);
        QFETCH(double, minHeightPt);
        QFETCH(double, heightPt);
        // Starts at 1 because init has already inserted one line: 40 lines mean 39 inserts, and a
        // count of 1 inserts nothing.
        for (int i = 1; i < lines; ++i)
            sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101290001', 'JY01', 100, 10000, 10000)");
        QString tpl = readFile(m_template);
        tpl.replace(QRegularExpression(QStringLiteral("<meta name=\"page\" content=\"[^\"]*\">")),
            QStringLiteral("<meta name=\"page\" content=\"%1\">").arg(page));
        QFile f(m_template);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tpl.toUtf8());
        // Closing flushes the text to disk; the print that follows opens the file by its path and
        // would otherwise miss buffered text.
        f.close();
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        const QString info = pdfInfo(m_pdf);
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
        QVERIFY2(m.hasMatch(), qPrintable(info));
        // One point of tolerance, about 0.35 mm, absorbs rounding of the page size in the PDF.
        QVERIFY2(qAbs(m.captured(1).toDouble() - widthPt) < 1, qPrintable(info));
        const double height = m.captured(2).toDouble();
        // A form has a fixed height, while a roll's height depends on its content and can only be
        // held between two limits. Zero in minHeightPt selects the exact comparison.
        if (minHeightPt == 0)
            QVERIFY2(qAbs(height - heightPt) < 1, qPrintable(info));
        else
            QVERIFY2(height >= minHeightPt && height <= heightPt, qPrintable(info));
        if (minHeightPt > 0) // a roll is never cut into pages
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("顺达汽修厂")));
    }

    // The receipt slip after a collection: its own template, on an 80 mm roll.
    void receiptSlip()
    {
        QVERIFY(QFile::copy(GetAppPath() + QStringLiteral("Rep/SK.fr3"), m_out->filePath(QStringLiteral("Rep/SK.fr3"))));
        sqlExec("INSERT INTO FKFS (FKBH, FKMC) VALUES ('90001', '现金')");
        // Money columns hold ten-thousandths: 10000000 is 1,000.00 and 2000000 is 200.00, the
        // figures looked for on the slip.
        sqlExec("INSERT INTO SK (SKBH, YDBH, SK, QK, FKBH, SKLB, SKSJ) VALUES"
                " ('SK_202101290001', 'WX_202101290001', 10000000, 2000000, '90001', '1', '2021-01-29 10:00:00')");
        PrintReceipt(QStringLiteral("SK_202101290001"));
        QCOMPARE(m_printersMade, 1);
        const QString text = pdfText(m_pdf);
        for (const char* s : { "顺达汽修厂", "收款收据", "SK_202101290001", "WX_202101290001", "张建华", "粤B12345",
                 "1,000.00", "200.00", "现金", "壹仟元整" })
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        const QString info = pdfInfo(m_pdf);
        // 80 mm is 226.77 points, given as 227 in the PDF. The blanks belong to pdfinfo's column
        // layout and have to match as well.
        QVERIFY2(info.contains(QStringLiteral("Page size:       227 x")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        // Without the shop's own file the built-in slip prints.
        QVERIFY(QFile::remove(m_out->filePath(QStringLiteral("Rep/SK.fr3"))));
        // Removes the first slip's PDF, so the last check cannot pass on old output.
        QVERIFY(QFile::remove(m_pdf));
        PrintReceipt(QStringLiteral("SK_202101290001"));
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("SK_202101290001")));
    }

    // One payment by 微信 and cash: the slip shows both methods, the whole amount, the cash tendered, the
    // change and who took the money; previewed, it is saved as a PDF of the roll's width.
    void receiptOfASplitPayment()
    {
        sqlExec("INSERT INTO FKFS (FKBH, FKMC) VALUES ('90001', '现金'), ('90002', '微信')");
        // Both rows carry the same SKPC, which ties them into one payment. Cash 200.00 and 微信
        // 300.00 make 500.00; 250.00 tendered for the cash part leaves 50.00 change. The debt
        // falls from 1,200.00 to 1,000.00 and then to 700.00, so the slip has to show the last
        // figure.
        sqlExec("INSERT INTO SK (SKBH, YDBH, SK, QK, FKBH, SKLB, SKSJ, SKRBH, SKPC, SYJE, ZLJE) VALUES"
                " ('SK_202101290001', 'WX_202101290001', 2000000, 10000000, '90001', '1', '2021-01-29 10:00:00',"
                " '小王', 'SK_202101290001', 2500000, 500000),"
                " ('SK_202101290002', 'WX_202101290001', 3000000, 7000000, '90002', '1', '2021-01-29 10:00:00',"
                " '小王', 'SK_202101290001', NULL, NULL)");
        // Given without an extension on purpose: the export is expected to add .pdf, and the file
        // is read back under that longer name.
        const QString saved = m_out->filePath(QStringLiteral("slip"));
        QString suggested;
        ReportPrint::setPdfPathAsker([&](QWidget*, const QString& s) {
            suggested = s;
            return saved;
        });
        bool shown = false;
        // Registered before the print call, because the dialog opens and closes within that call
        // and shown is checked right after it.
        whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* dlg) {
            shown = true;
            if (auto* act = dlg->findChild<QAction*>(QStringLiteral("actExportPdf")))
                act->trigger();
            dlg->reject();
        });
        PrintReceipt(QStringLiteral("SK_202101290002"), nullptr, PrintMode::Preview); // either of the two
        QVERIFY(shown);
        // The suggested file name follows the number asked for, although the slip itself carries
        // the number of the first row.
        QCOMPARE(suggested, QStringLiteral("SK_202101290002.pdf"));
        // Empties the recorder without looking at the message; this test is about the content of
        // the slip.
        m_rec->take();
        const QString text = pdfText(saved + QStringLiteral(".pdf"));
        for (const char* s : { "SK_202101290001", "500.00", "现金 200.00", "微信 300.00", "收银", "250.00", "找零", "50.00",
                 "尚欠金额", "700.00", "收款人", "小王", "伍佰元整" })
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        QVERIFY(!text.contains(QStringLiteral("会员卡余额"))); // no card paid
        QVERIFY2(pdfInfo(saved + QStringLiteral(".pdf")).contains(QStringLiteral("Page size:       227 x")),
            qPrintable(pdfInfo(saved + QStringLiteral(".pdf"))));
    }

    // Unknown numbers, quotes in the number and unknown modes are harmless.
    void oddOrderNumbers_data()
    {
        QTest::addColumn<QString>("zdbh");
        QTest::newRow("quotes") << "WX_' OR '1'='1";
        QTest::newRow("unknown") << "NOPE";
        QTest::newRow("empty") << "";
    }
    // The form still prints with the company's own data and the line saying the order has no
    // items, but without a customer.
    void oddOrderNumbers()
    {
        QFETCH(QString, zdbh);
        PrintOrder(zdbh, PrintMode::Print);
        const QString text = pdfText(m_pdf);
        QVERIFY(text.contains(QStringLiteral("顺达汽修厂")));
        QVERIFY(text.contains(QStringLiteral("本单没有维修项目")));
        // If the number were spliced into the SQL text, the quotes row would make the condition
        // true for every order and the seeded customer would appear.
        QVERIFY(!text.contains(QStringLiteral("张建华")));
    }

    void unknownModePrintsNothing()
    {
        TfrmWXDPrint().WXPrint(QStringLiteral("WX_202101290001"), QStringLiteral("4"));
    }

    void noPrinterSaysSoAndPreviewStillWorks()
    {
        // A null printer stands for a computer without a default printer. It replaces the PDF
        // factory from init, so a PDF at m_pdf would mean the print went ahead anyway.
        ReportPrint::setPrinterFactory([]() { return std::unique_ptr<QPrinter>(); });
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        const QStringList noPrinter = m_rec->take();
        QCOMPARE(noPrinter.size(), 1);
        QVERIFY(noPrinter[0].startsWith(QStringLiteral("没有找到默认打印机")));
        QVERIFY(!QFile::exists(m_pdf));

        // The preview runs on a PDF printer and saves the order as PDF.
        const QString saved = m_out->filePath(QStringLiteral("saved"));
        QString suggested;
        ReportPrint::setPdfPathAsker([&](QWidget*, const QString& s) {
            suggested = s;
            return saved;
        });
        bool shown = false;
        int pages = 0;
        whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* dlg) {
            // The object name is checked too, so that another print preview dialog would not count
            // as the right one.
            shown = dlg->objectName() == QStringLiteral("TfrmWXDPreview");
            if (auto* w = dlg->findChild<QPrintPreviewWidget*>())
                pages = w->pageCount();
            if (auto* act = dlg->findChild<QAction*>(QStringLiteral("actExportPdf")))
                act->trigger();
            dlg->reject();
        });
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Preview);
        QVERIFY(shown);
        QCOMPARE(pages, 1);
        QCOMPARE(suggested, QStringLiteral("WX_202101290001.pdf"));
        // The message names the path with .pdf added and in the platform's own separators, and
        // must be the only one since the last take.
        QCOMPARE(m_rec->take(), QStringList { QStringLiteral("已另存为PDF文件：%1.pdf").arg(QDir::toNativeSeparators(saved)) });
        QVERIFY(pdfText(saved + QStringLiteral(".pdf")).contains(QStringLiteral("壹仟贰佰叁拾肆元伍角陆分")));

        // A PDF that cannot be written is reported.
        ReportPrint::setPdfPathAsker([&](QWidget*, const QString&) { return m_template + QStringLiteral("/x.pdf"); });
        // The path now offered lies below the template, which is a file and not a folder, so it
        // cannot be created whatever rights the user has.
        whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* dlg) {
            if (auto* act = dlg->findChild<QAction*>(QStringLiteral("actExportPdf")))
                act->trigger();
            dlg->reject();
        });
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Preview);
        const QStringList unwritable = m_rec->take();
        QCOMPARE(unwritable.size(), 1);
        QVERIFY2(unwritable[0].startsWith(QStringLiteral("无法保存PDF文件")), qPrintable(unwritable[0]));
    }

    // No template: print gives an empty page, the designer lays out a new A4 template and saves it.
    void missingTemplateThenDesignANewOne()
    {
        // Starts from a missing file, which counts as an empty template rather than an error: a
        // page comes out, without text.
        QVERIFY(QFile::remove(m_template));
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        QVERIFY(QFile::exists(m_pdf));
        QCOMPARE(pdfText(m_pdf).trimmed(), QString());

        QString initial;
        // The start values are the opposite of what is expected, so the test fails if the designer
        // never opens.
        bool modifiedAtStart = true;
        bool saved = false;
        whenShown<TfrmWXDDesign>([&](TfrmWXDDesign* d) {
            initial = d->templateText();
            modifiedAtStart = d->isModified();
            // Opening text, inserted field and closing text all go in at the cursor, so it is
            // moved to the end first and the three pieces join into one paragraph.
            QTextCursor c = d->memTemplate->textCursor();
            c.movePosition(QTextCursor::End);
            d->memTemplate->setTextCursor(c);
            QTest::keyClicks(d->memTemplate, QStringLiteral("<p>"));
            auto* item = d->tvFields->topLevelItem(0)->child(0); // 公司资料.公司名称
            // Emits the signal instead of simulating a double click, which would depend on where
            // the item is drawn on screen.
            emit d->tvFields->itemDoubleClicked(item, 0);
            QTest::keyClicks(d->memTemplate, QStringLiteral("</p>"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            saved = !d->isModified();
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Design);
        QCOMPARE(initial, Report::newTemplate());
        QVERIFY(!modifiedAtStart);
        QVERIFY(saved);
        const QString written = readFile(m_template);
        QVERIFY(written.contains(QStringLiteral("content=\"A4 portrait 10mm\"")));
        QVERIFY2(written.contains(QStringLiteral("<p>{{公司资料.公司名称}}</p>")), qPrintable(written));

        // The earlier empty print wrote to the same path; removing it makes sure the next text
        // comes from the saved template.
        QFile::remove(m_pdf);
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        // Compares the whole text, which also shows that the new template brings no text of its
        // own.
        QCOMPARE(pdfText(m_pdf).trimmed(), QStringLiteral("顺达汽修厂"));
    }

    // An installed copy's Rep/ is read-only: the designer saves the shop's template in the data folder's
    // Rep/, which is read from then on; a template the shop has not edited is still the shipped one.
    void installedCopyKeepsItsTemplatesInTheDataFolder()
    {
        const QString data = m_out->filePath(QStringLiteral("data"));
        // Acts as an installed copy with its data in a folder of its own. The folder does not
        // exist yet, so saving has to create Rep in it.
        Store::setCurrentDataFolder({ data, Store::DataFolder::Source::Package });
        // Clears the path set by init, since a fixed path would bypass the choice between shop and
        // shipped template that is tested here.
        TfrmWXDPrint::setTemplatePath(QString());
        // A failed check returns from the function early; the guard puts the data folder back on
        // that path too, so later tests are not affected.
        const auto restore = qScopeGuard([] { Store::setCurrentDataFolder({}); });
        const QString shipped = GetAppPath() + QStringLiteral("Rep/WX.fr3");
        const QString own = data + QStringLiteral("/Rep/WX.fr3");
        // Read before the designer opens, so the comparison after saving proves the shipped file
        // was left as it was.
        const QString shippedText = readFile(shipped);
        QCOMPARE(TfrmWXDPrint::templatePath(), shipped);
        QCOMPARE(TfrmWXDPrint::receiptTemplatePath(), GetAppPath() + QStringLiteral("Rep/SK.fr3"));

        bool saved = false;
        QString opened;
        whenShown<TfrmWXDDesign>([&](TfrmWXDDesign* d) {
            opened = d->templateText();
            QTextCursor c = d->memTemplate->textCursor();
            c.movePosition(QTextCursor::End);
            d->memTemplate->setTextCursor(c);
            QTest::keyClicks(d->memTemplate, QStringLiteral("<p>OWN-SHOP</p>"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            saved = !d->isModified();
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Design);
        QCOMPARE(m_rec->take(), QStringList());
        QCOMPARE(opened, shippedText); // the designer starts from the shipped one
        QVERIFY(saved);
        QVERIFY2(readFile(own).endsWith(QStringLiteral("<p>OWN-SHOP</p>")), qPrintable(readFile(own)));
        QCOMPARE(readFile(shipped), shippedText);

        // The same call gave the shipped path before; the saved file alone makes the difference.
        QCOMPARE(TfrmWXDPrint::templatePath(), own);
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("OWN-SHOP")));
        // The other templates follow the same rule, each on its own.
        QCOMPARE(Report::templateFile(QStringLiteral("SK.fr3")), GetAppPath() + QStringLiteral("Rep/SK.fr3"));
        // Only the path matters here, so the order template serves as a receipt template. The copy
        // relies on the Rep folder that the designer's save created.
        QVERIFY(QFile::copy(shipped, data + QStringLiteral("/Rep/SK.fr3")));
        QCOMPARE(TfrmWXDPrint::receiptTemplatePath(), data + QStringLiteral("/Rep/SK.fr3"));

        // A portable copy keeps them beside the program, as it keeps its data.
        Store::setCurrentDataFolder({});
        // Both paths are normalised first, because the same file can be spelled with extra
        // separators or dot segments.
        QCOMPARE(QDir::cleanPath(Report::shopTemplateFile(QStringLiteral("WX.fr3"))), QDir::cleanPath(shipped));
    }

    void unreadableTemplateIsReported_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("print") << "1";
        QTest::newRow("preview") << "2";
        QTest::newRow("design") << "3";
    }
    // Goes through the three modes with the same broken path and expects the same kind of message
    // in each.
    void unreadableTemplateIsReported()
    {
        QFETCH(QString, mode);
        QVERIFY(QFile::remove(m_template));
        QVERIFY(QDir().mkpath(m_template)); // a folder where the file should be: cannot be read, even by root
        // The designer still opens, on a new template, so that the shop can replace the broken one.
        QString designed;
        // Only the design mode opens a window, so no handler is set for the others and designed
        // stays empty, as the last check expects.
        if (mode == "3")
            whenShown<TfrmWXDDesign>([&](TfrmWXDDesign* d) {
                designed = d->templateText();
                QTest::mouseClick(d->btnClose, Qt::LeftButton);
            });
        TfrmWXDPrint().WXPrint(QStringLiteral("WX_202101290001"), mode);
        const QString shown = m_rec->takeOne();
        QVERIFY2(shown.startsWith(QStringLiteral("无法读取打印模板")), qPrintable(shown));
        QCOMPARE(designed, mode == "3" ? Report::newTemplate() : QString());
    }

    // A template the shop (or anyone) wrote badly cannot hang the program: pictures are only read from
    // Rep, a huge template is refused with its size and the designer still opens.
    void hostileTemplates()
    {
        const QString rep = QFileInfo(m_template).absolutePath();
        // Opening a pipe for reading waits until somebody writes to it, so a program that tried to
        // load this picture would stand still.
        QCOMPARE(::mkfifo(QFile::encodeName(rep + "/pipe.png").constData(), 0600), 0);
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(rep + "/logo.png"));
        // The QFile closes at the end of the lambda, so the bytes are on disk before the next
        // print reads them.
        auto writeTemplate = [&](const QByteArray& bytes) {
            QFile f(m_template);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        // Four pictures: an endless device, the pipe, a path climbing out of Rep and a proper one
        // inside it. The print has to finish, keep its text and show no message.
        writeTemplate("<p>{{公司资料.公司名称}}</p>\n<img src=\"/dev/zero\"><img src=\"pipe.png\">"
                      "<img src=\"../../../../../../etc/passwd\"><img src=\"logo.png\">");
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Print);
        QVERIFY(QFile::exists(m_pdf));
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("顺达汽修厂")));
        QCOMPARE(m_rec->take(), QStringList());

        QFile big(m_template);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(200LL * 1024 * 1024)); // sparse: no disk used
        big.close();
        bool opened = false;
        whenShown<TfrmWXDDesign>([&](TfrmWXDDesign* d) {
            opened = d->templateText() == Report::newTemplate();
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        PrintOrder(QStringLiteral("WX_202101290001"), PrintMode::Design);
        QVERIFY(opened);
        // 200 * 1024 * 1024 bytes are reported as 200.0 MB, so the message counts a megabyte as
        // 1024 * 1024 bytes.
        const QString shown = m_rec->takeOne();
        QVERIFY2(shown.contains(QStringLiteral("200.0 MB")), qPrintable(shown));
    }

    // Walks one designer window through field list, checking, colouring, closing, a failed save
    // and the return to the default. The steps build on each other's text, so their order matters.
    void designerShowsFieldsProblemsAndPreview()
    {
        const Report::Engine* engine = nullptr;
        TfrmWXDPrint form;
        QCOMPARE(form.findChildren<DataSet*>().size(), 6); // the order's four, its receipts, a receipt slip's
        // The queries have to be open before setOrderData hands them to the engine. Form and
        // engine are declared before the designer and therefore outlive it.
        QVERIFY(Report::openOrderData(
            QStringLiteral("WX_202101290001"), { form.qryGS, form.qryWX, form.qryWXXM, form.qryKH }));
        Report::Engine e = Report::orderEngine();
        Report::setOrderData(e, { form.qryGS, form.qryWX, form.qryWXXM, form.qryKH });
        engine = &e;

        const QString original = readFile(m_template);
        TfrmWXDDesign d(*engine, original, m_template);
        d.show();
        QCOMPARE(d.objectName(), QStringLiteral("TfrmWXDDesign"));
        // FIND looks the widget up by its object name and leaves it in a local variable, so
        // renaming a widget in the designer breaks these lines.
        FIND(QTreeWidget, tvFields, &d, "tvFields");
        FIND(QPlainTextEdit, memTemplate, &d, "memTemplate");
        FIND(QListWidget, lstProblems, &d, "lstProblems");
        FIND(QPrintPreviewWidget, pvPreview, &d, "pvPreview");

        // Data sets with their aliases, then the functions.
        QStringList tops;
        for (int i = 0; i < tvFields->topLevelItemCount(); ++i)
            tops << tvFields->topLevelItem(i)->text(0);
        QCOMPARE(tops, QStringList({ "公司资料", "维修单主表", "维修单从表项目", "客户资料", "函数" }));
        QCOMPARE(tvFields->topLevelItem(1)->child(2)->text(0), QStringLiteral("合计金额  (HJJE)"));
        QCOMPARE(tvFields->topLevelItem(4)->child(0)->text(0), QStringLiteral("MoneyToCn"));

        // A clean template also gives one entry, the "nothing found" line, so the count alone
        // cannot tell it from one problem and the text is compared as well.
        QCOMPARE(lstProblems->count(), 1);
        QCOMPARE(lstProblems->item(0)->text(), QStringLiteral("模板没有发现问题"));
        QCOMPARE(pvPreview->pageCount(), 1);
        QVERIFY(d.lastResult().html.contains(QStringLiteral("张建华")));

        // Typing a broken placeholder: reported by line once typing pauses; the preview keeps going.
        memTemplate->moveCursor(QTextCursor::Start);
        typeText(memTemplate, QStringLiteral("{{维修单主表.车主}}{{Upper(1)}}"));
        QTest::keyClick(memTemplate, Qt::Key_Return);
        // Checking waits for a pause in typing, so the list is polled instead of read at once.
        QTRY_COMPARE(lstProblems->count(), 2);
        QCOMPARE(lstProblems->item(0)->text(), QStringLiteral("第1行：未知字段“维修单主表.车主”"));
        QCOMPARE(lstProblems->item(1)->text(), QStringLiteral("第1行：未知函数“Upper”"));
        QCOMPARE(pvPreview->pageCount(), 1);
        QVERIFY(d.windowTitle().endsWith(QStringLiteral(" *")));

        // An amount too wide for its cell is warned of before it is printed.
        memTemplate->selectAll();
        typeText(memTemplate, QStringLiteral("<table width=\"100%\"><tr><td width=\"96%\">项目</td>"
                                             "<td width=\"4%\">{{维修单主表.合计金额 | #,##0.00}}</td></tr></table>"));
        // The count is tested first, because item(0) is null while the list is empty.
        QTRY_VERIFY(lstProblems->count() >= 1 && lstProblems->item(0)->text().contains("放不下"));
        // The warning quotes the amount as printed, here 1,234.56 from the order's HJJE, not the
        // placeholder that produced it.
        QVERIFY2(lstProblems->item(0)->text().startsWith("“" + Money::fromVariant(form.qryWX->value("HJJE")).toGrouped() + "”"),
            qPrintable(lstProblems->item(0)->text()));
        memTemplate->selectAll();
        // The same narrow cell, but with wrapping forbidden: the amount can no longer break over
        // two lines, so the warning has to go away.
        typeText(memTemplate, QStringLiteral("<table width=\"100%\"><tr><td width=\"96%\">项目</td>"
                                             "<td width=\"4%\" style=\"white-space: nowrap;\">{{维修单主表.合计金额 | #,##0.00}}</td></tr></table>"));
        QTRY_COMPARE(lstProblems->item(0)->text(), QStringLiteral("模板没有发现问题"));
        memTemplate->moveCursor(QTextCursor::Start);
        typeText(memTemplate, QStringLiteral("{{维修单主表.车主}}"));
        QTest::keyClick(memTemplate, Qt::Key_Return);

        // Placeholders are coloured apart from the HTML around them.
        const QTextBlock first = memTemplate->document()->firstBlock();
        // The colours are read from the block's layout, where a syntax highlighter puts its
        // formats; they are not part of the document's own text formats.
        const QVector<QTextLayout::FormatRange> formats = first.layout()->formats();
        // The line just typed starts with a placeholder of 12 characters: four braces, five for
        // the data set, a dot and two for the field. One coloured range has to begin at 0 and
        // cover at least that.
        QVERIFY(std::any_of(formats.begin(), formats.end(), [](const QTextLayout::FormatRange& r) {
            return r.start == 0 && r.length >= 12 && r.format.background().style() != Qt::NoBrush;
        }));

        // Closing with unsaved changes asks; Cancel keeps the window and the text.
        m_rec->answer(false);
        // The question is asked during the click, so the answer has to be waiting in the recorder
        // beforehand.
        QTest::mouseClick(d.btnClose, Qt::LeftButton);
        QCOMPARE(m_rec->take(), QStringList { QStringLiteral("模板已修改但还没有保存，确定不保存就关闭吗？") });
        QVERIFY(d.isVisible());

        // A template that cannot be written is reported and stays modified.
        TfrmWXDDesign blocked(*engine, original, m_template + QStringLiteral("/WX.fr3"));
        // The edit makes the designer modified; its path lies below a regular file, so the save
        // must fail and return false.
        blocked.memTemplate->insertPlainText(QStringLiteral("x"));
        QVERIFY(!blocked.save());
        const QStringList blockedSave = m_rec->take();
        QCOMPARE(blockedSave.size(), 1);
        QVERIFY2(blockedSave[0].startsWith(QStringLiteral("打印模板无法保存")), qPrintable(blockedSave[0]));
        QVERIFY(blocked.isModified());

        // The built-in default comes back after a confirmation.
        m_rec->answer(true);
        // Replacing the text asks first as well, here answered with yes.
        QTest::mouseClick(d.btnDefault, Qt::LeftButton);
        QCOMPARE(m_rec->take(), QStringList({ "当前模板的内容将换成程序自带的默认模板，是否继续？" }));
        QCOMPARE(d.templateText(), original); // the shipped file is the built-in default
        QCOMPARE(lstProblems->item(0)->text(), QStringLiteral("模板没有发现问题"));

        m_rec->answer(true);
        // Escape has to take the same way out as the close button, with the same question. The
        // text equals the file again, yet putting in the default counts as a change, so it still
        // asks.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(readFile(m_template), original); // nothing was saved
        QCOMPARE(m_rec->take(), QStringList({ "模板已修改但还没有保存，确定不保存就关闭吗？" }));
    }
};

// Creates the QApplication the widgets need and runs the private slots. The class with Q_OBJECT is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestPrint)
#include "test_print.moc"
