/*
 * Drives the company form through its own widgets with keys and clicks, then checks the messages
 * shown, where the focus went and what the GS row holds. Each test creates its message recorder
 * and temporary database first, prepares the row with plain SQL, and only then builds the form,
 * because the form shows what the row held when it opened. No state passes from one test to the
 * next.
 */
#include "UiSupport.h"
#include "masterdata/uGS.h"
#include "ui/MoneyEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace
{

// A NULL in one of the five columns makes the whole || expression NULL, which comes back as an
// empty string, so loadsAndSaves fills all five before it compares.
QString companyRow()
{
    return sqlValue("SELECT GSMC || '|' || DH || '|' || LXR || '|' || DZ || '|' || BZ FROM GS WHERE GSBH='00001'")
        .toString();
}

} // namespace

class TestCompany : public QObject
{
    Q_OBJECT
private slots:
    void loadsAndSaves()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("UPDATE GS SET GSMC='老店', DH='010-1', LXR='张', DZ='北京', BZ='第一行' WHERE GSBH='00001'");
        TfrmGS w;
        w.show();
        // focusWidget() is null while no window of the program is active, so the focus checks
        // below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QString("公司信息"));
        QCOMPARE(w.dtGSMC->text(), QString("老店"));
        QCOMPARE(w.cxmBZ->toPlainText(), QString("第一行"));

        w.dtGSMC->selectAll();
        typeText(w.dtGSMC, "  新店 ");
        QTest::keyClick(w.dtGSMC, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.dtDH);
        w.dtDH->selectAll();
        typeText(w.dtDH, " 010 2 ");
        QTest::keyClick(w.dtDH, Qt::Key_Return);
        w.dtLXR->selectAll();
        // The apostrophe would end an SQL literal early if the save pasted the text into its
        // statement.
        typeText(w.dtLXR, "O'Neil");
        QTest::keyClick(w.dtLXR, Qt::Key_Return);
        QTest::keyClick(w.dtDZ, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.cxmBZ);
        // The remark takes several lines: Shift+Enter breaks the line, Enter moves on.
        QTest::keyClick(w.cxmBZ, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w.cxmBZ, Qt::Key_Return, Qt::ShiftModifier);
        typeText(w.cxmBZ, "第二行");
        QTest::keyClick(w.cxmBZ, Qt::Key_Return);
        // Then the labour rates, the shop's and the five vehicle classes', before the buttons.
        QCOMPARE(QApplication::focusWidget(), w.dtGSDJ);
        // The focus is asked for again on each pass, so each Enter goes to the box the previous
        // one moved to.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.btnOK);

        QTest::mouseClick(w.btnOK, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "保存成功" });
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        // The name is stored trimmed, "  新店 " as "新店", while the phone keeps its outer spaces. The
        // address was only passed through with Enter and stays 北京.
        QCOMPARE(companyRow(), QString("新店| 010 2 |O'Neil|北京|第一行\n第二行"));
    }

    void leavingWithoutSaving_data()
    {
        QTest::addColumn<bool>("byF5");
        QTest::newRow("退出") << false;
        QTest::newRow("F5") << true;
    }
    void leavingWithoutSaving()
    {
        QFETCH(bool, byF5);
        MessageRecorder rec;
        TempDatabase db;
        // Taken before the form exists, so the comparison at the end covers opening, typing and
        // closing.
        const QString before = companyRow();
        TfrmGS w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.dtGSMC->setFocus();
        typeText(w.dtGSMC, "改了");
        typeText(w.cxmBZ, "也改了");
        if (byF5)
            QTest::keyClick(w.dtGSMC, Qt::Key_F5);
        else
            QTest::mouseClick(w.btnTC, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(companyRow(), before);
    }

    void blankNameRefused()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("UPDATE GS SET GSMC='老店' WHERE GSBH='00001'");
        TfrmGS w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.dtGSMC->selectAll();
        typeText(w.dtGSMC, "   ");
        // The focus leaves the name box first; finding it there after the click shows that the
        // refusal moved it back.
        w.dtDH->setFocus();
        QTest::mouseClick(w.btnOK, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "公司名称不能为空值" });
        QCOMPARE(QApplication::focusWidget(), w.dtGSMC);
        QVERIFY(w.isVisible());
        QCOMPARE(sqlValue("SELECT GSMC FROM GS").toString(), QString("老店"));
    }

    // The row is created when it is missing, and a refused write is not reported as saved.
    void missingRowAndFailedWrite()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("DELETE FROM GS");
        {
            // The block destroys this first form before the trigger is created and the second form
            // opens on the new row.
            TfrmGS w;
            QCOMPARE(w.dtGSMC->text(), QString());
            typeText(w.dtGSMC, "新开的店");
            QTest::mouseClick(w.btnOK, Qt::LeftButton);
            QCOMPARE(rec.take(), QStringList { "保存成功" });
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM GS WHERE GSBH='00001' AND GSMC='新开的店'").toInt(), 1);
        }
        // The row exists again by now, so the second form's save runs an UPDATE, which this
        // trigger aborts.
        sqlExec("CREATE TRIGGER GS_LOCKED BEFORE UPDATE ON GS BEGIN SELECT RAISE(ABORT, 'locked'); END");
        TfrmGS w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        typeText(w.dtDH, "123");
        QTest::mouseClick(w.btnOK, Qt::LeftButton);
        const QString shown = rec.takeOne();
        QVERIFY2(shown.startsWith("出错"), qPrintable(shown));
        QVERIFY(w.isVisible());
        QCOMPARE(w.dtDH->text(), QString("123"));
    }
};

QTEST_MAIN(TestCompany)
#include "test_masterdata_gs.moc"
