/*
 * Drives the new-customer and new-vehicle dialogs through real key presses and clicks, then checks
 * what they leave behind. Confirming with valid input closes a dialog and puts the entries in the
 * global g… variables, with gOK telling the caller whether to use them. Refused input gives one
 * message, moves the focus to the field at fault and keeps the dialog open. Because those globals
 * outlive a dialog, some tests set gOK to true first to prove that opening one clears it.
 */
#include "UiSupport.h"
#include "core/uSys.h"
#include "orders/uXZCL.h"
#include "orders/uXZKH.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestOrdersQuick : public QObject
{
    Q_OBJECT
private slots:
    // Whatever these writes leave must be what the program keeps.
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    void customerDialogChecksAndHandsOver()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00002', 'a')");
        // The highest code in KH is 00002, but this vehicle still carries 00005. The next free
        // code must therefore be 00006, not 00003.
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00005', '00001', '京A1')"); // owner deleted
        gOK = true;
        TfrmXZKH d;
        QVERIFY(!gOK);
        QCOMPARE(d.windowTitle(), QString("新增客户"));
        QCOMPARE(d.dtKHBH->text(), QString("00006")); // never a code still named by vehicles
        QVERIFY(d.dtKHBH->isReadOnly());
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));

        // Nothing typed: the name is required.
        QTest::mouseClick(d.btn1, Qt::LeftButton);
        QCOMPARE(rec.takeOne(), QString("客户名称不能为空值"));
        QCOMPARE(QApplication::focusWidget(), d.dtKHMC);
        QVERIFY(!gOK);

        // Leaving the name fills the pinyin initials and, when empty, the short name (8 characters).
        typeText(d.dtKHMC, "北京汽车维修有限公司");
        // Return moves the focus on, and it is leaving the name field that triggers the filling.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.dtJC);
        QCOMPARE(d.dtPYJM->text(), QString("BJQCWXYXGS"));
        // The name has ten characters, so the last two (公司) are cut, while the initials keep one
        // letter for each of the ten.
        QCOMPARE(d.dtJC->text(), QString("北京汽车维修有限"));
        // A short name typed stays; the initials are recomputed every time the name is left.
        d.dtJC->setText("京修");
        // A wrong value is planted so that the check below can only pass if the initials are
        // really recomputed.
        d.dtPYJM->setText("xx");
        d.dtKHMC->setFocus();
        QTest::keyClick(d.dtKHMC, Qt::Key_Return);
        QCOMPARE(d.dtJC->text(), QString("京修"));
        QCOMPARE(d.dtPYJM->text(), QString("BJQCWXYXGS"));

        // Another copy of the program took the code meanwhile: refused, and the next code offered.
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00006', 'other')");
        QTest::mouseClick(d.btn1, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList({ "客户编号已存在" }));
        QVERIFY(d.isVisible());
        // 00006 is now taken, so the offer moves on to 00007. The other entries survive the
        // refusal and are handed over further down.
        QCOMPARE(d.dtKHBH->text(), QString("00007"));

        // An address longer than the store holds is refused whole, naming the field.
        d.dtDZ->setText(QString(256, QChar(u'址')));
        QTest::mouseClick(d.btn1, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList({ "客户地址不能超过255个字符" }));
        QCOMPARE(QApplication::focusWidget(), d.dtDZ);
        QVERIFY(!gOK);
        d.dtDZ->clear();

        // The spaces around the name must be trimmed at hand-over, and the apostrophe in the next
        // field must arrive unchanged.
        typeText(d.dtLXR, " 张三 ");
        typeText(d.dtBZ, "O'Brien");
        QTest::mouseClick(d.btn1, Qt::LeftButton);
        QVERIFY(gOK);
        QVERIFY(!d.isVisible());
        QCOMPARE(gKHBH, QString("00007"));
        QCOMPARE(gKHMC, QString("北京汽车维修有限公司"));
        QCOMPARE(gJC, QString("京修"));
        QCOMPARE(gPYJM, QString("BJQCWXYXGS"));
        QCOMPARE(gLXR, QString("张三"));
        QCOMPARE(gBZ, QString("O'Brien"));
        // The two rows are 00002 and 00006, both inserted by this test.
        QCOMPARE(QueryCount("SELECT * FROM KH"), 2); // the dialog writes nothing
    }

    // Qt Test runs the test of the same name once per row. The value, not the row label, selects
    // the branch there, and a value it doesn't name falls through to Escape.
    void leavingWithoutConfirming_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("退出") << "button";
        QTest::newRow("F5") << "F5";
        QTest::newRow("close box") << "close";
        QTest::newRow("Esc") << "Esc";
    }
    void leavingWithoutConfirming()
    {
        QFETCH(QString, how);
        MessageRecorder rec;
        TempDatabase db;
        for (int which = 0; which < 2; ++which) {
            // The cast gives both branches the common type QDialog*. The pointer lives for one
            // pass, so the customer dialog is destroyed before the vehicle dialog is created.
            std::unique_ptr<QDialog> d(which == 0 ? static_cast<QDialog*>(new TfrmXZKH) : new TfrmXZCL);
            d->show();
            QVERIFY(QTest::qWaitForWindowActive(d.get()));
            // Only the base type is known here, so the fields are found by object name.
            auto* first = which == 0 ? d->findChild<QLineEdit*>("dtKHMC") : d->findChild<QLineEdit*>("dtCPHM");
            typeText(first, "x");
            if (how == "button")
                QTest::mouseClick(d->findChild<QPushButton*>("btnTC"), Qt::LeftButton);
            else if (how == "F5")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
            else if (how == "close")
                d->close();
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!d->isVisible());
            // Text was typed before leaving, yet none of the four ways out may count as a
            // confirmation.
            QVERIFY(!gOK);
        }
    }

    void vehicleDialogChecksMileageAndDates()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmXZCL d;
        QCOMPARE(d.windowTitle(), QString("新增车辆"));
        QCOMPARE(d.dtXSLC->text(), QString("0"));
        QVERIFY(!optionalDateIsSet(d.dtXCBY));
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));

        QTest::mouseClick(d.btn1, Qt::LeftButton);
        QCOMPARE(rec.takeOne(), QString("车牌号码不能为空值"));
        QCOMPARE(QApplication::focusWidget(), d.dtCPHM);
        typeText(d.dtCPHM, " 粤B12345 ");

        // A control character (pasted with a VIN) is refused here, naming the field, before the
        // customer typed in the dialog before is lost.
        d.dtCJH->setText(QString("LSVAB\u0007123"));
        QTest::mouseClick(d.btn1, Qt::LeftButton);
        QCOMPARE(rec.takeOne(), QString("车架号不能含有控制字符"));
        QCOMPARE(QApplication::focusWidget(), d.dtCJH);
        QVERIFY(d.isVisible());
        d.dtCJH->setText("LSVAB123");

        // A thousands separator is accepted: 12,345.6 arrives as 12345.6.
        d.dtXSLC->setText("12,345.6");
        d.dtNJSJ->setDate(QDate(2022, 3, 4));
        d.dtCXDQ->setDate(QDate(2022, 5, 6));
        // The date is set first so that Delete has something to clear, and the field needs the
        // focus to receive the key. A cleared date must be handed over as null, just like one
        // never entered.
        d.dtCXDQ->setFocus();
        QTest::keyClick(d.dtCXDQ, Qt::Key_Delete); // emptied again
        QTest::mouseClick(d.btn1, Qt::LeftButton);
        QVERIFY(gOK);
        QCOMPARE(gCPHM, QString("粤B12345"));
        QCOMPARE(gCJH, QString("LSVAB123"));
        QCOMPARE(gXSLC, 12345.6);
        QVERIFY(gXCBY.isNull());
        QCOMPARE(gNJSJ, QDate(2022, 3, 4));
        QVERIFY(gCXDQ.isNull());
    }

    void vehicleMileageRefused_data()
    {
        QTest::addColumn<QString>("mileage");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
        // Beyond the range of a double, which ends near 1.8e308.
        QTest::newRow("beyond a number") << "1e999";
        QTest::newRow("negative") << "-5";
    }
    void vehicleMileageRefused()
    {
        QFETCH(QString, mileage);
        MessageRecorder rec;
        TempDatabase db;
        gOK = true;
        TfrmXZCL d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        typeText(d.dtCPHM, "粤B12345");
        // Replaces the initial 0, so the "empty" row really leaves the field blank.
        d.dtXSLC->setText(mileage);
        QTest::mouseClick(d.btn1, Qt::LeftButton);
        // Comparing the whole list also proves that no second message appeared.
        QCOMPARE(rec.take(), QStringList({ "行驶里程必须是不小于0的数字" }));
        QVERIFY(d.isVisible());
        QVERIFY(!gOK);
        QCOMPARE(QApplication::focusWidget(), d.dtXSLC);
    }

private:
    // A QDateEdit holds a date even when it shows none, so the displayed text decides; blanks
    // alone count as not set.
    static bool optionalDateIsSet(QDateEdit* e) { return !e->text().trimmed().isEmpty(); }
};

QTEST_MAIN(TestOrdersQuick)
#include "test_orders_quick.moc"
