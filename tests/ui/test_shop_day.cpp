/*
 * Drives one working day of a repair shop through its windows and checks the outcome on screen, in
 * the database and on paper. Master data typed in first feeds an order, which is then collected in
 * part, repaid with a write-off and printed to a PDF whose text is read back. The stages share one
 * temporary database and one message recorder, and later stages need what the earlier ones left
 * behind. Money is stored as integers in ten-thousandths and quantities in hundredths, so 438.60
 * is kept as 4386000 and 4 as 400.
 */
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "ui/GridFooter.h"
#include "ui/uDataM.h"
#include "core/uSys.h"
#include "masterdata/uCL.h"
#include "masterdata/uDW.h"
#include "masterdata/uKH.h"
#include "masterdata/uXM.h"
#include "orders/uWX.h"
#include "orders/ReportPrint.h"
#include "orders/uWXDPrint.h"
#include "ui/MoneyEdit.h"
#include "receivables/Receivables.h"
#include "receivables/uHK.h"
#include "receivables/uSF.h"
#include "receivables/uSKGL.h"
#include "receivables/uSKXQ.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace
{

// The browser's footer against the orders themselves, column by column.
void checkFooter(TfrmSKGL& w)
{
    // An order in state 1 counts with its full HJJE in the YSJE column, since its own YSJE is used
    // only once SKZT has moved on. COALESCE turns the NULL sum of an empty table into 0.00, and
    // the division by 10000.0 keeps the decimals.
    const QString sums = sqlValue("SELECT COUNT(*) || '|' || printf('%.2f', COALESCE(SUM(HJJE),0)/10000.0) || '|' || "
                                  "printf('%.2f', COALESCE(SUM(CASE WHEN SKZT='1' THEN HJJE ELSE YSJE END),0)/10000.0) || '|' || "
                                  "printf('%.2f', COALESCE(SUM(SSJE),0)/10000.0) || '|' || "
                                  "printf('%.2f', COALESCE(SUM(QKJE),0)/10000.0) || '|' || "
                                  "printf('%.2f', COALESCE(SUM(HZJE),0)/10000.0) FROM WX")
                             .toString();
    // Looks the column up by field name and strips thousands separators, because the printf in the
    // query writes none.
    auto f = [&](const char* field) { return w.cxGrid1Footer->text(w.qryWX->fieldIndex(field)).remove(','); };
    const QString shown = f("ZDBH").remove("共").remove("单") + '|' + f("HJJE") + '|' + f("YSJE") + '|' + f("SSJE")
        + '|' + f("QKJE") + '|' + f("HZJE");
    // A mismatch here returns only from this helper: the test is marked as failed, but the caller
    // carries on with its next step.
    QCOMPARE(shown, sums);
}

} // namespace

class TestShopDay : public QObject
{
    Q_OBJECT

private slots:
    // Whatever these writes leave must be what the program keeps.
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    // The order number expected below, WX_202101290001, carries this date, so the clock must be
    // fixed before an order is added.
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup()
    {
        // These three settings are global. Resetting them here rather than at the end of the test
        // also covers a run that a failed check cut short.
        Clock::setFixed({});
        ReportPrint::setPrinterFactory({});
        Receivables::setPrintSettingsPath({});
    }

