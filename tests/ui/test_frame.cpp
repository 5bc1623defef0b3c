#include "UiSupport.h"
#include "core/DataSet.h"
#include "ui/GridFooter.h"
#include "masterdata/uDW.h"
#include "masterdata/uFKFS.h"
#include "masterdata/uYG.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

namespace
{

// One frame screen as the tests see it.
struct Screen {
    // Returns a new screen without a parent; the caller owns it, and the tests put it straight
    // into a unique_ptr.
    std::function<RecordEditor*()> make;
    // Table and column names are pasted into the SQL text, as names cannot be bound like values.
    // They come from the fixed sets in screen().
    QString table;
    QString codeColumn;
    // The object name is "dbdt" followed by the column it edits; a test below cuts off those four
    // letters to get the column.
    QString nameEditor; // first, required editor
    QString requiredMessage;
    // Picks the row with the lowest ID, which is the one the screen opens on after seed().
    QString inUseInsert; // makes the first row in use
    QString inUseMessage;
};

// A name other than DW or FKFS gets the employees screen, so a new screen needs its own branch
// here as well as a row in screens_data().
Screen screen(const QString& name)
{
    if (name == "DW")
        return { [] { return new TfrmDW; }, "DW", "DWBH", "dbdtDWMC", "单位名称不能为空值",
            "INSERT INTO XM (XMBH, XMMC, DWBH) SELECT 'X1', 'x', DWBH FROM DW ORDER BY ID LIMIT 1",
            "此单位已使用，不能删除！" };
    if (name == "FKFS")
        return { [] { return new TfrmFKFS; }, "FKFS", "FKBH", "dbdtFKMC", "付款方式不能为空值",
            "INSERT INTO SK (SKBH, FKBH) SELECT 'SK_1', FKBH FROM FKFS ORDER BY ID LIMIT 1",
            "此付款方式已使用，不能删除！" };
    return { [] { return new TfrmYG; }, "YG", "YGBH", "dbdtYGXM", "员工姓名不能为空值",
        "INSERT INTO WXL (ZDBH, FWRY) SELECT 'WX_1', YGBH FROM YG ORDER BY ID LIMIT 1", "此员工已使用，不能删除！" };
}

void seed(const Screen& s, int rows)
{
    sqlExec(QStringLiteral("DELETE FROM %1").arg(s.table));
    // As a shop that never had any: the codes of the rows a new file comes with may be given again.
    sqlExec(QStringLiteral("DELETE FROM BHJL WHERE BM=?"), { QStringLiteral("%1.%2").arg(s.table, s.codeColumn) });
    const QString nameCol = s.table == "DW" ? "DWMC" : s.table == "FKFS" ? "FKMC" : "YGXM";
    for (int i = 1; i <= rows; ++i)
        sqlExec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(s.table, s.codeColumn, nameCol),
            { QStringLiteral("%1").arg(i, 5, 10, QChar('0')), QStringLiteral("名称%1").arg(i) });
}

// Joins the captions of the enabled buttons in a fixed order. One comparison thus covers all ten
// buttons, and one that is wrongly enabled shows up as well as one that is missing.
QString enabledButtons(RecordEditor* w)
{
    QStringList on;
    for (QToolButton* b : { w->BtnFirst, w->BtnPrior, w->BtnNext, w->BtnLast, w->BtnAdd, w->BtnEdit, w->BtnDelete,
             w->BtnSave, w->BtnCancel, w->BtnClose })
        if (b->isEnabled())
            on << b->text();
    return on.join(' ');
}

} // namespace

