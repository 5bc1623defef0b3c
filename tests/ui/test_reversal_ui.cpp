// 红冲 in 收款详情, and controls the signed-in role may not use.
#include "UiSupport.h"

#include "core/Clock.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "receivables/Receivables.h"
#include "receivables/uSKXQ.h"

#include "core/DataSet.h"
#include "ui/GridFooter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The tests build their own database and session; the fixed clock and the cleared session are
// shared. The clock matters because the receipt numbers checked below carry its date.
class TestReversalUi : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup()
    {
        Clock::setFixed({});
        Rights::clearSession();
    }

    void ownerReversesTheSelectedReceipt()
    {
        MessageRecorder rec;
        TempDatabase db;
        Rights::setSession("老张", Rights::Role::Owner);
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, SKZT, HJJE) VALUES ('WX_202101290001', '2021-01-29', '00001', '1', "
                "1000000)");
        // Of 100.00 due, 60.00 is collected and 40.00 stays owed; the repayment then clears it.
        // That makes two receipts, SK_202101290001 and, as the latest, HK_202101290001.
        QVERIFY(Receivables::collect({ "WX_202101290001", M("100"), M("0"), M("60"), "00001" }));
        QVERIFY(Receivables::repay({ "WX_202101290001", M("40"), M("40"), M("0"), "00001" }));
        // The screen takes its order number from this global, so it is set before the screen is
        // built.
        gZDBH = "WX_202101290001";
        TfrmSKXQ s;
        QVERIFY(showActive(s));
        QCOMPARE(s.lblSKZT->text(), QString("已收"));
        QCOMPARE(s.qrySK->rowCount(), 2);

        // The collection is not the latest: refused, nothing written.
        clickCell(s.cxGrid1, 0, 0);
        typeText(s.edtHCYY, "收错了");
        // Answers the confirmation in advance. The refusal comes after the yes, which is why two
        // messages are expected.
        rec.answer(true);
        click(s.btnHC);
        QCOMPARE(rec.take(),
            QStringList({ "确定红冲收款 SK_202101290001 吗？\n将写入一笔负数收款，维修单回到这笔收款之前的金额和状态。",
                "SK_202101290001 不是维修单 WX_202101290001 最近的一笔收款，请先红冲之后的收款" }));
        QVERIFY(!s.reversed());

        // No reason: asked for before anything else.
        clickCell(s.cxGrid1, 1, 0);
        s.edtHCYY->clear();
        click(s.btnHC);
        // takeOne() expects a single message, so the confirmation was not asked.
        QCOMPARE(rec.takeOne(), QString("红冲原因不能为空值"));
        QCOMPARE(focusName(), QString("edtHCYY"));

        typeText(s.edtHCYY, "重复收款");
        rec.answer(true);
        click(s.btnHC);
        QCOMPARE(rec.take().last(), QString("已红冲 HK_202101290001，红冲单号 HC_202101290001"));
        QVERIFY(s.reversed());
        // The screen shows the order as before the repayment and the reversal as a third receipt.
        QCOMPARE(s.lblSKZT->text(), QString("欠款"));
        QCOMPARE(s.lblSSJE->text(), QString("60.00"));
        QCOMPARE(s.lblQKJE->text(), QString("40.00"));
        QCOMPARE(s.qrySK->rowCount(), 3);
        QCOMPARE(s.qrySK->value(2, "SKLB").toString(), QString("红冲"));
        QCOMPARE(s.qrySK->value(2, "BZ").toString(), QString("重复收款"));
        // 60.00 + 40.00 - 40.00: the reversal stands as a negative receipt beside the one it
        // cancels, and neither is removed.
        QCOMPARE(s.cxGrid1Footer->text(s.qrySK->fieldIndex("SK")), QString("60.00"));
        // The reason is cleared, so it cannot be carried into the next reversal by mistake.
        QVERIFY(s.edtHCYY->text().isEmpty());
    }

    void othersSeeItDisabledWithTheRoleThatMay()
    {
        MessageRecorder rec;
        TempDatabase db;
        Rights::setSession("小王", Rights::Role::FrontDesk);
        // The database holds no such order; the test looks at the rights alone.
        gZDBH = "WX_202101290001";
        TfrmSKXQ s;
        QVERIFY(!s.btnHC->isEnabled());
        QVERIFY(!s.edtHCYY->isEnabled());
        QCOMPARE(s.btnHC->toolTip(), QString("仅限老板使用"));
        Rights::setSession("老张", Rights::Role::Owner);
        // A second screen is built after the change of session, so that it takes its state from
        // the owner's role.
        TfrmSKXQ owner;
        QVERIFY(owner.btnHC->isEnabled());
        QVERIFY(owner.btnHC->toolTip() != QString("仅限老板使用"));
    }
};

QTEST_MAIN(TestReversalUi)
#include "test_reversal_ui.moc"