    void oneOrderFromMasterDataToSettledAndPrinted()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        Receivables::setPrintSettingsPath(db.appPath() + "KVSet.ini");
        TfrmDataM dm;
        const QString pdf = db.appPath() + "printed.pdf";
        // The path is captured by value because the factory stays registered until cleanup(),
        // after the locals of the test are gone.
        ReportPrint::setPrinterFactory([pdf] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });

        // Master data: a unit, two charge items, a customer with a vehicle.
        {
            TfrmDW w;
            QVERIFY(showActive(w));
            click(w.BtnAdd);
            typeText(w.dbdtDWMC, "升");
            click(w.BtnSave);
        }
        // The unit's number is assigned by the program, so it is read back here and compared later
        // with what the item stored.
        const QString unit = sqlValue("SELECT DWBH FROM DW WHERE DWMC='升'").toString();
        QVERIFY(!unit.isEmpty());
        {
            TfrmXM w(dm);
            QVERIFY(showActive(w));
            click(w.BtnAdd);
            typeText(w.dbdtXMBH, "JY01");
            w.dbdtXMMC->setFocus();
            typeText(w.dbdtXMMC, "全合成机油");
            const int u = w.cbbSHBH->findText("升");
            QVERIFY(u >= 0);
            w.cbbSHBH->setFocus();
            // Steps down with the keyboard, as a user would, until the wanted entry is current.
            // The loop relies on the selection starting at or above that entry.
            while (w.cbbSHBH->currentIndex() < u)
                QTest::keyClick(w.cbbSHBH, Qt::Key_Down);
            w.dbdtSJ->setFocus();
            typeText(w.dbdtSJ, "88");
            click(w.BtnSave);
            click(w.BtnAdd);
            typeText(w.dbdtXMBH, "FW01");
            w.dbdtXMMC->setFocus();
            typeText(w.dbdtXMMC, "工时费");
            w.cbbSHBH->setFocus();
            QTest::keyClick(w.cbbSHBH, Qt::Key_Down);
            w.cbbXMLX->setFocus();
            QTest::keyClick(w.cbbXMLX, Qt::Key_Down);
            click(w.BtnSave);
        }
        QCOMPARE(sqlValue("SELECT group_concat(XMBH || ':' || XMMC || ':' || XMLX, ',') "
                          "FROM (SELECT * FROM XM ORDER BY ID)")
                     .toString(),
            QString("JY01:全合成机油:配件,FW01:工时费:服务"));
        // The box shows the unit's name, but the item must store the unit's number.
        QCOMPARE(sqlValue("SELECT DWBH FROM XM WHERE XMBH='JY01'").toString(), unit);
        stockUp("JY01", 10); // the oil is on the shelf
        {
            TfrmKH w;
            QVERIFY(showActive(w));
            click(w.BtnAdd);
            typeText(w.dbedtKHMC, "张建华");
            click(w.BtnSave);
            bool ran = false;
            // The handler has to be registered before the click on BtnCL, because ran is checked
            // as soon as that click returns. The flag is what tells a window that never appeared
            // from one whose checks passed.
            whenShown<TfrmCL>(
                [](TfrmCL* cl) {
                    QTest::mouseClick(cl->BtnAdd, Qt::LeftButton);
                    typeText(cl->dbdtCPHM, "粤B12345");
                    QTest::mouseClick(cl->BtnSave, Qt::LeftButton);
                    cl->close();
                },
                &ran);
            click(w.BtnCL);
            QVERIFY(ran);
        }
        // The join finds a row only if the vehicle was saved under the number of the customer just
        // entered.
        QCOMPARE(sqlValue("SELECT K.KHMC || ':' || C.CPHM FROM KH K JOIN CL C ON C.KHBH=K.KHBH").toString(),
            QString("张建华:粤B12345"));
        // An empty list means that no message was raised while the master data was entered.
        QCOMPARE(rec.take(), QStringList());

        // The order: 4 x 88.50 at 0.9 = 318.60, and 1 x 120 = 120; total 438.60.
        const QString zdbh = "WX_202101290001";
        {
            gZDBH.clear();
            TfrmWX w(dm);
            QVERIFY(showActive(w));
            click(w.BtnAdd);
            QCOMPARE(w.qryWX->text("ZDBH"), zdbh);
            // Found by the plate; the customer's only vehicle goes on the order with him.
            QVERIFY(searchAndPick(w.cbbKHBH, "b123"));
            QCOMPARE(w.cbbKHBH->text(), QString("张建华"));
            QCOMPARE(w.cbbCLBH->text(), QString("粤B12345"));
            w.dbedtGZMS->setFocus(); // the last box of the header
            enter();
            QCOMPARE(focusName(), QString("edtXMBH")); // the first line\'s item cell, open
            keys("JY01");
            enter();
            // keys() and enter() name no target widget, so the test waits for the focus to arrive
            // before it types the quantity.
            QTRY_COMPARE(focusName(), QString("edtSL"));
            keys("4");
            enter();
            keys("88.5");
            enter();
            enter();
            keys("0.9");
            enter();
            QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("318.6"));
            enter();
            enter(); // no memo: on to the next line
            QTRY_COMPARE(w.cxGrid1->currentIndex().row(), 1);
            keys("FW01");
            enter();
            QTRY_COMPARE(focusName(), QString("edtSL"));
            keys("1");
            enter();
            keys("120");
            enter();
            QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("120"));
            // Escape goes to whichever widget is being edited. The amount just checked must
            // survive it, as the total below is 318.60 + 120 = 438.60.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::keyClick(w.cxGrid1, Qt::Key_Up); // posts the line
            QCOMPARE(w.dbtxtHJJE->text(), QString("438.60"));
            click(w.BtnSave);
            QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        }
        QCOMPARE(rec.take(), QStringList());
        // 438.60 x 10000 = 4386000, and state 1 is an order with nothing collected yet.
        QCOMPARE(
            sqlValue("SELECT HJJE || '|' || SKZT FROM WX WHERE ZDBH=?", { zdbh }).toString(), QString("4386000|1"));
        // Quantities 4 and 1 are stored as 400 and 100, amounts 318.60 and 120 as 3186000 and
        // 1200000. The inner ORDER BY fixes the sequence in which the lines are joined.
        QCOMPARE(sqlValue("SELECT group_concat(XMBH || ':' || SL || ':' || JE, ',') FROM "
                          "(SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID)",
                     { zdbh })
                     .toString(),
            QString("JY01:400:3186000,FW01:100:1200000"));
        // 10 in stock less 4 on the order leaves 6, stored as 600.
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='JY01'").toInt(), 600); // issued with the order

        // Receivables: found under 未收, collected with a discount, then repaid and written off.
        TfrmSKGL w(dm);
        QVERIFY(showActive(w));
        const int row = rowOf(w.qryWX, zdbh);
        QVERIFY(row >= 0);
        QCOMPARE(w.qryWX->value(row, QStringLiteral("SKZTC")).toString(), QString("未收"));
        checkFooter(w);
        w.qryWX->moveTo(row);
        QCOMPARE(w.btnSK->text(), QString("收款 (F9)"));
        bool ran = false;
        // Due 438.60 less a discount of 18.60 makes 420, which the dialog proposes as received.
        // Overwriting that with 300 leaves 120 owed.
        whenShown<TfrmSF>(
            [](TfrmSF* dlg) {
                QCOMPARE(dlg->dtYSJE->value().toPlain(), QString("438.6"));
                type(dlg->dtYHJE, "18.60");
                QCOMPARE(dlg->dtSSJE->value().toPlain(), QString("420"));
                type(dlg->dtSSJE, "300");
                // Clicked only when ticked, so the box ends up clear whatever state the dialog
                // opened in.
                if (dlg->chSK->isChecked())
                    QTest::mouseClick(dlg->chSK, Qt::LeftButton);
                QTest::mouseClick(dlg->btnQD, Qt::LeftButton);
            },
            &ran);
        click(w.btnSK);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        // YSJE is now net of the discount: 420 due, 18.60 discount, 300 received, 120 owed. State
        // 2 marks the order as partly paid.
        QCOMPARE(
            sqlValue("SELECT YSJE || ',' || YHJE || ',' || SSJE || ',' || QKJE || ',' || SKZT FROM WX WHERE ZDBH=?",
                { zdbh })
                .toString(),
            QString("4200000,186000,3000000,1200000,2"));
        // The same button now offers repayment, because its caption and the dialog it opens follow
        // the state of the current order.
        QCOMPARE(w.btnSK->text(), QString("还款 (F10)"));
        checkFooter(w);

        // The row is looked up again rather than reused, so this does not depend on the order
        // keeping its position after the collection.
        w.qryWX->moveTo(rowOf(w.qryWX, zdbh));
        ran = false;
        // The 120 owed is cleared in two parts, 70 paid and 50 written off.
        whenShown<TfrmHK>(
            [](TfrmHK* dlg) {
                QCOMPARE(dlg->lblQKJE->text(), QString("120.00元"));
                type(dlg->dtBCHK, "70");
                type(dlg->dtHZ, "50");
                QTest::mouseClick(dlg->cxButton1, Qt::LeftButton);
            },
            &ran);
        click(w.btnSK);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        // Received grows to 300 + 70 = 370, owed drops to 0, and the 50 is kept apart in HZJE.
        // State 3 is a settled order.
        QCOMPARE(sqlValue("SELECT SSJE || ',' || QKJE || ',' || HZJE || ',' || SKZT FROM WX WHERE ZDBH=?", { zdbh })
                     .toString(),
            QString("3700000,0,500000,3"));
        checkFooter(w);

        // 收款详情: both receipts, in order.
        w.qryWX->moveTo(rowOf(w.qryWX, zdbh));
        ran = false;
        whenShown<TfrmSKXQ>(
            [zdbh](TfrmSKXQ* s) {
                QCOMPARE(s->lblZDBH->text(), zdbh);
                QCOMPARE(s->lblKHMC->text(), QString("张建华"));
                QCOMPARE(s->lblCPHM->text(), QString("粤B12345"));
                QCOMPARE(s->lblSKZT->text(), QString("坏账")); // 50 of it written off
                // One receipt of 300 and one of 70 give the 370.00 in the footer.
                QCOMPARE(s->qrySK->rowCount(), 2);
                QCOMPARE(s->cxGrid1Footer->text(s->qrySK->fieldIndex("SK")), QString("370.00"));
                QCOMPARE(s->cxGrid1Footer->text(s->qrySK->fieldIndex("HZ")), QString("50.00"));
                QCOMPARE(s->qrySK->value(0, QStringLiteral("SKLB")).toString(), QString("收款"));
                QCOMPARE(s->qrySK->value(1, QStringLiteral("SKLB")).toString(), QString("还款"));
            },
            &ran);
        click(w.btnSKXQ);
        QVERIFY(ran);

        // Printed: the figures of the settled order and the total in capital numerals.
        PrintOrder(zdbh, PrintMode::Print, &w);
        // Printing must raise no message either. The output went through the factory set at the
        // start, so it can be read back from the PDF.
        QCOMPARE(rec.take(), QStringList());
        const QString text = pdfText(pdf);
        // The amount in capital numerals is the order total of 438.60, before the discount.
        for (const char* s : { "WX_202101290001", "张建华", "粤B12345", "全合成机油", "工时费", "318.60", "120.00",
                 "438.60", "420.00", "18.60", "370.00", "肆佰叁拾捌元陆角" })
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // What was written off is on paper too, or received and owed would not add up to what was due.
        QVERIFY2(text.contains(QStringLiteral("坏账金额")), qPrintable(text));
        // Received, owed and written off must stand side by side in this order: 370 + 0 + 50 =
        // 420, the amount due. The word boundaries keep 370.00 from matching inside a longer
        // number such as 1370.00.
        QVERIFY2(
            text.contains(QRegularExpression(QStringLiteral("\\b370\\.00\\s+0\\.00\\s+50\\.00\\b"))), qPrintable(text));
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestShopDay)
#include "test_shop_day.moc"