class TestFrame : public QObject
{
    Q_OBJECT
private slots:
    // The ending _data keeps Qt Test from running this as a test. The data functions below call
    // it, so the three screens are listed in one place.
    void screens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("units") << "DW";
        QTest::newRow("payment methods") << "FKFS";
        QTest::newRow("employees") << "YG";
    }

    // Qt Test pairs a data function with its test by name, so each test needs one of its own.
    void enablingOnEmptyOneAndManyRows_data() { screens_data(); }
    void enablingOnEmptyOneAndManyRows()
    {
        QFETCH(QString, name);
        MessageRecorder rec;
        TempDatabase db;
        const Screen s = screen(name);

        // The inner blocks destroy each screen before the table is seeded again; a screen must not
        // stay open over rows that are replaced.
        seed(s, 0);
        {
            std::unique_ptr<RecordEditor> w(s.make());
            QCOMPARE(enabledButtons(w.get()), QString("新增 退出"));
            // The empty list says what to do; a record begun hides it.
            FIND(QLabel, hint, w.get(), "lblEmptyHint");
            // The window is not shown in this test, so isVisible() would be false throughout;
            // isVisibleTo() tells whether the label would show if its window did.
            QVERIFY(hint->isVisibleTo(w.get()));
            QCOMPARE(hint->text(), QString("还没有资料，请点“新增”添加"));
            QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
            QVERIFY(!hint->isVisibleTo(w.get()));
            QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
            QVERIFY(hint->isVisibleTo(w.get()));
            // The prefix picks out the field editors and passes over other line edits. Outside an
            // edit they must refuse typing.
            for (QLineEdit* e : w->findChildren<QLineEdit*>())
                if (e->objectName().startsWith("dbdt"))
                    QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));
        }
        seed(s, 1);
        {
            std::unique_ptr<RecordEditor> w(s.make());
            // With one row there is nowhere to move, so the four movement buttons stay off.
            QCOMPARE(enabledButtons(w.get()), QString("新增 修改 删除 退出"));
            QVERIFY(!w->findChild<QLabel*>("lblEmptyHint")->isVisibleTo(w.get()));
        }
        seed(s, 3);
        std::unique_ptr<RecordEditor> w(s.make());
        // The screen opens on the first of three rows, so only the two forward moves are on.
        QCOMPARE(enabledButtons(w.get()), QString("下条 尾条 新增 修改 删除 退出"));
        QTest::mouseClick(w->BtnNext, Qt::LeftButton);
        // The middle row is the only one of the three with all four moves.
        QCOMPARE(enabledButtons(w.get()), QString("首条 上条 下条 尾条 新增 修改 删除 退出"));
        QTest::mouseClick(w->BtnLast, Qt::LeftButton);
        QCOMPARE(enabledButtons(w.get()), QString("首条 上条 新增 修改 删除 退出"));
        // The footer shows the number of rows under the name column.
        QCOMPARE(w->footer->text(w->list()->fieldIndex(s.table == "DW" ? "DWMC"
                         : s.table == "FKFS"                           ? "FKMC"
                                                                       : "YGXM")),
            QString("3"));
        QTest::mouseClick(w->BtnEdit, Qt::LeftButton);
        // During an edit nothing but saving or cancelling is offered, and the grid is locked so
        // that the current row cannot change under the editors.
        QCOMPARE(enabledButtons(w.get()), QString("保存 取消"));
        QVERIFY(!w->cxGrid1->isEnabled());
    }

    void addSaveAndRequiredField_data() { screens_data(); }
    void addSaveAndRequiredField()
    {
        QFETCH(QString, name);
        MessageRecorder rec;
        TempDatabase db;
        const Screen s = screen(name);
        seed(s, 0);
        std::unique_ptr<RecordEditor> w(s.make());
        w->show();
        // Focus is checked further down, and a window has to be active for its widgets to hold it.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto* nameEdit = w->findChild<QLineEdit*>(s.nameEditor);
        QVERIFY(nameEdit);

        QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
        QCOMPARE(w->list()->state(), DataSet::State::Insert);
        // The code is given when the record is begun, not when it is saved; on an empty table it
        // is the first one.
        QCOMPARE(w->list()->text(s.codeColumn), QString("00001"));
        QCOMPARE(QApplication::focusWidget(), nameEdit);
        QVERIFY(!nameEdit->isReadOnly());

        // Blanks only are refused like an empty name.
        QTest::keyClicks(nameEdit, "   ");
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        QCOMPARE(rec.takeOne(), s.requiredMessage);
        // After the refusal the record is still being added, and the three blanks stay in the box.
        QCOMPARE(w->list()->state(), DataSet::State::Insert);

        // The quote would end a string in SQL put together from text, and _ and % are wildcards in
        // LIKE; all three must arrive as plain characters.
        typeText(nameEdit, "O'Brien_%");
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        QCOMPARE(w->list()->state(), DataSet::State::Browse);
        QCOMPARE(
            sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2='00001'").arg(s.table, s.codeColumn)).toInt(), 1);
        // mid(4) turns dbdtDWMC into DWMC. The three blanks from the refused attempt still lead
        // the text, because the second typing was added behind them.
        QCOMPARE(w->list()->text(nameEdit->objectName().mid(4)), QString("   O'Brien_%")); // saved as typed
        QVERIFY(nameEdit->isReadOnly());
    }

    void failedSaveKeepsInputAndCancelRestores_data() { screens_data(); }
    void failedSaveKeepsInputAndCancelRestores()
    {
        QFETCH(QString, name);
        MessageRecorder rec;
        TempDatabase db;
        const Screen s = screen(name);
        seed(s, 2);
        std::unique_ptr<RecordEditor> w(s.make());
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The last row is made current before adding, so that cancelling has a row other than the
        // first to go back to.
        QTest::mouseClick(w->BtnLast, Qt::LeftButton);
        QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
        // The store refuses the new row (a full disk, a broken file).
        sqlRefuse("refuse_new", s.table, "INSERT", "refused");
        auto* nameEdit = w->findChild<QLineEdit*>(s.nameEditor);
        typeText(nameEdit, "新的");
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        // The store's own error text does not reach the user; the screen puts its own message in
        // place of it.
        QCOMPARE(rec.takeOne(), QString("录入的资料有重复或无效,请检查!"));
        // The refusal is lifted at once, so what follows tests the screen and not the store.
        sqlDropRefusal("refuse_new", s.table);
        QCOMPARE(w->list()->state(), DataSet::State::Insert);
        QCOMPARE(nameEdit->text(), QString("新的"));

        // The close guard, by F5 and by the close box.
        QTest::keyClick(nameEdit, Qt::Key_F5);
        // An open record blocks leaving by either way; both attempts give the same message, hence
        // two equal entries below.
        QVERIFY(w->isVisible());
        w->close();
        QVERIFY(w->isVisible());
        QCOMPARE(rec.take(), QStringList({ "数据正在编辑状态,不能退出!", "数据正在编辑状态,不能退出!" }));

        QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
        QCOMPARE(w->list()->state(), DataSet::State::Browse);
        QCOMPARE(w->list()->rowCount(), 2);
        // Index 1 is the last row, the one that was current before the record was begun.
        QCOMPARE(w->list()->currentRow(), 1);
        QCOMPARE(nameEdit->text(), QString("名称2"));
        // Sent to whichever widget has the focus after cancelling, as F5 must work from there.
        // With no record open it closes the screen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QVERIFY(!w->isVisible());
    }

    void deleteGuards_data() { screens_data(); }
    void deleteGuards()
    {
        QFETCH(QString, name);
        MessageRecorder rec;
        TempDatabase db;
        const Screen s = screen(name);
        seed(s, 2);
        // The first row is put to use before the screen is made, and the screen opens on that row.
        sqlExec(s.inUseInsert);
        std::unique_ptr<RecordEditor> w(s.make());
        QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList({ s.inUseMessage })); // no question asked
        QCOMPARE(w->list()->rowCount(), 2);

        // The second row is not in use, so the delete now gets as far as the question.
        QTest::mouseClick(w->BtnNext, Qt::LeftButton);
        rec.answer(false);
        QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
        QCOMPARE(rec.titles(), QStringList({ "删除" }));
        QCOMPARE(rec.take(), QStringList({ "确实删除该数据？" }));
        QCOMPARE(w->list()->rowCount(), 2);
        rec.answer(true);
        QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList({ "确实删除该数据？" }));
        QCOMPARE(w->list()->rowCount(), 1);
        // The deleted row was the last one, so the row before it becomes current.
        QCOMPARE(w->list()->currentRow(), 0);
        QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(s.table)).toInt(), 1);
    }

    // Another copy of the program works on the same list meanwhile.
    void whatAnotherCopyDidMeanwhile_data() { screens_data(); }
    // Both parts put a change into the database between two steps of the screen, at a point where
    // an earlier check has already passed.
    void whatAnotherCopyDidMeanwhile()
    {
        QFETCH(QString, name);
        MessageRecorder rec;
        TempDatabase db;
        const Screen s = screen(name);
        seed(s, 2);
        std::unique_ptr<RecordEditor> w(s.make());
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        // It puts the first row to use while the delete question is open: the delete is refused.
        class UseWhileAsked final : public Messages::Sink
        {
        public:
            // The sink in force is remembered before this one takes its place, so the two can be
            // put back in order.
            UseWhileAsked(MessageRecorder& rec, QString sql)
                : m_rec(rec)
                , m_sql(std::move(sql))
                , m_before(Messages::sink())
            {
                Messages::setSink(this);
            }
            // Restored on leaving the block, also when a check in it fails; otherwise the program
            // would keep a pointer to a destroyed object.
            ~UseWhileAsked() override { Messages::setSink(m_before); }
            void show(const QString& title, const QString& text) override { m_rec.show(title, text); }
            bool confirm(const QString& title, const QString& text) override
            {
                // The row is put to use before the answer is given. The check made before the
                // question has then passed, and only a second check after it can refuse.
                sqlExec(m_sql);
                return m_rec.confirm(title, text);
            }

        private:
            MessageRecorder& m_rec;
            QString m_sql;
            Messages::Sink* m_before;
        };
        {
            UseWhileAsked other(rec, s.inUseInsert);
            rec.answer(true);
            QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
        }
        // The question comes first and the refusal after it, which shows that the check was
        // repeated once the user had agreed.
        QCOMPARE(rec.take(), QStringList({ "确实删除该数据？", s.inUseMessage }));
        QCOMPARE(w->list()->rowCount(), 2);
        QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(s.table)).toInt(), 2);

        // It saves a new row under the code this one was given at 新增: this one takes the next code.
        QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
        const QString nameCol = s.table == "DW" ? "DWMC" : s.table == "FKFS" ? "FKMC" : "YGXM";
        // With codes 00001 and 00002 in the table, the new record was given 00003, which is now
        // taken by another row.
        sqlExec(
            QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('00003', 'other')").arg(s.table, s.codeColumn, nameCol));
        typeText(w->findChild<QLineEdit*>(s.nameEditor), "新的");
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        // The user is told, since the code on the screen was 00003 until the save.
        QCOMPARE(rec.takeOne(), QString("编号 00003 已被另一台电脑使用，已按新编号 00004 保存"));
        QCOMPARE(w->list()->state(), DataSet::State::Browse);
        QCOMPARE(w->list()->text(s.codeColumn), QString("00004"));
        // The typed name is stored under the new code, so the other row was not overwritten.
        QCOMPARE(sqlValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3='00004'").arg(nameCol, s.table, s.codeColumn))
                     .toString(),
            QString("新的"));
    }

    // When no code can be issued, 新增 begins no record; a record whose code is lost meanwhile is never
    // saved without one (the unique index lets empty codes repeat).
    void noCodeLeft_data() { screens_data(); }
    void noCodeLeft()
    {
        QFETCH(QString, name);
        MessageRecorder rec;
        TempDatabase db;
        const Screen s = screen(name);
        seed(s, 1);
        const QString nameCol = s.table == "DW" ? "DWMC" : s.table == "FKFS" ? "FKMC" : "YGXM";
        const QString insertLast
            = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('99999', 'last')").arg(s.table, s.codeColumn, nameCol);
        sqlExec(insertLast);
        std::unique_ptr<RecordEditor> w(s.make());
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (int attempt = 0; attempt < 2; ++attempt) {
            QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
            QCOMPARE(rec.take(), QStringList { "编号已用完（最大 99999），无法生成新编号" });
            QCOMPARE(w->list()->state(), DataSet::State::Browse);
            QCOMPARE(w->list()->rowCount(), 2);
        }

        // A code is issued, then another copy takes the last one before the save. (The last code is
        // forgotten here as a file from before the numbering memory would have it, or it stays used up.)
        sqlExec(QStringLiteral("DELETE FROM %1 WHERE %2='99999'").arg(s.table, s.codeColumn));
        sqlExec(QStringLiteral("DELETE FROM BHJL WHERE BM=?"), { QStringLiteral("%1.%2").arg(s.table, s.codeColumn) });
        QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
        QCOMPARE(w->list()->text(s.codeColumn), QString("00002"));
        typeText(w->findChild<QLineEdit*>(s.nameEditor), "新的");
        sqlExec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('00002', 'other')").arg(s.table, s.codeColumn, nameCol));
        sqlExec(insertLast);
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        QCOMPARE(rec.take(), QStringList { "编号已用完（最大 99999），无法生成新编号" });
        QCOMPARE(w->list()->state(), DataSet::State::Insert);
        QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL OR %2=''").arg(s.table, s.codeColumn))
                     .toInt(),
            0);
        QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(s.table)).toInt(), 3);
        QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
        QCOMPARE(w->list()->state(), DataSet::State::Browse);
    }

    void gridFollowsTheCurrentRecordOnALongList()
    {
        MessageRecorder rec;
        TempDatabase db;
        // 200 rows are meant to be more than the grid can show at once, so reaching the last one
        // takes scrolling.
        seed(screen("DW"), 200);
        TfrmDW w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.BtnLast, Qt::LeftButton);
        // Grid rows count from 0 and names from 1: row 199 shows 名称200.
        const QModelIndex last = w.cxGrid1->model()->index(199, w.qryDW->fieldIndex("DWMC"));
        QCOMPARE(w.cxGrid1->currentIndex().row(), 199);
        // A current index alone could lie out of view; the cell's rectangle must overlap the
        // visible area.
        QVERIFY(w.cxGrid1->viewport()->rect().intersects(w.cxGrid1->visualRect(last)));
        QCOMPARE(w.dbdtDWMC->text(), QString("名称200"));
        // Clicking a row makes it current.
        const QModelIndex other = w.cxGrid1->model()->index(198, w.qryDW->fieldIndex("DWMC"));
        // The row above the last is in view after the scroll, so its rectangle can be clicked
        // without moving the grid.
        QTest::mouseClick(w.cxGrid1->viewport(), Qt::LeftButton, {}, w.cxGrid1->visualRect(other).center());
        QCOMPARE(w.qryDW->currentRow(), 198);
        QCOMPARE(w.dbdtDWMC->text(), QString("名称199"));
    }

    void employeesDefaultsAndEnter()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmYG w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        QCOMPARE(w.cbbXB->currentText(), QString("男"));
        QCOMPARE(w.cbbZT->currentText(), QString("启用"));
        QTest::keyClick(w.dbdtYGXM, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.cbbXB);
        QTest::keyClick(w.cbbXB, Qt::Key_Down); // a fixed list: the next entry
        QCOMPARE(w.qryYG->text("XB"), QString("女"));
        typeText(w.dbdtYGXM, "李四");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(sqlValue("SELECT XB || ZT FROM YG WHERE YGXM='李四'").toString(), QString("女启用"));
        const QStringList shown = [&] {
            QStringList out;
            for (int c = 0; c < w.qryYG->fieldCount(); ++c)
                if (!w.cxGrid1->isColumnHidden(c))
                    out << w.qryYG->model()->headerData(c, Qt::Horizontal).toString();
            return out;
        }();
        QCOMPARE(shown.size(), 8);
        QVERIFY(shown.contains("员工姓名") && shown.contains("状态") && !shown.contains("员工编号"));
        // The initials an employee is picked by are the program's, from the name as saved.
        QVERIFY(shown.contains("拼音简码"));
        QCOMPARE(sqlValue("SELECT PYJM FROM YG WHERE YGXM='李四'").toString(), QString("LS"));
        QTest::mouseClick(w.BtnAdd, Qt::LeftButton);
        typeText(w.dbdtYGXM, "曾伟");
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QCOMPARE(sqlValue("SELECT PYJM FROM YG WHERE YGXM='曾伟'").toString(), QString("ZW"));
    }
};

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
