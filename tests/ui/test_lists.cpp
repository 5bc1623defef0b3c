#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "masterdata/uKH.h"
#include "masterdata/uXM.h"
#include "orders/uWX.h"
#include "orders/uWXCZ.h"
#include "receivables/uSKGL.h"
#include "ui/GridFooter.h"
#include "ui/ScreenLayout.h"
#include "ui/uDataM.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

// List grids at full size: read by pages, sorted by a clicked header through the database, columns sized
// without measuring every row, and each screen's layout kept.
class TestLists : public QObject
{
    Q_OBJECT

    static int column(const DataSet* set, const char* field) { return set->fieldIndex(QString::fromLatin1(field)); }

    static void clickHeader(QTableView* view, int logical)
    {
        QHeaderView* h = view->horizontalHeader();
        const int x = h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }

private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup() { Clock::setFixed({}); }

    // More customers than are read whole: the list is counted and read by pages, sorts by an indexed
    // column (both ways), keeps the customer shown, and a column no index leads does not sort.
    void longListSortsByAnIndexedHeader()
    {
        MessageRecorder rec;
        TempDatabase db;
        const int n = DataSet::LazyThreshold + 100;
        sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                "INSERT INTO KH (KHBH, KHMC, DH) SELECT " + sqlPadded("i", 5)
                + ", '客户' || ((i * 7919) % ?), ? || i FROM n",
            { n, n, "1380000" });
        TfrmKH w;
        QVERIFY(showActive(w));
        QVERIFY(w.qryKH->isLazy());
        QCOMPARE(w.qryKH->rowCount(), n);
        QCOMPARE(w.footer->text(column(w.qryKH, "KHBH")), QString::number(n));
        QVERIFY(w.qryKH->moveTo(5));
        const QString shown = w.qryKH->text("KHBH");

        clickHeader(w.cxGrid1, column(w.qryKH, "KHMC"));
        QCOMPARE(w.qryKH->rowCount(), n);
        QCOMPARE(w.qryKH->text("KHBH"), shown); // still on the customer shown
        const QString first = w.qryKH->value(0, "KHMC").toString();
        QCOMPARE(first, sqlValue("SELECT MIN(KHMC) FROM KH").toString());
        QCOMPARE(w.qryKH->value(n - 1, "KHMC").toString(), sqlValue("SELECT MAX(KHMC) FROM KH").toString());
        QCOMPARE(w.cxGrid1->horizontalHeader()->sortIndicatorSection(), column(w.qryKH, "KHMC"));
        clickHeader(w.cxGrid1, column(w.qryKH, "KHMC"));
        QCOMPARE(w.qryKH->value(0, "KHMC").toString(), sqlValue("SELECT MAX(KHMC) FROM KH").toString());
        QCOMPARE(w.cxGrid1->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // 客户电话 leads no index: a long list is not sorted by it.
        const QString top = w.qryKH->value(0, "KHBH").toString();
        clickHeader(w.cxGrid1, column(w.qryKH, "DH"));
        QCOMPARE(w.qryKH->value(0, "KHBH").toString(), top);
        QCOMPARE(w.cxGrid1->horizontalHeader()->sortIndicatorSection(), column(w.qryKH, "KHMC"));

        // A search keeps the order chosen.
        typeText(w.edtKHMC, "客户1");
        click(w.Button1);
        QVERIFY(w.qryKH->rowCount() > 1);
        QCOMPARE(w.qryKH->value(0, "KHMC").toString(),
            sqlValue("SELECT MAX(KHMC) FROM KH WHERE KHMC LIKE '%客户1%'").toString());
        QCOMPARE(rec.count(), 0);
    }

    // A short list sorts by any of its columns; on a new shop the name column is wide enough for a
    // long name before any is typed, and widths and window size are kept for the next opening.
    void shortListSortsAnyColumnAndKeepsItsLayout()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        const int name = [&] {
            TfrmXM w(dm);
            return w.qryXM->fieldIndex("XMMC");
        }();
        {
            TfrmXM w(dm);
            QVERIFY(showActive(w));
            QCOMPARE(w.qryXM->rowCount(), 0);
            QVERIFY(w.cxGrid1->columnWidth(name) >= w.fontMetrics().horizontalAdvance("普利司通机油滤清器"));
            w.cxGrid1->setColumnWidth(name, 333);
            w.close();
        }
        QSettings kept(ScreenLayout::filePath(), QSettings::IniFormat);
        QCOMPARE(kept.value("TfrmXM/cxGrid1.XMMC").toInt(), 333);
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('B', '机油', '00001', 10000, '配件'), "
                "('A', '刹车片', '00001', 30000, '配件'), ('C', '工时', '00005', 20000, '服务')");
        TfrmXM w(dm);
        QVERIFY(showActive(w));
        QCOMPARE(w.cxGrid1->columnWidth(name), 333);
        auto codes = [&] {
            QStringList out;
            for (int r = 0; r < w.qryXM->rowCount(); ++r)
                out << w.qryXM->value(r, "XMBH").toString();
            return out.join(',');
        };
        clickHeader(w.cxGrid1, w.qryXM->fieldIndex("SJ"));
        QCOMPARE(codes(), QString("B,C,A"));
        clickHeader(w.cxGrid1, w.qryXM->fieldIndex("XMBH"));
        QCOMPARE(codes(), QString("A,B,C"));
        QCOMPARE(rec.count(), 0);
    }

    // 收款管理 on all dates: rows by pages, the count and sums from the totals table, sorted by a header.
    void receivablesAllDatesByPagesAndTotals()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        const int n = 3000;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                "INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, SKZT, HJJE) SELECT 'WX_2020' || " + sqlPadded("i", 8)
                + ", '2020-01-01', '2020-01-01 08:00:00', '00001', '1', (i % 10) * 10000 FROM n",
            { n });
        TfrmSKGL w(dm);
        QVERIFY(showActive(w));
        w.chWX->setChecked(false);
        w.btnSSClick();
        QVERIFY(w.qryWX->isLazy());
        QCOMPARE(w.qryWX->rowCount(), n);
        QCOMPARE(w.cxGrid1Footer->text(column(w.qryWX, "ZDBH")), QString("共%1单").arg(n));
        QCOMPARE(w.cxGrid1Footer->text(column(w.qryWX, "HJJE")), QString("13,500.00"));
        QCOMPARE(w.qryWX->value(0, "ZDBH").toString(), QString("WX_202000003000")); // newest first
        clickHeader(w.cxGrid1, column(w.qryWX, "ZDBH"));
        QCOMPARE(w.qryWX->value(0, "ZDBH").toString(), QString("WX_202000000001"));
        QCOMPARE(w.qryWX->value(n - 1, "ZDBH").toString(), QString("WX_202000003000"));
        QCOMPARE(w.cxGrid1Footer->text(column(w.qryWX, "ZDBH")), QString("共%1单").arg(n));
        QCOMPARE(rec.count(), 0);
    }
};

QTEST_MAIN(TestLists)
#include "test_lists.moc"
