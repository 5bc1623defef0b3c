/*
 * Runs the item, customer, vehicle and employee screens the way a user would, by clicks and key
 * presses, and checks the messages shown, the state of the edited record and the rows left in the
 * database. A test typically sets up a message recorder, then a fresh temporary database, then
 * seed rows, then the screen, and reads results back with plain SQL. The screens read their data
 * when they are built, so seed rows and the customer code in gKHBH must be in place first. Helpers
 * at the top supply the seed data, open a screen by table name and fill in required fields; the
 * data-driven tests use them to run one body over several screens.
 */
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "ui/DbBind.h"
#include "ui/GridFooter.h"
#include "ui/uDataM.h"
#include "app/uMain.h"
#include "core/uSys.h"
#include "masterdata/uCL.h"
#include "masterdata/uKH.h"
#include "masterdata/uXM.h"
#include "masterdata/uYG.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace
{

// Expected when saving fails on a code that is already taken. It names no field, unlike the
// messages for blank, overlong or out-of-range values.
const QString kSaveFailed = QStringLiteral("录入的资料有重复或无效,请检查!");

// Units come with a new database: 00001 个, 00002 件, 00003 套 ...
void seedItems()
{
    // SJ is stored as a whole number of ten-thousandths, so 450000 reads as 45.00 and 3800000 as
    // 380.00. Tests rely on the row order, stepping with next and last to reach P002 and S001, and
    // on P001 and P002 being parts while S001 is a service.
    sqlExec("INSERT INTO XM (XMBH, XMMC, JC, PYJM, GG, DWBH, SJ, BZ, XMLX) VALUES "
            "('P001', '机油滤清器', '机油滤清器', 'JYLQQ', 'W712', '00001', 450000, '', '配件'), "
            "('P002', '刹车片', '刹车片', 'SCP', '', '00003', 3800000, '', '配件'), "
            "('S001', '更换机油', '更换机油', 'GHJY', '', '00005', 800000, '', '服务')");
}

// Gives customer 00001 two vehicles and customer 00002 one. Counts, next codes and plate lists in
// the customer and vehicle tests follow from these rows, so a change here moves many expected
// values.
void seedCustomers()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC, JC, PYJM) VALUES ('00001', '张三', '张三', 'ZS'), "
            "('00002', '李四', '李四', 'LS')");
    // Vehicle codes run across customers: 00001 and 00003 belong to customer 00001, and 00002 to
    // customer 00002. The next new vehicle therefore gets 00004, whoever owns it.
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, XSLC) VALUES ('00001', '00001', '京A12345', 1000), "
            "('00002', '00002', '沪B00001', 5), ('00001', '00003', '京A67890', 2000)");
}

// Shown column captions in their visual order.
QStringList shownColumns(const QTableView* grid)
{
    QStringList out;
    const QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        // The header counts positions as seen, while the model and isColumnHidden work with
        // logical columns. Without this step the captions would come out in model order, even if
        // the grid shows them in another.
        const int logical = h->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            out << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return out;
}

// Returns one field of the loaded rows as text, in list order, so that a comparison checks the
// order as well as the content. An empty set gives an empty list.
QStringList listColumn(const DataSet* set, const QString& field)
{
    QStringList out;
    for (int r = 0; r < set->rowCount(); ++r)
        out << set->value(r, field).toString();
    return out;
}

// Builds the screen for a table name; the caller owns the result. Any name other than XM or KH
// gives the vehicle screen, and only the item screen needs dm.
RecordEditor* makeScreen(const QString& name, TfrmDataM& dm)
{
    if (name == "XM")
        return new TfrmXM(dm);
    if (name == "KH")
        return new TfrmKH;
    // Must come before the constructor, which picks the customer from this global. With 00001 the
    // list holds the two vehicles seeded for that customer.
    gKHBH = "00001";
    return new TfrmCL;
}

