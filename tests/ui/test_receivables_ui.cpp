/*
 * Drives the receivables screens through real widgets against a temporary database seeded afresh
 * for each test, then compares captions, amounts and table rows with literal figures. Most tests
 * put the browser on an order, queue a callback with whenShown, and click the button that opens
 * the collection or repayment dialog; the callback fills in and confirms the dialog before the
 * click returns. Order number, total and result also pass through the globals gZDBH, gHJJE and
 * gOK, so these must be set before a dialog is constructed directly. The clock, print handler,
 * order editor opener and settings path are process-wide hooks, which cleanup puts back. Stored
 * amounts are integers in ten-thousandths of a yuan, so 3500000 reads as 350.00.
 */
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "ui/GridFooter.h"
#include "app/uMain.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "orders/ReportPrint.h"
#include "orders/uWXDPrint.h"
#include "ui/MoneyEdit.h"
#include "ui/uDataM.h"
#include "receivables/Receivables.h"
#include "receivables/uHK.h"
#include "receivables/uSF.h"
#include "receivables/uSKGL.h"
#include "receivables/uSKXQ.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace
{

using Prints = QList<QPair<QString, QString>>;

// Reads the order numbers in dataset order, so comparing the result with a list checks the sorting
// as well as the filter.
QStringList listed(TfrmSKGL& w)
{
    QStringList out;
    for (int row = 0; row < w.qryWX->rowCount(); ++row)
        out << w.qryWX->value(row, QStringLiteral("ZDBH")).toString();
    return out;
}

// The numbers carry the order date, and the browser lists the newest first. F is the oldest
// although its letter is last, so a full list reads F, E, D, C, B, A from the seed's dates: F is
// inserted last, dated the 21st, and shown first.
const QString A = QStringLiteral("WX_202101220001"); // 未收, 350
const QString B = QStringLiteral("WX_202101260001"); // 欠款, owes 50
const QString C = QStringLiteral("WX_202101270001"); // 已收
const QString D = QStringLiteral("WX_202101280001"); // abnormal status, customer row missing
const QString E = QStringLiteral("WX_202101290001"); // 未收, 150.40
const QString F = QStringLiteral("WX_202101210001"); // 未收, a day before the default range

// Six orders cover the statuses 1, 2 and 3 plus an unknown 9. Amounts not yet settled are left
// NULL rather than 0, so the tests also cover how the screens show and add up empty values.
void seed()
{
    // The doubled quote is SQL escaping for O'Brien, the name the customer filter is later tested
    // with.
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三'), ('00002', 'O''Brien')");
    // Customer 00001 owns two vehicles and customer 00002 one, which lets the plate filter be
    // tested for finding orders through any vehicle of the same customer.
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345'), ('00001', '00002', '沪B777'), "
            "('00002', '00003', '粤C_1')");
    // B is consistent in itself: 200 receivable less 150 received leaves 50 owed. D points at
    // customer 00099, for whom no row exists, so a query that inner-joined the customers would
    // lose it.
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE) VALUES "
            "('WX_202101220001', '2021-01-22', '2021-01-22 09:00:00', '00001', '00001', '1', 3500000, NULL, NULL, "
            "NULL, NULL), "
            "('WX_202101260001', '2021-01-26', '2021-01-26 09:00:00', '00002', '00003', '2', 2000000, 2000000, 0, "
            "1500000, 500000), "
            "('WX_202101270001', '2021-01-27', '2021-01-27 09:00:00', '00001', '00002', '3', 1000000, 1000000, 0, "
            "1000000, 0), "
            "('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00099', '00001', '9', NULL, NULL, NULL, NULL, "
            "NULL), "
            "('WX_202101290001', '2021-01-29', '2021-01-29 09:00:00', '00001', '00001', '1', 1504000, NULL, NULL, "
            "NULL, NULL), "
            "('WX_202101210001', '2021-01-21', '2021-01-21 09:00:00', '00001', '00001', '1', 100000, NULL, NULL, NULL, "
            "NULL)");
}

} // namespace

class TestReceivablesUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Declared after the database so that, if the object is destroyed without cleanup, the data
    // module still goes first: members are destroyed in reverse order of declaration.
    std::unique_ptr<TfrmDataM> m_dm;
    Prints m_prints;

