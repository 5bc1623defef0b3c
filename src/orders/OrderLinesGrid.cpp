#include "orders/OrderLinesGrid.h"
#include "masterdata/ItemSave.h"

#include "core/DataSet.h"
#include "core/TypedNumber.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "ui/Controls.h"
#include "ui/GridFooter.h"
#include "ui/Icons.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>

namespace
{

// Gives an empty name when the index belongs to another kind of model or its column lies outside
// the field list, so callers can compare the result without a check.
QString fieldOf(const QModelIndex& index)
{
    auto* model = qobject_cast<const DataSetModel*>(index.model());
    return model ? model->dataSet()->fieldNames().value(index.column()) : QString();
}

// Null and invalid count as the same emptiness, which equals nothing else: clearing a cell that
// holds 0 is a change. A value kept as typed never equals a parsed one, so replacing unparsed text
// by a number is a change too.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aEmpty = !a.isValid() || a.isNull();
    const bool bEmpty = !b.isValid() || b.isNull();
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    const bool aText = TypedNumber::isKeptAsTyped(a);
    const bool bText = TypedNumber::isKeptAsTyped(b);
    return aText == bText && a == b;
}

// Runs a function whenever the watched widget is hidden.
class HideWatcher final : public QObject
{
public:
    // The watcher is a child of the watched widget and is deleted with it, so it can be created
    // without keeping the pointer.
    HideWatcher(QWidget* watched, std::function<void()> onHide)
        : QObject(watched)
        , m_onHide(std::move(onHide))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_onHide();
        // The event is only observed; returning true would keep it from the widget.
        return false;
    }

private:
    std::function<void()> m_onHide;
};

// Enter in a list of one item with none chosen yet takes that item. Installed after the completer's
// own filter, so it sees the key first; the completer then completes with the row now current.
class SingleMatchOnEnter final : public QObject
{
public:
    explicit SingleMatchOnEnter(QAbstractItemView* popup)
        : QObject(popup)
        , m_popup(popup)
    {
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_popup->isVisible()
            && !m_popup->currentIndex().isValid() && m_popup->model() && m_popup->model()->rowCount() == 1)
            m_popup->setCurrentIndex(m_popup->model()->index(0, 0));
        return false;
    }

private:
    QAbstractItemView* m_popup;
};

