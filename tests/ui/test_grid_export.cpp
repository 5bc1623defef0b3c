/*
 * Presses Ctrl+E in a receivables window and a customer window, then reads the written xlsx back
 * to compare it with what the window lists. A replaced path asker stands in for the file dialog:
 * it records the suggested name and returns a path prepared for the test. Messages are collected
 * by a recorder, so each outcome is checked by its text as well as by the file. The fixed clock,
 * the database and the asker are set up before each test and undone after it.
 */
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/SheetImport.h"
#include "masterdata/uKH.h"
#include "receivables/uSKGL.h"
#include "ui/GridExport.h"
#include "ui/uDataM.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTableView>
#include <QTimer>

namespace
{

// Cancels the export's progress dialog as soon as it exists.
class CancelProgress : public QObject
{
public:
    explicit CancelProgress(QWidget* window) { window->installEventFilter(this); }
    bool fired = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // ChildAdded arrives while the child is still being constructed, when a cast to
        // QProgressDialog would fail. The zero timer puts the check off until events are next
        // processed, and the QPointer turns null if the child is gone by then.
        if (event->type() == QEvent::ChildAdded) {
            QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
            QTimer::singleShot(0, this, [this, child] {
                if (auto* p = qobject_cast<QProgressDialog*>(child.data())) {
                    fired = true;
                    p->cancel();
                }
            });
        }
        // The event is only observed; returning true would keep it from the window.
        return false;
    }
};

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // The file name the export last suggested.
    QString m_asked;
    QString m_path;

private slots:
    void init()
    {
        // The suggested names end in the date, so this day gives the 20210129 the tests expect.
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30)));
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        m_path = m_db->appPath() + "out.xlsx";
        m_asked.clear();
        GridExport::setPathAsker([this](QWidget*, const QString& suggested) {
            m_asked = suggested;
            return m_path;
        });
    }
    void cleanup()
    {
        // The asker captures this test object and is held outside it, so it is dropped here, where
        // a failed check that leaves the test early still leads.
        GridExport::setPathAsker({});
        m_db.reset();
        Clock::setFixed({});
    }

    void ctrlEWritesWhatTheGridShows()
    {
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        // Amounts are stored in ten-thousandths: 1504000 is 150.4 and 500000 is 50.0. The second
        // order has NULL amounts to exercise the values shown in their place.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, SKZT, HJJE, YSJE, SSJE, QKJE) VALUES "
                "('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00001', '2', 2000000, 2000000, 1500000, "
                "500000), ('WX_202101290001', '2021-01-29', '2021-01-29 10:00:00', '00001', '1', 1504000, NULL, NULL, "
                "NULL)");
        TfrmDataM dm;
        MessageRecorder rec;
        TfrmSKGL w(dm);
        QVERIFY(showActive(w));
        // In the right-click menu too.
        QCOMPARE(w.cxGrid1->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(w.cxGrid1->findChild<QAction*>("actExport"));

        w.cxGrid1->setFocus();
        QTest::keyClick(w.cxGrid1, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(m_asked, QString("收款管理_20210129.xlsx"));
        QVERIFY(rec.takeOne().startsWith("已导出到"));

        Sheet::Rows rows;
        QString error;
        QVERIFY2(Sheet::readXlsx(m_path, &rows, &error), qPrintable(error));
        // One header row and two orders.
        QCOMPARE(rows.size(), 3);
        // The shown columns in their order; the hidden key and status code are left out.
        QStringList header;
        for (const QVariant& v : rows[0])
            header << v.toString();
        QCOMPARE(header,
            (QStringList { "维修编号", "客户编号", "客户名称", "车牌号码", "备注", "收款状态", "合计金额", "应收金额",
                "优惠金额", "实收金额", "欠款金额", "坏账金额", "维修时间" }));
        QCOMPARE(rows[1].value(0).toString(), QString("WX_202101290001")); // newest first, as listed
        QCOMPARE(rows[1].value(5).toString(), QString("未收"));
        QCOMPARE(rows[1].value(6).toDouble(), 150.4);
        QCOMPARE(rows[1].value(7).toDouble(), 150.4); // uncollected: what is receivable is the total
        QCOMPARE(rows[1].value(8).toDouble(), 0.0); // empty amounts read 0 as in the grid
        QCOMPARE(rows[1].value(12), QVariant(QDateTime(QDate(2021, 1, 29), QTime(10, 0))));
        QCOMPARE(rows[2].value(10).toDouble(), 50.0);

        // Cancelled at the file dialog: nothing written, nothing said.
        QFile::remove(m_path);
        GridExport::setPathAsker([](QWidget*, const QString&) { return QString(); });
        QTest::keyClick(w.cxGrid1, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(!QFile::exists(m_path));
    }

    void aLongListIsReadByKeyAndCanBeCancelled()
    {
        // More customers than a list holds in memory: the editor's list reads them lazily.
        sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
                "INSERT INTO KH (KHBH, KHMC, DH) SELECT printf('%05d', i), '客户' || i, '1380000' || i FROM n");
        MessageRecorder rec;
        TfrmKH w;
        QVERIFY(showActive(w));
        // Without this the test could pass on a list held in memory and never reach the lazy
        // reading.
        QVERIFY(w.qryKH->isLazy());
        QCOMPARE(w.qryKH->rowCount(), 25000);

        // The editors' list takes no focus: Ctrl+E from a box of the window exports it.
        w.edtKHMC->setFocus();
        QTest::keyClick(w.edtKHMC, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(m_asked, QString("客户资料_20210129.xlsx"));
        QVERIFY(rec.takeOne().startsWith("已导出到"));
        Sheet::Rows rows;
        QString error;
        QVERIFY2(Sheet::readXlsx(m_path, &rows, &error), qPrintable(error));
        QCOMPARE(rows.size(), 25001);
        // The column is found by its caption, so its position may change; col stays -1 if no
        // header matches and must be checked before it is used as an index.
        const int name = w.qryKH->fieldIndex("KHMC");
        int col = -1;
        for (int c = 0; c < rows[0].size(); ++c)
            if (rows[0][c].toString() == w.qryKH->model()->headerData(name, Qt::Horizontal).toString())
                col = c;
        QVERIFY(col >= 0);
        QCOMPARE(rows[1].value(col).toString(), QString("客户1"));
        // The header takes row 0, so customer i is in row i, and this is the last one.
        QCOMPARE(rows[25000].value(col).toString(), QString("客户25000"));

        // Cancelled halfway: the earlier file stays as it was.
        const QByteArray before = [&] {
            QFile f(m_path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Installed only now, so that the first export could run to its end and leave a file to
        // compare with.
        CancelProgress cancel(&w);
        QTest::keyClick(w.edtKHMC, Qt::Key_E, Qt::ControlModifier);
        // Shows that a progress dialog was really met and cancelled during the key press;
        // otherwise the unchanged file would prove nothing.
        QVERIFY(cancel.fired);
        QCOMPARE(rec.takeOne(), QString("导出已取消，未写入文件。"));
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_MAIN(TestGridExport)
#include "test_grid_export.moc"