private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees orders
    // already collected by the one before it.
    void init()
    {
        // Today is fixed at 2021-01-29. The default date range, 22 to 29 January, and the receipt
        // numbers beginning SK_20210129 or HK_20210129 both depend on it.
        Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30)));
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        // Keeps the remembered tick boxes in a file inside the temporary folder, so each test
        // starts without saved preferences.
        Receivables::setPrintSettingsPath(m_db->appPath() + "KVSet.ini");
        m_dm = std::make_unique<TfrmDataM>();
        m_prints.clear();
        // Records the order number and mode code instead of printing. The lambda holds this, so
        // cleanup has to take it out again before a later test or the end of the program can call
        // it.
        SetPrintHandler([this](const QString& zdbh, PrintMode mode) { m_prints.append({ zdbh, printModeCode(mode) }); });
        seed();
    }
    // Runs after a failed test too. The data module is released before the database it works on,
    // and the hooks are cleared so that nothing set by one test reaches the next.
    void cleanup()
    {
        m_dm.reset();
        m_db.reset();
        SetPrintHandler({});
        SetOrderEditorOpener({});
        Receivables::setPrintSettingsPath({});
        Clock::setFixed({});
    }

    void browserOpensOnTheLastEightDays()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        QCOMPARE(w.windowTitle(), QString("收款管理"));
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QCOMPARE(w.cbbSKZT->currentText(), QString("全部"));
        QCOMPARE(w.dtBegin->date(), QDate(2021, 1, 22));
        QCOMPARE(w.dtEnd->date(), QDate(2021, 1, 29));
        // F, dated the 21st, falls one day before the range and is left out, while A on the 22nd
        // shows that the first day is included.
        QCOMPARE(listed(w), (QStringList { E, D, C, B, A }));

        // Captioned columns in order, the others hidden; empty amounts read 0.
        QStringList shown;
        // Hidden columns are still in the model, so the check asks the view which ones are hidden
        // and compares the captions of the rest.
        for (int c = 0; c < w.qryWX->model()->columnCount(); ++c)
            if (!w.cxGrid1->isColumnHidden(c))
                shown << w.qryWX->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown,
            (QStringList { "维修编号", "客户编号", "客户名称", "车牌号码", "备注", "收款状态", "合计金额", "应收金额",
                "优惠金额", "实收金额", "欠款金额", "坏账金额", "维修时间" }));
        const int d = rowOf(w.qryWX, D);
        // Takes the display text from the model, with its formatting and computed status names,
        // whereas value() on the dataset gives the stored figure.
        auto cell = [&](int row, const char* field) {
            return w.qryWX->model()->index(row, w.qryWX->fieldIndex(field)).data().toString();
        };
        QCOMPARE(cell(d, "HJJE"), QString("0.00"));
        QCOMPARE(cell(d, "KHMC"), QString());
        // Status 9 has no name of its own and falls to the text for an abnormal status, and the
        // missing customer gives an empty name instead of dropping the row.
        QCOMPARE(cell(d, "SKZTC"), QString("收款状态异常"));
        QCOMPARE(cell(rowOf(w.qryWX, E), "HJJE"), QString("150.40"));
        QCOMPARE(cell(rowOf(w.qryWX, C), "CPHM"), QString("沪B777"));

        // The footer counts and sums what is listed.
        QCOMPARE(w.cxGrid1Footer->text(w.qryWX->fieldIndex("ZDBH")), QString("共5单"));
        // 350 + 200 + 100 + 0 + 150.40 = 800.40: the NULL total of D counts as nothing and F is
        // not listed. The debt below comes from B alone.
        QCOMPARE(w.cxGrid1Footer->text(w.qryWX->fieldIndex("HJJE")), QString("800.40"));
        QCOMPARE(w.cxGrid1Footer->text(w.qryWX->fieldIndex("QKJE")), QString("50.00"));
    }

    void browserFilters()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The positions in the status box match the stored codes: 1 finds the unpaid orders, 2
        // those with a debt, and 0 applies no status filter. Changing the box is followed by a
        // click on search, which reads it.
        w.cbbSKZT->setCurrentIndex(2);
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        QCOMPARE(listed(w), QStringList { B });
        QCOMPARE(w.cxGrid1Footer->text(w.qryWX->fieldIndex("ZDBH")), QString("共1单"));

        w.cbbSKZT->setCurrentIndex(1);
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        // F has the same status as E and A but is still held back by the date range.
        QCOMPARE(listed(w), (QStringList { E, A }));

        // Without the date filter every order is listed and the dates cannot be changed.
        w.cbbSKZT->setCurrentIndex(0);
        // One click switches the date filter off; a second click further down switches it on
        // again.
        QTest::mouseClick(w.chWX, Qt::LeftButton);
        QVERIFY(w.dtBegin->isReadOnly() && w.dtEnd->isReadOnly());
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        QCOMPARE(listed(w), (QStringList { F, E, D, C, B, A }));

        // A quote is searched for like any other character.
        QTest::keyClicks(w.dtKHMC, " O'B ");
        // The spaces typed around the text are dropped and a part of the name is enough, so the
        // search finds O'Brien's order.
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        QCOMPARE(listed(w), QStringList { B });
        w.dtKHMC->clear();

        // The plate of the second vehicle finds the orders of the first one too.
        QTest::keyClicks(w.dtCPHM, "b77"); // 沪B777, in any letter case
        QTest::keyClick(w.dtCPHM, Qt::Key_Return); // Enter in a filter box searches
        // The plate belongs to vehicle 00002, used by C. Its owner also has vehicle 00001, used by
        // F, E and A, so all four are listed, while D with its unknown customer is not.
        QCOMPARE(listed(w), (QStringList { F, E, C, A }));
        QCOMPARE(rec.take(), QStringList());

        w.dtCPHM->clear();
        QTest::mouseClick(w.chWX, Qt::LeftButton);
        QVERIFY(!w.dtBegin->isReadOnly());
        w.dtBegin->setDate(QDate(2021, 1, 21));
        w.dtEnd->setDate(QDate(2021, 1, 22));
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        // Both ends of the range count: F lies on the first day and A on the last.
        QCOMPARE(listed(w), (QStringList { F, A }));
    }

    void reversedDatesAreReportedAndListNothing()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The end date is still the 29th, so moving the start to the 30th is enough to reverse the
        // range.
        w.dtBegin->setDate(QDate(2021, 1, 30));
        // Focus is first put on the button, so finding it in the start date box afterwards shows
        // that the search moved it there.
        w.btnSS->setFocus();
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "开始时间不能晚于结束时间，请重新选择开始时间！" });
        // The focus change may need a turn of the event loop, so the check is retried until it
        // holds or times out.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.dtBegin));
        // The rows found at opening are cleared as well: a refused search must not leave old
        // orders that the buttons could act on.
        QCOMPARE(w.qryWX->rowCount(), 0);
        QVERIFY(!w.btnSK->isEnabled());
        QVERIFY(!w.btnSKXQ->isEnabled());
        QCOMPARE(w.cxGrid1Footer->text(w.qryWX->fieldIndex("ZDBH")), QString("共0单"));
        // The empty list says what to try; rows found hide it.
        auto* hint = w.cxGrid1->viewport()->findChild<QLabel*>("lblEmptyHint");
        QVERIFY(hint && hint->isVisible());
        QVERIFY(hint->text().startsWith("没有符合条件的维修单"));
        w.dtBegin->setDate(QDate(2021, 1, 1));
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        QVERIFY(w.qryWX->rowCount() > 0);
        QVERIFY(!hint->isVisible());
    }

    // Walks the current row through orders of different status and checks what the collect button
    // offers. Status 3 disables it, 1 offers collection, 2 offers repayment, and an unknown status
    // keeps whatever caption was there before.
    void buttonRuleFollowsTheRow()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int zdbh = w.qryWX->fieldIndex("ZDBH");
        struct Step {
            QString order;
            bool enabled;
            bool visible;
            QString caption;
        };
        // The order of the steps matters. D appears twice with different captions because it
        // inherits the previous one: collection after C, repayment after B. Sorting or shortening
        // this table would lose that check.
        const Step steps[] = {
            { E, true, true, "收款 (F9)" },
            { C, false, true, "收款 (F9)" }, // disabled, never hidden: the buttons below keep their places
            { D, true, true, "收款 (F9)" },
            { B, true, true, "还款 (F10)" },
            { D, true, true, "还款 (F10)" },
            { A, true, true, "收款 (F9)" },
        };
        for (const Step& s : steps) {
            clickCell(w.cxGrid1, rowOf(w.qryWX, s.order), zdbh);
            QCOMPARE(w.qryWX->text("ZDBH"), s.order);
            QCOMPARE(w.btnSK->isEnabled(), s.enabled);
            QCOMPARE(!w.btnSK->isHidden(), s.visible);
            QCOMPARE(w.btnSK->text(), s.caption);
            QVERIFY(w.btnSKXQ->isEnabled());
        }
        // A failed search leaves nothing to act on.
        clickCell(w.cxGrid1, rowOf(w.qryWX, B), zdbh);
        QTest::keyClicks(w.dtKHMC, "nobody");
        QTest::mouseClick(w.btnSS, Qt::LeftButton);
        QVERIFY(!w.btnSK->isEnabled());
        QCOMPARE(w.btnSK->text(), QString("收款 (F9)"));
        QVERIFY(!w.btnSKXQ->isEnabled());
        // The handlers are called directly because a disabled button ignores clicks. The marker in
        // gZDBH shows that with no current order they return before choosing one.
        gZDBH = QStringLiteral("untouched");
        w.btnSKClick();
        w.btnSKXQClick();
        QCOMPARE(gZDBH, QString("untouched"));
    }

    void collectionDialogFigures()
    {
        MessageRecorder rec;
        // The dialog takes its order and total from these globals when it is constructed, so both
        // are set first.
        gZDBH = A;
        gHJJE = M("350");
        TfrmSF dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), QString("收费"));
        QCOMPARE(dlg.lblZJJE->text(), QString("350.00元"));
        QCOMPARE(dlg.dtYSJE->value(), M("350"));
        QCOMPARE(dlg.dtSSJE->value(), M("350"));
        QCOMPARE(dlg.dtSYJE->value(), M("350"));
        // Discount and change start blank rather than 0, and no debt text appears until something
        // is entered.
        QVERIFY(dlg.dtYHJE->isBlank() && dlg.dtZLJE->isBlank());
        QCOMPARE(dlg.lblQK->text(), QString());
        QCOMPARE(dlg.cbbFKSBH->currentText(), QString("现金"));
        QVERIFY(dlg.chSK->isChecked()); // no settings file yet
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.dtSSJE));
        QCOMPARE(dlg.dtYSJE->text(), QString("350.00"));

        // A discount sets what is receivable, received and tendered at once.
        type(dlg.dtYHJE, "50");
        QCOMPARE(dlg.dtYSJE->value(), M("300"));
        QCOMPARE(dlg.dtSSJE->value(), M("300"));
        QCOMPARE(dlg.dtSYJE->value(), M("300"));
        // The receivable sets the discount back.
        type(dlg.dtYSJE, "320");
        QCOMPARE(dlg.dtYHJE->value(), M("30"));
        QCOMPARE(dlg.dtSSJE->value(), M("320"));
        QCOMPARE(dlg.lblQK->text(), QString("欠款：0.00"));
        // Change and debt follow what is received and tendered.
        type(dlg.dtSYJE, "500");
        QCOMPARE(dlg.dtZLJE->value(), M("180"));
        // The tendered 500 typed by hand stays, so change becomes 500 - 300.5 = 199.5 and the debt
        // 320 - 300.5 = 19.50.
        type(dlg.dtSSJE, "300.5");
        QCOMPARE(dlg.dtZLJE->value(), M("199.5"));
        QCOMPARE(dlg.lblQK->text(), QString("欠款：19.50"));

        // Enter goes on in tab order; 应收 and 优惠 are not on the way.
        dlg.dtSSJE->setFocus();
        QTest::keyClick(dlg.dtSSJE, Qt::Key_Return);
        // From received, Enter leads to tendered. Leaving the box also formats the typed 300.5 as
        // 300.50.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.dtSYJE));
        QCOMPARE(dlg.dtSSJE->text(), QString("300.50"));

        // Letters cannot be typed into an amount.
        type(dlg.dtSSJE, "abc");
        QVERIFY(dlg.dtSSJE->isBlank());

        // F5 closes without confirming; the unticked 打印 is remembered.
        QTest::mouseClick(dlg.chSK, Qt::LeftButton);
        QVERIFY(!dlg.chSK->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!gOK);
        // The print preference is saved on closing even though nothing was confirmed, while the
        // receipts table stays empty.
        QVERIFY(!Receivables::readPrintPreference());
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
    }

    // Through the browser: what the dialog hands back is written, the list is searched again.
    void collectionThroughBrowser_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("order"); // YSJE,YHJE,SSJE,QKJE,SKZT
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("button");
        QTest::newRow("full") << ""
                              << "" << true << "3500000,0,3500000,0,3"
                              << "现金:350;欠款:0"
                              << "";
        QTest::newRow("partial") << ""
                                 << "300" << false << "3500000,0,3000000,500000,2"
                                 << "现金:300;欠款:50"
                                 << "还款 (F10)";
        QTest::newRow("discount") << "50"
                                  << "" << true << "3000000,500000,3000000,0,3"
                                  << "现金:300;欠款:0"
                                  << "";
        // Fractions on both sides: 350 - 0.5 = 349.50 receivable, less 200.25 received leaves
        // 149.25, stored as 1492500.
        QTest::newRow("discount and debt") << "0.5"
                                           << "200.25" << false << "3495000,5000,2002500,1492500,2"
                                           << "现金:200.25;欠款:149.25"
                                           << "还款 (F10)";
    }
    void collectionThroughBrowser()
    {
        QFETCH(QString, discount);
        QFETCH(QString, received);
        QFETCH(bool, print);
        QFETCH(QString, order);
        QFETCH(QString, memo);
        QFETCH(QString, button);
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        // The button acts on the dataset's current row, so moving the dataset is enough and no
        // click in the grid is needed.
        w.qryWX->moveTo(rowOf(w.qryWX, A));
        // Set through the last argument of whenShown. Without this check a dialog that did not
        // open would skip the callback, and with it the checks inside, unnoticed.
        bool ran = false;
        // Must be queued before the click, because the click does not return until the dialog is
        // closed. A failing QCOMPARE in here leaves only the lambda, and the test function goes on
        // after the click.
        whenShown<TfrmSF>(
            [&](TfrmSF* dlg) {
                QCOMPARE(gZDBH, A);
                if (!discount.isEmpty())
                    type(dlg->dtYHJE, discount);
                if (!received.isEmpty())
                    type(dlg->dtSSJE, received);
                // The tick box is toggled only where it differs from the wanted state, since its
                // starting state comes from the saved preference.
                if (dlg->chSK->isChecked() != print)
                    QTest::mouseClick(dlg->chSK, Qt::LeftButton);
                QTest::mouseClick(dlg->btnQD, Qt::LeftButton);
            },
            &ran);
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        // In SQL, joining with NULL gives NULL, so this comparison also fails if any of the five
        // amounts or the status was left unset.
        QCOMPARE(
            sqlValue(
                "SELECT YSJE || ',' || YHJE || ',' || SSJE || ',' || QKJE || ',' || SKZT FROM WX WHERE ZDBH=?", { A })
                .toString(),
            order);
        // SKLB 1 marks a collection and 2 a repayment. The number is the first of the fixed day,
        // and the memo records the method, the amount and the remaining debt without trailing
        // zeros.
        QCOMPARE(sqlValue("SELECT SKBH || '|' || SKLB || '|' || BZ FROM SK WHERE YDBH=?", { A }).toString(),
            "SK_202101290001|1|" + memo);
        // The order is selected again, with the button its new status asks for.
        QCOMPARE(w.qryWX->text("ZDBH"), A);
        QCOMPARE(w.cxGrid1->currentIndex().row(), rowOf(w.qryWX, A));
        QVERIFY(!w.btnSK->isHidden());
        QCOMPARE(w.btnSK->isEnabled(), !button.isEmpty());
        if (!button.isEmpty())
            QCOMPARE(w.btnSK->text(), button);
        // Printed once, after the receipt was written, when asked.
        QCOMPARE(m_prints, print ? (Prints { { A, "1" } }) : Prints());
        QCOMPARE(Receivables::readPrintPreference(), print);
    }

    // 打印收据, ticked once, prints the receipt slip after 收费 and after 还款; an order of 0 is closed by
    // 确定 alone, and a debt written off whole with a repayment of 0.
    void receiptSlipsAndZeroAmounts()
    {
        MessageRecorder rec;
        QTemporaryDir out;
        const QString pdf = out.filePath("slip.pdf");
        // Sends slips to a PDF file whose text can be searched. The path is captured by value, so
        // the factory keeps its own copy.
        ReportPrint::setPrinterFactory([pdf]() {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        // Restores the printer even when a check fails, because QVERIFY and QCOMPARE return from
        // the function at once.
        const auto restore = qScopeGuard([] { ReportPrint::setPrinterFactory({}); });
        // Done before the browser is constructed so that its first search already reads the total
        // of 0.
        sqlExec("UPDATE WX SET HJJE=0 WHERE ZDBH=?", { A });
        TfrmSKGL w(*m_dm);
        w.qryWX->moveTo(rowOf(w.qryWX, A));
        whenShown<TfrmSF>([&](TfrmSF* dlg) {
            // With nothing receivable the proposed amount is 0 and is accepted. With 350
            // receivable the same 0 is refused, as dialogsRefuse shows.
            QCOMPARE(dlg->dtSSJE->value(), Money());
            QVERIFY(!dlg->chSJ->isChecked());
            QTest::mouseClick(dlg->chSJ, Qt::LeftButton);
            QTest::mouseClick(dlg->btnQD, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT SKZT || '|' || SSJE FROM WX WHERE ZDBH=?", { A }).toString(), QString("3|0"));
        QVERIFY(pdfText(pdf).contains("SK_202101290001"));
        QVERIFY(Receivables::readReceiptPreference());

        // Removing the file makes the next check prove that a new slip was printed, not that the
        // old one is still there.
        QVERIFY(QFile::remove(pdf));
        w.qryWX->moveTo(rowOf(w.qryWX, B));
        whenShown<TfrmHK>([&](TfrmHK* dlg) {
            QVERIFY(dlg->chSJ->isChecked()); // remembered
            // Nothing repaid and the whole 50 written off is accepted: the debt becomes 0, the
            // write-off is stored as 500000 and the status as settled.
            type(dlg->dtBCHK, "0");
            type(dlg->dtHZ, "50");
            QTest::mouseClick(dlg->cxButton1, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT SKZT || '|' || HZJE || '|' || QKJE FROM WX WHERE ZDBH=?", { B }).toString(),
            QString("3|500000|0"));
        const QString slip = pdfText(pdf);
        QVERIFY2(slip.contains("HK_202101290001") && slip.contains("50.00"), qPrintable(slip));

        // 收款详情 prints the chosen receipt's slip again.
        QVERIFY(QFile::remove(pdf));
        // The details window is opened without the browser here, so the order has to be put in the
        // global first.
        gZDBH = B;
        TfrmSKXQ details;
        // The reprint works on the current row of the receipt list; row 0 is the repayment just
        // made, B's only receipt.
        details.cxGrid1->setCurrentIndex(details.cxGrid1->model()->index(0, 0));
        click(details.btnDYSJ);
        QVERIFY(pdfText(pdf).contains("HK_202101290001"));
    }

    // Cancelling leaves order, receipts and printing untouched, but the tick box is remembered all
    // the same. The saved preference starts as false so that a change to true can be told from the
    // default.
    void cancelledCollectionWritesNothing()
    {
        MessageRecorder rec;
        Receivables::writePrintPreference(false);
        TfrmSKGL w(*m_dm);
        w.qryWX->moveTo(rowOf(w.qryWX, E));
        whenShown<TfrmSF>([&](TfrmSF* dlg) {
            QVERIFY(!dlg->chSK->isChecked());
            QTest::mouseClick(dlg->chSK, Qt::LeftButton);
            QTest::mouseClick(dlg->btnQX, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH=?", { E }).toString(), QString("1"));
        QVERIFY(m_prints.isEmpty());
        // The next dialog opens with 打印 ticked.
        bool ticked = false;
        whenShown<TfrmSF>([&](TfrmSF* dlg) { ticked = dlg->chSK->isChecked(); });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QVERIFY(ticked);

        // A settings file holding garbage opens ticked and breaks nothing.
        QFile f(Receivables::printSettingsPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length 12 is given because the text holds a zero byte. Without it QByteArray would
        // stop there and write just the two bytes before it.
        f.write(QByteArray("\xff\xfe\x00[KV\nSK==\n", 12).repeated(40));
        f.close();
        whenShown<TfrmSF>([&](TfrmSF* dlg) { ticked = dlg->chSK->isChecked(); });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QVERIFY(ticked);
    }

    void failedCollectionKeepsTheDialog()
    {
        MessageRecorder rec;
        // Makes the insert of the receipt fail inside the database, which checks that the order
        // and its receipt are written together or not at all.
        sqlExec("CREATE TRIGGER no_receipts BEFORE INSERT ON SK BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        TfrmSKGL w(*m_dm);
        w.qryWX->moveTo(rowOf(w.qryWX, A));
        bool ran = false;
        whenShown<TfrmSF>(
            [&](TfrmSF* dlg) {
                type(dlg->dtSSJE, "300");
                QTest::mouseClick(dlg->btnQD, Qt::LeftButton);
                // Taking the messages also empties the recorder, so the check after the dialog
                // closes sees only what the second attempt reported.
                const QStringList shown = rec.take();
                QCOMPARE(shown.size(), 2);
                QVERIFY(shown[0].startsWith("出错"));
                QCOMPARE(shown[1], QString("收款未完成，数据未做任何修改"));
                // Status still 1 and the received amount still NULL. COALESCE is needed because a
                // bare NULL would turn the whole joined text into NULL.
                QCOMPARE(sqlValue("SELECT SKZT || COALESCE(SSJE, 'null') FROM WX WHERE ZDBH=?", { A }).toString(),
                    QString("1null"));
                QVERIFY(m_prints.isEmpty());
                // Still open with what was typed: 确定 again, once the cause is gone, collects it once.
                QVERIFY(dlg->isVisible());
                QCOMPARE(dlg->dtSSJE->value(), M("300"));
                sqlExec("DROP TRIGGER no_receipts");
                QTest::mouseClick(dlg->btnQD, Qt::LeftButton);
                QVERIFY(!dlg->isVisible());
            },
            &ran);
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        // Exactly one receipt: the failed attempt left none behind and the second did not write
        // twice.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK WHERE YDBH=?", { A }).toInt(), 1);
        QCOMPARE(sqlValue("SELECT SKZT || '|' || SSJE FROM WX WHERE ZDBH=?", { A }).toString(),
            QString("2|%1").arg(M("300").raw()));
        // Reads the browser's own row, so the list was searched again after the successful attempt
        // and does not show the old status.
        QCOMPARE(w.qryWX->value(rowOf(w.qryWX, A), "SKZT").toString(), QString("2"));
    }

    // 793.83 less 3.83, 500 received now: 收银 follows the cash part, 找零 never shows money the customer
    // did not give; part by 微信 and part in cash in one collection, refused below the cash part.
    void collectionAtTheTill()
    {
        MessageRecorder rec;
        // 793.83 less the discount of 3.83 makes 790 receivable, and 500 received leaves the 290
        // owed that is checked below.
        sqlExec("UPDATE WX SET HJJE=7938300 WHERE ZDBH=?", { A });
        TfrmSKGL w(*m_dm);
        QVERIFY(showActive(w));
        w.qryWX->moveTo(rowOf(w.qryWX, A));
        bool ran = false;
        whenShown<TfrmSF>(
            [&](TfrmSF* d) {
                QVERIFY(QTest::qWaitForWindowActive(d)); // typed into as the active window
                // Change is a computed figure: it can neither be edited nor reached with Tab or
                // the mouse.
                QVERIFY(d->dtZLJE->isReadOnly() && d->dtZLJE->focusPolicy() == Qt::NoFocus);
                type(d->dtYHJE, "3.83");
                type(d->dtSSJE, "500");
                // Tendered follows the 500 received. The exact amount gives no change, and the box
                // stays blank instead of showing 0.
                QCOMPARE(d->dtSYJE->value(), M("500"));
                QVERIFY(d->dtZLJE->isBlank());
                QCOMPARE(d->lblQK->text(), QString("欠款：290.00"));
                // 微信 300 of it: the cash part, and so 收银, is 200.
                d->cbbFKSBH2->setCurrentIndex(d->cbbFKSBH2->findText("微信"));
                type(d->dtFKJE2, "300");
                // The first part is what the second leaves over, 500 - 300 = 200. It becomes
                // read-only, so the two parts cannot stop adding up to the amount received.
                QCOMPARE(d->dtFKJE->value(), M("200"));
                QVERIFY(d->dtFKJE->isReadOnly());
                QCOMPARE(d->dtSYJE->value(), M("200"));
                QVERIFY(d->dtZLJE->isBlank());
                // Less cash than the cash part is refused at 确定.
                type(d->dtSYJE, "100");
                // 100 tendered against a cash part of 200 would be -100; the change stays blank
                // instead of turning negative.
                QVERIFY(d->dtZLJE->isBlank());
                click(d->btnQD);
                QCOMPARE(rec.take(), QStringList { "收银金额 100.00 元少于现金部分 200.00 元，请检查收银金额！" });
                QVERIFY(d->isVisible());
                // Asks the dialog for its own focus child, which does not depend on which window
                // is active at the moment.
                QCOMPARE(d->focusWidget(), static_cast<QWidget*>(d->dtSYJE)); // the box to put right
                type(d->dtSYJE, "250");
                // Change is counted against the cash part and not the whole amount: 250 - 200 =
                // 50.
                QCOMPARE(d->dtZLJE->value(), M("50"));
                if (d->chSK->isChecked())
                    click(d->chSK);
                click(d->btnQD);
            },
            &ran);
        click(w.btnSK);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        DataSet r;
        // One collection by two methods writes two receipts. Ordering by ID puts the cash part
        // first, as the checks by row number need.
        QVERIFY(OpenQuery(r, "SELECT SKBH, SK, QK, FKBH, SKPC, SYJE, ZLJE FROM SK WHERE YDBH=? ORDER BY ID", { A }));
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(Money::fromVariant(r.value(0, "SK")), M("200"));
        QCOMPARE(r.value(0, "FKBH").toString(), QString("00001"));
        QCOMPARE(Money::fromVariant(r.value(0, "SYJE")), M("250"));
        QCOMPARE(Money::fromVariant(r.value(0, "ZLJE")), M("50"));
        QCOMPARE(Money::fromVariant(r.value(1, "SK")), M("300"));
        // The debt after the last part is the order's debt, 790 - 200 - 300 = 290.
        QCOMPARE(Money::fromVariant(r.value(1, "QK")), M("290"));
        // Both rows carry the number of the first receipt in SKPC, which ties the parts of one
        // collection together.
        QCOMPARE(r.value(1, "SKPC").toString(), r.value(0, "SKBH").toString());
        QCOMPARE(sqlValue("SELECT SKZT || '|' || QKJE FROM WX WHERE ZDBH=?", { A }).toString(),
            QString("2|%1").arg(M("290").raw()));
    }

    // A repayment by two methods from the keyboard: F10, 微信 20 of the 50, the cash part tendered with 50.
    void splitRepaymentByKeyboard()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        QVERIFY(showActive(w));
        // B must not be on the top row, or the later check that it is still current could pass
        // merely because the first row is.
        QVERIFY(rowOf(w.qryWX, B) > 0);
        w.qryWX->moveTo(rowOf(w.qryWX, B));
        bool ran = false;
        whenShown<TfrmHK>(
            [&](TfrmHK* d) {
                QVERIFY(QTest::qWaitForWindowActive(d));
                QVERIFY(d->dtZL->isBlank());
                d->cbbFKBH2->setCurrentIndex(d->cbbFKBH2->findText("微信"));
                type(d->dtFKJE2, "20");
                // 50 owed less 20 by the second method leaves 30 in cash, and the tendered box
                // follows that part, not the full 50.
                QCOMPARE(d->dtFKJE->value(), M("30"));
                QCOMPARE(d->dtSYJE->value(), M("30")); // the cash part
                type(d->dtSYJE, "50");
                QCOMPARE(d->dtZL->value(), M("20"));
                if (d->chSJ->isChecked())
                    click(d->chSJ);
                // Ctrl+Enter in an amount box confirms the dialog, where plain Enter would not be
                // enough to show the shortcut.
                QTest::keyClick(d->dtSYJE, Qt::Key_Return, Qt::ControlModifier);
            },
            &ran);
        // The key goes to the grid, so the shortcut must work while the list has the focus. F10 is
        // the key named in the repayment caption.
        QTest::keyClick(w.cxGrid1, Qt::Key_F10);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        // The inner query sorts by ID before the rows are joined into one text. The debt runs down
        // from part to part: 50 - 30 = 20, stored as 200000, then 20 - 20 = 0.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("SKBH || ':' || FKBH || ':' || SK || ':' || QK || ':' || SKPC")
                     + " FROM (SELECT * FROM SK WHERE YDBH=? ORDER BY ID) T", { B })
                     .toString(),
            QString("HK_202101290001:00001:300000:200000:HK_202101290001,HK_202101290002:00002:200000:0:HK_202101290001"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH=?", { B }).toString(), QString("3"));
        QCOMPARE(w.qryWX->text("ZDBH"), B); // still the order repaid, for F11 next
        QCOMPARE(w.qryWX->text("SKZT"), QString("3"));
        // Tendered and change are stored with the cash receipt: 50 given for 30 returns 20.
        QCOMPARE(sqlValue("SELECT SYJE || '/' || ZLJE FROM SK WHERE SKBH='HK_202101290001'").toString(),
            QString("%1/%2").arg(M("50").raw()).arg(M("20").raw()));
    }

    void repaymentDialogFigures()
    {
        MessageRecorder rec;
        // Repayment needs only the order number; the dialog reads the debt itself and publishes it
        // in gQKYE.
        gZDBH = B;
        TfrmHK dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), QString("还款"));
        QCOMPARE(dlg.lblQKJE->text(), QString("50.00元"));
        QCOMPARE(gQKYE, M("50"));
        // The whole debt is proposed, so the amount left reads 0.00 until something smaller is
        // typed.
        QCOMPARE(dlg.dtBCHK->value(), M("50"));
        QCOMPARE(dlg.lblQK->text(), QString("0.00"));
        QVERIFY(dlg.dtZL->isReadOnly() && dlg.dtZL->isEnabled()); // worked out, shown readable
        QCOMPARE(dlg.cbbFKBH->currentText(), QString("现金"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.dtBCHK));

        type(dlg.dtSYJE, "100");
        type(dlg.dtBCHK, "30");
        // Change is 100 - 30 = 70, while the remaining debt ignores the cash tendered: 50 - 30 =
        // 20.
        QCOMPARE(dlg.dtZL->value(), M("70"));
        QCOMPARE(dlg.lblQK->text(), QString("20.00"));
        type(dlg.dtHZ, "5.5");
        // A write-off lowers the remaining debt like a payment: 50 - 30 - 5.5 = 14.50.
        QCOMPARE(dlg.lblQK->text(), QString("14.50"));

        QTest::mouseClick(dlg.cxButton2, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!gOK);
    }

    // What the collection and repayment dialogs refuse: the message once, the dialog stays open with the
    // cursor in the box to put right, and nothing is written.
    void dialogsRefuse_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("first"); // 优惠金额 / 本次还款
        QTest::addColumn<QString>("second"); // 实收金额 / 坏账金额
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString notPositive = "实收金额不能等于小于0，输入错误，请检查！";
        QTest::newRow("收费: nothing received") << "SF" << "0" << "0" << notPositive << "dtSSJE";
        QTest::newRow("收费: negative") << "SF" << "0" << "-5" << notPositive << "dtSSJE";
        // One cent above the receivable is enough to be refused, so the limit is tested right at
        // its edge.
        QTest::newRow("收费: above receivable")
            << "SF" << "0" << "350.01" << "实收金额 350.01 元大于应收金额 350.00 元：实收不能大于应收，请改小实收或改大应收！" << "dtSSJE";
        // A discount above the total leaves nothing that can be received.
        QTest::newRow("收费: discount above total") << "SF" << "400" << "-50" << notPositive << "dtSSJE";
        const QString tooMuch = "本次还款+坏账金额不能大于欠款余额,请正确输入本次还款";
        QTest::newRow("还款: nothing repaid") << "HK" << "0" << "0" << "本次还款必须大于0，输入错误，请检查！" << "dtBCHK";
        QTest::newRow("还款: negative") << "HK" << "-1" << "0" << "本次还款必须大于0，输入错误，请检查！" << "dtBCHK";
        QTest::newRow("还款: negative write-off") << "HK" << "10" << "-1" << "坏账金额必须大于等于0，输入错误，请检查！" << "dtHZ";
        // Each amount alone fits into the debt of 50, but 40 + 20 = 60 does not: the limit applies
        // to the sum.
        QTest::newRow("还款: with write-off above debt") << "HK" << "40" << "20" << tooMuch << "dtBCHK";
        QTest::newRow("还款: above debt") << "HK" << "50.01" << "" << tooMuch << "dtBCHK";
    }
    void dialogsRefuse()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        MessageRecorder rec;
        // Owns whichever dialog the row names. It is shown without blocking, so the test can type,
        // click and check in sequence and needs no whenShown callback.
        std::unique_ptr<QDialog> dlg;
        QAbstractButton* ok = nullptr;
        if (dialog == "SF") {
            gZDBH = A;
            // E's or another order's total could be left here by an earlier test, so the global is
            // set together with the order number.
            gHJJE = M("350");
            auto* sf = new TfrmSF;
            dlg.reset(sf);
            QVERIFY(showActive(*sf));
            type(sf->dtYHJE, first);
            type(sf->dtSYJE, "1000"); // cash tendered does not count
            type(sf->dtSSJE, second);
            ok = sf->btnQD;
        } else {
            gZDBH = B;
            auto* hk = new TfrmHK;
            dlg.reset(hk);
            QVERIFY(showActive(*hk));
            type(hk->dtBCHK, first);
            type(hk->dtHZ, second);
            ok = hk->cxButton1;
        }
        // Moves the cursor away from the amount boxes; otherwise the last box typed into would
        // still have it and the focus check would prove nothing.
        ok->setFocus();
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { message });
        QVERIFY(dlg->isVisible());
        QVERIFY(!gOK);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
    }

    // 150.40 collected 100.30, then repaid in two steps through the screens: settled exactly.
    void repaymentsToSettlementThroughBrowser()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        w.qryWX->moveTo(rowOf(w.qryWX, E));
        whenShown<TfrmSF>([&](TfrmSF* dlg) {
            type(dlg->dtSSJE, "100.30");
            // Printing is ticked by default with a fresh settings file; this click unticks it,
            // which the check for no prints near the end relies on.
            QTest::mouseClick(dlg->chSK, Qt::LeftButton);
            QTest::mouseClick(dlg->btnQD, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QCOMPARE(w.btnSK->text(), QString("还款 (F10)"));

        QString shown;
        whenShown<TfrmHK>([&](TfrmHK* dlg) {
            shown = dlg->lblQKJE->text();
            type(dlg->dtBCHK, "20.05");
            // Position 1 is the second payment method, 微信, as the memo of this receipt confirms
            // below.
            dlg->cbbFKBH->setCurrentIndex(1);
            QTest::mouseClick(dlg->cxButton1, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        // 150.40 - 100.30 = 50.10 owed. Repaying 20.05 then leaves 30.05, figures that would show
        // any rounding in the stored amounts.
        QCOMPARE(shown, QString("50.10元"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH=?", { E }).toString(), QString("2"));
        // The selection is not restored after a repayment; the order is picked again.
        w.qryWX->moveTo(rowOf(w.qryWX, E));
        Money proposed;
        whenShown<TfrmHK>([&](TfrmHK* dlg) {
            shown = dlg->lblQKJE->text();
            proposed = dlg->dtBCHK->value();
            QTest::mouseClick(dlg->cxButton1, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        QCOMPARE(shown, QString("30.05元"));
        QCOMPARE(proposed, M("30.05"));
        // The receipts add up to the total exactly, 100.30 + 20.05 + 30.05 = 150.40, with no debt
        // and no write-off left over.
        QCOMPARE(
            sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE || ',' || HZJE FROM WX WHERE ZDBH=?", { E }).toString(),
            QString("3,1504000,0,0"));
        // Collections and repayments are numbered separately: the first repayment of the day is HK
        // 0001 although a collection was written before it.
        QCOMPARE(sqlValue("SELECT group_concat(SKBH || ':' || BZ, ' ') FROM SK").toString(),
            QString("SK_202101290001:现金:100.3;欠款:50.1 HK_202101290001:微信:20.05;坏账:0 "
                    "HK_202101290002:现金:30.05;坏账:0"));
        w.qryWX->moveTo(rowOf(w.qryWX, E));
        QVERIFY(!w.btnSK->isEnabled());
        QVERIFY(m_prints.isEmpty());
        QCOMPARE(rec.take(), QStringList());

        // A write-off with the repayment settles too.
        w.qryWX->moveTo(rowOf(w.qryWX, B));
        whenShown<TfrmHK>([&](TfrmHK* dlg) {
            type(dlg->dtBCHK, "30");
            type(dlg->dtHZ, "20");
            QTest::mouseClick(dlg->cxButton1, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSK, Qt::LeftButton);
        // Received grows by the money only, 150 + 30 = 180. The 20 is kept apart as a write-off,
        // and together they make the 200 receivable.
        QCOMPARE(
            sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE || ',' || HZJE FROM WX WHERE ZDBH=?", { B }).toString(),
            QString("3,1800000,0,200000"));
        QCOMPARE(sqlValue("SELECT SK || ',' || QK || ',' || HZ || ',' || BZ FROM SK WHERE YDBH=?", { B }).toString(),
            QString("300000,0,200000,现金:30;坏账:20"));
    }

    void receiptDetails()
    {
        MessageRecorder rec;
        // The receipts are written through the functions below the screens: order, receivable,
        // discount, received and payment method.
        QVERIFY(Receivables::collect({ E, M("150.40"), M("0"), M("100.30"), "00002" }));
        // Here the fields are order, debt, repaid, written off and method. 30 + 20.10 equals the
        // debt of 50.10, so this settles the order.
        QVERIFY(Receivables::repay({ E, M("50.10"), M("30"), M("20.10"), "00001" }));
        sqlExec("UPDATE SK SET FKBH='00009' WHERE SKLB='2'"); // a method no longer there
        TfrmSKGL w(*m_dm);
        w.qryWX->moveTo(rowOf(w.qryWX, E));
        // Set on the last line of the callback, so it also stays false when one of the checks in
        // there fails and returns early.
        bool checked = false;
        whenShown<TfrmSKXQ>([&](TfrmSKXQ* s) {
            QCOMPARE(s->windowTitle(), QString("收款详情"));
            QCOMPARE(s->lblKHMC->text(), QString("张三"));
            QCOMPARE(s->lblCPHM->text(), QString("京A12345"));
            QCOMPARE(s->lblZDBH->text(), E);
            QCOMPARE(s->lblSKZT->text(), QString("坏账")); // settled with a write-off
            QCOMPARE(s->lblHJJE->text(), QString("150.40"));
            // Money actually received, 100.30 + 30; the write-off of 20.10 is shown in its own
            // field.
            QCOMPARE(s->lblSSJE->text(), QString("130.30"));
            QCOMPARE(s->lblQKJE->text(), QString("0.00"));
            QCOMPARE(s->lblHZJE->text(), QString("20.10"));
            QCOMPARE(s->lblZDSJ->text(), QString("2021-01-29 09:00:00"));
            QCOMPARE(s->qrySK->rowCount(), 2);
            auto cell = [&](int row, const char* field) {
                return s->qrySK->model()->index(row, s->qrySK->fieldIndex(field)).data().toString();
            };
            QCOMPARE(cell(0, "SKBH"), QString("SK_202101290001"));
            QCOMPARE(cell(0, "SKLB"), QString("收款"));
            // A collection has no write-off, and its cell is left empty instead of reading 0.00.
            QCOMPARE(cell(0, "HZ"), QString());
            QCOMPARE(cell(0, "FKMC"), QString("微信"));
            QCOMPARE(cell(1, "SKLB"), QString("还款"));
            // The receipt stays in the list although its payment method can no longer be looked
            // up; just the name is empty.
            QCOMPARE(cell(1, "FKMC"), QString());
            QCOMPARE(cell(1, "HZ"), QString("20.10"));
            QCOMPARE(s->cxGrid1Footer->text(s->qrySK->fieldIndex("SKBH")), QString("共2笔"));
            QCOMPARE(s->cxGrid1Footer->text(s->qrySK->fieldIndex("SK")), QString("130.30"));
            QCOMPARE(s->cxGrid1Footer->text(s->qrySK->fieldIndex("HZ")), QString("20.10"));
            // Under 欠款金额 the order's debt now (0), not the sum of what each receipt left (50.10).
            QCOMPARE(Money::fromVariant(s->qrySK->value(0, "QK")), M("50.10"));
            QCOMPARE(cell(0, "QK"), QString("50.10")); // an amount, shown as the others are
            QCOMPARE(cell(1, "QK"), QString("0.00"));
            QCOMPARE(s->cxGrid1Footer->text(s->qrySK->fieldIndex("QK")), QString("现欠 0.00"));
            QTest::mouseClick(s->btnTC, Qt::LeftButton);
            QVERIFY(!s->isVisible());
            checked = true;
        });
        QTest::mouseClick(w.btnSKXQ, Qt::LeftButton);
        QVERIFY(checked);

        // Never collected, and its customer row missing: empty name and amounts, the order's own plate.
        gZDBH = D;
        // The labels are filled in the constructor, so the window is read without being shown, and
        // gZDBH must be set before it is created.
        TfrmSKXQ s;
        QCOMPARE(s.lblKHMC->text(), QString());
        QCOMPARE(s.lblCPHM->text(), QString());
        QCOMPARE(s.lblSKZT->text(), QString("收款状态异常"));
        QCOMPARE(s.lblHJJE->text(), QString());
        QCOMPARE(s.qrySK->rowCount(), 0);
        QCOMPARE(s.cxGrid1Footer->text(s.qrySK->fieldIndex("SKBH")), QString("共0笔"));
        gZDBH = A;
        TfrmSKXQ s2;
        QCOMPARE(s2.lblSKZT->text(), QString("未收"));
        // Before collection the receivable is NULL and shown as empty text here, unlike the
        // browser, where empty amounts read 0.00.
        QCOMPARE(s2.lblYSJE->text(), QString());
        QCOMPARE(s2.lblHJJE->text(), QString("350.00"));
    }

    // Checks that a click on the order number, and not on another column, opens the editor with
    // that order in gZDBH.
    void orderNumberOpensTheEditor()
    {
        MessageRecorder rec;
        QStringList opened;
        // Stands in for the editor and notes the global at the moment of the call, which is how
        // the editor learns its order.
        SetOrderEditorOpener([&](QWidget*) { opened << gZDBH; });
        TfrmSKGL w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int zdbh = w.qryWX->fieldIndex("ZDBH");
        const int khmc = w.qryWX->fieldIndex("KHMC");
        clickCell(w.cxGrid1, rowOf(w.qryWX, C), khmc, true);
        QVERIFY(opened.isEmpty());
        clickCell(w.cxGrid1, rowOf(w.qryWX, C), zdbh, true);
        QCOMPARE(opened, QStringList { C });

        // The hand pointer over order numbers only.
        auto moveTo = [&](int column) {
            const QPoint p = w.cxGrid1->visualRect(w.qryWX->model()->index(0, column)).center();
            // The event is delivered straight to the viewport, so the real pointer does not have
            // to move. visualRect gives viewport coordinates, which is why the global position is
            // mapped from there.
            QMouseEvent move(QEvent::MouseMove, p, w.cxGrid1->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
            QApplication::sendEvent(w.cxGrid1->viewport(), &move);
            return w.cxGrid1->viewport()->cursor().shape();
        };
        QCOMPARE(moveTo(zdbh), Qt::PointingHandCursor);
        QCOMPARE(moveTo(khmc), Qt::ArrowCursor);
    }

    // No opener is set here, and cleanup has removed the one of the test before, so the click
    // opens the application's own editor window.
    void orderNumberOpensTheRealEditorOnThatOrder()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool ran = false;
        QString shown;
        bool single = false;
        whenShown<TfrmWX>(
            [&](TfrmWX* editor) {
                shown = editor->dbdtZDBH->text();
                // C has orders before and after it. With both the first and the last button
                // disabled, the editor has been given this one order and not the whole list.
                single = !editor->BtnFirst->isEnabled() && !editor->BtnLast->isEnabled();
            },
            &ran);
        clickCell(w.cxGrid1, rowOf(w.qryWX, C), w.qryWX->fieldIndex("ZDBH"), true);
        QVERIFY(ran);
        QCOMPARE(shown, C);
        QVERIFY(single);
    }

    // Each command hands over the current order, B. The button itself and the print action both
    // give mode 1, preview gives 2 and design 3, and the recorded list also checks their order.
    void printCommands()
    {
        MessageRecorder rec;
        TfrmSKGL w(*m_dm);
        w.qryWX->moveTo(rowOf(w.qryWX, B));
        QTest::mouseClick(w.btnPrint, Qt::LeftButton, {}, QPoint(10, w.btnPrint->height() / 2));
        w.NPreview->trigger();
        w.NDesign->trigger();
        w.NPrint->trigger();
        QCOMPARE(m_prints, (Prints { { B, "1" }, { B, "2" }, { B, "3" }, { B, "1" } }));
    }
};

// Supplies a main function that creates the application object and runs the private slots as
// tests. The include after it is needed because a class with Q_OBJECT defined in a source file has
// its meta-object code generated into that .moc file.
QTEST_MAIN(TestReceivablesUi)
#include "test_receivables_ui.moc"