// The drop-down list of charge items: a table with the item count under 项目编号.
class ItemPopup final : public QTableView
{
public:
    ItemPopup(int countColumn, QAbstractItemModel* counted)
        : m_countColumn(countColumn)
        , m_counted(counted)
    {
        setObjectName(QStringLiteral("cxGrid1DBTableView3"));
        setSelectionBehavior(SelectRows);
        setSelectionMode(SingleSelection);
        setEditTriggers(NoEditTriggers);
        setSortingEnabled(false);
        setAlternatingRowColors(true);
        verticalHeader()->hide();
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        horizontalHeader()->setStretchLastSection(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_footer = new GridFooter(this, this);
        m_footer->setObjectName(QStringLiteral("cxGrid1DBTableView3Footer"));
        auto count = [this] {
            m_footer->setText(m_countColumn, QString::number(m_counted->rowCount()));
            // Once the completer has placed the narrowed list.
            QTimer::singleShot(0, this, [this] { takeFirstMatch(); });
        };
        connect(counted, &QAbstractItemModel::modelReset, this, count);
        connect(counted, &QAbstractItemModel::layoutChanged, this, count);
        connect(counted, &QAbstractItemModel::rowsInserted, this, count);
        connect(counted, &QAbstractItemModel::rowsRemoved, this, count);
        count();
    }

    // The first match is current, as in the customer box, so Enter takes it. The completer does not
    // hear of it: it would put that item's code in place of what is being typed.
    void takeFirstMatch()
    {
        if (!isVisible() || !model() || model()->rowCount() == 0 || currentIndex().isValid())
            return;
        const QSignalBlocker quiet(selectionModel());
        setCurrentIndex(model()->index(0, 0));
        viewport()->update();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // Sized to its content the first time it drops down.
        if (!m_sized && model() && model()->rowCount() > 0) {
            resizeColumnsToContents();
            for (int c = 0; c < horizontalHeader()->count(); ++c)
                if (!isColumnHidden(c))
                    setColumnWidth(c, qMax(columnWidth(c), horizontalHeader()->sectionSizeHint(c)) + 8);
            const int w = horizontalHeader()->length() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
            setMinimumWidth(qMin(w, 1100));
            setMinimumHeight(horizontalHeader()->sizeHint().height() + 12 * verticalHeader()->defaultSectionSize()
                + m_footer->height() + 2 * frameWidth());
            m_sized = true;
        }
        QTableView::showEvent(event);
        QTimer::singleShot(0, this, [this] { takeFirstMatch(); });
    }
    void updateGeometries() override
    {
        // The table sets the margins for its headers; the footer takes a strip below the rows.
        QTableView::updateGeometries();
        if (!m_footer)
            return;
        const QMargins m = viewportMargins();
        if (m.bottom() != m_footer->height())
            setViewportMargins(m.left(), m.top(), m.right(), m_footer->height());
        const QRect v = viewport()->geometry();
        m_footer->setGeometry(0, v.bottom() + 1, width(), m_footer->height());
    }

private:
    int m_countColumn;
    QAbstractItemModel* m_counted;
    GridFooter* m_footer = nullptr;
    bool m_sized = false;
};

// Editors of the line cells: numbers and remarks as text, the item code with its drop-down list,
// the service employee from the employee list (shows the name, stores the code).
class LineDelegate final : public QStyledItemDelegate
{
public:
    // Both lists are borrowed, not owned, and have to outlive the delegate; its editors read them
    // each time a cell is opened or painted.
    LineDelegate(DataSet* employees, ItemFilterModel* items, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_employees(employees)
        , m_items(items)
    {
    }

    // Replaces the employee code by the name for painting only; the model keeps the code.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (fieldOf(index) == QLatin1String("FWRY"))
            option->text = employeeName(index.data(Qt::EditRole));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const QString field = fieldOf(index);
        if (field == QLatin1String("FWRY")) {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("cbbFWRY"));
            Controls::fillEmployees(combo, m_employees, true);
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->setFrame(false);
        if (Orders::IsLineNumberField(field))
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (field == QLatin1String("XMBH")) {
            attachItemList(edit);
            if (m_items->items()->rowCount() == 0)
                edit->setPlaceholderText(QStringLiteral("请先添加收费项目"));
        }
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant v = index.data(Qt::EditRole);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findData gives -1 when no entry has the value, and qMax turns that into 0, the blank
            // entry.
            combo->setCurrentIndex(qMax(0, combo->findData(v)));
            return;
        }
        auto* edit = static_cast<QLineEdit*>(editor);
        edit->setText(editText(v, fieldOf(index), index));
        edit->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QVariant v;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            v = combo->currentData();
        else
            v = Orders::ParseLineValue(fieldOf(index), itemCodeOf(fieldOf(index), static_cast<QLineEdit*>(editor)->text()));
        // Leaving a cell unchanged neither adds a line nor marks one as changed.
        if (!sameValue(v, index.data(Qt::EditRole)))
            model->setData(index, v);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // While the item list is open, its keys (Enter picks, Esc closes) belong to the list.
            auto* line = qobject_cast<QLineEdit*>(editor);
            // This test has to come before the Enter handling below, or Enter would close the cell
            // instead of picking the highlighted item.
            if (line && line->completer() && line->completer()->popup()->isVisible())
                return false;
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
                && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // Enter takes the value and goes on to the next cell, as Tab does.
                emit commitData(editor);
                // The value is committed first, because closing ends the editor. EditNextItem then
                // makes the view ask LinesGrid::moveCursor for the next cell, so the rules for
                // skipping cells and posting lines apply here too.
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
            // Only the item code editor has a completer, so in the other cells F4 and Alt+Down go
            // on to the base class.
            if (line && line->completer()
                && (ke->key() == Qt::Key_F4 || (ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier)))) {
                dropDown(line);
                return true;
            }
        }
        // The window losing the keyboard for a moment (a list dropping down, another program) does
        // not end the cell's editing: the typed text stays in the open cell.
        if (editor && event->type() == QEvent::FocusOut) {
            // For these two reasons the base class must not see the event, since its handling of a
            // lost focus commits the text and closes the editor.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // A scanned barcode in the item cell stands for its item's code.
    static QString itemCodeOf(const QString& field, const QString& typed)
    {
        if (field != QLatin1String("XMBH") || typed.trimmed().isEmpty())
            return typed;
        bool ok = false;
        const QString xmbh = MasterData::itemOfBarcode(typed, &ok);
        return ok && !xmbh.isEmpty() ? xmbh : typed;
    }

    // Gives the text a cell opens with. An entry kept as typed comes back unchanged so that it can
    // be corrected; money, rates and quantities go through their own number types for a plain
    // form. The index has to belong to a DataSetModel, which knows the kind of the field.
    QString editText(const QVariant& v, const QString& field, const QModelIndex& index) const
    {
        if (!v.isValid() || v.isNull())
            return {};
        if (TypedNumber::isKeptAsTyped(v))
            return v.toString();
        auto* model = qobject_cast<const DataSetModel*>(index.model());
        switch (model->dataSet()->fieldKind(field)) {
        case Store::Kind::Money:
            return Money::fromVariant(v).toPlain();
        case Store::Kind::Rate:
            return Rate::fromVariant(v).toPlain();
        case Store::Kind::Quantity:
            return Quantity::fromVariant(v).toPlain();
        default:
            return v.toString();
        }
    }

    // Codes are compared as text, so the same code matches even if the two sides hold it in
    // different types. A code without an employee in the list is shown as it is.
    QString employeeName(const QVariant& code) const
    {
        if (!code.isValid() || code.isNull())
            return {};
        for (int r = 0; r < m_employees->rowCount(); ++r)
            if (m_employees->value(r, QStringLiteral("YGBH")).toString() == code.toString())
                return m_employees->value(r, QStringLiteral("YGXM")).toString();
        return code.toString();
    }

    void attachItemList(QLineEdit* edit) const
    {
        auto* completer = new QCompleter(m_items, edit);
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setCaseSensitivity(Qt::CaseSensitive);
        completer->setCompletionColumn(0);
        completer->setMaxVisibleItems(12);
        auto* popup = new ItemPopup(0, m_items);
        completer->setPopup(popup);
        edit->setCompleter(completer);
        // Present, not shown: searched by, like the name's other readings.
        for (const char* hidden : { "JC", "PYQT" }) {
            const int column = m_items->items()->fieldIndex(QString::fromLatin1(hidden));
            if (column >= 0)
                popup->setColumnHidden(column, true);
        }
        completer->setWrapAround(false); // a wrap leaves no row current and Enter would pick nothing
        QPointer<QAbstractItemView> guard(popup); // the completer owns and deletes it
        // Each change of the text narrows the list (before the completer shows it).
        ItemFilterModel* items = m_items;
        connect(edit, &QLineEdit::textEdited, items, [items](const QString& text) { items->LookupFilter(text); });
        new SingleMatchOnEnter(popup);
        // Closing the list shows all items again, once the completer is done with the closed list.
        QPointer<ItemFilterModel> list(items);
        new HideWatcher(popup, [list, guard] {
            if (!list)
                return; // the editor is being destroyed
            QTimer::singleShot(0, list, [list, guard] {
                if (list && (!guard || !guard->isVisible()))
                    list->LookupFilterClear();
            });
        });
        auto* self = const_cast<LineDelegate*>(this);
        connect(completer, qOverload<const QString&>(&QCompleter::activated), self, [self, edit](const QString& code) {
            // Choosing an item completes the cell: the code is taken and the cursor goes on. The box
            // may not have been given the code yet (the first match was current, never highlighted).
            edit->setText(code);
            emit self->commitData(edit);
            emit self->closeEditor(edit, QAbstractItemDelegate::EditNextItem);
        });
        auto* drop = edit->addAction(Icons::standard(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        drop->setObjectName(QStringLiteral("actDropDown"));
        connect(drop, &QAction::triggered, self, [self, edit] { self->dropDown(edit); });
    }

    // Opening the list by hand offers all items, even after typing has narrowed it. The current
    // text is still passed as the prefix, which hides nothing in the unfiltered mode.
    void dropDown(QLineEdit* edit)
    {
        m_items->LookupFilterClear();
        QCompleter* c = edit->completer();
        c->setCompletionPrefix(edit->text());
        c->complete();
    }

private:
    DataSet* m_employees;
    ItemFilterModel* m_items;
};

} // namespace

// ---------------------------------------------------------------------------------------------

ItemFilterModel::ItemFilterModel(DataSet* items, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_items(items)
{
    setSourceModel(items->model());
    sort(0); // by rank (see lessThan), the items' own order among equals
}

void ItemFilterModel::LookupFilter(const QString& typed)
{
    m_typed = typed;
    m_active = true;
    m_rank.clear();
    invalidate();
}

void ItemFilterModel::LookupFilterClear()
{
    if (!m_active)
        return;
    m_active = false;
    m_typed.clear();
    m_rank.clear();
    invalidate();
}

bool ItemFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!m_active)
        return true;
    // The item's own columns first; its other readings (PYQT, one code a line, the likelier first)
    // find it too, after the items the likely reading finds.
    const int other = m_items->fieldIndex(QStringLiteral("PYQT"));
    QStringList values;
    for (int c = 0; c < m_items->fieldCount(); ++c) {
        if (c == other)
            continue;
        const QVariant v = m_items->value(sourceRow, c);
        values << (v.isNull() ? QString() : v.toString());
    }
    if (LookupFilterMatches(values, m_typed)) {
        m_rank.insert(sourceRow, 0);
        return true;
    }
    if (other < 0)
        return false;
    const QStringList readings = m_items->value(sourceRow, other).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < readings.size(); ++i)
        if (LookupFilterMatches({ readings.at(i) }, m_typed)) {
            m_rank.insert(sourceRow, 1 + i);
            return true;
        }
    return false;
}

