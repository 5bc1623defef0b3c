#include "orders/uWX.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "ui/DbBind.h"
#include "ui/GridFooter.h"
#include "ui/KeyFilter.h"
#include "core/Messages.h"
#include "ui/uDataM.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "orders/uWXDPrint.h"
#include "orders/uXZCL.h"
#include "orders/uXZKH.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace
{

const QString kInvalid = QStringLiteral("录入的资料有重复或无效,请检查!");

QString fieldOf(const QModelIndex& index)
{
    auto* model = qobject_cast<const DataSetModel*>(index.model());
    return model ? model->dataSet()->fieldNames().value(index.column()) : QString();
}

bool isNumberField(const QString& field)
{
    return field == QLatin1String("SL") || field == QLatin1String("DJ") || field == QLatin1String("JE")
        || field == QLatin1String("ZKL");
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aEmpty = !a.isValid() || a.isNull();
    const bool bEmpty = !b.isValid() || b.isNull();
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    const bool aText = a.metaType().id() == QMetaType::QString;
    const bool bText = b.metaType().id() == QMetaType::QString;
    return aText == bText && a == b;
}

// Runs a function whenever the watched widget is hidden.
class HideWatcher final : public QObject
{
public:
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
        return false;
    }

private:
    std::function<void()> m_onHide;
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
        auto count = [this] { m_footer->setText(m_countColumn, QString::number(m_counted->rowCount())); };
        connect(counted, &QAbstractItemModel::modelReset, this, count);
        connect(counted, &QAbstractItemModel::layoutChanged, this, count);
        connect(counted, &QAbstractItemModel::rowsInserted, this, count);
        connect(counted, &QAbstractItemModel::rowsRemoved, this, count);
        count();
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
    LineDelegate(DataSet* employees, ItemFilterModel* items, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_employees(employees)
        , m_items(items)
    {
    }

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
            combo->addItem(QString(), QVariant());
            for (int r = 0; r < m_employees->rowCount(); ++r)
                combo->addItem(m_employees->value(r, QStringLiteral("YGXM")).toString(),
                    m_employees->value(r, QStringLiteral("YGBH")));
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->setFrame(false);
        if (isNumberField(field))
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (field == QLatin1String("XMBH"))
            attachItemList(edit);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant v = index.data(Qt::EditRole);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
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
            v = Orders::ParseLineValue(fieldOf(index), static_cast<QLineEdit*>(editor)->text());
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
            if (line && line->completer() && line->completer()->popup()->isVisible())
                return false;
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
                && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // Enter takes the value and goes on to the next cell, as Tab does.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
            if (line && line->completer()
                && (ke->key() == Qt::Key_F4 || (ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier)))) {
                dropDown(line);
                return true;
            }
        }
        // The window losing the keyboard for a moment (a list dropping down, another program) does
        // not end the cell's editing: the typed text stays in the open cell.
        if (editor && event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QString editText(const QVariant& v, const QString& field, const QModelIndex& index) const
    {
        if (!v.isValid() || v.isNull())
            return {};
        if (v.metaType().id() == QMetaType::QString)
            return v.toString();
        auto* model = qobject_cast<const DataSetModel*>(index.model());
        switch (model->dataSet()->fieldKind(field)) {
        case Store::Kind::Money:
            return Money::fromVariant(v).toPlain();
        case Store::Kind::Rate:
            return Rate::fromVariant(v).toPlain();
        default:
            return v.toString();
        }
    }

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
        popup->setColumnHidden(m_items->items()->fieldIndex(QStringLiteral("JC")), true); // present, not shown
        QPointer<QAbstractItemView> guard(popup); // the completer owns and deletes it
        // Each change of the text narrows the list (before the completer shows it).
        ItemFilterModel* items = m_items;
        connect(edit, &QLineEdit::textEdited, items, [items](const QString& text) { items->LookupFilter(text); });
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
        connect(completer, qOverload<const QString&>(&QCompleter::activated), self, [self, edit] {
            // Choosing an item completes the cell: the code is taken and the cursor goes on.
            emit self->commitData(edit);
            emit self->closeEditor(edit, QAbstractItemDelegate::EditNextItem);
        });
        auto* drop = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        drop->setObjectName(QStringLiteral("actDropDown"));
        connect(drop, &QAction::triggered, self, [self, edit] { self->dropDown(edit); });
    }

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
}

