#include "ui/SearchBox.h"

#include "ui/Icons.h"

#include "core/Messages.h"
#include "core/uSys.h"

#include <QAction>
#include <QCompleter>
#include <QFocusEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QAbstractTableModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>

// The rows found, held as they came: a keystroke replaces them all at once, telling the list once.
class SearchBox::RowsModel final : public QAbstractTableModel
{
public:
    RowsModel(const QStringList& headers, QObject* parent)
        : QAbstractTableModel(parent)
        , m_headers(headers)
    {
    }
    void setRows(Rows rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const Rows& rows() const { return m_rows; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
            return {};
        return m_rows.at(index.row()).value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headers.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_headers;
    Rows m_rows;
};

SearchBox::SearchBox(const QString& listName, const QStringList& headers, QWidget* parent)
    : QLineEdit(parent)
    , m_headers(headers)
    , m_listName(listName)
    , m_model(new RowsModel(headers, this))
{
    // Chinese is typed through an input method.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setClearButtonEnabled(false);

    auto* drop = addAction(Icons::standard(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(listName + QStringLiteral("Drop"));
    drop->setToolTip(QStringLiteral("列表 (F4)"));
    connect(drop, &QAction::triggered, this, [this] {
        if (!isReadOnly())
            dropDown();
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (SearchText(text).size() > TextMax) {
            // Refused, not cut: the box goes back to what was searched last.
            Messages::show(QStringLiteral("%1不能超过%2个字符").arg(m_caption).arg(TextMax));
            setText(m_accepted);
            return;
        }
        m_typing = true;
        m_accepted = text;
        search(text);
    });
}

// The list is made when it is first needed: a window with several boxes opens without building their lists.
QTableView* SearchBox::list() const
{
    if (m_list)
        return m_list;
    auto* self = const_cast<SearchBox*>(this);
    self->m_completer = new QCompleter(self);
    self->m_list = new QTableView;
    m_list->setObjectName(m_listName);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAlternatingRowColors(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWordWrap(false);

    // Every row the finder returns is shown: the completer only carries the list and its keys.
    m_completer->setModel(m_model);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(kShownAtMost);
    // Down on the last row stays there: a wrap would leave no row current and Enter would pick nothing.
    m_completer->setWrapAround(false);
    m_completer->setPopup(m_list); // owned by the completer from now on
    m_completer->setWidget(self);
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), self,
        [self](const QModelIndex& index) { self->pick(index.row()); });
    return m_list;
}

bool SearchBox::isListShown() const
{
    return m_list && m_list->isVisible();
}

int SearchBox::rowCount() const
{
    return m_model->rowCount();
}

void SearchBox::setShownText(const QString& text)
{
    m_shown = text;
    m_accepted = text;
    m_typing = false;
    hideList();
    setText(text);
    setCursorPosition(0);
}

void SearchBox::search(const QString& typed)
{
    if (!m_finder || isReadOnly())
        return;
    showRows(m_finder(typed));
}

void SearchBox::dropDown()
{
    const QString t = text().trimmed();
    if (m_typing && !t.isEmpty())
        search(t);
    else if (m_dropDown)
        showRows(m_dropDown());
}

void SearchBox::hideList()
{
    if (m_list && m_list->isVisible())
        m_list->hide();
}

void SearchBox::showRows(const Rows& rows)
{
    m_model->setRows(rows);
    if (rows.isEmpty()) {
        hideList();
        return;
    }
    list();
    // Wide enough for its caption and the rows of the first screenful, at least as wide as the box: the
    // cells' text is measured once each, not laid out by the list for every row.
    const QFontMetrics header = m_list->horizontalHeader()->fontMetrics();
    const QFontMetrics cells = m_list->fontMetrics();
    const int screenful = qMin(int(rows.size()), kShownAtMost);
    int width = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_headers.size(); ++c) {
        int w = header.horizontalAdvance(m_headers.at(c)) + 16;
        for (int r = 0; r < screenful; ++r)
            w = qMax(w, cells.horizontalAdvance(rows.at(r).value(c)) + 12);
        w = qMin(w + 12, 320);
        m_list->setColumnWidth(c, w);
        width += w;
    }
    width = qMax(width, this->width());
    m_completer->complete(QRect(0, 0, width, height()));
    placeList(width);
    m_list->setCurrentIndex(m_completer->completionModel()->index(0, 0));
}

// The completer sizes its pop-up for a list without a header: the header took a row's place and the
// last row was cut (a single match showed the header alone). Here the list holds its header and whole
// rows, as many as fit on the screen below (or above) the box up to twelve, at least eight where the screen
// allows; the rest scroll.
void SearchBox::placeList(int width)
{
    const int rowHeight = m_list->verticalHeader()->defaultSectionSize();
    const int header = m_list->horizontalHeader()->sizeHint().height();
    const int frame = 2 * m_list->frameWidth();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    const QPoint below = mapToGlobal(QPoint(0, height()));
    const QPoint above = mapToGlobal(QPoint(0, 0));
    const int spaceBelow = screen.bottom() - below.y();
    const int spaceAbove = above.y() - screen.top();
    const int rows = m_model->rowCount();
    auto fitting = [&](int space) { return qMax(0, (space - header - frame) / rowHeight); };
    const bool up = fitting(spaceBelow) < qMin(rows, 8) && fitting(spaceAbove) > fitting(spaceBelow);
    const int shown = qMax(1, qMin(qMin(rows, kShownAtMost), fitting(up ? spaceAbove : spaceBelow)));
    const int w = width; // the vertical scroll bar was counted in already
    const int h = header + frame + shown * rowHeight;
    int x = below.x();
    if (x + w > screen.right())
        x = qMax(screen.left(), screen.right() - w);
    m_list->setGeometry(x, up ? above.y() - h : below.y(), w, h);
}

void SearchBox::pick(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    hideList();
    m_typing = false;
    emit picked(row);
}

void SearchBox::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && !isListShown()))) {
        dropDown();
        event->accept();
        return;
    }
    // The first character typed replaces the value shown.
    if (!m_typing && !isReadOnly() && !event->text().isEmpty() && event->text().at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        selectAll();
    if (event->key() == Qt::Key_Escape && isListShown()) {
        // Closes the list; what was typed stays, to be corrected or searched again.
        hideList();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool SearchBox::takeEnter()
{
    if (isReadOnly() || !m_typing || isListShown() || text().trimmed().isEmpty() || !m_finder)
        return false;
    // The list was closed (Esc) or never shown: Enter searches the text again; a single match is taken.
    const Rows rows = m_finder(text());
    if (rows.size() == 1) {
        showRows(rows);
        pick(0);
    } else {
        showRows(rows);
    }
    return true;
}

void SearchBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_typing && !isReadOnly() && (!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        && text() == m_shown && !m_shown.isEmpty())
        clear();
    QLineEdit::inputMethodEvent(event);
}

void SearchBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Typing into a box that shows a value replaces it; after a mouse click too.
    if (!m_typing && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && !m_typing)
                selectAll();
        });
}

void SearchBox::focusOutEvent(QFocusEvent* event)
{
    // The list dropping down or an input method window taking the keyboard does not end the typing.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !isListShown()) {
        if (m_typing && text().trimmed().isEmpty() && !m_shown.isEmpty()) {
            m_typing = false;
            emit cleared();
        } else if (m_typing) {
            setShownText(m_shown);
        }
    }
    QLineEdit::focusOutEvent(event);
}