bool ItemFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int l = m_rank.value(left.row()), r = m_rank.value(right.row());
    return l != r ? l < r : left.row() < right.row();
}

// ---------------------------------------------------------------------------------------------

LinesGrid::LinesGrid(DataSet* lines, QWidget* parent)
    : QTableView(parent)
    , m_lines(lines)
{
    setModel(lines->model());
    connect(lines, &DataSet::currentChanged, this, &LinesGrid::followLines);
    // A model reset takes the current cell from the view. These connections come after setModel,
    // so the view has handled the reset before restoreCurrent chooses a cell.
    connect(model(), &QAbstractItemModel::modelReset, this, &LinesGrid::restoreCurrent);
    connect(lines->model(), &DataSetModel::refilled, this, &LinesGrid::restoreCurrent);
}

// Walks the columns by their place on screen and returns the model's column number, so moved
// columns are respected. With all columns hidden the result is 0.
int LinesGrid::firstCellColumn() const
{
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!isColumnHidden(c))
            return c;
    }
    return 0;
}

void LinesGrid::goToCell(int row, int column)
{
    const QModelIndex index = model()->index(row, column);
    if (index.isValid())
        setCurrentIndex(index);
}

void LinesGrid::commitOpenCell()
{
    if (state() != EditingState)
        return;
    // The tool bar takes no focus, so a click on it leaves the cell editor open with its text.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible() && itemDelegate()) {
            // Committing comes before closing, or the typed text would be lost. NoHint leaves the
            // cursor where it is; the value is now in the line, but the line is not posted here.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            return;
        }
}

