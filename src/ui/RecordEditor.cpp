/*
 * Base dialog for browsing and editing the records of one DataSet, with a tool bar, a form of
 * bound editors and, if a screen adds them, a list grid and a search row. The constructor builds
 * the frame; setList must come before createListGrid, setColumns and searchList, which use the
 * list without testing it. The DataSet's signals then drive the screen: dsDataChange sets the
 * buttons, dsStateChange locks or unlocks the editors, and syncGridToCurrent moves the grid.
 * Saving runs from btnSaveClick through checkRequired to saveRecord, and closing is refused while
 * a record is being edited.
 */
#include "ui/RecordEditor.h"

#include "store/Schema.h"

#include "core/Audit.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "ui/Controls.h"
#include "ui/DbBind.h"
#include "ui/GridExport.h"
#include "ui/GridFooter.h"
#include "ui/GridSupport.h"
#include "ui/Icons.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"
#include "ui/ScreenLayout.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QToolButton* makeButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(Icons::standard(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(24, 24));
    // A click leaves the focus in the editor being typed in, so no leave handler runs by itself;
    // btnSaveClick makes up for that.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

} // namespace

RecordEditor::RecordEditor(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
{
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    BtnFirst = makeButton(this, "BtnFirst", QStringLiteral("首条"), QStyle::SP_MediaSkipBackward);
    BtnPrior = makeButton(this, "BtnPrior", QStringLiteral("上条"), QStyle::SP_MediaSeekBackward);
    BtnNext = makeButton(this, "BtnNext", QStringLiteral("下条"), QStyle::SP_MediaSeekForward);
    BtnLast = makeButton(this, "BtnLast", QStringLiteral("尾条"), QStyle::SP_MediaSkipForward);
    BtnAdd = makeButton(this, "BtnAdd", QStringLiteral("新增"), QStyle::SP_FileIcon);
    BtnEdit = makeButton(this, "BtnEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    BtnDelete = makeButton(this, "BtnDelete", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    BtnSave = makeButton(this, "BtnSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton);
    BtnCancel = makeButton(this, "BtnCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton);
    BtnClose = makeButton(this, "BtnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    for (QToolButton* b : { BtnFirst, BtnPrior, BtnNext, BtnLast })
        toolBar->addWidget(b);
    toolBar->addSeparator();
    for (QToolButton* b : { BtnAdd, BtnEdit, BtnDelete })
        toolBar->addWidget(b);
    toolBar->addSeparator();
    toolBar->addWidget(BtnSave);
    toolBar->addWidget(BtnCancel);
    toolBar->addSeparator();
    toolBar->addWidget(BtnClose);
    for (QToolButton* b :
        { BtnFirst, BtnPrior, BtnNext, BtnLast, BtnAdd, BtnEdit, BtnDelete, BtnSave, BtnCancel, BtnClose })
        setHint(b);
    // There is no list yet, so nothing can be saved or cancelled; updateToolBar takes over once
    // setList has run.
    BtnSave->setEnabled(false);
    BtnCancel->setEnabled(false);

    connect(BtnFirst, &QToolButton::clicked, this, &RecordEditor::btnFirstClick);
    connect(BtnPrior, &QToolButton::clicked, this, &RecordEditor::btnPriorClick);
    connect(BtnNext, &QToolButton::clicked, this, &RecordEditor::btnNextClick);
    connect(BtnLast, &QToolButton::clicked, this, &RecordEditor::btnLastClick);
    connect(BtnAdd, &QToolButton::clicked, this, &RecordEditor::btnAddClick);
    connect(BtnEdit, &QToolButton::clicked, this, &RecordEditor::btnEditClick);
    connect(BtnDelete, &QToolButton::clicked, this, &RecordEditor::btnDeleteClick);
    connect(BtnSave, &QToolButton::clicked, this, &RecordEditor::btnSaveClick);
    connect(BtnCancel, &QToolButton::clicked, this, &RecordEditor::btnCancelClick);
    connect(BtnClose, &QToolButton::clicked, this, &RecordEditor::btnCloseClick);

    m_editorPanel = new QWidget(this);
    m_editorPanel->setObjectName(QStringLiteral("editorPanel"));
    m_editorGrid = new QGridLayout(m_editorPanel);
    m_editorGrid->setContentsMargins(8, 8, 8, 8);
    m_editorGrid->setHorizontalSpacing(8);

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(toolBar);
    m_root->addWidget(m_editorPanel);

    // Installed in the default Editor mode, so Enter moves to the next control. Ctrl+S clicks
    // BtnSave, and does nothing while that button is disabled.
    KeyFilter::install(this);
    KeyFilter::setSaveButton(this, BtnSave);
    ScreenLayout::track(this);
    resize(900, 560);
}

RecordEditor::~RecordEditor() = default;

void RecordEditor::setHint(QToolButton* button)
{
    QString hint = button->text();
    // Takes the accelerator mark out, so "保存&S" gives the hint "保存S".
    hint.remove(QLatin1Char('&'));
    button->setToolTip(hint);
    button->setStatusTip(hint);
}

QToolButton* RecordEditor::addToolButton(
    const QString& name, const QString& caption, QToolButton* before, bool separatorBefore, bool separatorAfter)
{
    auto* b = makeButton(this, "", caption, QStyle::SP_FileDialogInfoView);
    // makeButton takes a plain C string, so the QString name is set here.
    b->setObjectName(name);
    setHint(b);
    // A tool bar inserts before actions, not widgets, so the action wrapping `before` is looked
    // up. If `before` is null or not on the bar, the anchor stays null and the new button goes to
    // the end.
    QAction* anchor = nullptr;
    if (before)
        for (QAction* a : toolBar->actions())
            if (toolBar->widgetForAction(a) == before) {
                anchor = a;
                break;
            }
    // The separator in front of `before`, if any, stays in front of it.
    if (anchor) {
        // With the bar at 删除, separator, 保存 and `before` being 保存, the anchor moves back to the
        // separator, and the result is 删除, new button, separator, 保存.
        const QList<QAction*> actions = toolBar->actions();
        const int at = int(actions.indexOf(anchor));
        if (at > 0 && actions.at(at - 1)->isSeparator())
            anchor = actions.at(at - 1);
    }
    // The separator, the button and the second separator are all inserted before the same anchor,
    // so they end up in the order of these calls.
    if (separatorBefore)
        anchor ? toolBar->insertSeparator(anchor) : toolBar->addSeparator();
    anchor ? toolBar->insertWidget(anchor, b) : toolBar->addWidget(b);
    if (separatorAfter)
        anchor ? toolBar->insertSeparator(anchor) : toolBar->addSeparator();
    return b;
}

void RecordEditor::setList(DataSet* list)
{
    m_list = list;
    connect(list, &DataSet::dataChanged, this, &RecordEditor::dsDataChange);
    connect(list, &DataSet::stateChanged, this, &RecordEditor::dsStateChange);
    connect(list, &DataSet::currentChanged, this, &RecordEditor::syncGridToCurrent);
    // The list may already be open, and its earlier signals were not heard, so both handlers run
    // once by hand.
    dsStateChange();
    dsDataChange();
}

void RecordEditor::createListGrid(QWidget* parent, QVBoxLayout* into)
{
    cxGrid1 = new QTableView(parent);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The model comes first: the selection model connected below is the one this call creates.
    cxGrid1->setModel(m_list->model());
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The keyboard stays with the editors; a mouse click still selects a row.
    cxGrid1->setFocusPolicy(Qt::NoFocus);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setAlternatingRowColors(true);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    // This stops the user from dragging columns; setColumns can still move them from code.
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    // Column widths from the first rows only: a long list opens as fast as a short one.
    cxGrid1->horizontalHeader()->setResizeContentsPrecision(100);
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 8);
    cxGrid1->verticalHeader()->setFixedWidth(22);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridExport::install(cxGrid1);
    footer = new GridFooter(cxGrid1, parent);
    footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    into->addWidget(cxGrid1, 1);
    into->addWidget(footer);
    // An empty list says what to do, in the middle of the grid.
    m_emptyHint = setEmptyHint(cxGrid1, QStringLiteral("还没有资料，请点“新增”添加"));

    connect(
        cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
            // A click moves the DataSet to the chosen row. While syncGridToCurrent is the one
            // moving the selection, m_syncing stops the move from being sent back to the list.
            if (!m_syncing && current.isValid())
                m_list->moveTo(current.row());
        });
    connect(m_list->model(), &QAbstractItemModel::modelReset, this, &RecordEditor::syncGridToCurrent);
    // No expressions are given, so a click sorts by the list's own columns as far as HeaderSort
    // allows it by list length or index.
    enableHeaderSort(cxGrid1, m_list, {});
    syncGridToCurrent();
    // setList ran before the grid existed, so the grid takes its enabled state from this call.
    dsStateChange();
}

void RecordEditor::syncGridToCurrent()
{
    // Only a grid over the list follows its current record (the order editor's grid shows lines).
    auto* model = cxGrid1 ? qobject_cast<DataSetModel*>(cxGrid1->model()) : nullptr;
    if (!model || model->dataSet() != m_list)
        return;
    // Set for the whole update, because setCurrentIndex below fires currentRowChanged, which would
    // otherwise call moveTo on the list.
    m_syncing = true;
    const int row = m_list->currentRow();
    if (row >= 0) {
        // Scrolling to a hidden column (ID) would not move the view at all.
        int column = 0;
        // Finds the first visible column: with ID hidden at 0 it stops at 1. If all are hidden it
        // stops at the last one, so the index stays valid.
        while (column < model->columnCount() - 1 && cxGrid1->isColumnHidden(column))
            ++column;
        const QModelIndex index = m_list->model()->index(row, column);
        cxGrid1->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        cxGrid1->scrollTo(index);
    } else {
        // Without a current record no row may look chosen.
        cxGrid1->selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void RecordEditor::setColumns(const QList<QPair<QString, QString>>& captions, const QStringList& hidden, bool centred,
    const QStringList& leftAligned)
{
    // Captions and alignment belong to the model, so they are set even for a screen without a
    // grid; hiding, order and widths need cxGrid1.
    DataSetModel* model = m_list->model();
    if (centred)
        model->setDefaultAlignment(Qt::AlignCenter);
    for (const QString& f : leftAligned)
        model->setAlignment(f, Qt::AlignLeft | Qt::AlignVCenter);
    for (const auto& [field, caption] : captions)
        model->setCaption(field, caption);
    if (!cxGrid1)
        return;
    for (int c = 0; c < model->columnCount(); ++c)
        cxGrid1->setColumnHidden(c, hidden.contains(m_list->fieldNames().at(c), Qt::CaseInsensitive));
    // Shown columns follow the given order.
    QHeaderView* h = cxGrid1->horizontalHeader();
    int visual = 0;
    for (const auto& [field, caption] : captions) {
        // A caption whose field the list lacks is skipped and takes up no position.
        const int logical = m_list->fieldIndex(field);
        if (logical < 0)
            continue;
        // Sections move one by one to the front. With columns 0, 1, 2 and captions for fields 2
        // and 0, the first move gives 2, 0, 1 and the second leaves 0 where it is. Columns without
        // a caption end up behind these.
        h->moveSection(h->visualIndex(logical), visual++);
    }
    // Comes after the hiding, since hidden columns are not measured.
    sizeColumnsToContent(cxGrid1);
}

void RecordEditor::setCountColumn(const QString& field)
{
    m_countField = field;
    // The footer shows the count at once, without waiting for the next change; an empty field name
    // means no count is written.
    dsDataChange();
}

QLabel* RecordEditor::addEditor(const QString& caption, QWidget* editor, bool wide)
{
    auto* label = new QLabel(caption, m_editorPanel);
    // The label's name is built from the editor's, so the editor must have its object name before
    // it is added.
    label->setObjectName(QStringLiteral("lbl") + editor->objectName());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(editor);
    editor->setParent(m_editorPanel);
    if (wide) {
        // A wide editor needs a row to itself, so a row already begun is left as it is and the
        // next one is used.
        if (m_nextPair > 0) {
            ++m_nextRow;
            m_nextPair = 0;
        }
        m_editorGrid->addWidget(label, m_nextRow, 0);
        // Spans all columns after the label: with three pairs per row that is 3 * 2 - 1 = 5,
        // columns 1 to 5.
        m_editorGrid->addWidget(editor, m_nextRow, 1, 1, m_pairsPerRow * 2 - 1);
        ++m_nextRow;
    } else {
        // Pair p takes columns 2p and 2p + 1: with three pairs per row, the third label is in
        // column 4 and its editor in 5. When the row is full the counters go to the start of the
        // next.
        m_editorGrid->addWidget(label, m_nextRow, m_nextPair * 2);
        m_editorGrid->addWidget(editor, m_nextRow, m_nextPair * 2 + 1);
        m_editorGrid->setColumnStretch(m_nextPair * 2 + 1, 1);
        if (++m_nextPair == m_pairsPerRow) {
            m_nextPair = 0;
            ++m_nextRow;
        }
    }
    // Tab follows the order of the addEditor calls. The editor was given its parent above because
    // Qt links the tab order only between widgets of one window.
    if (!m_editors.isEmpty())
        setTabOrder(m_editors.last(), editor);
    m_editors << editor;
    // An editor added while the list is browsed starts locked; dsStateChange unlocks it when
    // editing begins.
    if (FieldBinding* b = FieldBinding::of(editor))
        b->setReadOnly(!m_list || !m_list->isEditing());
    return label;
}

QLabel* RecordEditor::addDisplay(const QString& caption, QWidget* display)
{
    auto* label = new QLabel(caption, m_editorPanel);
    label->setObjectName(display->objectName() + QStringLiteral("Caption"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display->setParent(m_editorPanel);
    // Shares the grid positions with addEditor, so both can be mixed in one row. A display does
    // not join m_editors: it gets no place in the tab order and is not locked or unlocked with the
    // record.
    m_editorGrid->addWidget(label, m_nextRow, m_nextPair * 2);
    m_editorGrid->addWidget(display, m_nextRow, m_nextPair * 2 + 1);
    if (++m_nextPair == m_pairsPerRow) {
        m_nextPair = 0;
        ++m_nextRow;
    }
    return label;
}

void RecordEditor::onExit(QWidget* editor, std::function<void()> handler)
{
    editor->installEventFilter(this);
    // One editor may have several handlers; they run in the order they were added. btnSaveClick
    // also runs them without a loss of focus, so a handler may run twice for the same text and
    // must allow for it.
    m_exitHandlers.append({ editor, std::move(handler) });
}

bool RecordEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Switching windows or opening a popup does not leave the editor.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (const auto& [editor, handler] : std::as_const(m_exitHandlers))
                if (editor == watched)
                    handler();
    }
    // The event goes on to the editor as usual; the handlers have run before the editor itself
    // deals with losing the focus.
    return QDialog::eventFilter(watched, event);
}

void RecordEditor::fillFromName(const QLineEdit* name, const QLineEdit* shortName, const QString& pinyinField,
    const QString& shortField, PinyinName kind)
{
    // A handler can run while the record is just being viewed, and then nothing may be written.
    if (name->isReadOnly() || !m_list || !m_list->isEditing())
        return;
    m_list->setValue(pinyinField, GetPYJM(name->text(), kind));
    // A short name already typed is kept. A blank one gets the first eight characters of the name,
    // or the whole name if it is shorter.
    if (trimmedForCheck(shortName->text()).isEmpty())
        m_list->setValue(shortField, name->text().left(8));
}

QPushButton* RecordEditor::addSearchRow(const QList<QPair<QString, QLineEdit*>>& boxes)
{
    m_searchRow = new QWidget(this);
    m_searchRow->setObjectName(QStringLiteral("searchRow"));
    auto* row = new QHBoxLayout(m_searchRow);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    // Tab goes from the last editor into the search boxes, so the editors should be added before
    // this row.
    QWidget* previous = m_editors.isEmpty() ? nullptr : m_editors.last();
    for (const auto& [caption, box] : boxes) {
        auto* label = new QLabel(caption, m_searchRow);
        label->setBuddy(box);
        box->setParent(m_searchRow);
        row->addWidget(label);
        row->addWidget(box, 1);
        if (previous)
            setTabOrder(previous, box);
        previous = box;
    }
    auto* button = new QPushButton(QStringLiteral("搜索&F"), m_searchRow);
    button->setObjectName(QStringLiteral("Button1"));
    // Clicking the button leaves the focus in the search box.
    button->setFocusPolicy(Qt::NoFocus);
    // In a dialog Qt makes push buttons answer Enter by default; here Enter should search just
    // from the boxes linked below.
    button->setAutoDefault(false);
    row->addWidget(button);
    row->addStretch(1);
    for (const auto& box : boxes)
        KeyFilter::setEnterPresses(box.second, button); // Enter in a search box searches
    m_root->addWidget(m_searchRow);
    // Gives the new row its enabled state, which otherwise would change at the next state signal.
    dsStateChange();
    return button;
}

bool RecordEditor::searchList(const QString& table, const QList<QPair<QString, const QLineEdit*>>& conditions)
{
    // Conditions and parameters grow together, because the nth "?" takes the nth parameter. Table
    // and column names go into the statement as text and so must come from the screen's code; what
    // the user types is passed as a parameter.
    QStringList where;
    QVariantList params;
    for (const auto& [column, box] : conditions) {
        // An empty box asks for nothing; typed wildcards and quotes are matched as themselves.
        if (box->text().isEmpty())
            continue;
        const QString like = QStringLiteral("%1 %2 ? ESCAPE '\\'");
        // Pinyin initials also find a name by its other readings (长城 by zc).
        if (column.compare(QLatin1String("PYJM"), Qt::CaseInsensitive) == 0 && Store::hasColumn(table, QStringLiteral("PYQT"))) {
            where << QStringLiteral("(%1 OR %2)").arg(like.arg(column, Store::likeOperator()),
                like.arg(QStringLiteral("PYQT"), Store::likeOperator()));
            // Two placeholders, so the text is given twice. The brackets around the OR keep it
            // together when the conditions are joined by AND.
            params << LikeContains(box->text()) << LikeContains(box->text());
            continue;
        }
        where << QStringLiteral("(%1)").arg(like.arg(column, Store::likeOperator()));
        params << LikeContains(box->text());
    }
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    // With all boxes empty there is no WHERE and the whole table is listed. Two filled boxes give
    // "WHERE (…) AND (…)".
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ID ASC");
    // The search row is off while the list reopens: the box searched from keeps the cursor.
    const QPointer<QWidget> typing = QApplication::focusWidget();
    // Set before the list reopens, so that a dsDataChange run by the reopening already picks the
    // right text for an empty result.
    m_searched = !where.isEmpty();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = OpenQuery(*m_list, sql, params);
    QGuiApplication::restoreOverrideCursor();
    // The pointer turns null if the widget is gone. The focus is given back just to a box of the
    // search row, and when that box is enabled again.
    if (typing && m_searchRow && m_searchRow->isAncestorOf(typing) && typing->isEnabled())
        typing->setFocus();
    return ok;
}

void RecordEditor::addRequired(QWidget* editor, const QString& message)
{
    m_required.append({ editor, message });
}

QWidget* RecordEditor::firstEditor() const
{
    // Null when no editor has been added; the callers test for it.
    return m_editors.value(0);
}

bool RecordEditor::inUseTest(QString*, QVariantList*, QString*) const
{
    // No test by default. A screen whose records are used elsewhere returns true and fills in the
    // counting statement, its parameters and the message that refuses the deletion.
    return false;
}

void RecordEditor::btnFirstClick()
{
    m_list->first();
}

void RecordEditor::btnPriorClick()
{
    m_list->prior();
}

void RecordEditor::btnNextClick()
{
    m_list->next();
}

void RecordEditor::btnLastClick()
{
    m_list->last();
}

void RecordEditor::useAccelerators()
{
    // Each caption has its own letter, since two buttons sharing one Alt key would not both be
    // pressed by it.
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
        { BtnClose, QStringLiteral("退出&X") }, // Alt+E is 修改
    };
    for (const auto& [button, caption] : captions) {
        button->setText(caption);
        setHint(button);
    }
}

void RecordEditor::btnAddClick()
{
    if (!Rights::check(Rights::Action::ChangeData))
        return;
    // The code comes first: when none can be issued (shown why) no record is begun.
    const QString field = issuedCodeField();
    QString code;
    // An empty field name means that this screen issues no codes.
    if (!field.isEmpty()) {
        code = nextCode();
        if (code.isEmpty())
            return;
    }
    // The focus moves before the record is begun, so a leave handler set off by it runs while
    // there is no new record to write into.
    if (QWidget* e = firstEditor())
        e->setFocus();
    if (!m_list->append())
        return;
    // The code is provisional: nothing reserves it, and saveRecord tests it again before writing.
    if (!field.isEmpty())
        m_list->setValue(field, code);
    // Runs after the code is set, so a screen's own starting values can build on it or replace it.
    afterAppend();
    if (QWidget* e = firstEditor())
        e->setFocus();
}

void RecordEditor::btnEditClick()
{
    if (!Rights::check(Rights::Action::ChangeData))
        return;
    m_list->edit();
}

void RecordEditor::btnDeleteClick()
{
    if (!m_list->isActive() || m_list->isEmpty() || !Rights::check(deleteAction()))
        return;
    QString sql, message;
    QVariantList params;
    // Without a test the statement is emptied, which switches off both the count here and the one
    // made during the deletion.
    if (!inUseTest(&sql, &params, &message))
        sql.clear();
    // A record in use is refused before the user is asked to confirm anything.
    if (!sql.isEmpty() && QueryCount(sql, params) > 0) {
        Messages::show(message);
        return;
    }
    if (!Messages::confirmTitled(QStringLiteral("删除"), QStringLiteral("确实删除该数据？")))
        return;
    // Asked again where it counts: another copy may have saved an order for it while the question was
    // open. On a server the row is locked first, so no save can take it up between the test and the delete.
    Audit::removeRecord(*m_list, [&] {
        if (sql.isEmpty())
            return true;
        bool ok = false;
        // The value read is not used: the query serves to lock the row, and `ok` tells whether it
        // ran.
        QueryValue(QStringLiteral("SELECT ID FROM %1 WHERE ID=?").arg(m_list->table()) + Store::lockRowsClause(),
            { m_list->value(QStringLiteral("ID")) }, &ok);
        // Just a count of 0 lets the deletion go on. A count of 3 shows the message and refuses;
        // -1, given when the locking query failed, refuses without that message.
        const int uses = ok ? QueryCount(sql, params) : -1;
        if (uses > 0)
            Messages::show(message);
        return uses == 0; // a failed count was shown
    });
}

bool RecordEditor::checkRequired()
{
    for (const auto& [editor, message] : std::as_const(m_required)) {
        const FieldBinding* b = FieldBinding::of(editor);
        // An editor without a binding reads as empty and would be reported as missing, so required
        // editors need one.
        const QString shown = b ? b->shownText() : QString();
        if (trimmedForCheck(shown).isEmpty()) {
            Messages::show(message);
            // Stops at the first gap, in the order of the addRequired calls, with the cursor where
            // the text is needed.
            editor->setFocus();
            return false;
        }
    }
    return true;
}

QString RecordEditor::invalidMessage()
{
    return QStringLiteral("录入的资料有重复或无效,请检查!");
}

QString RecordEditor::saveFailedMessage(Store::ErrorCause cause)
{
    // A lock, a full disk or a too-long text is no fault of the typed number: say what it is.
    const QString text = cause == Store::ErrorCause::Duplicate ? QString() : Store::causeText(cause);
    // A duplicate, or a cause with no text of its own, falls back to the general message about
    // repeated or invalid data.
    return text.isEmpty() ? invalidMessage() : text;
}

void RecordEditor::showSaveFailed()
{
    showSaveFailed(m_list->lastErrorCause(), m_list->lastError(), m_list->lastErrorField());
}

void RecordEditor::showSaveFailed(Store::ErrorCause cause, const QString& message, const QString& field)
{
    if (cause != Store::ErrorCause::Invalid) {
        // These causes point to no single field, so the cursor stays where it is.
        Messages::show(saveFailedMessage(cause));
        return;
    }
    // A value the store refuses before writing: its message names the field, and the cursor goes there.
    Messages::show(message);
    for (QWidget* e : std::as_const(m_editors))
        if (const FieldBinding* b = FieldBinding::of(e); b && b->field().compare(field, Qt::CaseInsensitive) == 0) {
            e->setFocus();
            break;
        }
}

bool RecordEditor::saveRecord()
{
    if (!Rights::check(Rights::Action::ChangeData))
        return false;
    const QString field = issuedCodeField();
    const QString audited = auditOperation();
    // The short way, for a save that needs neither a code nor a log entry, such as changing an
    // existing record on a screen that does not audit. A new record with an issued code, or any
    // audited save, takes the transaction below.
    if ((field.isEmpty() || m_list->state() != DataSet::State::Insert) && audited.isEmpty()) {
        if (!m_list->post()) {
            showSaveFailed();
            return false;
        }
        return true;
    }
    // A new record: its code, given at 新增, may have been taken by another copy since.
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::error(QStringLiteral("保存失败：") + tx.lastError());
        return false;
    }
    const QString table = m_list->table();
    // What the record was before, as stored, for the log.
    QString before;
    // Read before writeRecord replaces the stored values. For a new record there is nothing to
    // read and `before` stays empty.
    if (!audited.isEmpty() && m_list->state() == DataSet::State::Edit) {
        DataSet stored;
        if (!OpenQuery(stored, QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(table), { m_list->value(QStringLiteral("ID")) }))
            return false;
        before = Audit::describeRecord(stored);
    }
    // Called after the write and before the commit, so a log entry that fails stops the save from
    // being committed. Without an audit operation it counts as done.
    auto logged = [&] {
        return audited.isEmpty()
            || Audit::record(audited, Audit::recordObject(*m_list), Audit::change(before, Audit::describeRecord(*m_list)));
    };
    // Audited saves that need no code: changes to an existing record, and new records on screens
    // that issue none.
    if (field.isEmpty() || m_list->state() != DataSet::State::Insert) {
        if (!m_list->writeRecord()) {
            showSaveFailed();
            return false;
        }
        if (!logged())
            return false;
        if (!tx.commit()) {
            Messages::error(QStringLiteral("保存失败：") + tx.lastError());
            return false;
        }
        // Follows the commit, so that the list is told the save is finished just when the data is
        // really stored. A failure above returns without it.
        m_list->finishPost();
        return true;
    }
    QString error;
    // On a server the codes of a table are given one at a time, so the next writer sees this one.
    if (!Store::lockKey(table + QLatin1Char('.') + field, &error)) {
        Messages::error(QStringLiteral("保存失败：") + error);
        return false;
    }
    const QVariant shown = m_list->value(field);
    const bool noCode = shown.toString().trimmed().isEmpty();
    bool ok = false;
    // Looks for a record already stored under this code; a valid result means the code is taken. A
    // blank code is not looked up.
    const QVariant other = noCode
        ? QVariant()
        : QueryValue(QStringLiteral("SELECT ID FROM %1 WHERE %2=?").arg(table, field), { shown }, &ok);
    // `ok` also stays false when no query was made, so just a real query that failed ends the save
    // here.
    if (!noCode && !ok)
        return false;
    QString next;
    // A record never goes in without its code: the unique index would let empty codes repeat.
    if (noCode || other.isValid()) {
        // Issued while the lock is held. If "00012" was shown but is now stored by another record,
        // and nextCode gives "00013", the record is written with "00013".
        next = nextCode();
        if (next.isEmpty())
            return false; // shown
        m_list->setValue(field, next);
    }
    if (!m_list->writeRecord()) {
        showSaveFailed();
        return false;
    }
    if (!logged())
        return false;
    if (!tx.commit()) {
        Messages::error(QStringLiteral("保存失败：") + tx.lastError());
        return false;
    }
    m_list->finishPost();
    // Told when a code the user had seen was replaced; filling in a blank one needs no notice.
    if (!next.isEmpty() && !noCode)
        Messages::info(QStringLiteral("编号 %1 已被另一台电脑使用，已按新编号 %2 保存").arg(shown.toString(), next));
    return true;
}

void RecordEditor::btnSaveClick()
{
    // Without a record being edited there is nothing to save.
    if (!m_list->isEditing())
        return;
    // The tool bar takes no focus: saving is what ends the editor still being typed into.
    QWidget* focused = QApplication::focusWidget();
    // A date still being typed ("2026-5-1") is taken as leaving the box would take it.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focused))
        spin->interpretText();
    // Runs what leaving the box would have run, since the focus has not moved. It comes before
    // checkRequired because a handler may fill in a field that is tested there.
    if (focused)
        for (const auto& [editor, handler] : std::as_const(m_exitHandlers))
            if (editor == focused)
                handler();
    if (checkRequired())
        saveRecord();
}

void RecordEditor::btnCancelClick()
{
    m_list->cancel();
}

void RecordEditor::btnCloseClick()
{
    close();
}

bool RecordEditor::onRecord() const
{
    // True when a stored record is current and not being changed.
    return m_list && m_list->isActive() && !m_list->isEditing() && !m_list->isEmpty();
}

void RecordEditor::updateToolBar(bool editing)
{
    const bool active = m_list && m_list->isActive();
    const bool empty = !active || m_list->isEmpty();
    const bool browse = active && !editing;
    // hasPrior and hasNext use m_list without a test, so `browse`, which is false without a list,
    // must stand before them.
    const bool prior = browse && !empty && hasPrior();
    const bool next = browse && !empty && hasNext();
    BtnFirst->setEnabled(prior);
    BtnPrior->setEnabled(prior);
    BtnNext->setEnabled(next);
    BtnLast->setEnabled(next);
    // Adding is offered on an empty list too, as the first record has to come from somewhere;
    // changing and deleting need a record.
    applyRight(BtnAdd, Rights::Action::ChangeData, !editing);
    applyRight(BtnEdit, Rights::Action::ChangeData, browse && !empty);
    applyRight(BtnDelete, deleteAction(), browse && !empty);
    BtnSave->setEnabled(editing);
    BtnCancel->setEnabled(editing);
    // Agrees with the close guard: while editing, the way out is to save or cancel first.
    BtnClose->setEnabled(!editing);
}

bool RecordEditor::hasPrior() const
{
    return !m_list->isFirst();
}

bool RecordEditor::hasNext() const
{
    return !m_list->isLast();
}

void RecordEditor::dsDataChange()
{
    // setCountColumn may be called before there is a list.
    if (!m_list)
        return;
    updateToolBar(m_list->isEditing());
    if (m_emptyHint)
        m_emptyHint->setText(m_searched ? QStringLiteral("没有符合条件的资料，请改一改查找条件")
                                        : QStringLiteral("还没有资料，请点“新增”添加"));
    if (footer && !m_countField.isEmpty()) {
        // Looked up each time, as the list may be reopened with other fields; a field it lacks
        // leaves the footer as it is.
        const int col = m_list->fieldIndex(m_countField);
        if (col >= 0)
            footer->setText(col, QString::number(m_list->rowCount()));
    }
}

void RecordEditor::dsStateChange()
{
    // Without a list everything counts as not being edited and the bound editors are locked. The
    // buttons are not set here but in dsDataChange.
    const bool editing = m_list && m_list->isEditing();
    for (QWidget* e : std::as_const(m_editors))
        if (FieldBinding* b = FieldBinding::of(e))
            b->setReadOnly(!editing);
    // While a record is edited, a click in the grid must not move the list to another one.
    if (cxGrid1)
        cxGrid1->setEnabled(!editing);
    if (m_searchRow)
        m_searchRow->setEnabled(m_list && m_list->state() == DataSet::State::Browse);
}

void RecordEditor::closeEvent(QCloseEvent* event)
{
    // Catches close(), which BtnClose and F5 call, and the window's own close button; ignoring the
    // event keeps the dialog open.
    if (m_list && m_list->isEditing()) {
        Messages::show(QStringLiteral("数据正在编辑状态,不能退出!"));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RecordEditor::reject()
{
    // Every way out goes through the close guard.
    if (m_list && m_list->isEditing()) {
        Messages::show(QStringLiteral("数据正在编辑状态,不能退出!"));
        return;
    }
    // reject() can be called without a close event, which is why it tests for editing itself.
    QDialog::reject();
}
