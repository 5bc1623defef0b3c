#include "UiSupport.h"
#include "app/uMain.h"
#include "core/Clock.h"
#include "reports/ReportModel.h"
#include "reports/uYYBB.h"
#include "reports/uZLBB.h"
#include "ui/uDataM.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

class TestReportsUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    QStringList m_previews; // title + "\n" + html of each preview

private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2021, 3, 10), QTime(10, 30)));
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        m_previews.clear();
        Reports::setPreviewHandler([this](const QString& title, const QString& html) { m_previews << title + "\n" + html; });
        sqlExec("UPDATE GS SET GSMC='好运汽修' WHERE GSBH='00001'");
        sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张三', '13800000001'), ('00002', '李<四>', '')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345')");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE) VALUES "
                "('WX_202101050001', '2021-01-05', '2021-01-05 09:00:00', '00001', '00001', '2', 5000000, 5000000, 0, "
                "2000000, 3000000), "
                "('WX_202103020001', '2021-03-02', '2021-03-02 09:00:00', '00001', '00001', '2', 1000000, 1000000, 0, "
                "0, 1000000), "
                "('WX_202103090001', '2021-03-09', '2021-03-09 09:00:00', '00002', '', '2', 200000, 200000, 0, 0, "
                "200000)");
        sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB, SKSJ, SKRBH, BZ) VALUES "
                "('SK_202101050001', '2021-01-05', 'WX_202101050001', 2000000, 3000000, '00002', '1', "
                "'2021-01-05 10:00:00', '', ''), "
                "('SK_202103020001', '2021-03-02', 'WX_202103020001', 0, 1000000, '00001', '1', '2021-03-02 10:00:00', "
                "'', '')");
    }
    void cleanup()
    {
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
        whenShown<TfrmYYBB>([](TfrmYYBB* w) { QCOMPARE(w->windowTitle(), QString("营业报表")); }, &ran);
        main.actYYBB->trigger();
        QVERIFY(ran);
        ran = false;
        whenShown<TfrmZLBB>([](TfrmZLBB* w) { QCOMPARE(w->windowTitle(), QString("应收账龄")); }, &ran);
        main.actZLBB->trigger();
        QVERIFY(ran);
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
        QCOMPARE(bars->barSets().value(0)->count(), 10);

        // By month: the range opens to the year and the chart becomes a line.
        w.cbbTJFS->setFocus();
        QTest::keyClick(w.cbbTJFS, Qt::Key_Down);
        QCOMPARE(w.cbbTJFS->currentText(), QString("按月"));
        QCOMPARE(w.dtBegin->date(), QDate(2021, 1, 1));
        QCOMPARE(w.table().rows.size(), 3);
        QCOMPARE(w.table().raw(0, "HJJE"), M("500").raw());
        QCOMPARE(w.table().raw(0, "FK_00002"), M("200").raw());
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
    }

    void agingListsDebtsAndPrintsTheStatement()
    {
        MessageRecorder rec;
        TfrmZLBB w;
        QVERIFY(showActive(w));
        const Reports::Table& t = w.model()->table();
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.value(0, "KHMC").toString(), QString("张三"));
        QCOMPARE(t.raw(0, "D30"), M("100").raw()); // eight days old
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
        QVERIFY(w.currentKHBH().isEmpty());
        click(w.btnDZD);
        QCOMPARE(rec.takeOne(), QString("请先选择一个客户"));
    }
};

QTEST_MAIN(TestReportsUi)
#include "test_reports_ui.moc"
