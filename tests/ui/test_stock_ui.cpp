/*
 * Drives the stock, supplier, purchase, stocktake, purchase order and payment windows by keys and
 * clicks, then reads the database to see what they wrote. Each test builds its own MessageRecorder
 * and TempDatabase first, so no rows pass from one test to the next. Messages are collected by the
 * recorder, and the answer to a question has to be set before the click that raises it. The tables
 * hold quantities in hundredths and money in ten-thousandths, so 400 is 4 pieces and 805000 is
 * 80.50, while the windows show the plain figures.
 */
#include "UiSupport.h"
#include "app/uMain.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "stock/StockLogic.h"
#include "stock/uCG.h"
#include "stock/uGYS.h"
#include "stock/uKC.h"
#include "stock/uKCYJ.h"
#include "stock/PurchaseOrders.h"
#include "stock/uCGDD.h"
#include "stock/uCGDDBJ.h"
#include "stock/PurchaseLinesEntry.h"
#include "stock/uPD.h"
#include "stock/uYFK.h"
#include "ui/GridFooter.h"
#include "ui/MoneyEdit.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

// Two parts, one service and one supplier, on a fixed day. It needs an open TempDatabase. No stock
// is written, so both parts start at nothing on hand and so below their safety stock.
void seed()
{
    // Document numbers carry the date, so the expected CG_20210129..., PD_20210129... and
    // DD_20210129... hold only while the clock stands on this day.
    Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 0)));
    // AQKC is in hundredths like the stock: P1 should not fall under 5 pieces, P2 not under 2. S1
    // is a service and is there to be left out of the lists and refused in purchases.
    sqlExec("INSERT INTO XM (XMBH, XMMC, GG, DWBH, XMLX, AQKC, HW) VALUES ('P1', '机油滤清器', 'W712', '00001', "
            "'配件', 500, 'A-01'), ('P2', '刹车片', '前', '00002', '配件', 200, 'B-02'), "
            "('S1', '更换机油', NULL, '00005', '服务', NULL, NULL)");
    sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '恒通配件')");
}

// Stock on hand is the sum of the ledger.
int ledgerMismatches()
{
    // Gives the number of items whose KCSL differs from their summed movements, so 0 means the two
    // agree. COALESCE on both sides lets an item with no stock value and no movements count as
    // equal instead of dropping out as NULL.
    return sqlValue("SELECT COUNT(*) FROM XM WHERE COALESCE(KCSL,0) <> "
                    "(SELECT COALESCE(SUM(SL),0) FROM KCLS WHERE KCLS.XMBH=XM.XMBH)")
        .toInt();
}

// Types a line into the purchase entry row: item, quantity, cost, Enter.
void typeLine(TfrmCG& w, const QString& item, const QString& quantity, const QString& cost)
{
    // The boxes are emptied before typing because a refused line can leave its text standing, and
    // new keys would be added to it.
    w.edtXMBH->setFocus();
    w.edtXMBH->clear();
    typeText(w.edtXMBH, item);
    QTest::keyClick(w.edtXMBH, Qt::Key_Tab);
    w.edtSL->clear();
    typeText(w.edtSL, quantity);
    w.edtDJ->setFocus();
    w.edtDJ->clear();
    typeText(w.edtDJ, cost);
    // Enter in the cost box is what submits the line; until then nothing is checked against the
    // expected messages.
    QTest::keyClick(w.edtDJ, Qt::Key_Return);
}

} // namespace

class TestStockUi : public QObject
{
    Q_OBJECT
private slots:
    // Whatever these writes leave must be what the program keeps.
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    // Qt Test runs this after each test, also after one that stopped at a failed check, so the day
    // fixed by seed() is not carried into the next.
    void cleanup()
    {
        Clock::setFixed({});
    }

