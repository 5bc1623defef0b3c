/*
 * Drives the reports menu, the four report screens and the customer import through real widgets
 * over a temporary database. Before each test the clock is fixed, the same orders and payments are
 * written and a preview handler is installed, so a printed page lands as HTML in a shared list.
 * The tests then change dates, combo boxes and grid cells as a user would, and read the result
 * from the grid model, the raw report table, the chart or the captured page. Money in the seed is
 * in ten-thousandths: 5000000 is 500.00.
 */
#include "UiSupport.h"
#include "app/uMain.h"
#include "core/Clock.h"
#include "reports/ReportModel.h"
#include "reports/uDR.h"
#include "reports/uMLBB.h"
#include "reports/uTCBB.h"
#include "reports/uYYBB.h"
#include "reports/uZLBB.h"
#include "ui/uDataM.h"
#include "orders/ReportPrint.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QPageLayout>
#include <QProcess>
#include <QTemporaryDir>

class TestReportsUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // The newline lets a test check the title with startsWith and get the page alone with
    // section('\n', 1).
    QStringList m_previews; // title + "\n" + html of each preview

private slots:
    void init()
    {
        // The expected values hang on this day: the takings screen opens on 1 to 10 March, and the
        // orders of 2 March and 5 January are 8 and 64 days old.
        Clock::setFixed(QDateTime(QDate(2021, 3, 10), QTime(10, 30)));
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        m_previews.clear();
        Reports::setPreviewHandler([this](const QString& title, const QString& html) { m_previews << title + "\n" + html; });
        sqlExec("UPDATE GS SET GSMC='好运汽修' WHERE GSBH='00001'");
        sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张三', '13800000001'), ('00002', '李<四>', '')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345')");
        // Orders of 500.00, 100.00 and 20.00. The first has 200.00 received and 300.00 owing, the
        // others are unpaid, so customer 00001 owes 400.00 and customer 00002 owes 20.00.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE) VALUES "
                "('WX_202101050001', '2021-01-05', '2021-01-05 09:00:00', '00001', '00001', '2', 5000000, 5000000, 0, "
                "2000000, 3000000), "
                "('WX_202103020001', '2021-03-02', '2021-03-02 09:00:00', '00001', '00001', '2', 1000000, 1000000, 0, "
                "0, 1000000), "
                "('WX_202103090001', '2021-03-09', '2021-03-09 09:00:00', '00002', '', '2', 200000, 200000, 0, 0, "
                "200000)");
        // These rows repeat the received and owing amounts of the first two orders and must agree
        // with them. The order of 9 March has no row here.
        sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB, SKSJ, SKRBH, BZ) VALUES "
                "('SK_202101050001', '2021-01-05', 'WX_202101050001', 2000000, 3000000, '00002', '1', "
                "'2021-01-05 10:00:00', '', ''), "
                "('SK_202103020001', '2021-03-02', 'WX_202103020001', 0, 1000000, '00001', '1', '2021-03-02 10:00:00', "
                "'', '')");
    }
    void cleanup()
    {
        // The handler and the fixed clock are process-wide and would outlast the test if they were
        // not reset.
        Reports::setPreviewHandler({});
        m_db.reset();
        Clock::setFixed({});
    }

    void mainMenuOpensTheReports()
    {
        TfrmDataM dm;
        TfrmMain main(dm);
        FIND(QPushButton, btnBB, &main, "btnBB");
        QCOMPARE(btnBB->text(), QString("统计报表"));
        bool ran = false;
        // Registered before the trigger, since ran is checked straight after it. Without the flag
        // a screen that never opened would pass, because the comparison inside the callback would
        // not run at all.
        whenShown<TfrmYYBB>([](TfrmYYBB* w) { QCOMPARE(w->windowTitle(), QString("营业报表")); }, &ran);
        main.actYYBB->trigger();
        QVERIFY(ran);
        ran = false;
        whenShown<TfrmZLBB>([](TfrmZLBB* w) { QCOMPARE(w->windowTitle(), QString("应收账龄")); }, &ran);
        main.actZLBB->trigger();
        QVERIFY(ran);
    }

    // The chart's axis names the periods by date, each label under its own day or month; a long range
    // names every few days, so the labels keep apart across the plot.
    void takingsChartNamesThePeriods()
    {
        MessageRecorder rec;
        TfrmYYBB w;
        // Label spacing is measured in pixels, so the window must have its full size before the
        // plot width means anything.
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        struct Case
        {
            int grouping;
            QDate from;
            QStringList first; // the first labels, in order
            bool all; // every period named
        };
        // The groupings are 0 for days, 1 for months and 2 for years. The last case spans 365
        // days, 11 March 2020 to 10 March 2021, so no month-and-day label can occur twice.
        const QList<Case> cases {
            { 0, QDate(2021, 3, 1), { "03-01", "03-02", "03-03" }, true },
            { 1, QDate(2021, 1, 1), { "2021-01", "2021-02", "2021-03" }, true },
            { 2, QDate(2019, 1, 1), { "2019", "2020", "2021" }, true },
            { 0, QDate(2020, 3, 11), { "03-11" }, false },
        };
        for (const Case& c : cases) {
            w.cbbTJFS->setCurrentIndex(c.grouping);
            w.dtBegin->setDate(c.from);
            w.dtEnd->setDate(QDate(2021, 3, 10));
            click(w.btnSS);
            // Lets pending events run, so the axis and the plot area are read after the chart has
            // taken in the new range.
            QTest::qWait(0);
            auto* axis = qobject_cast<QCategoryAxis*>(w.chtYY->chart()->axes(Qt::Horizontal).value(0));
            QVERIFY(axis);
            const QStringList labels = axis->categoriesLabels();
            QCOMPARE(labels.mid(0, c.first.size()), c.first);
            const int rows = int(w.table().rows.size());
            QCOMPARE(labels.size() == rows, c.all);
            QVERIFY(labels.size() >= 2);
            // Pixels between the first two labels: the width of one period times the number of
            // periods between them. On a plot 730 wide with 365 days a day takes 2 pixels, so
            // labels 10 days apart would have 20 pixels, and each text must be narrower than that.
            const qreal gap = w.chtYY->chart()->plotArea().width() / rows * (axis->endValue(labels[1]) - axis->endValue(labels[0]));
            for (const QString& label : labels) {
                // The whole part of a label's position is the row it names, so the label is
                // checked against the date in that very row.
                const int at = int(axis->endValue(label));
                QCOMPARE(TfrmYYBB::axisLabel(w.table().rows.value(at).value(0).toString(), w.period()), label);
                QVERIFY2(QFontMetrics(axis->labelsFont()).horizontalAdvance(label) < gap, qPrintable(label));
            }
        }
        rec.take();
    }

    void takingsShowTheMonthByDayThenByMonth()
    {
        MessageRecorder rec;
        TfrmYYBB w;
        QVERIFY(showActive(w));
        QCOMPARE(w.dtBegin->date(), QDate(2021, 3, 1));
        QCOMPARE(w.dtEnd->date(), QDate(2021, 3, 10));
        // Ten days and the total row; the 2nd holds one order of 100.00.
        QCOMPARE(w.cxGrid1->model()->rowCount(), 11);
        QCOMPARE(w.cxGrid1->model()->index(1, 0).data().toString(), QString("2021-03-02"));
        QCOMPARE(w.cxGrid1->model()->index(1, 3).data().toString(), QString("100.00"));
        QCOMPARE(w.cxGrid1->model()->index(10, 0).data().toString(), QString("合计"));
        auto* bars = qobject_cast<QBarSeries*>(w.chtYY->chart()->series().value(0));
        QVERIFY(bars);
        // One bar for each day; with the total row in the chart this would be 11.
        QCOMPARE(bars->barSets().value(0)->count(), 10);

        // By month: the range opens to the year and the chart becomes a line.
        w.cbbTJFS->setFocus();
        // The key alone regroups: btnSS is not clicked, yet the start date moves and the table
        // holds January, February and March.
        QTest::keyClick(w.cbbTJFS, Qt::Key_Down);
        QCOMPARE(w.cbbTJFS->currentText(), QString("按月"));
        QCOMPARE(w.dtBegin->date(), QDate(2021, 1, 1));
        QCOMPARE(w.table().rows.size(), 3);
        QCOMPARE(w.table().raw(0, "HJJE"), M("500").raw());
        QCOMPARE(w.table().raw(0, "FK_00002"), M("200").raw());
        // This is the debt on the SK row of 2 March. The 20.00 owing on the order of 9 March,
        // which has no SK row, is not in it.
        QCOMPARE(w.table().raw(2, "XZQK"), M("100").raw());
        auto* line = qobject_cast<QLineSeries*>(w.chtYY->chart()->series().value(0));
        QVERIFY(line);
        QCOMPARE(line->count(), 3);

        // A backward range is refused before it is read.
        w.dtBegin->setDate(QDate(2021, 4, 1));
        click(w.btnSS);
        QCOMPARE(rec.takeOne(), QString("开始日期不能晚于结束日期，请重新选择！"));
        QCOMPARE(w.table().rows.size(), 3);

        w.dtBegin->setDate(QDate(2021, 1, 1));
        click(w.btnPrint);
        QCOMPARE(m_previews.size(), 1);
        QVERIFY(m_previews[0].startsWith("营业报表\n"));
        QVERIFY(m_previews[0].contains("2021-01-01 至 2021-03-10（按月）"));
        QVERIFY(m_previews[0].contains("<b>620.00</b>")); // the total of the three orders
        QVERIFY(m_previews[0].contains("<img src=\"picture:yybb-chart\"")); // the chart on the page

        // On paper the chart is lines and text at the printer's resolution: the PDF holds no picture, and
        // its axis labels are text.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("yybb.pdf");
        QString error;
        const QString html = m_previews[0].section('\n', 1);
        QVERIFY2(ReportPrint::exportPdf(html,
                     QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)), pdf, &error),
            qPrintable(error));
        QProcess images;
        // pdfimages and pdftotext are separate programs and must be installed; if one cannot
        // start, waitForFinished returns false and the test fails.
        images.start("pdfimages", { "-list", pdf });
        QVERIFY(images.waitForFinished(30000));
        const QStringList listed = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // The list opens with a line of column names and a line of dashes, then has one line per
        // picture, so a chart drawn as a bitmap would make it longer.
        QCOMPARE(listed.size(), 2); // the header lines only
        QProcess text;
        text.start("pdftotext", { pdf, "-" });
        QVERIFY(text.waitForFinished(30000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(words.contains("每月营业额"), qPrintable(words)); // the chart's title, drawn as text
        QVERIFY(words.count("2021-02") >= 2); // a month on its axis, beside the table's
    }

    void agingListsDebtsAndPrintsTheStatement()
    {
        MessageRecorder rec;
        TfrmZLBB w;
        QVERIFY(showActive(w));
        const Reports::Table& t = w.model()->table();
        // One row per customer, not per order: both orders of 00001 stand in the same row, in
        // different age columns.
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.value(0, "KHMC").toString(), QString("张三"));
        QCOMPARE(t.raw(0, "D30"), M("100").raw()); // eight days old
        // 26 days left in January, 28 in February and 10 in March make the 64.
        QCOMPARE(t.raw(0, "D90"), M("300").raw()); // 64 days old
        QCOMPARE(w.currentKHBH(), QString("00001"));

        click(w.btnDZD);
        QCOMPARE(m_previews.size(), 1);
        const QString page = m_previews[0];
        QVERIFY(page.startsWith("客户对账单\n"));
        QVERIFY(page.contains("好运汽修"));
        QVERIFY(page.contains("WX_202101050001"));
        QVERIFY(page.contains("京A12345"));
        QVERIFY(page.contains("SK_202101050001"));
        QVERIFY(page.contains("64天"));
        QVERIFY(page.contains("<b>400.00</b>")); // the balance
        QVERIFY(page.contains("肆佰元整"));

        // The second customer by double-click; their name is escaped on the page.
        clickCell(w.cxGrid1, 1, 1, true);
        QCOMPARE(m_previews.size(), 2);
        QVERIFY(m_previews[1].contains("李&lt;四&gt;"));
        QVERIFY(m_previews[1].contains("没有收款记录"));

        // The total row is no customer.
        clickCell(w.cxGrid1, 2, 1);
        // Rows 0 and 1 are the customers and row 2 is the total. Its empty number is what the
        // refusal below rests on.
        QVERIFY(w.currentKHBH().isEmpty());
        click(w.btnDZD);
        QCOMPARE(rec.takeOne(), QString("请先选择一个客户"));
    }

    void commissionOfTheMonthAndSharingALine()
    {
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '老王'), ('00002', '小李')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('S1', '保养工时', '00005', '服务')");
        // The rule names the type 服务 and no item; the line of S1 falls under it, which gives 10.00
        // on 100.00.
        sqlExec("INSERT INTO TCGZ (XMLX, XMBH, FS, BL) VALUES ('服务', '', '比例', 100000000000000)"); // 10%
        // SL is in hundredths, so 100 is one unit. FWRY names 00001 alone, who starts with the
        // whole line.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, FWRY) VALUES ('WX_202103020001', 'S1', 100, 1000000, 1000000, "
                "'00001')");
        MessageRecorder rec;
        TfrmTCBB w;
        QVERIFY(showActive(w));
        QCOMPARE(w.summaryModel()->table().rows.size(), 1);
        QCOMPARE(w.summaryModel()->table().raw(0, "TC"), M("10").raw());
        QCOMPARE(w.statementModel()->table().rows.size(), 1);

        // Half of the line to 小李, typed in the technicians dialog.
        bool ran = false;
        // The callback does its work during the click on btnJSFP below, and closes the dialog at
        // its end so that the test can go on.
        whenShown<TfrmJSFP>(
            [&rec](TfrmJSFP* d) {
                typeText(d->edtZDBH, "WX_202103020001");
                click(d->btnCX);
                d->cbbJS1->setCurrentIndex(1); // 老王
                typeText(d->edtFE1, "50");
                d->cbbJS2->setCurrentIndex(2); // 小李
                typeText(d->edtFE2, "40");
                click(d->btnSave);
                // 50 + 40 is 90. The dialog stays open, and the second share is then corrected to
                // 50.
                QCOMPARE(rec.takeOne(), QString("各技师的份额合计必须是100%"));
                d->edtFE2->clear();
                typeText(d->edtFE2, "50");
                click(d->btnSave);
                QCOMPARE(rec.takeOne(), QString("已保存"));
                click(d->btnClose);
            },
            &ran);
        click(w.btnJSFP);
        QVERIFY(ran);
        QCOMPARE(w.summaryModel()->table().rows.size(), 2);
        // Half of 100.00 at 10% is 5.00; the report has taken in the new shares without a refresh
        // by the test.
        QCOMPARE(w.summaryModel()->table().raw(1, "TC"), M("5").raw());

        clickCell(w.cxGrid1, 1, 1);
        QCOMPARE(w.currentYGBH(), QString("00002"));
        click(w.btnPrint);
        QCOMPARE(m_previews.size(), 1);
        QVERIFY(m_previews[0].startsWith("技师提成单\n"));
        QVERIFY(m_previews[0].contains("技师：小李（00002）"));
        QVERIFY(m_previews[0].contains("50%"));
    }

    void marginByItemType()
    {
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '机油', '00001', '配件')");
        // SL 200 is two units at 50.00 with a unit cost of 30.00: 100.00 of sales and 60.00 of
        // cost. The second line has no cost.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, FWRY, CBJ) VALUES ('WX_202103020001', 'P1', 200, 500000, "
                "1000000, '00001', 300000), ('WX_202103090001', 'P1', 100, 200000, 200000, '00001', NULL)");
        MessageRecorder rec;
        TfrmMLBB w;
        QVERIFY(showActive(w));
        QCOMPARE(w.cbbTJFS->currentText(), QString("按项目类型"));
        QCOMPARE(w.table().rows.size(), 1);
        QCOMPARE(w.table().raw(0, "ML"), M("40").raw());
        // The line without a cost is counted here and kept out of the rate: 40.00 on 100.00 is
        // 40.0%, while its 20.00 of sales would bring the rate down to 33.3%.
        QCOMPARE(w.table().raw(0, "WCBHS"), 1);
        QCOMPARE(w.table().value(0, "MLL").toString(), QString("40.0%"));
        w.cbbTJFS->setFocus();
        QTest::keyClick(w.cbbTJFS, Qt::Key_Up); // 按维修单
        // One row for each order that has lines; the January order has none and does not appear.
        QCOMPARE(w.table().rows.size(), 2);
    }

    void importPreviewsThenWritesTheFile()
    {
        const QString path = m_db->appPath() + "客户.csv";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The second data row has nothing under 车主, the column mapped to the customer's name, so
        // it must be rejected.
        f.write(QStringLiteral("车主,手机,车牌\n王五,139,沪C33333\n,137,沪C1\n").toUtf8());
        f.close();
        const auto before = TfrmDR::chooseFile;
        // The screen asks this static function for the path, so the replacement answers without a
        // dialog. The old one is put back at the end of the test.
        TfrmDR::chooseFile = [path](QWidget*) { return path; };
        MessageRecorder rec;
        TfrmDR w;
        QVERIFY(showActive(w));
        QVERIFY(!w.btnDR->isEnabled());
        click(w.btnWJ);
        QCOMPARE(w.mappingBox("KHMC")->currentText(), QString("车主"));
        QCOMPARE(w.mappingBox("CPHM")->currentText(), QString("车牌"));
        QCOMPARE(w.mappingBox("DZ")->currentText(), QString("（不导入）"));
        click(w.btnYL);
        QVERIFY(w.lblTJ->text().startsWith("新增 1 行，更新 0 行，跳过 0 行，拒绝 1 行"));
        // The rejected row comes first, with its reason.
        QCOMPARE(w.cxGrid1->model()->index(0, 1).data().toString(), QString("拒绝"));
        QCOMPARE(w.cxGrid1->model()->index(0, 2).data().toString(), QString("客户名称为空"));
        click(w.btnDR);
        QCOMPARE(rec.takeOne(), QString("导入完成：新增 1 行，更新 0 行；跳过 0 行，拒绝 1 行。"));
        // Disabled again, so a second click cannot write the same rows twice.
        QVERIFY(!w.btnDR->isEnabled());
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL WHERE CPHM='沪C33333'").toInt(), 1);
        TfrmDR::chooseFile = before;
    }
};

QTEST_MAIN(TestReportsUi)
#include "test_reports_ui.moc"