void ItemFilterModel::LookupFilter(const QString& typed)
{
    m_typed = typed;
    m_active = true;
    invalidateFilter();
}

void ItemFilterModel::LookupFilterClear()
{
    if (!m_active)
        return;
    m_active = false;
    m_typed.clear();
    invalidateFilter();
}

bool ItemFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!m_active)
        return true;
    QStringList values;
    for (int c = 0; c < m_items->fieldCount(); ++c) {
        const QVariant v = m_items->value(sourceRow, c);
        values << (v.isNull() ? QString() : v.toString());
    }
    return LookupFilterMatches(values, m_typed);
}

// ---------------------------------------------------------------------------------------------

LinesGrid::LinesGrid(DataSet* lines, QWidget* parent)
    : QTableView(parent)
    , m_lines(lines)
{
    setModel(lines->model());
    connect(lines, &DataSet::currentChanged, this, &LinesGrid::followLines);
    connect(model(), &QAbstractItemModel::modelReset, this, &LinesGrid::restoreCurrent);
}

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
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            return;
        }
}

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
    if (current.row() < m_lines->rowCount())
        m_lines->moveTo(current.row());
    m_syncing = false;
}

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
    if (row >= model()->rowCount())
        return;
    m_syncing = true;
    const int column = m_column >= 0 && !isColumnHidden(m_column) ? m_column : firstCellColumn();
    setCurrentIndex(model()->index(row, column));
    m_syncing = false;
}

// ---------------------------------------------------------------------------------------------

