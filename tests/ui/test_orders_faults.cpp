/*
 * Drives the order editor with key and mouse events to check that Save also stores what is still
 * being typed in a grid cell. The helpers fill a temporary database, open the editor and send
 * keystrokes to whichever widget has the focus at that moment. The test then reads the stored rows
 * back with SQL and compares them with totals worked out from the seeded lines. The clock is fixed
 * before each test, and the clock and the global order number are reset afterwards.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/GridFooter.h"
#include "core/uDataM.h"
#include "core/uSys.h"
#include "orders/uWX.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace
{
#pragma GCC diagnostic ignored "-Wunused-function"

// addOrder names these rows by code (customer 00001, vehicle 00002, items A001 and B002, staff
// 00001 and 00002), so the test calls this first.
void seed()
{
    sqlExec("INSERT INTO XM (XMBH, XMMC, JC, PYJM, GG, DWBH, SJ, XMLX) VALUES "
            "('A001', '机油', '机油', 'JY', '5W-30', '00001', 45, '配件'),"
            "('B002', '汽车清洗', '清洗', 'QCQX', NULL, '00005', 30, '服务'),"
            "('C003', 'qc专用刷', '刷', 'qczys', NULL, '00001', 10, '配件'),"
            "('D_04', '轮胎50%', '轮胎', 'LT', NULL, '00001', 400, '配件')");
    sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '张师傅'), ('00002', '李师傅')");
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生'), ('00002', '李女士')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A11111'), ('00001', '00002', '京A22222'),"
            " ('00002', '00003', '沪B33333')");
}

// An order of the customer 00001 with two lines (2 x 50 and 1 x 80).
void addOrder(const QString& zdbh, const QString& skzt = "1")
{
    // Amounts are stored in ten-thousandths: a price of 50 is 500000, two of them are 1000000, and
    // HJJE is the sum of both lines, 1000000 + 800000 = 1800000.
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, HJJE, SKZT) VALUES (?, '2021-01-28', "
            "'2021-01-28 09:00:00', '00001', '00002', 1800000, ?)",
        { zdbh, skzt });
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, FWRY) VALUES (?, 'A001', 2, 500000, 1000000, '00001'),"
            " (?, 'B002', 1, 800000, 800000, '00002')",
        { zdbh, zdbh });
}

QString enabledButtons(TfrmWX& w)
{
    QStringList on;
    for (QToolButton* b : { w.BtnFirst, w.BtnPrior, w.BtnNext, w.BtnLast, w.BtnAdd, w.BtnEdit, w.BtnDelete, w.BtnSave,
             w.BtnCancel, w.BtnPrint, w.BtnClose })
        if (b->isEnabled())
            on << b->text().remove('&').left(2);
    return on.join(' ');
}

// The editor as the main menu opens it, with the data module of the program.
struct Editor {
    explicit Editor(const QString& zdbh = {})
    {
        // Assigned before the editor is built, so that its constructor can already see it. Without
        // an argument the global is emptied.
        gZDBH = zdbh;
        w = std::make_unique<TfrmWX>();
    }
    void show()
    {
        w->show();
        // A failing QVERIFY returns from this helper only; the test that called it is marked as
        // failed but runs on.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    // Declared before w, so the data module is built before the editor and destroyed after it.
    TfrmDataM dm;
    std::unique_ptr<TfrmWX> w;
};

void click(QToolButton* b)
{
    QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Where a keyboard sends keys: an open popup list, else the focus widget. The offscreen platform makes
// a popup the active window and leaves none when it closes; a desktop gives the editor back its window.
QWidget* keyTarget()
{
    QCoreApplication::processEvents(); // window activation arrives as an event
    if (QApplication::activePopupWidget())
        return QApplication::activePopupWidget();
    if (!QApplication::activeWindow())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "TfrmWX" && top->isVisible()) {
                top->activateWindow();
                if (!QTest::qWaitForWindowActive(top))
                    qWarning("the order editor did not become active again");
            }
    return QApplication::focusWidget();
}

void keys(const QString& text)
{
    // The target is looked up again for each character because the first one can move the focus:
    // "5" typed on the grid leaves the focus in edtSL.
    for (const QChar c : text)
        typeText(keyTarget(), QString(c));
}

void enter()
{
    QTest::keyClick(keyTarget(), Qt::Key_Return);
}

QString focusName()
{
    QWidget* w = keyTarget();
    return w ? w->objectName() : QString();
}

// Acts on the next modal dialog of that class once it is shown.
void whenDialog(const QString& name, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d->objectName() != name || !d->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(d);
    });
    timer->start();
}

} // namespace

class TestOrdersFaults : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup()
    {
        Clock::setFixed({});
        gZDBH.clear();
    }

    void saveWithACellStillOpen()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnEdit);
        w.cxGrid1->setFocus();
        // The query's field index serves as the model column; row 0 is the A001 line.
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("SL")));
        keys("5");
        QCOMPARE(focusName(), QString("edtSL"));
        // No Enter or Tab came before this click, so the 5 exists only in the open cell editor
        // until Save takes it over.
        click(w.BtnSave);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT SL FROM WXL WHERE XMBH='A001'").toInt(), 5);
        // 5 x 500000 + 800000 = 3300000, so the total was recomputed as well as the line.
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 3300000);

        // The same with a new line whose remark is still being typed.
        click(w.BtnEdit);
        w.cxGrid1->setFocus();
        // Rows 0 and 1 are the seeded lines, so row 2 is the new one.
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(2, w.qryWXL->fieldIndex("XMBH")));
        keys("C003");
        enter();
        QTRY_COMPARE(focusName(), QString("edtSL"));
        keys("3");
        QTest::keyClick(keyTarget(), Qt::Key_Tab);
        keys("10");
        click(w.BtnSave);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT SL || ':' || DJ || ':' || JE FROM WXL WHERE XMBH='C003'").toString(),
            QString("3:100000:300000"));
        // The new line adds 3 x 100000 = 300000 to the 3300000 from before.
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 3600000);
        QCOMPARE(rec.texts(), QStringList());
    }
};

QTEST_MAIN(TestOrdersFaults)
#include "test_orders_faults.moc"
