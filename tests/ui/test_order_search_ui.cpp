/*
 * Exercises the customer and plate search boxes of the order editor, and the finder window that
 * opens an order from typed text. The tests type and pick as a user would, then read the result
 * from the order's data set, the boxes and the database. The clock is fixed around each test
 * because new order numbers contain the date. The global gZDBH decides whether the editor opens on
 * all orders or on one, so it has to be set or cleared before the form is built. The database must
 * likewise be seeded before that.
 */
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "orders/uWXCZ.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

// The rows are chosen to be hard to tell apart: two customers share a name and its initials, and
// the customers have two, one and no vehicles. Amounts are stored in ten-thousandths, so 1000000
// is shown as 100.00.
void seed()
{
    sqlExec(
        "INSERT INTO KH (KHBH, KHMC, PYJM, DH, LXR) VALUES ('00001', '深圳鑫达汽修', 'SZXDQX', '13800001111', '王强'),"
        " ('00002', '张伟', 'ZW', '13912345678', NULL), ('00003', '张伟', 'ZW', '13700009999', NULL)");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤B12345'), ('00001', '00002', '粤BX7788'),"
            " ('00002', '00003', '粤A55555')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, HJJE, SKZT) VALUES "
            "('WX_202101270001', '2021-01-27', '2021-01-27 09:00:00', '00001', '00001', 1000000, '3'),"
            "('WX_202101280001', '2021-01-28', '2021-01-28 09:00:00', '00002', '00003', 2000000, '1')");
    // Received 950000 plus HZJE 50000 makes up the total of 1000000, leaving no debt. With these
    // amounts the finder and the editor label the order 坏账, although its SKZT is '3'.
    sqlExec("UPDATE WX SET YSJE=HJJE, SSJE=HJJE-50000, HZJE=50000, QKJE=0 WHERE ZDBH='WX_202101270001'");
}

struct Editor {
    Editor()
    {
        // The form takes its starting order from this global, so clearing it has to come before
        // the form is made.
        gZDBH.clear();
        w = std::make_unique<TfrmWX>(dm);
    }
    void show()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    // Declared before the form because the form is built on it: members are constructed in this
    // order and destroyed in reverse, so the data module outlives the form.
    TfrmDataM dm;
    std::unique_ptr<TfrmWX> w;
};

// Reads the display text from the model, so a column hidden in the view would be included too. An
// empty cell still gets its separator: a customer without plates or contact gives
// "张伟|13700009999||".
QStringList listRows(QTableView* list)
{
    QStringList rows;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            cells << list->model()->index(r, c).data().toString();
        rows << cells.join('|');
    }
    return rows;
}

} // namespace