TfrmWX::TfrmWX(QWidget* parent)
    : RecordEditor(parent)
    , qryWX(new DataSet(this))
    , qryWXL(new DataSet(this))
    , qryKH(new DataSet(this))
    , qryXM(new DataSet(this))
    , m_dm(frmDataM ? frmDataM : new TfrmDataM(this))
    , m_zdbh(gZDBH)
{
    setObjectName(QStringLiteral("TfrmWX"));
    setWindowTitle(QStringLiteral("维修开单"));
    setWindowState(windowState() | Qt::WindowMaximized);

    qryWX->setObjectName(QStringLiteral("qryWX"));
    qryWX->setTable(QStringLiteral("WX"));
    qryWXL->setObjectName(QStringLiteral("qryWXL"));
    qryWXL->setTable(QStringLiteral("WXL"));
    qryWXL->setCachedUpdates(true);
    qryKH->setObjectName(QStringLiteral("qryKH"));
    qryKH->setTable(QStringLiteral("KH"));
    qryXM->setObjectName(QStringLiteral("qryXM"));
    // The item's name from the drop-down's list, the rest from the shared item list.
    qryWXL->addLookupField(
        QStringLiteral("XMMC"), QStringLiteral("XMBH"), qryXM, QStringLiteral("XMBH"), QStringLiteral("XMMC"));
    for (const char* f : { "GG", "DWMC", "XMLX" })
        qryWXL->addLookupField(QString::fromLatin1(f), QStringLiteral("XMBH"), m_dm->qryXM, QStringLiteral("XMBH"),
            QString::fromLatin1(f));
    const QList<QPair<const char*, const char*>> itemCaptions = {
        { "XMBH", "项目编号" },
        { "XMMC", "项目名称" },
        { "JC", "简称" },
        { "PYJM", "拼音简码" },
        { "GG", "规格" },
        { "DWMC", "单位" },
        { "SJ", "售价" },
        { "BZ", "备注" },
        { "XMLX", "项目类型" },
    };
    for (const auto& [field, caption] : itemCaptions)
        qryXM->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    qryXM->model()->setAlignment(QStringLiteral("SJ"), Qt::AlignRight | Qt::AlignVCenter);
    itemFilter = new ItemFilterModel(qryXM, this);
    itemFilter->setObjectName(QStringLiteral("itemFilter"));

    // Tool bar: accelerators on every command, and the print menu before 退出.
    const QList<QPair<QToolButton*, QString>> captions = {
        { BtnFirst, QStringLiteral("首条&F") },
        { BtnPrior, QStringLiteral("上条&P") },
        { BtnNext, QStringLiteral("下条&N") },
        { BtnLast, QStringLiteral("尾条&L") },
        { BtnAdd, QStringLiteral("新增&A") },
        { BtnEdit, QStringLiteral("修改&E") },
        { BtnDelete, QStringLiteral("删除&D") },
        { BtnSave, QStringLiteral("保存&S") },
        { BtnCancel, QStringLiteral("取消&C") },
        { BtnClose, QStringLiteral("退出&E") },
    };
    for (const auto& [button, caption] : captions) {
        button->setText(caption);
        setHint(button);
    }
    BtnPrint = addToolButton(QStringLiteral("BtnPrint"), QStringLiteral("打印&P"), BtnClose, true);
    BtnPrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    pmPrint = new QMenu(BtnPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    dxbrPrint = pmPrint->addAction(QStringLiteral("打印"));
    dxbrPrint->setObjectName(QStringLiteral("dxbrPrint"));
    dxbrPreview = pmPrint->addAction(QStringLiteral("预览"));
    dxbrPreview->setObjectName(QStringLiteral("dxbrPreview"));
    dxbrDesign = pmPrint->addAction(QStringLiteral("设计"));
    dxbrDesign->setObjectName(QStringLiteral("dxbrDesign"));
    BtnPrint->setMenu(pmPrint);
    BtnPrint->setPopupMode(QToolButton::InstantPopup);
    connect(dxbrPrint, &QAction::triggered, this, &TfrmWX::dxbrPrintClick);
    connect(dxbrPreview, &QAction::triggered, this, &TfrmWX::dxbrPreviewClick);
    connect(dxbrDesign, &QAction::triggered, this, &TfrmWX::dxbrDesignClick);

    // Header.
    dbdtZDBH = new QLineEdit(this);
    dbdtZDBH->setObjectName(QStringLiteral("dbdtZDBH"));
    bindField(dbdtZDBH, qryWX, QStringLiteral("ZDBH"));
    dbdtZDSJ = new QDateEdit(this);
    dbdtZDSJ->setObjectName(QStringLiteral("dbdtZDSJ"));
    bindDate(dbdtZDSJ, qryWX, QStringLiteral("ZDSJ"));
    cbbKHBH = new QComboBox(this);
    cbbKHBH->setObjectName(QStringLiteral("cbbKHBH"));
    bindLookup(cbbKHBH, qryWX, QStringLiteral("KHBH"), qryKH, QStringLiteral("KHBH"), QStringLiteral("KHMC"));
    cbbCLBH = new QComboBox(this);
    cbbCLBH->setObjectName(QStringLiteral("cbbCLBH"));
    bindLookup(cbbCLBH, qryWX, QStringLiteral("CLBH"), m_dm->qryCL, QStringLiteral("CLBH"), QStringLiteral("CPHM"));
    btnXZKH = new QPushButton(QStringLiteral("添加客户"), this);
    btnXZKH->setObjectName(QStringLiteral("btnXZKH"));
    btnXZKH->setAutoDefault(false);
    dbedtBZ = new QLineEdit(this);
    dbedtBZ->setObjectName(QStringLiteral("dbedtBZ"));
    bindField(dbedtBZ, qryWX, QStringLiteral("BZ"));
    connect(btnXZKH, &QPushButton::clicked, this, &TfrmWX::btnXZKHClick);

    setEditorColumns(3);
    addEditor(QStringLiteral("维修编号"), dbdtZDBH);
    addEditor(QStringLiteral("维修日期"), dbdtZDSJ);
    addEditor(QStringLiteral("*客户名称"), cbbKHBH);
    addEditor(QStringLiteral("车牌号码"), cbbCLBH);
    addEditor(QStringLiteral("备注"), dbedtBZ, true);
    // 添加客户 beside 车牌号码, between it and 备注 in tab order.
    if (auto* grid = qobject_cast<QGridLayout*>(editorPanel()->layout()))
        grid->addWidget(btnXZKH, 1, 2, Qt::AlignLeft);
    setTabOrder(cbbCLBH, btnXZKH);
    setTabOrder(btnXZKH, dbedtBZ);
    dbdtZDBH->setEnabled(false);
    dbdtZDSJ->setEnabled(false);
    addRequired(cbbKHBH, QStringLiteral("客户名称不能为空值"));

    // Lines.
    lines = new LinesGrid(qryWXL, this);
    lines->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1 = lines;
    footer = new GridFooter(lines, this);
    footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    setUpGrid();
    setTabOrder(dbedtBZ, lines);
    KeyFilter::setOwnKeys(lines, true);
    actDeleteLine = new QAction(QStringLiteral("删除明细"), lines);
    actDeleteLine->setObjectName(QStringLiteral("actDeleteLine"));
    actDeleteLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actDeleteLine->setShortcutContext(Qt::WidgetShortcut);
    lines->addAction(actDeleteLine);
    lines->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actDeleteLine, &QAction::triggered, this, &TfrmWX::deleteLine);

    dbtxtHJJE = new QLabel(this);
    dbtxtHJJE->setObjectName(QStringLiteral("dbtxtHJJE"));
    dbtxtHJJE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dbtxtHJJE->setMinimumWidth(140);
    QFont bold = dbtxtHJJE->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    dbtxtHJJE->setFont(bold);
    auto* totalCaption = new QLabel(QStringLiteral("合计金额："), this);
    totalCaption->setFont(bold);
    auto* total = new QHBoxLayout;
    total->setContentsMargins(8, 4, 16, 6);
    total->addStretch(1);
    total->addWidget(totalCaption);
    total->addWidget(dbtxtHJJE);
    m_root->addWidget(lines, 1);
    m_root->addWidget(footer);
    m_root->addLayout(total);

    connect(qryWX, &DataSet::currentChanged, this, &TfrmWX::followOrder);
    connect(qryWXL, &DataSet::stateChanged, this, &TfrmWX::lineStateChanged);
    connect(qryWXL, &DataSet::fieldChanged, this, &TfrmWX::lineFieldChanged);
    connect(qryWXL, &DataSet::dataChanged, this, &TfrmWX::updateFooter);
    setList(qryWX);
    openLists();
}