// The other required fields of a new record, so that only the editor under test decides the save.
void fillOthers(const QString& screen, RecordEditor* w, const QString& testedEditor)
{
    // Skips the editor under test, so that a case about a blank or bad value is not covered up by
    // a good one, and text is not typed into the same editor twice.
    auto typeInto = [&](const char* name, const QString& text) {
        if (testedEditor != QLatin1String(name))
            typeText(w->findChild<QLineEdit*>(name), text);
    };
    if (screen == "XM") {
        typeInto("dbdtXMBH", "N1");
        typeInto("dbdtXMMC", "新项目");
        // A new item has no unit until one is chosen, and Down chooses one. The case that tests
        // the missing unit skips this and so leaves the box empty.
        if (testedEditor != "cbbSHBH")
            QTest::keyClick(w->findChild<QComboBox*>("cbbSHBH"), Qt::Key_Down);
    } else if (screen == "KH") {
        // The name is the one field filled for a customer. The remark case depends on it: without
        // a name the save would be refused for another reason than the overlong remark.
        typeInto("dbedtKHMC", "新客户");
    } else {
        typeInto("dbdtCPHM", "京C00001");
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot named before it. Each test makes its own TempDatabase, so rows do not carry over.
// The global gKHBH does, which is why tests that open the vehicle screen directly set it first.
class TestMasterData : public QObject
{
    Q_OBJECT
private slots:
    // Bad and awkward input on the three screens: each case gets its message, a refused record stays
    // in insert with what was typed, and nothing stored is lost.
    void input_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages"); // empty: saved
        QTest::addColumn<QString>("stored"); // as stored when saved; empty: as typed

        // Holds a quote, a space, a percent sign and an underscore, characters that have a meaning
        // in SQL strings or LIKE patterns. They must come back from the database as typed.
        const QString quoted = QStringLiteral("O'Brien 50%_件");
        // 256 characters, one more than the 255 the messages name, so it tests the limit at its
        // edge.
        const QString tooLong(256, QChar(u'长'));
        // Three spaces count as no code at all, so the message is the one for an empty value.
        QTest::newRow("item blank code") << "XM"
                                         << "dbdtXMBH"
                                         << "   " << QStringList { "项目编号不能为空值" } << QString();
        // P001 is already there from seedItems. The code is well formed, so the refusal comes from
        // the clash and carries the general message.
        QTest::newRow("item duplicate code") << "XM"
                                             << "dbdtXMBH"
                                             << "P001" << QStringList { kSaveFailed } << QString();
        QTest::newRow("item blank name") << "XM"
                                         << "dbdtXMMC"
                                         << "    " << QStringList { "项目名称不能为空值" } << QString();
        QTest::newRow("item quoted name") << "XM"
                                          << "dbdtXMMC" << quoted << QStringList() << QString();
        QTest::newRow("item name over 255") << "XM"
                                            << "dbdtXMMC" << tooLong << QStringList { "项目名称不能超过255个字符" } << QString();
        // The text is not used here, since the editor is a combo box. The case is made by
        // fillOthers leaving the unit unchosen.
        QTest::newRow("item without unit") << "XM"
                                           << "cbbSHBH"
                                           << "" << QStringList { "单位不能为空值" } << QString();
        // Both messages are expected, in this order, from a single pass: Return in the editor,
        // then a click on save. A value that is a number but out of range gives one message
        // instead.
        const QStringList badPrice { "售价必须是数字，最多两位小数，请重新输入", "售价必须是有效的数字" };
        // 120 is stored as 1200000, that is 120 times 10000.
        QTest::newRow("item price whole") << "XM"
                                          << "dbdtSJ"
                                          << "120" << QStringList() << "1200000";
        QTest::newRow("item price in fen") << "XM"
                                           << "dbdtSJ"
                                           << "398.50" << QStringList() << "3985000";
        // Full-width digits and a full-width point, as a Chinese input method produces them, are
        // read like 398.50 and stored as 3985000.
        QTest::newRow("item price in full width") << "XM"
                                                  << "dbdtSJ"
                                                  << "３９８．５" << QStringList() << "3985000";
        // A third decimal is refused rather than rounded to 12.56 or cut to 12.55.
        QTest::newRow("item price 12.555") << "XM"
                                           << "dbdtSJ"
                                           << "12.555" << badPrice << QString();
        QTest::newRow("item price abc") << "XM"
                                        << "dbdtSJ"
                                        << "abc" << badPrice << QString();
        QTest::newRow("item price negative") << "XM"
                                             << "dbdtSJ"
                                             << "-5" << QStringList { "售价不能小于0" } << QString();
        // Together with the next case this fixes the upper limit: 9999999.99 is saved as
        // 99999999900, and a larger amount is refused with one message, not overflowed or cut.
        QTest::newRow("item price past any amount") << "XM"
                                                    << "dbdtSJ"
                                                    << "99999999999" << QStringList { "售价不能超过9,999,999.99" }
                                                    << QString();
        QTest::newRow("item price at the largest amount") << "XM"
                                                          << "dbdtSJ"
                                                          << "9999999.99" << QStringList() << "99999999900";
        QTest::newRow("customer blank name") << "KH"
                                             << "dbedtKHMC"
                                             << "   " << QStringList { "客户名称不能为空值" } << QString();
        QTest::newRow("customer quoted name") << "KH"
                                              << "dbedtKHMC" << quoted << QStringList() << QString();
        // The remark is not a required field, so this shows that the length limit also holds for
        // optional ones.
        QTest::newRow("customer remark over 255") << "KH"
                                                  << "dbedtBZ" << tooLong << QStringList { "备注不能超过255个字符" } << QString();
        QTest::newRow("vehicle blank plate") << "CL"
                                             << "dbdtCPHM"
                                             << "  " << QStringList { "车牌号码不能为空值" } << QString();
        // Plates are stored in one form: upper-case, half-width, no spaces.
        QTest::newRow("vehicle quoted plate") << "CL"
                                              << "dbdtCPHM" << quoted << QStringList() << QStringLiteral("O'BRIEN50%_件");
        QTest::newRow("vehicle plate as typed by an input method")
            << "CL" << "dbdtCPHM" << QStringLiteral("粤b１２ ３４５") << QStringList() << QStringLiteral("粤B12345");
        // Mileage takes decimals and is stored unscaled, so 52300.5 reads back as typed, unlike a
        // price.
        QTest::newRow("vehicle mileage number") << "CL"
                                                << "dbdtXSLC"
                                                << "52300.5" << QStringList() << QString();
        QTest::newRow("vehicle mileage abc") << "CL"
                                             << "dbdtXSLC"
                                             << "abc" << QStringList { "行驶里程必须是数字，请重新输入", "行驶里程必须是有效的数字" } << QString();
        QTest::newRow("vehicle mileage negative") << "CL"
                                                  << "dbdtXSLC"
                                                  << "-5" << QStringList { "行驶里程不能小于0" } << QString();
        // 1e400 looks like a number but lies beyond the largest double, about 1.8e308. It must be
        // refused with the same two messages as abc and not be stored as infinity.
        QTest::newRow("vehicle mileage infinite") << "CL"
                                                  << "dbdtXSLC"
                                                  << "1e400" << QStringList { "行驶里程必须是数字，请重新输入", "行驶里程必须是有效的数字" } << QString();
    }
    // Adds one record on the given screen, with good values everywhere but in the tested editor,
    // then checks either that it was saved or that it was refused and kept. The screen name
    // doubles as the table name in the SQL, so a new screen needs matching names.
    void input()
    {
        QFETCH(QString, screen);
        QFETCH(QString, editor);
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        QFETCH(QString, stored);
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedItems();
        seedCustomers();
        // Declared after the database and dm, so it is destroyed before them, also when a failed
        // check returns early.
        std::unique_ptr<RecordEditor> w(makeScreen(screen, dm));
        QVERIFY(showActive(*w));
        DataSet* list = w->list();
        // The two counts differ on the vehicle screen: the list holds the two vehicles of customer
        // 00001, while the table holds three. The first serves the check after cancel, the second
        // the checks on what was stored.
        const int rows = list->rowCount();
        const int count = sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(screen)).toInt();

        QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
        fillOthers(screen, w.get(), editor);
        auto* tested = w->findChild<QWidget*>(editor);
        QVERIFY(tested);
        // Typing applies to line editors. For the unit combo box this block is passed over and the
        // box stays as the new record left it.
        if (auto* line = qobject_cast<QLineEdit*>(tested)) {
            typeText(line, text);
            QTest::keyClick(line, Qt::Key_Return); // leaves the editor, as a user moving on
        }
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        // Covers both moments at which a message can come up, leaving the editor and saving. For a
        // case that saves, the list is empty, so an unexpected message fails it too.
        QCOMPARE(rec.take(), messages);

        // The column is taken from the editor's own binding, so the data rows name the editor and
        // need not repeat the field.
        const QString field = FieldBinding::of(tested)->field();
        if (messages.isEmpty()) {
            QCOMPARE(list->state(), DataSet::State::Browse);
            // The new record is found as the one with the highest ID, since its other values may
            // have been changed on the way in. CAST makes numbers comparable with the expected
            // text, for example 1200000 for a price of 120.
            QCOMPARE(sqlValue(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM %2 WHERE ID=(SELECT MAX(ID) FROM %2)")
                                  .arg(field, screen))
                         .toString(),
                stored.isEmpty() ? text : stored);
            QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(screen)).toInt(), count + 1);
        } else {
            // A refused record must still be an insert. Falling back to browse would lose what the
            // user typed in the other editors.
            QCOMPARE(list->state(), DataSet::State::Insert);
            if (auto* line = qobject_cast<QLineEdit*>(tested))
                QCOMPARE(line->text(), text); // kept for correcting
            QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(screen)).toInt(), count);
            QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
            // Cancelling drops the unsaved row, so the list is as long as before the click on add.
            QCOMPARE(list->rowCount(), rows);
        }
    }

    // An item code that repair lines refer to must not be changed or deleted from under them. This
    // walks through a used item, an unused item and a new item given a code that is already in
    // use.
    void itemCodeLock()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedItems();
        // P001 is used and has an item. GONE and X1 are used on lines but have no item, which is
        // what a new item can run into. P002 is not named here and so stays free to change.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL) VALUES ('WX_1', 'P001', 1), ('WX_1', 'GONE', 1), ('WX_1', 'X1', 1)");
        TfrmXM w(dm);
        QVERIFY(showActive(w));
        QVERIFY(w.isMaximized());

        // Used on a repair line: no delete, and the code stays locked while the rest can be edited.
        QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
        // The refusal comes alone, with no question whether to delete.
        QCOMPARE(rec.take(), QStringList { "此项目已使用，不能删除！" });
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        QVERIFY(w.dbdtXMBH->isReadOnly());
        QVERIFY(!w.dbdtXMMC->isReadOnly());
        QVERIFY(w.cbbSHBH->isEnabled());
        QTest::mouseClick(w.BtnCancel, Qt::LeftButton);

        // Not used: the code can be changed.
        QTest::mouseClick(w.BtnNext, Qt::LeftButton);
        // The list now stands on P002, which no repair line names.
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        QVERIFY(!w.dbdtXMBH->isReadOnly());
        w.dbdtXMBH->setFocus();
        // End puts the cursor behind the last character, so the X is appended and the code becomes
        // P002X.
        QTest::keyClick(w.dbdtXMBH, Qt::Key_End);
        typeText(w.dbdtXMBH, "X");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        // Looked up by name, because the code is what has just changed.
        QCOMPARE(sqlValue("SELECT XMBH FROM XM WHERE XMMC='刹车片'").toString(), QString("P002X"));

        // A new item: typing over a used code ("X1" on the way to "X12") is not cut short;
        // a used code locks the editor once it is left, and the record can still be saved.
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.dbdtXMBH);
        // A new item starts out as a part with an empty code.
        QCOMPARE(w.qryXM->text("XMLX"), QString("配件"));
        QCOMPARE(w.qryXM->text("XMBH"), QString());
        typeText(w.dbdtXMBH, "X12");
        QCOMPARE(w.dbdtXMBH->text(), QString("X12"));
        QTest::keyClick(w.dbdtXMBH, Qt::Key_Return);
        // X12 is on no repair line, so leaving the editor does not lock it, although the code
        // passed through X1 while it was typed.
        QVERIFY(!w.dbdtXMBH->isReadOnly());
        w.dbdtXMBH->setFocus();
        // Three presses remove X12, so that GONE is the whole code and not an addition to it.
        QTest::keyClick(w.dbdtXMBH, Qt::Key_Backspace);
        QTest::keyClick(w.dbdtXMBH, Qt::Key_Backspace);
        QTest::keyClick(w.dbdtXMBH, Qt::Key_Backspace);
        typeText(w.dbdtXMBH, "GONE");
        QTest::keyClick(w.dbdtXMBH, Qt::Key_Return);
        // GONE is used on a line, so the editor locks on leaving. The lock bars further changes to
        // the code but not the save below, which gives the line an item again.
        QVERIFY(w.dbdtXMBH->isReadOnly());
        typeText(w.dbdtXMMC, "找回的项目");
        QTest::keyClick(w.cbbSHBH, Qt::Key_Down);
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(w.qryXM->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM XM WHERE XMBH='GONE'").toInt(), 1);
    }

    // A part with stock booked stays editable as a part, and cannot become a service.
    void partWithStockStaysAPart()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedItems();
        // One stock booking of 5 for P001 is enough to tie the item to its type. No repair line is
        // involved, so the refusal below rests on this row.
        sqlExec("INSERT INTO KCLS (XMBH, LSRQ, LSSJ, LX, DJBH, DJID, SL, QCSL, QMSL) "
                "VALUES ('P001', '2026-01-02', '2026-01-02 08:00:00', '1', 'CG_1', 1, 5, 0, 5)");
        TfrmXM w(dm);
        QVERIFY(showActive(w));
        QCOMPARE(w.qryXM->text("XMBH"), QString("P001"));
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        w.dbdtXMMC->setFocus();
        // The A goes behind the existing name. This first edit leaves the type alone and must pass
        // without a message, so that stock does not block ordinary changes.
        QTest::keyClick(w.dbdtXMMC, Qt::Key_End);
        typeText(w.dbdtXMMC, "A");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT XMMC FROM XM WHERE XMBH='P001'").toString(), QString("机油滤清器A"));

        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        w.cbbXMLX->setFocus();
        // Down moves the type from 配件 to 服务, and the record takes the change at once. The refusal
        // comes at the save, which is where the stock is checked.
        QTest::keyClick(w.cbbXMLX, Qt::Key_Down);
        QCOMPARE(w.qryXM->text("XMLX"), QString("服务"));
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "此项目已有库存记录，只能是配件" });
        // The table still says 配件, although the record on screen holds the refused value.
        QCOMPARE(sqlValue("SELECT XMLX FROM XM WHERE XMBH='P001'").toString(), QString("配件"));
    }

    // Leaving the name editor derives two other fields: the pinyin code is worked out anew each
    // time, while the short name is filled only when it is empty. The steps below tell the two
    // rules apart.
    void itemNameFillsPinyinAndShortName()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedItems();
        TfrmXM w(dm);
        QVERIFY(showActive(w));

        // Leaving the name in browse changes nothing.
        w.dbdtXMMC->setFocus();
        QTest::keyClick(w.dbdtXMMC, Qt::Key_Return);
        QVERIFY(!w.qryXM->isModified());

        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        typeText(w.dbdtXMBH, "N1");
        QTest::keyClick(w.dbdtXMBH, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.dbdtXMMC);
        typeText(w.dbdtXMMC, "更换机油格");
        QTest::keyClick(w.dbdtXMMC, Qt::Key_Return);
        // Compared with GetPYJM itself, so the test checks that the editor is filled from the name
        // and does not depend on how the code is worked out.
        QCOMPARE(w.dbedtPYJM->text(), GetPYJM("更换机油格"));
        QCOMPARE(w.dbdtJC->text(), QString("更换机油格"));

        // A pinyin code typed by hand is replaced when the name is left again; the short name stays.
        typeText(w.dbedtPYJM, "ZZ");
        w.dbdtXMMC->setFocus();
        // The text is added to the name already there, giving 更换机油格和刹车片检查. The pinyin code must
        // follow the whole name, while the short name keeps the five characters it got first.
        typeText(w.dbdtXMMC, "和刹车片检查");
        QTest::keyClick(w.dbdtXMMC, Qt::Key_Return);
        QCOMPARE(w.dbedtPYJM->text(), GetPYJM("更换机油格和刹车片检查"));
        QCOMPARE(w.dbdtJC->text(), QString("更换机油格"));
        QTest::mouseClick(w.BtnCancel, Qt::LeftButton);

        // Ten characters give a short name of eight; a short name typed first is kept.
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        typeText(w.dbdtXMBH, "N2");
        w.dbdtXMMC->setFocus();
        typeText(w.dbdtXMMC, "一二三四五六七八九十");
        QTest::keyClick(w.dbdtXMMC, Qt::Key_Return);
        QCOMPARE(w.dbdtJC->text(), QString("一二三四五六七八"));
        QTest::mouseClick(w.BtnCancel, Qt::LeftButton);
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        // The short name is typed before the name, so leaving the name finds it already filled and
        // must not replace it with 机油.
        typeText(w.dbdtJC, "简");
        typeText(w.dbdtXMBH, "N3");
        w.dbdtXMMC->setFocus();
        typeText(w.dbdtXMMC, "机油");
        QTest::keyClick(w.dbdtXMMC, Qt::Key_Return);
        QCOMPARE(w.dbdtJC->text(), QString("简"));
        QTest::mouseClick(w.BtnCancel, Qt::LeftButton);

        // Saving straight from the name editor fills as leaving it would.
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        typeText(w.dbdtXMBH, "N4");
        // The unit is chosen first, so that the name editor is the last one in use when save is
        // clicked. No Return is sent, and the fill must therefore happen as part of the save.
        QTest::keyClick(w.cbbSHBH, Qt::Key_Down);
        w.dbdtXMMC->setFocus();
        typeText(w.dbdtXMMC, "机油");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        // One string carries both derived fields, the pinyin code before the slash and the short
        // name after it.
        QCOMPARE(sqlValue("SELECT PYJM || '/' || JC FROM XM WHERE XMBH='N4'").toString(), GetPYJM("机油") + "/机油");
    }

    // Checks how units and prices pass between storage, grid and editors. The stored unit code
    // appears as a name, and the stored whole number as an amount with two decimals.
    void itemUnitsAndGrid()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        // The unit list is loaded here, before 工时 is added below. The item screen must read it
        // again when it opens, or the combo box would lack the eleventh entry.
        OpenQuery(*dm.qryDW, "SELECT * FROM DW ORDER BY ID ASC");
        seedItems();
        sqlExec("INSERT INTO DW (DWBH, DWMC) VALUES ('00011', '工时')"); // added after start-up
        TfrmXM w(dm);
        QVERIFY(showActive(w));
        QCOMPARE(w.cbbSHBH->count(), 11);
        QCOMPARE(w.cbbSHBH->itemText(10), QString("工时"));
        QCOMPARE(w.cbbSHBH->currentText(), QString("个"));
        QCOMPARE(shownColumns(w.cxGrid1),
            QStringList({ "项目编号", "项目名称", "简称", "拼音简码", "规格", "条码", "单位", "售价", "备注", "项目类型", "品牌",
                "质量类别", "货位", "库存数量", "安全库存", "成本价", "工时", "保修天数", "保修里程" }));
        const int unitCol = w.qryXM->fieldIndex("DWMC");
        // Row 1 is P002 with unit code 00003, so the grid column shows 套.
        QCOMPARE(w.qryXM->model()->index(1, unitCol).data().toString(), QString("套"));
        // The footer under the item code shows the number of rows, three from seedItems.
        QCOMPARE(w.footer->text(w.qryXM->fieldIndex("XMBH")), QString("3"));
        const int nameCol = w.qryXM->fieldIndex("XMMC");
        // The role packs horizontal and vertical alignment into one number. The mask keeps the
        // horizontal part, since only that matters for the name; the unit below is compared whole.
        QCOMPARE(Qt::Alignment(w.qryXM->model()->index(0, nameCol).data(Qt::TextAlignmentRole).toInt())
                & Qt::AlignHorizontal_Mask,
            Qt::AlignLeft);
        QCOMPARE(
            Qt::Alignment(w.qryXM->model()->index(0, unitCol).data(Qt::TextAlignmentRole).toInt()), Qt::AlignCenter);

        // The unit chosen is stored by code and shown by name; the price in yuan and fen.
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        typeText(w.dbdtXMBH, "S002");
        typeText(w.dbdtXMMC, "四轮定位");
        w.cbbSHBH->setFocus();
        // End goes to the last entry, 工时, which is stored as code 00011.
        QTest::keyClick(w.cbbSHBH, Qt::Key_End);
        typeText(w.dbdtSJ, "150.5");
        QTest::keyClick(w.cbbXMLX, Qt::Key_Down);
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        // typeof guards the storage class: 150.5 must be kept as the integer 1505000. A
        // floating-point value would show up as real in this string.
        QCOMPARE(sqlValue("SELECT DWBH || '/' || typeof(SJ) || SJ || '/' || XMLX FROM XM WHERE XMBH='S002'").toString(),
            QString("00011/integer1505000/服务"));
        // The new item is the fourth row, index 3. Its price typed as 150.5 is shown with two
        // decimals.
        QCOMPARE(w.qryXM->model()->index(3, w.qryXM->fieldIndex("SJ")).data().toString(), QString("150.50"));
        QCOMPARE(w.qryXM->model()->index(3, unitCol).data().toString(), QString("工时"));
    }

    // Renaming the unit table makes its query fail while the screen is being built. The user must
    // see one message, and the item list must stay closed with editing off, rather than open
    // without unit names.
    void unitListFailureLeavesItemsClosed()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedItems();
        sqlExec("ALTER TABLE DW RENAME TO DW_OLD");
        TfrmXM w(dm);
        QVERIFY(rec.takeOne().contains("DW")); // the failing statement, once
        QVERIFY(!w.qryXM->isActive());
        QCOMPARE(w.BtnEdit->isEnabled(), false);
        sqlExec("ALTER TABLE DW_OLD RENAME TO DW");
    }

    // The search rows of both screens: literal matching, and an empty box adds no condition.
    void search_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("boxes"); // code, name, pinyin
        QTest::addColumn<QStringList>("found");

        // The expected codes are the three from seedItems followed by the three that search adds.
        // An empty search must return them all, in this order.
        QTest::newRow("item all empty") << "XM" << QStringList { "", "", "" }
                                        << QStringList { "P001", "P002", "S001", "A%1", "B_1", "C1" };
        // Taken as a wildcard, the percent sign would find all six items. Taken literally it finds
        // just A%1, whose name is 50%折扣.
        QTest::newRow("item name %") << "XM" << QStringList { "", "%", "" } << QStringList { "A%1" };
        // As a wildcard an underscore fits any character and would find every code; literally it
        // fits B_1 alone.
        QTest::newRow("item code _") << "XM" << QStringList { "_", "", "" } << QStringList { "B_1" };
        // The quote must not end the SQL string; it finds the name O'Brien.
        QTest::newRow("item name quote") << "XM" << QStringList { "", "'", "" } << QStringList { "B_1" };
        // Case is ignored and the match may be anywhere: jy fits the start of JYLQQ and the end of
        // GHJY.
        QTest::newRow("item pinyin lower case")
            << "XM" << QStringList { "", "", "jy" } << QStringList { "P001", "S001" };
        // The boxes are joined with AND. 机油 alone would also find P001, but its code has no S.
        QTest::newRow("item two boxes") << "XM" << QStringList { "S", "机油", "" } << QStringList { "S001" };
        QTest::newRow("item one character") << "XM" << QStringList { "", "片", "" } << QStringList { "P002", "C1" };
        QTest::newRow("item none") << "XM" << QStringList { "", "不存在", "" } << QStringList();
        QTest::newRow("customer all empty")
            << "KH" << QStringList { "", "", "" } << QStringList { "00001", "00002", "00003" };
        QTest::newRow("customer name %") << "KH" << QStringList { "", "100%", "" } << QStringList { "00003" };
        QTest::newRow("customer pinyin") << "KH" << QStringList { "", "", "l" } << QStringList { "00002" };
        // 01 is found inside 00001, so codes too are matched anywhere and not just from the start.
        QTest::newRow("customer code") << "KH" << QStringList { "01", "", "" } << QStringList { "00001" };
    }
    // Types the three texts into the search boxes, clicks the button and compares the codes
    // listed, on either screen.
    void search()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, found);
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedItems();
        seedCustomers();
        // Without pinyin codes, with wildcards and quotes in their texts.
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH) VALUES ('A%1', '50%折扣', '00001'), ('B_1', 'O''Brien', '00001'), "
                "('C1', '雨刮片', '00001')");
        // PYJM is not given for these added rows, so the all-empty cases also show that an empty
        // pinyin box does not drop records without a code.
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00003', '100%满意')");
        std::unique_ptr<RecordEditor> w(makeScreen(screen, dm));
        QVERIFY(showActive(*w));
        // The order must match the boxes column of the data: code, name, pinyin. Only the pinyin
        // box has the same name on both screens.
        const QStringList names = screen == "XM" ? QStringList { "dtXMBH", "dtXMMC", "edtPYJM" }
                                                 : QStringList { "edtKHBH", "edtKHMC", "edtPYJM" };
        for (int i = 0; i < 3; ++i) {
            auto* box = w->findChild<QLineEdit*>(names[i]);
            QVERIFY2(box, qPrintable(names[i]));
            typeText(box, boxes[i]);
        }
        FIND(QPushButton, button, w.get(), "Button1");
        QCOMPARE(button->text(), QString("搜索&F"));
        // The button takes no focus, so a click leaves the cursor in the search box and Tab passes
        // it by.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(listColumn(w->list(), screen == "XM" ? "XMBH" : "KHBH"), found);
        // With nothing found there is no record to edit, so the button is off. The case without
        // hits covers this.
        QCOMPARE(w->BtnEdit->isEnabled(), !found.isEmpty());
        QCOMPARE(
            w->footer->text(w->list()->fieldIndex(screen == "XM" ? "XMBH" : "KHBH")), QString::number(found.size()));
        // The ID column is part of the loaded data but must not be shown.
        QVERIFY(w->cxGrid1->isColumnHidden(w->list()->fieldIndex("ID")));
    }

    // An item's name typed in reads by phrase, and its other readings find it too.
    void itemsReadByPhrase()
    {
        // No items are seeded, so the one saved below is the only item and a count of 1 or 0 tells
        // whether the search found it.
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        TfrmXM w(dm);
        QVERIFY(showActive(w));
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        typeText(w.dbdtXMBH, "K01");
        w.dbdtXMMC->setFocus();
        typeText(w.dbdtXMMC, "空调清洗");
        QTest::keyClick(w.dbdtXMMC, Qt::Key_Return); // leaving the name fills the code
        // In 空调 the second character is read tiao, giving T; by itself it can also be read diao.
        // The stored code follows the phrase.
        QCOMPARE(w.dbedtPYJM->text(), QString("KTQX"));
        w.cbbSHBH->setCurrentIndex(0);
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT PYJM FROM XM WHERE XMBH='K01'").toString(), QString("KTQX"));
        // ktqx is the stored code in small letters. KDQX uses the other reading, which is not what
        // PYJM holds but must find the item as well.
        for (const char* typed : { "ktqx", "KDQX" }) {
            w.edtPYJM->clear();
            typeText(w.edtPYJM, typed);
            QTest::mouseClick(w.Button1, Qt::LeftButton);
            // QTRY_COMPARE repeats the check until it holds or times out, so the result need not
            // be there the moment the click returns.
            QTRY_COMPARE(w.qryXM->rowCount(), 1);
        }
        w.edtPYJM->clear();
        // KTQQ fits no reading of the name, so the count must drop from 1 to 0. This shows that
        // the searches do filter.
        typeText(w.edtPYJM, "KTQQ");
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QTRY_COMPARE(w.qryXM->rowCount(), 0);
    }

    // Follows the focus with Return and Tab through the editors into the search boxes while
    // browsing, then shows that the same path skips the search row while a record is being edited.
    void searchRowInBrowseOnly()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedItems();
        TfrmXM w(dm);
        QVERIFY(showActive(w));
        // Tab order: the editors, then the search boxes; the button is no tab stop.
        // Enter in a search box searches; Tab goes on.
        w.dbdtAQKC->setFocus();
        QTest::keyClick(w.dbdtAQKC, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.chkZJ);
        QTest::keyClick(w.chkZJ, Qt::Key_Return); // moves on, ticks nothing
        QVERIFY(!w.chkZJ->isChecked());
        QCOMPARE(QApplication::focusWidget(), w.dbdtGS);
        w.dbdtBXLC->setFocus(); // the last editor
        QTest::keyClick(w.dbdtBXLC, Qt::Key_Return);
        // While browsing, Return in the last editor leads on to the first search box. Compare the
        // same step in edit further down.
        QCOMPARE(QApplication::focusWidget(), w.dtXMBH);
        QTest::keyClick(w.dtXMBH, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.dtXMMC);
        typeText(w.dtXMMC, "机油");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier); // Alt+F presses 搜索
        // The two hits are 机油滤清器 and 更换机油.
        QTRY_COMPARE(w.qryXM->rowCount(), 2);

        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        // Editing disables the whole search row, so the list cannot be searched anew until the
        // record is saved or cancelled.
        QVERIFY(!w.searchRow()->isEnabled());
        w.dbedtHW->setFocus();
        QTest::keyClick(w.dbedtHW, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.dbdtAQKC);
        QTest::keyClick(w.dbdtAQKC, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.chkZJ);
        QTest::keyClick(w.chkZJ, Qt::Key_Return);
        w.dbdtBXLC->setFocus();
        QTest::keyClick(w.dbdtBXLC, Qt::Key_Return);
        // With the search boxes disabled, the round closes at the first editor.
        QCOMPARE(QApplication::focusWidget(), w.dbdtXMBH); // the search row is out of reach
        QVERIFY(!w.Button1->isEnabled());
        QTest::mouseClick(w.BtnCancel, Qt::LeftButton);
        QVERIFY(w.Button1->isEnabled());
    }

    // Covers the vehicle count beside the customer, the toolbar, how a new customer code is
    // chosen, and the rules for deleting. The extra rows below create a code used only by vehicles
    // and a customer tied to a repair order.
    void customerVehicleCountAndCodes()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedCustomers();
        // A deleted customer's vehicle stays behind under the highest code.
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00003', '00004', '粤C11111')");
        // Ties customer 00002 to a repair order, which blocks its deletion below. Customer 00001
        // has vehicles but no order and can be deleted.
        sqlExec("INSERT INTO WX (ZDBH, KHBH, CLBH, SKZT) VALUES ('WX_202401010001', '00002', '00002', '1')");
        TfrmKH w;
        QVERIFY(showActive(w));
        QVERIFY(w.isMaximized());
        QCOMPARE(w.lblCL->text(), QString("2"));
        QCOMPARE(w.lblCL->palette().color(w.lblCL->foregroundRole()), QColor(Qt::blue));
        QCOMPARE(shownColumns(w.cxGrid1),
            QStringList({ "客户编号", "客户名称", "客户简称", "客户电话", "联系人", "客户地址", "备注", "拼音简码" }));
        QTest::mouseClick(w.BtnNext, Qt::LeftButton);
        // The count follows the current record: two vehicles for 00001, one for 00002.
        QCOMPARE(w.lblCL->text(), QString("1"));

        // The 车辆 button stands between 取消 and 退出, set apart, and is enabled like 修改.
        QStringList bar;
        // Reads the toolbar from left to right, with a bar for each separator, so one string
        // checks order, captions and grouping.
        for (QAction* a : w.toolBar->actions())
            bar << (a->isSeparator() ? QString("|")
                                     : qobject_cast<QToolButton*>(w.toolBar->widgetForAction(a))->text());
        QCOMPARE(bar.join(' '), QString("首条 上条 下条 尾条 | 新增 修改 删除 | 保存 取消 | 车辆 | 退出"));
        QVERIFY(w.BtnCL->isEnabled());

        // In use on a repair order: no delete.
        QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
        // The list stands on 00002 after the click on next, and the refusal comes without a
        // question.
        QCOMPARE(rec.take(), QStringList { "此客户已使用，不能删除！" });

        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        QVERIFY(!w.BtnCL->isEnabled());
        QVERIFY(w.dbedtKHBH->isReadOnly()); // issued, never typed
        QCOMPARE(QApplication::focusWidget(), w.dbedtKHMC);
        // The highest customer is 00002, but a vehicle still carries 00003. Issuing that code
        // would hand the vehicle to the new customer, so the next free one is 00004.
        QCOMPARE(w.dbedtKHBH->text(), QString("00004")); // not 00003: those vehicles are not its own
        QCOMPARE(w.lblCL->text(), QString("0"));
        typeText(w.dbedtKHMC, "王五汽修");
        QTest::keyClick(w.dbedtKHMC, Qt::Key_Return);
        QCOMPARE(w.dbedtPYJM->text(), GetPYJM("王五汽修"));
        QCOMPARE(w.dbdtJC->text(), QString("王五汽修"));
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(sqlValue("SELECT KHMC FROM KH WHERE KHBH='00004'").toString(), QString("王五汽修"));
        QVERIFY(w.BtnCL->isEnabled());

        // With vehicles but no orders: deleted after confirmation, its vehicles stay.
        QTest::mouseClick(w.BtnFirst, Qt::LeftButton);
        // The answer has to be set before the click, since the question comes up and is answered
        // while the click is being handled.
        rec.answer(true);
        QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "确实删除该数据？" });
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH WHERE KHBH='00001'").toInt(), 0);
        // Both vehicles of the deleted customer are still there, which is how codes held only by
        // vehicles come about.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL WHERE KHBH='00001'").toInt(), 2);
    }

    // What holds money or history stays: a customer with only a member card, a service only a count
    // card type names, a technician with only a share of a line. Each delete is refused and nothing goes.
    void whatHoldsMoneyOrHistoryIsNotDeleted()
    {
        // None of the rows below is a repair order or a repair line, so each refusal must come
        // from the card, card type or share tables themselves.
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        seedCustomers();
        seedItems();
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, JG, YXTS) VALUES ('00001', '洗车卡', '次卡', '', 0, 0)");
        // Ties S001 to a card type and nothing else.
        sqlExec("INSERT INTO KLXXM (KLXBH, XMBH, CS) VALUES ('00001', 'S001', 5)");
        sqlExec("INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, ZT) VALUES ('C1', '00001', '00001', 11000000, '1')");
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '王师傅')");
        // The share names the technician by code; the employee is used nowhere else.
        sqlExec("INSERT INTO WXLJS (WXLID, YGBH, FE) VALUES (1, '00001', 500000000000000)");
        {
            TfrmKH w;
            QVERIFY(showActive(w));
            QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
            QCOMPARE(rec.take(), QStringList { "此客户已使用，不能删除！" });
        }
        {
            TfrmXM w(dm);
            QVERIFY(showActive(w));
            QTest::mouseClick(w.BtnLast, Qt::LeftButton);
            // Makes sure that last has reached the service named by the card type, before the
            // delete is tried on it.
            QCOMPARE(w.qryXM->text("XMBH"), QString("S001"));
            QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
            QCOMPARE(rec.take(), QStringList { "此项目已使用，不能删除！" });
        }
        {
            TfrmYG w;
            QVERIFY(showActive(w));
            QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
            QCOMPARE(rec.take(), QStringList { "此员工已使用，不能删除！" });
        }
        // The rows are counted after the screens are gone, to show that a refusal also leaves the
        // tables untouched.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH WHERE KHBH='00001'").toInt(), 1);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM XM WHERE XMBH='S001'").toInt(), 1);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YG").toInt(), 1);
    }

    // With no customers there is no record to edit or to show vehicles for, so both buttons are
    // off as soon as the screen is built. The first customer added gets code 00001.
    void customerWithoutRowsDisablesVehicles()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmKH w;
        QVERIFY(!w.BtnCL->isEnabled());
        QVERIFY(!w.BtnEdit->isEnabled());
        QCOMPARE(w.lblCL->text(), QString("0"));
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        QCOMPARE(w.qryKH->text("KHBH"), QString("00001"));
    }

    // Opens the vehicle screen from the customer screen, adds a vehicle there and checks what each
    // side sees.
    void vehiclesScreenFromCustomers()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedCustomers();
        TfrmKH w;
        QVERIFY(showActive(w));
        QString caption;
        QStringList plates;
        bool closed = false;
        // Must be set up before the click on the vehicle button, because it does its work while
        // the opened screen is showing. It closes that screen, and the values it collects are read
        // right after the click.
        whenShown<TfrmCL>([&](TfrmCL* cl) {
            caption = cl->windowTitle();
            plates = listColumn(cl->qryCL, "CPHM");
            QTest::mouseClick(cl->BtnAdd, Qt::LeftButton);
            typeText(cl->dbdtCPHM, "京A00003");
            QTest::mouseClick(cl->BtnSave, Qt::LeftButton);
            cl->close();
            closed = !cl->isVisible();
        });
        QTest::mouseClick(w.BtnCL, Qt::LeftButton);
        QVERIFY(closed);
        // The button passes the customer to the vehicle screen through this global.
        QCOMPARE(gKHBH, QString("00001"));
        QCOMPARE(caption, QString("张三车辆管理"));
        QCOMPARE(plates, QStringList({ "京A12345", "京A67890" }));
        // The new vehicle belongs to the current customer and gets 00004, one above the highest
        // code of any customer, not of this one.
        QCOMPARE(
            sqlValue("SELECT KHBH || '/' || CLBH FROM CL WHERE CPHM='京A00003'").toString(), QString("00001/00004"));
        QCOMPARE(w.lblCL->text(), QString("3")); // counted again on the way back
    }

    // A customer of the same name and phone, or a plate a vehicle has, is asked about before it is
    // entered again: the one there can be taken, or the new one entered anyway.
    void duplicatesAreAskedAbout()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedCustomers();
        // Seeded customers have no phone, so one is given here for the name and phone to match.
        sqlExec("UPDATE KH SET DH='13800000001' WHERE KHBH='00001'");
        {
            TfrmKH w;
            QVERIFY(showActive(w));
            // Enters customer 00001 a second time, with a space before the name and another after
            // the phone. The question must still appear, so outer blanks do not count in the
            // comparison. takeIt chooses between going to the existing customer and saving the new
            // one.
            auto addSame = [&](bool takeIt) {
                click(w.BtnAdd);
                typeText(w.dbedtKHMC, " 张三");
                typeText(w.dbedtDH, "13800000001 ");
                rec.answer(takeIt);
                click(w.BtnSave);
                const QStringList shown = rec.take();
                QCOMPARE(shown.size(), 1);
                QVERIFY2(shown.first().startsWith("已有同名同电话的客户（编号 00001）：张三，电话 13800000001，车牌 京A12345 京A67890"),
                    qPrintable(shown.first()));
            };
            addSame(true);
            QCOMPARE(w.qryKH->state(), DataSet::State::Browse);
            // Taking the existing customer drops the new record and moves the list to 00001, so
            // the table still holds two customers.
            QCOMPARE(w.qryKH->text("KHBH"), QString("00001"));
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH").toInt(), 2);
            addSame(false);
            QCOMPARE(w.qryKH->state(), DataSet::State::Browse);
            // TRIM lets the count include the new name whether or not its leading space was
            // stored.
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH WHERE TRIM(KHMC)='张三'").toInt(), 2);
            // Another phone is another customer: no question.
            click(w.BtnAdd);
            typeText(w.dbedtKHMC, "张三");
            typeText(w.dbedtDH, "13900000000");
            click(w.BtnSave);
            QCOMPARE(rec.take(), QStringList());
            // Three by now: the seeded customer, the copy entered anyway and the one with another
            // phone.
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH WHERE TRIM(KHMC)='张三'").toInt(), 3);
        }
        gKHBH = "00001";
        TfrmCL w;
        QVERIFY(showActive(w));
        // The customer's own plate, typed in small letters: taking it goes to that vehicle.
        click(w.BtnAdd);
        typeText(w.dbdtCPHM, "京a67890");
        // On the customer's own plate OK means using the vehicle already there. On another
        // customer's plate, further down, OK means entering it anyway, so the same answer has the
        // opposite effect.
        rec.answer(true);
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList { "车牌号码 京A67890 已登记在客户 张三（编号 00001）名下。\n\n按“确定”改用这辆车，按“取消”仍然新建。" });
        QCOMPARE(w.qryCL->state(), DataSet::State::Browse);
        // The list moves to the vehicle that has the plate, 00003, and adds none.
        QCOMPARE(w.qryCL->text("CLBH"), QString("00003"));
        // Another customer's plate: 取消 goes back to the plate, 确定 enters it anyway.
        click(w.BtnAdd);
        typeText(w.dbdtCPHM, "沪B00001");
        rec.answer(false);
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList { "车牌号码 沪B00001 已登记在客户 李四（编号 00002）名下。\n\n按“确定”仍然新建，按“取消”返回修改车牌号码。" });
        // Cancel keeps the record in insert, with the cursor back in the plate editor and nothing
        // stored.
        QCOMPARE(w.qryCL->state(), DataSet::State::Insert);
        QCOMPARE(QApplication::focusWidget(), w.dbdtCPHM);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL").toInt(), 3);
        // The record still holds the plate, so a second save asks again, and this time the answer
        // lets it through.
        rec.answer(true);
        click(w.BtnSave);
        QCOMPARE(rec.take().size(), 1);
        QCOMPARE(w.qryCL->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL WHERE CPHM='沪B00001'").toInt(), 2);
    }

    // Checks that empty dates are stored as NULL, that a date can be set and cleared again, and
    // that a vehicle on a repair order cannot be deleted.
    void vehicleDatesAndGuards()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedCustomers();
        // Ties vehicle 00003, plate 京A67890, to an order. The other vehicle of this customer,
        // 京A12345, stays free.
        sqlExec("INSERT INTO WX (ZDBH, KHBH, CLBH, SKZT) VALUES ('WX_202401010001', '00001', '00003', '1')");
        gKHBH = "00001";
        TfrmCL w;
        QVERIFY(showActive(w));
        QCOMPARE(shownColumns(w.cxGrid1),
            QStringList({ "车牌号码", "车架号", "汽车型号", "底盘号", "发动机号", "行驶里程", "下次保养", "年检时间",
                "车险到期", "下次保养里程", "车辆类别" }));
        QCOMPARE(w.footer->text(w.qryCL->fieldIndex("CPHM")), QString("2"));

        // A new vehicle with its dates left empty.
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.dbdtCPHM);
        typeText(w.dbdtCPHM, "京A99999");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        // Asks for NULL in the three date columns, so an empty string or a default date would
        // fail. The codes in the same condition check that the vehicle got 00004 and its customer.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL WHERE CPHM='京A99999' AND XCBY IS NULL AND NJSJ IS NULL "
                          "AND CXDQ IS NULL AND CLBH='00004' AND KHBH='00001'")
                     .toInt(),
            1);

        // A date picked, then emptied again with Delete.
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        w.dbdtNJSJ->setDate(QDate(2025, 3, 15));
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        // The list stays on the vehicle just saved, so the edit reaches 京A99999. Dates are stored
        // as year-month-day text.
        QCOMPARE(sqlValue("SELECT NJSJ FROM CL WHERE CPHM='京A99999'").toString(), QString("2025-03-15"));
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        w.dbdtNJSJ->setFocus();
        QTest::keyClick(w.dbdtNJSJ, Qt::Key_Delete);
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        // Clearing must bring back NULL, the same as a date never entered.
        QVERIFY(sqlValue("SELECT NJSJ FROM CL WHERE CPHM='京A99999'").isNull());

        // Named on a repair order of its customer: no delete; an unused one is deleted after OK.
        QTest::mouseClick(w.BtnFirst, Qt::LeftButton);
        QTest::mouseClick(w.BtnNext, Qt::LeftButton);
        QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
        // First and next lead to 京A67890, the second vehicle of the customer and the one on the
        // order.
        QCOMPARE(rec.take(), QStringList { "此车辆已使用，不能删除！" });
        QTest::mouseClick(w.BtnFirst, Qt::LeftButton);
        rec.answer(true);
        QTest::mouseClick(w.BtnDelete, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "确实删除该数据？" });
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL WHERE CPHM='京A12345'").toInt(), 0);
    }

    // A date typed on the keyboard into an empty date box reaches the record, with or without separators.
    void vehicleDateTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("digits only") << "20260501";
        QTest::newRow("with separators") << "2026-05-01";
        QTest::newRow("short month and day") << "2026-5-1";
    }
    // Types the date as raw keys into an empty box. The three spellings must all be stored as
    // 2026-05-01, with month and day padded to two digits.
    void vehicleDateTyped()
    {
        QFETCH(QString, typed);
        MessageRecorder rec;
        TempDatabase db;
        seedCustomers();
        gKHBH = "00001";
        TfrmCL w;
        QVERIFY(showActive(w));
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        w.dbdtXCBY->setFocus();
        // The keys go to whichever widget has the focus after setFocus, as real typing would.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(sqlValue("SELECT XCBY FROM CL WHERE CPHM='京A12345'").toString(), QString("2026-05-01"));
    }

    // The drop-down calendar of an empty date box opens on the current month; opening it sets no date.
    void vehicleDateCalendarOpensOnToday()
    {
        // The expected month depends on the program's clock, so the clock is set to a fixed day
        // first.
        MessageRecorder rec;
        TempDatabase db;
        seedCustomers();
        Clock::setFixed(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        // Restores the clock on every way out, including a failed check that returns early.
        // Otherwise later tests would run on the fixed date.
        const auto unfix = qScopeGuard([] { Clock::setFixed({}); });
        gKHBH = "00001";
        TfrmCL w;
        QVERIFY(showActive(w));
        QTest::mouseClick(w.BtnEdit, Qt::LeftButton);
        QDateEdit* box = w.dbdtNJSJ;
        // Aims five pixels inside the right edge at half height, where the drop-down arrow is.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
        QCalendarWidget* calendar = box->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->yearShown(), 2026);
        QCOMPARE(calendar->monthShown(), 5);
        // The calendar sits inside a popup window, so that window is what has to be closed.
        calendar->window()->close();
        // Showing May 2026 is a matter of display; the record's date must still be empty.
        QVERIFY(w.qryCL->value("NJSJ").isNull());
    }

    // A code without a customer must still open the screen. The title then lacks the customer's
    // name, which otherwise stands before 车辆管理, and the list is empty.
    void vehiclesOfUnknownCustomer()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedCustomers();
        gKHBH = "99999";
        TfrmCL w;
        QCOMPARE(w.windowTitle(), QString("车辆管理"));
        QCOMPARE(w.qryCL->rowCount(), 0);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestMasterData)
#include "test_masterdata.moc"