    // Opens the stock window once through the main menu, to prove the button leads there, and then
    // builds a second one directly that the test can hold and drive.
    void mainWindowOpensStock()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        TfrmMain menu(dm);
        FIND(QPushButton, kc, &menu, "btnKC");
        QCOMPARE(kc->text(), QString("库存管理"));
        seed();
        bool opened = false;
        // Has to be registered before the click: opened is checked straight after it, so the
        // window must be shown and looked at while click() is still running.
        whenShown<TfrmKC>([](TfrmKC* w) { QCOMPARE(w->qryKC->rowCount(), 2); }, &opened);
        click(kc);
        QVERIFY(opened);
        TfrmKC w(dm);
        QCOMPARE(w.objectName(), QString("TfrmKC"));
        QVERIFY(showActive(w));
        // Parts only, with their movements below.
        QCOMPARE(w.qryKC->rowCount(), 2);
        QCOMPARE(w.grdKCFooter->text(w.qryKC->fieldIndex("XMBH")), QString("列出 2 / 共 2 种"));
        // Both parts have nothing on hand, against safety stocks of 5 and 2.
        QCOMPARE(w.grdKCFooter->text(w.qryKC->fieldIndex("AQKC")), QString("低于安全库存 2"));
        // Goes through the ledger, as the movement read below shows: one 盘点调整 with 3 on hand after
        // it.
        stockUp("P2", 3);
        sqlExec("UPDATE XM SET CBJ=25000 WHERE XMBH='P2'");
        // Stock and cost were changed in the database and not through the window, so it has to
        // read them again.
        w.refresh();
        QCOMPARE(w.grdKCFooter->text(w.qryKC->fieldIndex("KCJE")), QString("7.50")); // 3 at 2.50
        // P2 is the second row. Moving to it is what fills qryKCLS with that part's movements.
        QVERIFY(w.qryKC->moveTo(1));
        QCOMPARE(w.qryKCLS->rowCount(), 1);
        QCOMPARE(w.qryKCLS->text("LXMC"), QString("盘点调整"));
        // The query gives the stored number, 300, while its model gives the text for the grid, 3.
        // Both are checked because code that calculates with the value needs the first.
        QCOMPARE(w.qryKCLS->value("QMSL").toInt(), 300); // hundredths
        QCOMPARE(w.qryKCLS->model()->index(0, w.qryKCLS->fieldIndex("QMSL")).data().toString(), QString("3"));
        // P2 now has 3 against a safety stock of 2, which leaves P1 as the one low part.
        QCOMPARE(w.grdKCFooter->text(w.qryKC->fieldIndex("AQKC")), QString("低于安全库存 1"));
        // B-02 is P2's HW value and stands in no other seeded column, so a hit proves that the
        // search covers HW too.
        typeText(w.edtSearch, "B-02");
        QTest::keyClick(w.edtSearch, Qt::Key_Return);
        QCOMPARE(w.qryKC->rowCount(), 1);
        QCOMPARE(w.qryKC->text("XMBH"), QString("P2"));
        // The preference for stock below zero, kept in KVSet.ini.
        QVERIFY(w.chkFKC->isChecked());
        // The click alone changes the setting: Stock sees it at once, with no save step between.
        QTest::mouseClick(w.chkFKC, Qt::LeftButton);
        QVERIFY(!Stock::negativeStockAllowed());
    }

    // The order editor asks before a part goes below zero, and a declined save leaves the order as typed.
    void orderBelowZeroIsAsked()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
        stockUp("P1", 2);
        // 55000 is 5.50. The cost is set by hand so that the order line has a known figure to take
        // over.
        sqlExec("UPDATE XM SET CBJ=55000 WHERE XMBH='P1'");
        TfrmDataM dm;
        // A global, and the editor is given no order number in its constructor, so it is emptied
        // before the window is built.
        gZDBH.clear();
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        w.dbedtGZMS->setFocus(); // the last box of the header
        enter();
        QCOMPARE(focusName(), QString("edtXMBH")); // the first line\'s item cell, open
        keys("P1");
        enter();
        // Waits for the focus, since the move to the quantity cell may come on a later turn of the
        // event loop. Typing on at once could send the 3 to the wrong cell.
        QTRY_COMPARE(focusName(), QString("edtSL"));
        keys("3");
        enter();
        keys("80");
        enter();
        // The first save is declined. The editor must stay in Insert with no WX row written, so
        // that the same order can be saved again below without retyping.
        rec.answer(false);
        click(w.BtnSave);
        QCOMPARE(rec.titles(), QStringList { "库存不足" });
        QVERIFY(rec.takeOne().contains("“P1 机油滤清器” 现有 2，需要 3"));
        QCOMPARE(w.qryWX->state(), DataSet::State::Insert);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        rec.answer(true);
        click(w.BtnSave);
        QCOMPARE(rec.take().size(), 1);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        // 2 on hand less 3 used is -1, stored as -100.
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P1'").toInt(), -100);
        // The line keeps the part's cost of 5.50 from the time of the save, not the selling price
        // of 80 typed above.
        QCOMPARE(sqlValue("SELECT CBJ FROM WXL WHERE XMBH='P1'").toLongLong(), 55000LL);
        QCOMPARE(ledgerMismatches(), 0);
    }

    // Takes one supplier through add, refused save, save, refused delete and delete. seed() is
    // left out on purpose: the table must be empty for the new supplier to get number 00001.
    void suppliersOnTheFrame()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmGYS w;
        QVERIFY(showActive(w));
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        QCOMPARE(w.qryGYS->text("GYSBH"), QString("00001"));
        // The name is still empty. The save is refused but the new record stays open, so the
        // typing below goes on in it.
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "供应商名称不能为空值" });
        typeText(w.dbdtGYSMC, "恒通配件");
        typeText(w.dbdtDH, "0755-1234");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(w.qryGYS->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT GYSMC || '/' || DH FROM GYS WHERE GYSBH='00001'").toString(),
            QString("恒通配件/0755-1234"));
        // In use by a purchase: refused without a question.
        sqlExec("INSERT INTO CG (CGBH, GYSBH, CGLX, HJJE) VALUES ('CG_202101290001', '00001', '1', 0)");
        // Nothing may be waiting here, so that the message read after the click can only come from
        // the delete.
        QCOMPARE(rec.take(), QStringList());
        QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "此供应商已使用，不能删除！" });
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GYS").toInt(), 1);
        // With the purchase gone the same button no longer refuses but asks, and the answer set
        // below lets the delete through.
        sqlExec("DELETE FROM CG");
        rec.answer(true);
        QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "确实删除该数据？" });
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GYS").toInt(), 0);
    }

    // One window runs through refused lines, a purchase, a return, a fractional purchase and an
    // attempt to leave. The parts build on each other: the stock checked at the end is the sum of
    // the saves before it.
    void purchaseByKeyboard()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmCG w;
        QVERIFY(showActive(w));
        // Bad input is refused with a message and nothing is added.
        const struct {
            const char* item;
            // Quantities are kept in hundredths, so 1.255 has no exact stored form and is refused
            // rather than rounded.
            const char* quantity;
            const char* cost;
            const char* message;
        } refused[] = {
            { "P1", "-1", "5", "数量必须大于0" },
            { "P1", "abc", "5", "数量必须是数字，最多两位小数" },
            { "P1", "1.255", "5", "数量必须是数字，最多两位小数" },
            { "P1", "2", "-5", "单价不能小于0" },
            { "P1", "2", "abc", "单价必须是数字" },
            { "S1", "1", "5", "“S1”是服务项目，不能采购" },
            { "PX", "1", "5", "项目编号“PX”不存在" },
        };
        for (const auto& r : refused) {
            // An extra message from the round before would show up here and not be mistaken for
            // this round's.
            QCOMPARE(rec.take(), QStringList());
            typeLine(w, r.item, r.quantity, r.cost);
            QCOMPARE(rec.take(), QStringList { QString::fromUtf8(r.message) });
        }
        QCOMPARE(w.lineCount(), 0);

        QCOMPARE(rec.take(), QStringList());
        typeLine(w, "P1", "10", "5");
        typeLine(w, "P2", "4", "80.5");
        QCOMPARE(w.lineCount(), 2);
        // 4 at 80.5 is 322.00. With 10 at 5, which is 50.00, the total below comes to 372.00.
        QCOMPARE(w.grdLines->item(1, 5)->text(), QString("322.00"));
        QCOMPARE(w.lblHJJE->text(), QString("共 2 行    合计金额：372.00"));
        QCOMPARE(w.focusWidget(), w.edtXMBH); // ready for the next line
        // No supplier is chosen yet. The refused save must keep both lines, because the next one
        // goes through without typing them again.
        QVERIFY(!w.btnSaveClick());
        QCOMPARE(rec.take(), QStringList { "供应商不能为空值" });
        w.setSupplier("00001");
        QCOMPARE(rec.take(), QStringList());
        QVERIFY(w.btnSaveClick());
        QCOMPARE(rec.take(), QStringList { "采购单 CG_202101290001 已保存" });
        QCOMPARE(w.lineCount(), 0);
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P2'").toInt(), 400);
        // P2 had no stock before, so its cost is simply the price paid: 80.5 is stored as 805000.
        QCOMPARE(sqlValue("SELECT CBJ FROM XM WHERE XMBH='P2'").toLongLong(), 805000LL);
        QCOMPARE(w.qryCG->rowCount(), 1);
        QCOMPARE(w.qryCGL->rowCount(), 2);

        // A return beyond the stock asks first; declined, nothing is written.
        w.setReturn(true);
        // The same window now books returns, under their own title and the CT_ numbers.
        QCOMPARE(w.windowTitle(), QString("采购退货"));
        typeLine(w, "P2", "5", "80.5");
        QCOMPARE(rec.take(), QStringList());
        rec.answer(false);
        QVERIFY(!w.btnSaveClick());
        QCOMPARE(rec.titles(), QStringList { "库存不足" });
        QVERIFY(rec.takeOne().contains("“P2 刹车片” 现有 4，需要 5"));
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P2'").toInt(), 400);
        QCOMPARE(w.lineCount(), 1); // kept for the user to change
        // The refused line of 5 is removed first, otherwise the line of 1 would be added to it and
        // the return would still exceed the 4 on hand.
        w.btnDelLineClick();
        typeLine(w, "P2", "1", "80.5");
        QVERIFY(w.btnSaveClick());
        QCOMPARE(rec.take(), QStringList { "退货单 CT_202101290001 已保存" });
        // 4 less the 1 returned is 3.
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P2'").toInt(), 300);

        // Bulk by the litre: a fraction goes, except for a part sold whole.
        w.setReturn(false);
        w.setSupplier("00001");
        // 2.5 at 5 is 12.50. The quantity is shown without a trailing zero, the amount always here
        // with two decimals.
        typeLine(w, "P1", "2.5", "5");
        QCOMPARE(w.grdLines->item(0, 3)->text(), QString("2.5"));
        QCOMPARE(w.grdLines->item(0, 5)->text(), QString("12.50"));
        // ZJ marks P2 as counted in whole pieces. It is set while the window is open, and the line
        // typed next is already held to it.
        sqlExec("UPDATE XM SET ZJ=1 WHERE XMBH='P2'");
        typeLine(w, "P2", "0.5", "80");
        QCOMPARE(rec.take(), QStringList { "“P2 刹车片”按整件计，数量不能有小数" });
        // The focus returns to the box with the fault, and the P1 line entered before stays.
        QCOMPARE(w.focusWidget(), w.edtSL);
        QCOMPARE(w.lineCount(), 1);
        // P2 still stands in the entry row after the refusal. It is cleared so that the save is
        // about the P1 line alone.
        w.edtXMBH->clear();
        QVERIFY(w.btnSaveClick());
        // The second purchase of the day takes 0002: the return in between has its own series and
        // uses up no CG_ number.
        QCOMPARE(rec.take(), QStringList { "采购单 CG_202101290002 已保存" });
        // 10 from the first purchase and 2.5 from this one make 12.5, stored as 1250.
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P1'").toInt(), 1250);
        QCOMPARE(ledgerMismatches(), 0);

        // Leaving with lines typed asks first.
        typeLine(w, "P1", "1", "5");
        // No means stay: the window must still be visible after reject().
        rec.answer(false);
        w.reject();
        QCOMPARE(rec.take(), QStringList { "当前单据尚未保存，确定退出吗？" });
        QVERIFY(w.isVisible());
    }

    // Counts one of two parts and books it. Differences are only previewed in the grid until the
    // question is answered with yes, and a part left without a count keeps its stock.
    void stocktakeBooksCountedParts()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        stockUp("P1", 10);
        TfrmPD w;
        QVERIFY(showActive(w));
        // The service is not listed, so three seeded items give two rows.
        QCOMPARE(w.grdPD->rowCount(), 2);
        const int row = w.rowOf("P1");
        QCOMPARE(w.grdPD->item(row, 4)->text(), QString("10"));
        // Enters a count as a user does: F2 opens the cell's editor, which then has the focus, and
        // Enter commits the text to the cell.
        auto count = [&](int r, const QString& text) {
            w.grdPD->setCurrentCell(r, TfrmPD::CountedColumn);
            w.grdPD->setFocus();
            QTest::keyClick(w.grdPD, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            QVERIFY(editor);
            typeText(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        // A refused count leaves the cell empty, which means not counted, and not zero.
        count(row, "-3");
        QCOMPARE(rec.take(), QStringList { "实盘数量必须是不小于0的数字，最多两位小数" });
        QCOMPARE(w.grdPD->item(row, TfrmPD::CountedColumn)->text(), QString());
        QCOMPARE(rec.take(), QStringList());
        // Column 6 is the count less the book quantity: 7.75 - 10 = -2.25. Counting the same part
        // again replaces this, so 8 gives -2 and the summary still says one part counted.
        count(row, "7.75");
        QCOMPARE(w.grdPD->item(row, 6)->text(), QString("-2.25"));
        count(row, "8");
        QCOMPARE(w.grdPD->item(row, 6)->text(), QString("-2"));
        QCOMPARE(w.lblSummary->text(), QString("共 2 种，已盘 1 种，盘盈 0 种，盘亏 1 种"));
        const QString question = "已盘 1 种，其中 1 种与账面不符。\n差异将作为盘点调整记入库存，确定入账吗？";
        rec.answer(false); // not yet
        // Declined, nothing is booked and the count stays in the grid, so the second click asks
        // the very same question.
        QVERIFY(!w.btnBookClick());
        QCOMPARE(rec.take(), QStringList { question });
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P1'").toInt(), 1000);
        rec.answer(true);
        QVERIFY(w.btnBookClick());
        QCOMPARE(rec.take(), QStringList({ question, "盘点单 PD_202101290001 已入账，调整 1 种配件" }));
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P1'").toInt(), 800);
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P2'").toInt(), 0); // not counted, not touched
        // The row is looked up again, since booking has brought the grid up to date: the book
        // quantity is now the 8 that were counted.
        QCOMPARE(w.grdPD->item(w.rowOf("P1"), 4)->text(), QString("8"));
        QCOMPARE(ledgerMismatches(), 0);
    }

    // 生成采购单 drafts a purchase order for the supplier each part came from, booking nothing; in 采购订单
    // the delivery typed in 本次到货 is received, in parts, and the order is printed for the supplier.
    void lowStockDraftsPurchaseOrdersReceivedInParts()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // One piece is bought at 5.50. That purchase ties P1 to supplier 00001, which the draft
        // needs; P2 gets none and so stays out of the order.
        QVERIFY(Stock::savePurchase({ "00001", false, QString(), { { "P1", 100, M("5.50"), QString() } } }, false));
        TfrmKCYJ w;
        QVERIFY(showActive(w));
        QCOMPARE(w.qryKCYJ->rowCount(), 2);
        // The suggested quantity fills up to the safety stock: 5 less 1 on hand is 4, stored as
        // 400.
        QCOMPARE(w.qryKCYJ->value(0, "JYSL").toInt(), 400);
        bool ran = false;
        QStringList printed;
        // Stands in for the preview window, which would otherwise wait for a user. Each print adds
        // two entries, the title and then the page.
        TfrmCGDD::printPreview = [&printed](const QString& title, const QString& html, QWidget*) { printed << title << html; };
        whenShown<TfrmCGDD>([&](TfrmCGDD* o) {
            QCOMPARE(o->currentDDBH(), QString("DD_202101290001"));
            QCOMPARE(o->qryCGDD->text("ZTMC"), QString("已下单"));
            QCOMPARE(o->grdMX->rowCount(), 1);
            QCOMPARE(o->grdMX->item(0, 2)->text(), QString("4"));
            // Column 6 is the delivery to receive now. It starts at the whole open quantity, so a
            // full delivery needs no typing.
            QCOMPARE(o->grdMX->item(0, 6)->text(), QString("4")); // all of it, until typed otherwise
            QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P1'").toInt(), 100); // nothing booked yet
            // Three of the four arrive.
            o->grdMX->setFocus();
            o->grdMX->setCurrentCell(0, 6);
            QTest::keyClick(o->grdMX, Qt::Key_F2);
            auto* editor = o->grdMX->findChild<QLineEdit*>();
            QVERIFY(editor);
            // Selects the 4 already in the cell so that the 3 replaces it instead of being added
            // to it.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, "3");
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(o->grdMX->item(0, 6)->text(), QString("3")); // the delegate commits on the next turn
            // The message about the drafted order is taken here so that the next one read is the
            // receipt's.
            QVERIFY(rec.takeOne().startsWith("已生成 1 张采购订单：DD_202101290001"));
            click(o->btnDH);
            QVERIFY(rec.takeOne().startsWith("已按到货入库，采购单 CG_"));
            // 1 on hand and 3 received make 4. Column 4 below shows the 1 of the order still to
            // come.
            QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P1'").toInt(), 400);
            QCOMPARE(o->qryCGDD->text("ZTMC"), QString("部分到货"));
            QCOMPARE(o->grdMX->item(0, 4)->text(), QString("1"));
            QVERIFY(!o->btnZF->isEnabled()); // something arrived: no longer to be cancelled
            click(o->btnPrint);
            // value() gives an empty string when nothing was printed, so a missing print fails the
            // comparison instead of reading past the end of the list.
            QCOMPARE(printed.value(0), QString("采购订单 DD_202101290001"));
            QVERIFY(printed.value(1).contains("恒通配件"));
            QVERIFY(printed.value(1).contains("<td>机油滤清器</td>"));
        }, &ran);
        click(w.btnCG);
        // The order window may open after click() has returned, so its checks are waited for.
        QTRY_VERIFY(ran);
        // P2 was never bought: no order is made for it.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CGDDL WHERE XMBH='P2'").toInt(), 0);
        // The replacement holds a reference to the local list printed, so it must be gone before
        // this test returns.
        TfrmCGDD::printPreview = {};
    }

    // 新增 in 采购订单 types an order by hand, by keys alone; 修改 adds to it; nothing is booked until it
    // arrives, and then it is received like any order.
    void purchaseOrderTypedByHand()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmCGDD w;
        QVERIFY(showActive(w));
        QVERIFY(!w.btnEdit->isEnabled()); // nothing to change yet
        // Part, quantity and price typed where the keys go; Enter in the price takes the line.
        auto typeLine = [](const char* item, const char* quantity, const char* price) {
            // Unlike the typeLine at the top, this one sets no focus and clears no item box. It
            // proves that the keys alone lead from box to box, and needs the entry row empty when
            // it starts.
            QCOMPARE(focusName(), QString("edtXMBH"));
            keys(QString::fromUtf8(item));
            QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_Tab);
            keys(QString::fromUtf8(quantity));
            QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_Tab);
            // Whatever the price box already holds is selected, so the typed price replaces it.
            QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_A, Qt::ControlModifier);
            keys(QString::fromUtf8(price));
            QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_Return);
        };
        bool ran = false;
        whenShown<TfrmCGDDBJ>(
            [&](TfrmCGDDBJ* e) {
                QCOMPARE(keyTarget("TfrmCGDDBJ"), e->cbbGYSBH);
                QTest::keyClick(e->cbbGYSBH, Qt::Key_Down);
                QCOMPARE(e->cbbGYSBH->currentText(), QString("恒通配件"));
                QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_Tab);
                keys("周五送");
                QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_Tab);
                typeLine("S1", "1", "5");
                QCOMPARE(rec.take(), QStringList { "“S1”是服务项目，不能采购" });
                // The refused service is still in the entry row. It is emptied and the focus put
                // back because typeLine expects both.
                e->entry->edtXMBH->clear();
                e->entry->edtSL->clear();
                e->entry->edtDJ->clear();
                e->entry->edtXMBH->setFocus();
                typeLine("P1", "4", "5.5");
                QCOMPARE(e->entry->lines().size(), 1);
                QCOMPARE(e->entry->lblHJJE->text(), QString("共 1 行    合计金额：22.00"));
                QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_S, Qt::ControlModifier);
                QCOMPARE(rec.take(), QStringList { "采购订单 DD_202101290001 已保存" });
            },
            &ran);
        click(w.btnAdd);
        QVERIFY(ran);
        QCOMPARE(w.currentDDBH(), QString("DD_202101290001"));
        QCOMPARE(w.qryCGDD->text("ZTMC"), QString("已下单"));
        QCOMPARE(w.qryCGDD->text("BZ"), QString("周五送"));
        QCOMPARE(w.grdMX->rowCount(), 1);
        // Ordering books no stock. KCSL can still be NULL for a part that never moved, hence the
        // COALESCE.
        QCOMPARE(sqlValue("SELECT COALESCE(KCSL,0) FROM XM WHERE XMBH='P1'").toInt(), 0);

        // Set back so that the check after the second click proves that the second editor ran too.
        ran = false;
        whenShown<TfrmCGDDBJ>(
            [&](TfrmCGDDBJ* e) {
                QCOMPARE(e->windowTitle(), QString("修改采购订单 DD_202101290001"));
                QCOMPARE(e->entry->grdLines->item(0, 2)->text(), QString("W712"));
                typeLine("P2", "2", "1234.5678"); // shown 1,234.57, received at what was typed
                // Leaving with a change asks first.
                rec.answer(false);
                // F5 leaves the editor. With no as the answer it stays open with the new line,
                // which Ctrl+S then saves.
                QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_F5);
                QCOMPARE(rec.take(), QStringList { "采购订单尚未保存，确定退出吗？" });
                QVERIFY(e->isVisible());
                QTest::keyClick(keyTarget("TfrmCGDDBJ"), Qt::Key_S, Qt::ControlModifier);
                QCOMPARE(rec.take(), QStringList { "采购订单 DD_202101290001 已修改" });
            },
            &ran);
        click(w.btnEdit);
        QVERIFY(ran);
        QCOMPARE(w.grdMX->rowCount(), 2);
        // 4 at 5.5 is 22 and 2 at 1234.5678 is 2469.1356, together 2491.1356. Worked out from the
        // shown 1,234.57 it would be 2491.14, so this proves that the typed price is kept.
        QCOMPARE(Money::fromVariant(w.qryCGDD->value("HJJE")), M("2491.1356"));
        QCOMPARE(w.grdMX->item(1, 5)->text(), QString("1,234.57"));
        // No delivery was typed, so all that is open is received at once and the order goes
        // straight to 已到货.
        click(w.btnDH);
        QVERIFY(rec.takeOne().startsWith("已按到货入库，采购单 CG_"));
        QCOMPARE(w.qryCGDD->text("ZTMC"), QString("已到货"));
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='P2'").toInt(), 200);
        // The price reaches the purchase line with all four decimals: 1234.5678 is stored as
        // 12345678.
        QCOMPARE(sqlValue("SELECT DJ FROM CGL WHERE XMBH='P2'").toLongLong(), 12345678LL);
        QVERIFY(!w.btnEdit->isEnabled());
    }

    // Pays part of a 500.00 debt. The payment dialog is built directly with the sum owed, so it
    // can be tried without going through a button of the list.
    void payingASupplier()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // 5000000 is 500.00. The purchase is written without lines, as the debt comes from its
        // total.
        sqlExec("INSERT INTO CG (CGBH, CGRQ, GYSBH, CGLX, HJJE) VALUES ('CG_202101290001', '2021-01-29', '00001', "
                "'1', 5000000)");
        TfrmYFK w;
        QVERIFY(showActive(w));
        QCOMPARE(w.qryYFK->rowCount(), 1);
        QCOMPARE(w.grdDJ->rowCount(), 1);
        QCOMPARE(w.grdDJ->item(0, 0)->text(), QString("CG_202101290001"));
        QCOMPARE(w.grdDJ->item(0, 5)->text(), QString("500.00"));
        QCOMPARE(w.qryYFK->value("YFJE").toLongLong(), 5000000LL);
        TfrmFK pay("00001", "恒通配件", Money::fromUnits(500), &w);
        QVERIFY(showActive(pay));
        // The whole debt is offered first; fromUnits(500) is 500.00, not 500 ten-thousandths.
        QCOMPARE(pay.edtFKJE->value(), Money::fromUnits(500));
        pay.edtFKJE->setFocus();
        pay.edtFKJE->selectAll();
        typeText(pay.edtFKJE, "600");
        // More than the debt is refused and the dialog stays usable, so 200 can be typed over the
        // 600.
        QVERIFY(!pay.btnOKClick());
        QCOMPARE(rec.takeOne(), QString("付款金额不能大于应付余额 500.00"));
        pay.edtFKJE->selectAll();
        typeText(pay.edtFKJE, "200");
        QVERIFY(pay.btnOKClick());
        // The payment was made in another window, so the list is read again: 500 less 200 leaves
        // 300, stored as 3000000.
        w.refresh();
        QCOMPARE(w.qryYFK->value("YFJE").toLongLong(), 3000000LL);
        QCOMPARE(w.qryFK->rowCount(), 1);
        QCOMPARE(w.qryFK->text("FKMC"), QString("现金"));
    }
};

// Makes the main() that runs the tests. The moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestStockUi)
#include "test_stock_ui.moc"