TfrmWX::~TfrmWX() = default;

void TfrmWX::setUpGrid()
{
    DataSetModel* m = qryWXL->model();
    m->setAppendRow(true);
    m->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QList<QPair<QString, QString>> captions = {
        { QStringLiteral("ZDBH"), QStringLiteral("制单编号") },
        { QStringLiteral("XMBH"), QStringLiteral("项目编号") },
        { QStringLiteral("XMMC"), QStringLiteral("项目名称") },
        { QStringLiteral("GG"), QStringLiteral("规格") },
        { QStringLiteral("DWMC"), QStringLiteral("单位") },
        { QStringLiteral("SL"), QStringLiteral("数量") },
        { QStringLiteral("DJ"), QStringLiteral("单价") },
        { QStringLiteral("JE"), QStringLiteral("金额") },
        { QStringLiteral("ZKL"), QStringLiteral("折扣率") },
        { QStringLiteral("FWRY"), QStringLiteral("服务人员") },
        { QStringLiteral("BZ"), QStringLiteral("备注") },
        { QStringLiteral("XMLX"), QStringLiteral("项目类型") },
    };
    for (const auto& [field, caption] : captions)
        m->setCaption(field, caption);
    m->setCaption(QStringLiteral("ID"), QString());
    for (const char* f : { "SL", "DJ", "JE", "ZKL" })
        m->setAlignment(QString::fromLatin1(f), Qt::AlignRight | Qt::AlignVCenter);
    for (const char* f : { "FWRY", "DWMC", "XMLX" })
        m->setAlignment(QString::fromLatin1(f), Qt::AlignCenter);

    lines->setItemDelegate(new LineDelegate(m_dm->qryYG, itemFilter, lines));
    lines->setSelectionMode(QAbstractItemView::SingleSelection);
    lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines->setSortingEnabled(false);
    lines->setAlternatingRowColors(true);
    lines->setTabKeyNavigation(true);
    lines->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    lines->horizontalHeader()->setSectionsMovable(false);
    lines->horizontalHeader()->setStretchLastSection(true);
    lines->verticalHeader()->setDefaultSectionSize(lines->fontMetrics().height() + 10);
    lines->verticalHeader()->setFixedWidth(22);
    lines->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lines->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // Columns are known once the lines are open; a reset of the model keeps them in place.
    auto arrange = [this] {
        if (qryWXL->fieldCount() == 0)
            return;
        const QStringList order
            = { "ID", "ZDBH", "XMBH", "XMMC", "GG", "DWMC", "SL", "DJ", "JE", "ZKL", "FWRY", "BZ", "XMLX" };
        const QList<int> widths = { 0, 0, 110, 200, 110, 60, 70, 100, 110, 70, 90, 200, 80 };
        QHeaderView* h = lines->horizontalHeader();
        const bool first = !m_gridArranged;
        for (int i = 0; i < order.size(); ++i) {
            const int logical = qryWXL->fieldIndex(order.at(i));
            if (logical < 0)
                continue;
            if (h->visualIndex(logical) != i)
                h->moveSection(h->visualIndex(logical), i);
            lines->setColumnHidden(logical, i < 2);
            if (first && widths.at(i) > 0)
                h->resizeSection(logical, widths.at(i));
        }
        m_gridArranged = true;
        updateFooter();
    };
    connect(m, &QAbstractItemModel::modelReset, this, arrange);
    arrange();
}

