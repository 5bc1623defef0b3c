// Suggested work in the order editor: 客户暂不做 on a line, the suggestion offered on the vehicle's next
// order and added with one click, and the vehicle history's list of them.
#include "UiSupport.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "reminders/uCLLS.h"
#include "ui/uDataM.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

// 王先生's 京A12345 has an uncollected order WX1: brake pads (300.00) and a wheel alignment (150.00).
void seed()
{
    // Prices are in ten-thousandths: 3000000 is 300.00 and 1500000 is 150.00.
    sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX, SJ) VALUES ('S1', '更换刹车片', '服务', 3000000), "
            "('S2', '四轮定位', '服务', 1500000)");
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345')");
    // The total is written by hand and has to match the two lines below, 300.00 and 150.00 making
    // 450.00.
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, HJJE, YSJE, SKZT) VALUES ('WX_202611030001', '2026-11-03', "
            "'2026-11-03 09:00:00', '00001', '00001', 4500000, 4500000, '1')");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202611030001', 'S1', 100, 3000000, 3000000), "
            "('WX_202611030001', 'S2', 100, 1500000, 1500000)");
}

} // namespace

class TestSuggestionsUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    // Runs after the test even when it fails, and drops both globals it changes, the fixed clock
    // and the order number.
    void cleanup()
    {
        Clock::setFixed({});
        gZDBH.clear();
    }

    // Follows one declined line from the old order to the next one. The state in JYXM goes from 1,
    // when it is put aside, to 2, when a saved order has taken it up.
    void declinedLineOfferedOnTheNextOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmDataM dm;
        Clock::setFixed(QDateTime(QDate(2026, 11, 3), QTime(10, 0)));
        {
            // The editor opens the order named in this global, so it is set before the window is
            // built.
            gZDBH = QStringLiteral("WX_202611030001");
            TfrmWX w(dm);
            QVERIFY(showActive(w));
            click(w.BtnEdit);
            clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));
            QTest::keyClick(w.lines, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier); // 客户暂不做
            QVERIFY(rec.take().isEmpty()); // nothing asked: the line is kept, not deleted
            QCOMPARE(w.qryWXL->rowCount(), 1);
            QCOMPARE(w.dbtxtHJJE->text().remove(',').toDouble(), 150.0);
            // Cancelled: the line is back and nothing is kept on the vehicle.
            click(w.BtnCancel);
            QCOMPARE(w.qryWXL->rowCount(), 2);
            // The same steps again, this time saved: only the save writes the suggestion.
            click(w.BtnEdit);
            clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));
            QTest::keyClick(w.lines, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
            click(w.BtnSave);
            rec.take();
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM JYXM").toInt(), 1);
            // Item, date and state joined into one text: S1, 2026-11-03 and 1.
            QCOMPARE(sqlValue("SELECT XMBH || JYRQ || ZT FROM JYXM").toString(), QString("S12026-11-031"));
            QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 1500000LL);
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 1);
        }

        // The next order of the vehicle: the suggestion shows once the plate is chosen, one click adds it.
        Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
        gZDBH.clear();
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        FIND(QWidget, bar, &w, "pnlJY");
        FIND(QLabel, notice, &w, "lblJY");
        FIND(QPushButton, add, &w, "btnJYJR");
        // No vehicle is chosen yet, so there is nothing to suggest.
        QVERIFY(!bar->isVisible());
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbCLBH, "A12345"));
        QVERIFY(bar->isVisible());
        QCOMPARE(notice->text(), QString("上次建议：更换刹车片，2026-11-03"));
        click(add);
        QVERIFY(!bar->isVisible());
        QCOMPARE(w.qryWXL->rowCount(), 1);
        QCOMPARE(w.qryWXL->value(0, "XMBH").toString(), QString("S1"));
        // The line comes in at the full price of 300.00, with no typing.
        QCOMPARE(w.qryWXL->value(0, "JE").toLongLong(), 3000000LL);
        QCOMPARE(w.dbtxtHJJE->text().remove(',').toDouble(), 300.0);
        click(w.BtnSave);
        rec.take();
        const QString zdbh = w.qryWX->text("ZDBH");
        // The suggestion is now in state 2 and holds the number of the order that took it up.
        QCOMPARE(sqlValue("SELECT ZT || JRDH FROM JYXM").toString(), "2" + zdbh);

        TfrmCLLS history("00001", "00001");
        QVERIFY(showActive(history));
        // The tab is found by the start of its title, since the title ends in a changing count.
        int tab = -1;
        for (int i = 0; i < history.tabMX->count(); ++i)
            if (history.tabMX->tabText(i).startsWith("建议项目"))
                tab = i;
        QVERIFY(tab >= 0);
        // The count is of suggestions still open, so it is 0, while the grid keeps the settled one
        // as a row.
        QCOMPARE(history.tabMX->tabText(tab), QString("建议项目（0）"));
        auto* grid = qobject_cast<QTableView*>(history.tabMX->widget(tab));
        QVERIFY(grid);
        QCOMPARE(grid->model()->rowCount(), 1);
        const QString shown = grid->model()->index(0, 7).data().toString();
        QCOMPARE(shown, "已加入 " + zdbh);
    }
};

QTEST_MAIN(TestSuggestionsUi)
#include "test_suggestions_ui.moc"