class TestOrderSearchUi : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    // Runs after each test, a failed one included, so neither the fixed time nor an order number
    // left in the global reaches the next test.
    void cleanup()
    {
        Clock::setFixed({});
        gZDBH.clear();
    }

    // One continuous session: each step starts from the customer and vehicle the previous step
    // left on the order, so steps cannot be reordered or removed on their own.
    void customerBoxSearchesAndPicks()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        QCOMPARE(w.cbbKHBH->text(), QString("张伟")); // the newest order's customer
        click(w.BtnAdd);
        QVERIFY(w.cbbKHBH->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(focusName(), QString("cbbKHBH"));
        QVERIFY(w.cbbKHBH->text().isEmpty());

        // Pinyin in small letters: the same-named customers told apart by phone and plates.
        keys("zw");
        QTableView* list = w.cbbKHBH->list();
        QCOMPARE(list->objectName(), QString("lstKHMatch"));
        // The list may open a moment after the keys, so its visibility is polled instead of
        // checked once.
        QTRY_VERIFY(list->isVisible());
        QStringList headers;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            headers << list->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList { "客户名称", "电话", "车牌号码", "联系人" }));
        QCOMPARE(listRows(list), (QStringList { "张伟|13700009999||", "张伟|13912345678|粤A55555|" }));
        // Down moves to the second, Enter picks it; its one vehicle comes with it.
        QTest::keyClick(keyTarget(), Qt::Key_Down);
        enter();
        QVERIFY(!list->isVisible());
        // The first row, 00003, was already current when the list opened, so a single Down reached
        // 00002.
        QCOMPARE(w.qryWX->text("KHBH"), QString("00002"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00003"));
        QCOMPARE(w.cbbKHBH->text(), QString("张伟"));
        QCOMPARE(w.cbbCLBH->text(), QString("粤A55555"));

        // A customer with two vehicles, found by an input method's Chinese: every plate shown, none chosen.
        w.cbbKHBH->setFocus();
        // Text from an input method arrives as a commit event and not as key presses, so it is
        // sent that way here. 鑫达 stands in the middle of the name, so the match is not tied to its
        // start.
        QInputMethodEvent ime;
        ime.setCommitString(QStringLiteral("鑫达"));
        QApplication::sendEvent(w.cbbKHBH, &ime);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(listRows(list), QStringList { "深圳鑫达汽修|13800001111|粤B12345 粤BX7788|王强" });
        enter();
        QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));
        // The vehicle 00003 of the previous customer must not stay on the order; with two to
        // choose from, the field is emptied and the focus goes to the plate box.
        QVERIFY(w.qryWX->value("CLBH").isNull());
        QCOMPARE(focusName(), QString("cbbCLBH"));

        // A plate fragment picks that vehicle with its owner.
        QVERIFY(searchAndPick(w.cbbKHBH, "bx77"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00002"));
        QCOMPARE(w.cbbCLBH->text(), QString("粤BX7788"));

        // Typing without picking, then leaving: the customer stays. Esc gives the typing up too.
        w.cbbKHBH->setFocus();
        // These digits begin 张伟's phone number, so the list has a match that is deliberately not
        // taken.
        keys("13912");
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        w.dbedtBZ->setFocus();
        QCOMPARE(w.cbbKHBH->text(), QString("深圳鑫达汽修"));
        QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));
        w.cbbKHBH->setFocus();
        keys("不存在的");
        QVERIFY(!list->isVisible());
        w.dbedtBZ->setFocus();
        QCOMPARE(w.cbbKHBH->text(), QString("深圳鑫达汽修"));

        // Quotes and wildcards are plain text; an overlong text is refused, not cut.
        w.cbbKHBH->setFocus();
        keys("%'_");
        QVERIFY(!list->isVisible());
        // % and _ are wildcards in SQL LIKE and the quote ends a literal; a statement broken by
        // them would have shown up as a message.
        QCOMPARE(rec.count(), 0);
        w.cbbKHBH->setText(QString());
        QTest::keyClick(w.cbbKHBH, Qt::Key_A);
        // One character over the limit of 255, sent below as the text of a single key event so
        // that it arrives whole, as a paste would. The selected "a" would be replaced if the text
        // were accepted, so finding it afterwards proves the refusal.
        const QString tooLong(256, QChar(u'深'));
        w.cbbKHBH->selectAll();
        QTest::sendKeyEvent(QTest::Click, w.cbbKHBH, Qt::Key_unknown, tooLong, Qt::NoModifier);
        QCOMPARE(rec.takeOne(), QString("客户名称不能超过255个字符"));
        QCOMPARE(w.cbbKHBH->text(), QString("a"));
        QTest::keyClick(keyTarget(), Qt::Key_Escape);

        // Emptied and left: no customer, and saving says so.
        w.cbbKHBH->setFocus();
        w.cbbKHBH->selectAll();
        QTest::keyClick(w.cbbKHBH, Qt::Key_Backspace);
        w.dbedtBZ->setFocus();
        // An emptied box clears the customer on leaving, unlike text typed without a pick, which
        // gives way to the old name.
        QVERIFY(w.qryWX->value("KHBH").isNull());
        click(w.BtnSave);
        QCOMPARE(rec.takeOne(), QString("客户名称不能为空值"));
    }

    // Without a customer the plate search covers all vehicles, and a pick fills in both the owner
    // and the vehicle.
    void plateBoxOfANewOrderPicksTheOwner()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbCLBH, "a555"));
        QCOMPARE(w.cbbCLBH->list()->objectName(), QString("lstCLMatch"));
        QCOMPARE(w.qryWX->text("KHBH"), QString("00002"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00003"));
        QCOMPARE(w.cbbKHBH->text(), QString("张伟"));
        QCOMPARE(w.cbbCLBH->text(), QString("粤A55555"));
        // With a customer, the plate box offers that customer's vehicles only.
        QVERIFY(searchAndPick(w.cbbKHBH, "鑫达"));
        w.cbbCLBH->setFocus();
        // This character is in all three seeded plates, so getting only two rows shows that the
        // list is limited to the customer.
        keys("粤");
        QTRY_VERIFY(w.cbbCLBH->isListShown());
        QCOMPARE(listRows(w.cbbCLBH->list()), (QStringList { "粤B12345|深圳鑫达汽修", "粤BX7788|深圳鑫达汽修" }));
        enter();
        QCOMPARE(w.qryWX->text("CLBH"), QString("00001"));
        click(w.BtnSave);
        // Customer 00001 and vehicle 00001 joined. The number is the first of the fixed day,
        // 2021-01-29.
        QCOMPARE(
            sqlValue("SELECT KHBH || CLBH FROM WX WHERE ZDBH='WX_202101290001'").toString(), QString("0000100001"));
        QCOMPARE(rec.count(), 0);
    }

    void finderOpensTheOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101280001"));
        QCOMPARE(w.lblSKZT->text(), QString("未收"));
        QCOMPARE(w.btnCZ->text(), QString("查找"));

        // The callback has to be registered before the finder opens, since it works the window
        // while it is up. It sets the flag, which is checked afterwards because the checks inside
        // would otherwise be skipped unnoticed if no finder appeared.
        bool ran = false;
        whenShown<TfrmWXCZ>(
            [](TfrmWXCZ* f) {
                QCOMPARE(f->edtCZ->objectName(), QString("edtCZ"));
                QTRY_VERIFY(f->edtCZ->hasFocus());
                // Both order numbers start with this text, so the two orders are listed.
                typeText(f->edtCZ, "WX_2021");
                QStringList headers;
                for (int c = 0; c < f->cxGridCZ->model()->columnCount(); ++c)
                    if (!f->cxGridCZ->isColumnHidden(c))
                        headers << f->cxGridCZ->model()->headerData(c, Qt::Horizontal).toString();
                QCOMPARE(
                    headers, (QStringList { "维修编号", "维修时间", "客户名称", "车牌号码", "合计金额", "收款状态", "工作状态" }));
                QCOMPARE(f->qryCZ->rowCount(), 2); // newest first
                QCOMPARE(f->qryCZ->value(0, "ZDBH").toString(), QString("WX_202101280001"));
                // Looks the column up by field name, so the check does not depend on the order of
                // the columns, and returns the formatted text instead of the stored value.
                auto cell = [f](int row, const char* field) {
                    return f->cxGridCZ->model()->index(row, f->qryCZ->fieldIndex(field)).data().toString();
                };
                QCOMPARE(cell(1, "KHMC") + cell(1, "CPHM") + cell(1, "HJJE") + cell(1, "SKZT"),
                    QString("深圳鑫达汽修粤B12345100.00坏账"));
                // The arrows move in the list while the typing stays in the box; Enter opens.
                QTest::keyClick(f->edtCZ, Qt::Key_Down);
                QTest::keyClick(f->edtCZ, Qt::Key_Return);
            },
            &ran);
        QTest::keyClick(keyTarget(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(ran); // the shortcut clicks the button a moment later
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101270001"));
        QCOMPARE(w.lblSKZT->text(), QString("坏账"));
        QVERIFY(!w.BtnEdit->isEnabled());

        // A double-click opens the order found by the customer's phone.
        ran = false;
        // Reset before each use; a true left from the last finder would hide one that never
        // opened.
        whenShown<TfrmWXCZ>(
            [](TfrmWXCZ* f) {
                // The last digits of 13912345678, the phone of customer 00002, who has one order.
                typeText(f->edtCZ, "5678");
                QCOMPARE(f->qryCZ->rowCount(), 1);
                clickCell(f->cxGridCZ, 0, f->qryCZ->fieldIndex("ZDBH"), true);
            },
            &ran);
        click(w.btnCZ);
        QVERIFY(ran);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101280001"));
        QCOMPARE(w.lblSKZT->text(), QString("未收"));

        // Nothing typed lists nothing; F5 leaves the order as it is. While editing there is no finder.
        ran = false;
        whenShown<TfrmWXCZ>(
            [](TfrmWXCZ* f) {
                // With nothing typed, a query that was never opened and one without rows both
                // count as an empty list.
                QVERIFY(!f->qryCZ->isActive() || f->qryCZ->rowCount() == 0);
                QTest::keyClick(f->edtCZ, Qt::Key_F5);
            },
            &ran);
        click(w.btnCZ);
        QVERIFY(ran);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101280001"));
        click(w.BtnEdit);
        QVERIFY(!w.btnCZ->isEnabled());
        click(w.BtnCancel);
        QCOMPARE(rec.count(), 0);
    }

    // Opened on one order, the finder reaches every order.
    void finderFromOneOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // Set before the form is built, which is why Editor is not used here: its constructor
        // clears this global.
        gZDBH = "WX_202101280001";
        TfrmDataM dm;
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        QCOMPARE(w.qryWX->rowCount(), 1);
        bool ran = false;
        whenShown<TfrmWXCZ>(
            [](TfrmWXCZ* f) {
                // Part of the number is enough, and only one order contains this date, so Enter
                // opens it without moving in the list.
                typeText(f->edtCZ, "20210127");
                QTest::keyClick(f->edtCZ, Qt::Key_Return);
            },
            &ran);
        click(w.btnCZ);
        QVERIFY(ran);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101270001"));
        // Now among all orders: the newer one is next.
        QVERIFY(w.BtnNext->isEnabled());
        click(w.BtnNext);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101280001"));
    }
};

QTEST_MAIN(TestOrderSearchUi)
#include "test_order_search_ui.moc"