void TfrmWX::openLists()
{
    // In this order, stopping at the first list that cannot be opened.
    const QString itemSql = TfrmDataM::itemSql();
    const bool lists = OpenQuery(*m_dm->qryXM, itemSql)
        && OpenQuery(*m_dm->qryYG, QStringLiteral("SELECT * FROM YG ORDER BY ID"))
        && OpenQuery(*qryKH, QStringLiteral("SELECT * FROM KH ORDER BY ID")) && OpenQuery(*qryXM, itemSql);
    if (!lists) {
        m_opening = false;
        return;
    }
    // Without ORDER BY the orders come as they were added: the last one is the newest.
    const bool orders = m_zdbh.isEmpty()
        ? OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX"))
        : OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX WHERE ZDBH=?"), { m_zdbh });
    if (orders)
        qryWX->last();
    m_opening = false;
    if (orders)
        followOrder();
}

void TfrmWX::followOrder()
{
    if (m_opening)
        return;
    // The lines of the current order; whatever the cache still held unsent is dropped.
    const QString zdbh = qryWX->currentRow() >= 0 ? qryWX->text(QStringLiteral("ZDBH")) : QString();
    m_loadingLines = true;
    OpenQuery(*qryWXL, QStringLiteral("SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID"),
        { zdbh.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(zdbh) });
    m_loadingLines = false;
    m_lineWasEditing = false;
    updateFooter();
}

void TfrmWX::followVehicles()
{
    // The vehicle list offers exactly the current customer's vehicles.
    const QVariant khbh = qryWX->currentRow() >= 0 ? qryWX->value(QStringLiteral("KHBH")) : QVariant();
    const QString key = khbh.isNull() ? QString() : khbh.toString();
    if (m_vehiclesLoaded && key == m_vehiclesFor)
        return;
    m_vehiclesLoaded = true; // tried: a failure is shown once, not on every keystroke
    m_vehiclesFor = key;
    OpenQuery(*m_dm->qryCL, QStringLiteral("SELECT * FROM CL WHERE KHBH=? ORDER BY ID"),
        { key.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(key) });
}

QWidget* TfrmWX::firstEditor() const
{
    return cbbKHBH;
}

void TfrmWX::afterAppend()
{
    const QString number
        = CreateOrderNum(QStringLiteral("ZDBH"), QStringLiteral("WX"), QStringLiteral("ZDRQ"), QStringLiteral("WX"));
    if (!number.isEmpty())
        qryWX->setValue(QStringLiteral("ZDBH"), number);
    qryWX->setValue(QStringLiteral("ZDRQ"), DateText(Clock::today()));
    qryWX->setValue(QStringLiteral("ZDSJ"), DateTimeText(Clock::now()));
    qryWX->setValue(QStringLiteral("SKZT"), QStringLiteral("1"));
}

void TfrmWX::btnEditClick()
{
    // Once collection has begun the order is no longer changed here.
    if (qryWX->text(QStringLiteral("SKZT")) != QLatin1String("1"))
        return;
    RecordEditor::btnEditClick();
}