void LinesGrid::setLineEditors(DataSet* employees, ItemFilterModel* items)
{
    // setItemDelegate does not take ownership, so the grid is passed as the parent that deletes
    // the delegate.
    setItemDelegate(new LineDelegate(employees, items, this));
}

// Returns the next visible column to the right, or -1 at the end of the line. With places 0 to 4,
// 2 hidden and 3 taking no input, going on from 1 gives 4 while lines can be entered and 3
// otherwise.
int LinesGrid::nextCellColumn(const QModelIndex& from) const
{
    // While lines are being entered, cells that take no input are passed over.
    const auto* m = qobject_cast<const DataSetModel*>(model());
    const bool inputOnly = m && m->isEditable();
    const QHeaderView* h = horizontalHeader();
    for (int v = h->visualIndex(from.column()) + 1; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (isColumnHidden(c))
            continue;
        if (!inputOnly || model()->flags(model()->index(from.row(), c)).testFlag(Qt::ItemIsEditable))
            return c;
    }
    return -1;
}

// The base class delays only a SelectedClicked trigger, so the click is passed on as
// EditKeyPressed, which therefore has to be among the edit triggers as well.
bool LinesGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the current cell opens it at once. Waiting for a possible double click would drop
    // the keys typed meanwhile ("78" typed right after the click would become "8").
    if (trigger == SelectedClicked && editTriggers().testFlag(SelectedClicked) && state() != EditingState)
        return QTableView::edit(index, EditKeyPressed, nullptr);
    return QTableView::edit(index, trigger, event);
}

