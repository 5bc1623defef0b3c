// Member card screens: card types, issuing and working a card, its statement, the main window's button.
#include "UiSupport.h"

#include "app/uMain.h"
#include "cards/CardLogic.h"
#include "cards/uHYK.h"
#include "cards/uHYKCZ.h"
#include "masterdata/CustomerSearchBox.h"
#include "cards/uKLX.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "masterdata/uFKFS.h"
#include "orders/ReportPrint.h"
#include "receivables/uSF.h"
#include "receivables/uSKGL.h"
#include "ui/MoneyEdit.h"
#include "ui/SearchBox.h"
#include "ui/uDataM.h"

#include <QGroupBox>
#include <QPrinter>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace
{

// Two customers whose phone numbers differ early, so that 1380000 finds just 张三, and two services
// beside one part, so that the tests can tell what a card covers or discounts from what it leaves
// alone. Call it after the TempDatabase is made, since it writes into that database.
void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张三', '13800000001'), ('00002', '李四', '13900000002')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('XC', '洗车', '00001', 30, '服务'), "
            "('BY', '小保养', '00001', 300, '服务'), ('JY', '机油', '00001', 200, '配件')");
}

// Reads YE back from the table and not from a screen, so a balance that is shown but not stored
// fails the test. YE holds the raw units of Money, 10,000 to the yuan: 1,100.00 is 11000000.
Money balance(const QString& hykh)
{
    return Money::fromVariant(sqlValue("SELECT YE FROM HYK WHERE HYKH=?", { hykh }));
}

} // namespace