bool TfrmWX::saveRecord()
{
    lines->commitOpenCell();
    if (qryWXL->isEditing() && !qryWXL->post()) {
        Messages::show(kInvalid);
        return false;
    }
    if (qryWX->text(QStringLiteral("ZDBH")).isEmpty()) { // no number could be issued on 新增
        Messages::show(kInvalid);
        return false;
    }
    if (const auto problem = Orders::CheckLines(*qryWXL, *qryXM)) {
        Messages::show(problem->message);
        if (problem->row >= 0) {
            lines->goToCell(problem->row, qryWXL->fieldIndex(problem->field));
            lines->setFocus();
        }
        return false;
    }
    QString error;
    if (!Orders::SaveOrder(*qryWX, *qryWXL, &error)) {
        Messages::show(error == Orders::OrderCollectedMessage() ? error : kInvalid);
        return false;
    }
    return true;
}

void TfrmWX::btnCancelClick()
{
    // Every unsent line change of the order goes, then the header's.
    if (qryWXL->isEditing())
        qryWXL->cancel();
    qryWXL->cancelUpdates();
    RecordEditor::btnCancelClick();
}

void TfrmWX::btnDeleteClick()
{
    if (!qryWX->isActive() || qryWX->isEmpty() || qryWX->isEditing())
        return;
    const int receipts = Orders::OrderReceiptCount(qryWX->text(QStringLiteral("ZDBH")));
    if (receipts < 0) {
        // The test itself failed (shown): an order that may have receipts is not deleted.
        Messages::show(QStringLiteral("无法确认此维修单是否已做过账款处理，不能删除！"));
        return;
    }
    if (receipts > 0) {
        Messages::show(QStringLiteral("此维修单已做过账款处理，不能删除！"));
        return;
    }
    if (!Messages::confirm(QStringLiteral("确实删除该数据？"), QStringLiteral("删除")))
        return;
    Orders::DeleteOrder(*qryWX);
}

void TfrmWX::deleteLine()
{
    if (!qryWX->isEditing())
        return;
    const int row = lines->currentIndex().row();
    if (row < 0 || row >= qryWXL->rowCount())
        return; // the new-line row
    if (!Messages::confirm(QStringLiteral("确实删除该明细？"), QStringLiteral("删除")))
        return;
    if (qryWXL->state() == DataSet::State::Insert) {
        qryWXL->cancel();
    } else {
        qryWXL->cancel();
        qryWXL->moveTo(row);
        qryWXL->remove();
    }
    CalcOrderTotal();
}

void TfrmWX::dsStateChange()
{
    if (!lines)
        return;
    const bool editing = qryWX->isEditing();
    for (QWidget* e :
        { static_cast<QWidget*>(cbbKHBH), static_cast<QWidget*>(cbbCLBH), static_cast<QWidget*>(dbedtBZ) })
        if (FieldBinding* b = FieldBinding::of(e))
            b->setReadOnly(!editing);
    btnXZKH->setEnabled(editing);
    actDeleteLine->setEnabled(editing);
    // Cells take input, lines can be deleted and single cells selected only while editing or adding.
    lines->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    lines->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    qryWXL->model()->setEditable(editing);
}

void TfrmWX::dsDataChange()
{
    RecordEditor::dsDataChange();
    if (!dbtxtHJJE)
        return;
    if (qryWX->isActive())
        followVehicles();
    const bool browse = qryWX->isActive() && !qryWX->isEditing() && !qryWX->isEmpty();
    BtnEdit->setEnabled(browse && qryWX->text(QStringLiteral("SKZT")) == QLatin1String("1"));
    BtnPrint->setEnabled(browse);
    dbtxtHJJE->setText(qryWX->currentRow() >= 0 ? qryWX->money(QStringLiteral("HJJE")).toGrouped() : QString());
}

void TfrmWX::lineStateChanged()
{
    const bool editing = qryWXL->isEditing();
    // A new line belongs to the order being edited.
    if (qryWXL->state() == DataSet::State::Insert && qryWX->isEditing())
        qryWXL->setValue(QStringLiteral("ZDBH"), qryWX->value(QStringLiteral("ZDBH")));
    // A line posted into the cache (or its change dropped): the order total follows.
    if (m_lineWasEditing && !editing && !m_loadingLines)
        CalcOrderTotal();
    m_lineWasEditing = editing;
}