// MoveNext looks for a cell to the right first and wraps to the first visible column of the next
// line; MoveDown keeps the column. Other moves, or a missing current cell, are left to the base
// class.
QModelIndex LinesGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    if ((action != MoveNext && action != MoveDown) || !cur.isValid())
        return QTableView::moveCursor(action, modifiers);
    if (action == MoveNext) {
        const int column = nextCellColumn(cur);
        if (column >= 0)
            return model()->index(cur.row(), column);
    }
    // Leaving the last line while it is being added or changed posts it; the new-line row then follows.
    if (cur.row() == model()->rowCount() - 1 && m_lines->isEditing())
        m_lines->post();
    // The row count is read again because the post may have brought a new-line row. From row 2 of
    // 3, a count of 4 after the post leads to row 3; if it is still 3, the cursor stays.
    if (cur.row() + 1 >= model()->rowCount())
        return cur;
    return model()->index(cur.row() + 1, action == MoveNext ? firstCellColumn() : cur.column());
}

void LinesGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Taking the same step as Tab means that Enter on the last cell of the last line posts
            // it too.
            const QModelIndex next = moveCursor(MoveNext, event->modifiers());
            if (next.isValid())
                setCurrentIndex(next);
            event->accept();
            return;
        }
        break;
    case Qt::Key_F5:
        event->accept(); // the window is not closed from inside the grid
        return;
    case Qt::Key_Escape:
        // Drops the current line's pending change; never reaches the window.
        if (m_lines->isEditing())
            m_lines->cancel();
        event->accept();
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void LinesGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Come to by Enter or Tab from the header: the first line's item cell, open for typing, so that
    // nothing typed next is lost.
    const auto* m = qobject_cast<const DataSetModel*>(model());
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) && m && m->isEditable()
        && model()->rowCount() > 0 && state() != EditingState) {
        const QModelIndex first = model()->index(0, firstCellColumn());
        setCurrentIndex(first);
        if (first.flags().testFlag(Qt::ItemIsEditable))
            edit(first, EditKeyPressed, nullptr);
    }
}

// Carries a move in the view over to the data set. The column is remembered before the early
// return, because followLines and restoreCurrent need it even for moves within one line.
void LinesGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    if (m_syncing || !current.isValid() || (previous.isValid() && previous.row() == current.row()))
        return;
    // Another line: the one being changed goes into the cache first.
    m_syncing = true;
    if (m_lines->isEditing() && current.row() != m_lines->currentRow())
        m_lines->post();
    // The new-line row lies past the data set's own lines: with 3 lines it is row 3, and there is
    // nothing to move to yet.
    if (current.row() < m_lines->rowCount())
        m_lines->moveTo(current.row());
    m_syncing = false;
}

// The opposite direction: the view follows the data set to another row. The user's last column is
// kept unless it is hidden, and a negative row, meaning no current line, is ignored.
void LinesGrid::followLines(int row)
{
    if (m_syncing || row < 0 || currentIndex().row() == row)
        return;
    m_syncing = true;
    const int column = m_column >= 0 && !isColumnHidden(m_column) ? m_column : firstCellColumn();
    setCurrentIndex(model()->index(row, column));
    m_syncing = false;
}

void LinesGrid::restoreCurrent()
{
    int row = m_lines->currentRow();
    if (row < 0)
        row = 0; // the new-line row, when it is shown
    // With no lines and no new-line row, row 0 is not below the count of 0, so no cell is made
    // current.
    if (row >= model()->rowCount())
        return;
    // Without the flag, setting the cell would run currentChanged, which could post the open line
    // or move the data set.
    m_syncing = true;
    const int column = m_column >= 0 && !isColumnHidden(m_column) ? m_column : firstCellColumn();
    setCurrentIndex(model()->index(row, column));
    m_syncing = false;
}