// Works the card screens through their widgets and then checks the tables behind them. Each test
// builds its own TempDatabase, so none leans on another's rows; the clock, the rights session and
// the printer factory belong to the whole process and have to be put back.
class TestCardsUi : public QObject
{
    Q_OBJECT
private slots:
    // Whatever these writes leave must be what the program keeps.
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    // QtTest runs this before each test. The fixed day is one day after the orders written for the
    // collection test, so dates do not move with the day of the run.
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 0))); }
    // Runs after each test, failed ones included, so that a session set by one test cannot decide
    // which buttons the next one finds enabled.
    void cleanup()
    {
        Clock::setFixed({});
        Rights::clearSession();
    }

    // A stored-value type with its bonus rules, refused while a rule cannot be read; a count type with
    // its services and counts.
    void cardTypes()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmKLX s;
        QVERIFY(showActive(s));
        click(s.BtnAdd);
        QCOMPARE(s.qryKLX->text("KLXBH"), QString("00001"));
        typeText(s.dbdtKLXMC, "金卡");
        // The extra 多 makes this the rule that cannot be read. The name and the discount typed
        // around it are valid, so the refusal comes from this field alone.
        typeText(s.dbdtCZGZ, "充1000多送100");
        typeText(s.dbdtFWZK, "0.9");
        click(s.BtnSave);
        QVERIFY(rec.takeOne().contains("无法识别"));
        // The refused record stays in edit, which lets the next lines replace one field and save
        // again without typing the name and the discount anew.
        QVERIFY(s.qryKLX->isEditing());
        s.dbdtCZGZ->setFocus();
        s.dbdtCZGZ->selectAll();
        typeText(s.dbdtCZGZ, "充1000送100；充500送30");
        click(s.BtnSave);
        QVERIFY(rec.take().isEmpty());
        // The kind was not chosen here, so 储值卡 is what a new type starts with. The rule is stored
        // as typed, both steps in one field, parted by the full-width ；.
        QCOMPARE(sqlValue("SELECT KLXMC || '/' || KLB || '/' || CZGZ FROM KLX").toString(),
            QString("金卡/储值卡/充1000送100；充500送30"));
        // A rate is stored as a whole number scaled by 10 to the 15th, so 0.9 becomes
        // 900,000,000,000,000.
        QCOMPARE(sqlValue("SELECT FWZK FROM KLX").toLongLong(), 900'000'000'000'000LL);
        QVERIFY(!s.gbXM->isEnabled()); // no services on a stored-value card

        click(s.BtnAdd);
        typeText(s.dbdtKLXMC, "洗车十次卡");
        s.cbbKLB->setFocus();
        // The arrow key moves from 储值卡 to the next kind. The text is checked at once, because the
        // services further down are open to a count type and closed to a stored-value one.
        QTest::keyClick(s.cbbKLB, Qt::Key_Down);
        QCOMPARE(s.cbbKLB->currentText(), QString("次卡"));
        typeText(s.dbdtJG, "300");
        typeText(s.dbdtYXTS, "365");
        click(s.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QVERIFY(s.gbXM->isEnabled());
        s.cbbXM->setCurrentIndex(s.cbbXM->findData("XC"));
        s.spCS->setValue(10);
        click(s.btnTJXM);
        s.cbbXM->setCurrentIndex(s.cbbXM->findData("BY"));
        s.spCS->setValue(1);
        click(s.btnTJXM);
        s.spCS->setValue(2); // the same service again sets its count
        click(s.btnTJXM);
        QCOMPARE(s.qryKLXXM->rowCount(), 2);
        // The inner query puts the rows in ID order before they are joined into one string. BY was
        // added with 1 and then with 2: it has to read 2, not 3, and in a single row.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("XMBH || ':' || CS") + " FROM (SELECT XMBH, CS FROM KLXXM "
                          "WHERE KLXBH='00002' ORDER BY ID) AS T")
                     .toString(),
            QString("XC:10,BY:2"));

        // A type with cards issued keeps its kind; one without goes with its services.
        QVERIFY(Cards::issueCard({ "C1", "00001", "00002", M("300"), "00001", "" }));
        // The count type is still the current row and C1 has just been issued on it, so this
        // delete meets the refusal.
        click(s.BtnDelete);
        QCOMPARE(rec.takeOne(), QString("此卡类型已发过卡，不能删除！"));
        clickCell(s.cxGrid1, 0, 1);
        rec.answer(true);
        click(s.BtnDelete);
        rec.take();
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KLX").toInt(), 1);
        // The two rows left are the services of the 次卡 type; deleting 金卡 must not take them along.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KLXXM").toInt(), 2);
    }

    // Issue, top up, loss and the refund only the owner may give, all from the cards screen.
    void issueTopUpLossAndRefund()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, JG, YXTS) VALUES ('00001', '金卡', '储值卡', "
                "'充1000送100', 0, 0)");
        Rights::setSession("小王", Rights::Role::FrontDesk);
        TfrmHYK s;
        QVERIFY(showActive(s));
        QCOMPARE(s.lblKXX->text(), QString("没有会员卡：点“发卡”给客户开一张。"));
        QVERIFY(!s.btnCZ->isEnabled());

        // Tells whether the handler ran. If the dialog did not open, the checks in the lambda
        // would be skipped without a failure, so the flag is checked after the click.
        bool ran = false;
        // The handler has to be in place before the click that opens the dialog, because the click
        // returns only after the dialog has been worked. A failed check in the lambda returns from
        // the lambda alone, not from the test.
        whenShown<TfrmHYKCZ>(
            [&](TfrmHYKCZ* d) {
                QCOMPARE(d->dtHYKH->text(), QString("00000001"));
                QVERIFY(searchAndPick(d->edtKH, "1380000"));
                QCOMPARE(d->edtKH->text(), QString("张三"));
                d->dtJE->setFocus();
                type(d->dtJE, "1000");
                QCOMPARE(d->lblZS->text(), QString("赠送 100.00 元"));
                click(d->btnQD);
            },
            &ran);
        click(s.btnFK);
        QVERIFY(ran);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(s.currentCard(), QString("00000001"));
        // 1,000 paid plus the 100 the rule grants. The history keeps both in one row, as the next
        // check shows.
        QCOMPARE(balance("00000001"), M("1100"));
        QCOMPARE(s.qryHYKLS->rowCount(), 1);
        QVERIFY(s.lblKXX->text().contains("余额 1,100.00 元"));

        // A top-up of nothing is refused and the dialog stays for a right amount.
        ran = false;
        whenShown<TfrmHYKCZ>(
            [&](TfrmHYKCZ* d) {
                type(d->dtJE, "0");
                click(d->btnQD);
                QCOMPARE(rec.takeOne(), QString("充值金额必须大于0"));
                QVERIFY(d->isVisible());
                type(d->dtJE, "200");
                click(d->btnQD);
            },
            &ran);
        click(s.btnCZ);
        QVERIFY(ran);
        // 1,100 plus 200. The rule starts at 1,000, so this top-up earns no bonus, and the refused
        // 0 has left no trace in the balance.
        QCOMPARE(balance("00000001"), M("1300"));
        QCOMPARE(sqlValue("SELECT SKJE FROM HYKLS WHERE LB='2'").toLongLong(), 2'000'000LL);

        // The front desk may not refund: the button says who may.
        QVERIFY(!s.btnTK->isEnabled());
        QCOMPARE(s.btnTK->toolTip(), QString("仅限老板使用"));

        // The answer is queued before the click, because the question comes up while the click is
        // still being handled.
        rec.answer(true);
        click(s.btnGS);
        rec.take();
        QCOMPARE(sqlValue("SELECT ZT FROM HYK").toString(), Cards::StatusLost);
        QVERIFY(!s.btnCZ->isEnabled());
        QVERIFY(s.btnJG->isEnabled());
        QVERIFY(s.qryHYK->text("ZTMC") == "挂失");

        // The owner pays back part of it; the card ends empty and refunded.
        Rights::setSession("老张", Rights::Role::Owner);
        // The screen set its buttons under the front desk's session, so it is refreshed before
        // they are checked for the owner. Passing the current number keeps the same card chosen;
        // it is still marked lost, which does not bar a refund.
        s.refresh(s.currentCard());
        QVERIFY(s.btnTK->isEnabled());
        ran = false;
        whenShown<TfrmHYKCZ>(
            [&](TfrmHYKCZ* d) {
                QCOMPARE(d->dtJE->value(), M("1300"));
                type(d->dtJE, "1200");
                rec.answer(true);
                click(d->btnQD);
            },
            &ran);
        click(s.btnTK);
        QVERIFY(ran);
        rec.take();
        // 1,200 of the 1,300 is paid back and the other 100 is given up: the balance ends at zero,
        // while the history records the 1,200 actually paid, with a minus sign.
        QCOMPARE(balance("00000001"), Money());
        QCOMPARE(sqlValue("SELECT ZT FROM HYK").toString(), Cards::StatusRefunded);
        QCOMPARE(sqlValue("SELECT SKJE FROM HYKLS WHERE LB='5'").toLongLong(), -12'000'000LL);
    }

    // In 收费 the card is a payment method: choosing it asks for the card, shows its balance and takes
    // its service discount; confirming debits the card with the collection. A card short of the amount
    // is refused and nothing is written.
    void payingWithACardInTheCollectionDialog()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // Rate::Scale / 10 * 9 is the stored form of 0.9, a tenth off services.
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, FWZK, JG, YXTS) VALUES ('00001', '金卡', '储值卡', ?, 0, 0)",
            { QVariant::fromValue<qlonglong>(Rate::Scale / 10 * 9) });
        QVERIFY(Cards::issueCard({ "V1", "00001", "00001", M("500"), "00001", "" }));
        QVERIFY(Cards::issueCard({ "V2", "00001", "00001", M("100"), "00001", "" }));
        for (const char* zdbh : { "WX1", "WX2" }) {
            sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, SKZT) VALUES (?, '2021-01-28', "
                    "'2021-01-28 09:00:00', '00001', 5000000, '1')",
                { zdbh });
            // Quantities are in hundredths, so 100 is one piece. One service at 300 and one part
            // at 200 make the 500 in HJJE; change a line and the order's total has to follow.
            sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES (?, 'BY', 100, 3000000, 3000000), "
                    "(?, 'JY', 100, 2000000, 2000000)",
                { zdbh, zdbh });
        }
        const QString cardMethod = sqlValue("SELECT FKBH FROM FKFS WHERE HYK=1").toString();
        TfrmDataM dm;
        // The window takes dm by reference, so dm is declared first and outlives it.
        TfrmSKGL w(dm);
        QVERIFY(showActive(w));
        bool stayedOpen = false;
        // Collects one order with one card. The balance, the discount and the amount due go out as
        // one string, read before 确定 is clicked, because the dialog may be closed afterwards.
        const auto collect = [&](const QString& zdbh, const QString& card, QString* shown) {
            bool ran = false;
            for (int r = 0; r < w.qryWX->rowCount(); ++r)
                if (w.qryWX->value(r, QStringLiteral("ZDBH")).toString() == zdbh)
                    w.qryWX->moveTo(r);
            whenShown<TfrmSF>(
                [&](TfrmSF* d) {
                    QVERIFY(QTest::qWaitForWindowActive(d));
                    if (d->chSK->isChecked())
                        click(d->chSK); // no receipt printed
                    // isHidden() tells whether the box itself was hidden, so the check does not
                    // hang on the state of its parents as isVisible() would.
                    QVERIFY(d->dtHYKH->isHidden());
                    d->cbbFKSBH->setCurrentIndex(d->cbbFKSBH->findData(cardMethod));
                    QVERIFY(!d->dtHYKH->isHidden());
                    d->dtHYKH->setFocus();
                    typeText(d->dtHYKH, card);
                    QTest::keyClick(d->dtHYKH, Qt::Key_Return);
                    QTRY_VERIFY(!d->lblHYYE->text().isEmpty());
                    *shown = d->lblHYYE->text() + "|" + d->dtYHJE->value().toPlain() + "|"
                        + d->dtSSJE->value().toPlain();
                    click(d->btnQD);
                    // Has to be read here, while the dialog still exists; the refusal test looks
                    // at it after collect has returned.
                    stayedOpen = d->isVisible();
                },
                &ran);
            click(w.btnSK);
            QVERIFY(ran);
        };
        QString shown;
        collect("WX1", "V1", &shown);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(shown, QString("余额：500.00元|30|470")); // 10% off the 300 service, none off the part
        QCOMPARE(balance("V1"), M("30"));
        QCOMPARE(sqlValue("SELECT SKZT || '|' || SSJE FROM WX WHERE ZDBH='WX1'").toString(),
            QString("3|%1").arg(M("470").raw()));
        // The filter on YDBH picks the history row tied to an order. The debit is stored as a
        // negative amount.
        QCOMPARE(sqlValue("SELECT JE FROM HYKLS WHERE HYKH='V1' AND YDBH IS NOT NULL AND YDBH<>''").toLongLong(),
            -M("470").raw());

        // The second order comes to 470 with the discount as well, and the 100 on V2 does not
        // cover it.
        collect("WX2", "V2", &shown);
        QVERIFY(rec.takeOne().contains("余额不足"));
        QVERIFY(stayedOpen); // refused before the dialog closed, with what was typed still in it
        QCOMPARE(balance("V2"), M("100"));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH='WX2'").toString(), QString("1"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK WHERE YDBH='WX2'").toInt(), 0);

        // The method the cards pay with stays in the list.
        TfrmFKFS methods;
        QVERIFY(showActive(methods));
        // Its internal mark is no column of the list.
        QVERIFY(methods.cxGrid1->isColumnHidden(methods.qryFKFS->fieldIndex("HYK")));
        methods.qryFKFS->moveTo(methods.qryFKFS->locate("FKBH", cardMethod));
        click(methods.BtnDelete);
        QCOMPARE(rec.takeOne(), QString("“会员卡”付款方式供会员卡支付使用，不能删除！"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM FKFS WHERE HYK=1").toInt(), 1);
    }

    // A lost card replaced keeps its balance; the statement of the new card previews.
    void replaceAndStatement()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, JG, YXTS) VALUES ('00001', '金卡', '储值卡', '', 0, 0)");
        QVERIFY(Cards::issueCard({ "A1", "00001", "00001", M("500"), "00001", "" }));
        // The loss is reported before the screen opens, so the list already shows a card that can
        // be replaced.
        QVERIFY(Cards::reportLoss("A1"));
        TfrmHYK s;
        QVERIFY(showActive(s));
        typeText(s.edtCX, "张三");
        QTest::keyClick(s.edtCX, Qt::Key_Return);
        QCOMPARE(s.qryHYK->rowCount(), 1);
        bool ran = false;
        whenShown<TfrmHYKCZ>(
            [&](TfrmHYKCZ* d) {
                d->dtHYKH->selectAll();
                typeText(d->dtHYKH, "A2");
                click(d->btnQD);
            },
            &ran);
        click(s.btnBK);
        QVERIFY(ran);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(s.currentCard(), QString("A2"));
        // The balance moves and is not copied: 500 on the new card, nothing on the old one.
        QCOMPARE(balance("A2"), M("500"));
        QCOMPARE(balance("A1"), Money());

        ran = false;
        ReportPrint::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
        whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* dlg) { QCOMPARE(dlg->windowTitle(), QString("会员卡对账单")); },
            &ran);
        click(s.btnDY);
        // The factory belongs to the whole process. No check that could leave the test stands
        // between setting and clearing it, so it cannot reach a later test.
        ReportPrint::setPrinterFactory({});
        QVERIFY(ran);
        QVERIFY(rec.take().isEmpty());
    }

    // A card clicked in the list is the one the line under it, its history and the buttons work on.
    void clickedCardIsTheOneWorkedOn()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, JG, YXTS) VALUES ('00001', '金卡', '储值卡', '', 0, 0)");
        QVERIFY(Cards::issueCard({ "A1", "00001", "00001", M("500"), "00001", "" }));
        QVERIFY(Cards::issueCard({ "A2", "00001", "00001", M("1234.5"), "00001", "" }));
        TfrmHYK s;
        QVERIFY(showActive(s));
        QCOMPARE(s.qryHYK->rowCount(), 2);
        const int other = s.currentCard() == "A1" ? 1 : 0;
        clickCell(s.grdHYK, other, 1);
        const QString clicked = s.currentCard() == "A1" ? "A1" : "A2";
        QCOMPARE(s.qryHYK->currentRow(), other);
        // The expected pairs put A2 in row 0 and A1 in row 1, so a change in the order of the list
        // shows up here.
        QCOMPARE(clicked, other == 1 ? QString("A1") : QString("A2"));
        QVERIFY2(s.lblKXX->text().contains("卡号 " + clicked), qPrintable(s.lblKXX->text()));
        // Searching again keeps following the clicks.
        QTest::keyClick(s.edtCX, Qt::Key_Return);
        clickCell(s.grdHYK, 1 - other, 1);
        QCOMPARE(s.qryHYK->currentRow(), 1 - other);
        QVERIFY(s.lblKXX->text().contains("卡号 " + s.currentCard()));
        // The line and the current card could agree while both stood still; comparing with the
        // earlier card proves that the second click moved them.
        QVERIFY(s.currentCard() != clicked);
        rec.take();
    }

    void mainWindowOpensCards()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        TfrmMain w(dm);
        QVERIFY(showActive(w));
        FIND(QPushButton, btnHYK, &w, "btnHYK");
        QCOMPARE(btnHYK->text(), QString("会员卡"));
        bool ran = false;
        whenShown<TfrmHYK>([](TfrmHYK* s) { QCOMPARE(s->windowTitle(), QString("会员卡")); }, &ran);
        click(btnHYK);
        QVERIFY(ran);
    }
};

// Runs the private slots as tests. The moc file is included below because the Q_OBJECT class is
// defined in this .cpp and not in a header.
QTEST_MAIN(TestCardsUi)
#include "test_cards_ui.moc"