void TfrmWX::lineFieldChanged(const QString& field)
{
    if (m_calculating || !qryWXL->isEditing())
        return;
    if (field == QLatin1String("SL") || field == QLatin1String("DJ") || field == QLatin1String("ZKL"))
        CalcLineAmount(field);
    if (isNumberField(field)) {
        const QString why = Orders::CheckLineValue(field, qryWXL->value(field));
        if (!why.isEmpty())
            later(why);
    } else if (field == QLatin1String("XMBH")) {
        const QString code = qryWXL->text(field);
        if (!trimmedForCheck(code).isEmpty()) {
            bool known = false;
            for (int r = 0; r < qryXM->rowCount() && !known; ++r)
                known = qryXM->value(r, QStringLiteral("XMBH")).toString() == code;
            if (!known)
                later(QStringLiteral("项目编号“%1”不存在").arg(code));
        }
    }
}

void TfrmWX::CalcLineAmount(const QString& changed)
{
    const QVariant sl = qryWXL->value(QStringLiteral("SL"));
    const QVariant dj = qryWXL->value(QStringLiteral("DJ"));
    const Orders::Amount a = changed == QLatin1String("ZKL")
        ? Orders::CalcRatedLineAmount(sl, dj, qryWXL->value(QStringLiteral("ZKL")))
        : Orders::CalcLineAmount(sl, dj);
    if (a.status == Orders::Amount::Keep)
        return;
    m_calculating = true;
    qryWXL->setValue(QStringLiteral("JE"), a.status == Orders::Amount::Set ? a.value.toVariant() : QVariant());
    m_calculating = false;
    if (a.status == Orders::Amount::Overflow)
        later(QStringLiteral("金额超出范围,请检查数量和单价"));
}

void TfrmWX::CalcOrderTotal()
{
    if (!qryWX->isEditing())
        return;
    const auto total = Orders::CalcOrderTotal(*qryWXL);
    qryWX->setValue(QStringLiteral("HJJE"), total ? total->toVariant() : QVariant());
}

void TfrmWX::updateFooter()
{
    if (!footer || !qryWXL->isActive())
        return;
    footer->setText(qryWXL->fieldIndex(QStringLiteral("XMBH")), QString::number(qryWXL->rowCount()));
    const auto total = Orders::CalcOrderTotal(*qryWXL);
    footer->setText(qryWXL->fieldIndex(QStringLiteral("JE")), total ? total->toGrouped() : QString());
}

void TfrmWX::later(const QString& message)
{
    // After the cell's commit is over: a message box must not interrupt the grid's editing.
    QTimer::singleShot(0, this, [message] { Messages::show(message); });
}

void TfrmWX::btnXZKHClick()
{
    if (!qryWX->isEditing())
        return;
    {
        TfrmXZKH dialog(this);
        dialog.exec();
    }
    if (!gOK)
        return;
    {
        TfrmXZCL dialog(this);
        dialog.exec();
    }
    if (!gOK)
        return;
    QString clbh;
    if (!Orders::InsertQuickCustomer(&clbh))
        return;
    if (!OpenQuery(*qryKH, QStringLiteral("SELECT * FROM KH ORDER BY ID")))
        return;
    if (!qryWX->isEditing())
        qryWX->edit();
    // Setting the customer reloads the vehicle list, which then holds the new vehicle.
    qryWX->setValue(QStringLiteral("KHBH"), gKHBH);
    qryWX->setValue(QStringLiteral("CLBH"), clbh);
}

void TfrmWX::printOrder(const QString& mode)
{
    if (!qryWX->isActive() || qryWX->isEmpty() || qryWX->isEditing())
        return;
    PrintOrder(qryWX->text(QStringLiteral("ZDBH")), mode, this);
}

void TfrmWX::dxbrPrintClick()
{
    printOrder(QStringLiteral("1"));
}

void TfrmWX::dxbrPreviewClick()
{
    printOrder(QStringLiteral("2"));
}

void TfrmWX::dxbrDesignClick()
{
    printOrder(QStringLiteral("3"));
}
