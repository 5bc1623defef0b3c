/*
 * Keeps a row of labels lined up with the columns of a table view. setText() creates a column's
 * label on first use, aligns it like the cells above and may widen the column. relayout() then
 * places the labels from the header's current geometry; the header's signals, horizontal scrolling
 * and a resize of the footer run it again. The view is not owned and must outlive the footer's use
 * of it.
 */
#include "ui/GridFooter.h"

#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>

namespace
{
constexpr int kPadding = 4; // as a cell keeps its text off the grid lines
}

GridFooter::GridFooter(QTableView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setProperty("footer", true);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(fontMetrics().height() + 10);
    QHeaderView* h = view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, &GridFooter::relayout);
    connect(h, &QHeaderView::sectionMoved, this, &GridFooter::relayout);
    connect(h, &QHeaderView::geometriesChanged, this, &GridFooter::relayout);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridFooter::relayout);
}

void GridFooter::setText(int column, const QString& text)
{
    // A reference into the hash: a missing column is inserted as null, and the assignment below
    // stores the new label in place.
    QLabel*& cell = m_cells[column];
    if (!cell) {
        cell = new QLabel(this);
        cell->setContentsMargins(kPadding, 0, kPadding, 0);
        cell->setObjectName(QStringLiteral("footer%1").arg(column));
        cell->show();
    }
    cell->setText(text);
    // Aligned as the cells above it; under an empty list, amounts right and anything else centred.
    static const QRegularExpression number(QStringLiteral("^-?[0-9][0-9,]*\\.[0-9]+$"));
    // "1,234.50" matches and goes right; "12" has no decimals and is centred.
    Qt::Alignment across = number.match(text).hasMatch() ? Qt::AlignRight : Qt::AlignHCenter;
    if (const QAbstractItemModel* model = m_view->model(); model && model->rowCount() > 0) {
        const QVariant a = model->index(0, column).data(Qt::TextAlignmentRole);
        // Models return the alignment either as Qt::Alignment or as a plain int, so both forms are
        // read. Only the horizontal part is kept.
        if (a.metaType() == QMetaType::fromType<Qt::Alignment>())
            across = a.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
        else if (a.isValid())
            across = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
    }
    cell->setAlignment(across | Qt::AlignVCenter);
    // A total wider than its column widens the column: totals never run into each other.
    QHeaderView* h = m_view->horizontalHeader();
    // A text 50 pixels wide needs 50 + 8 + 2 = 60.
    const int needed = cell->fontMetrics().horizontalAdvance(text) + 2 * kPadding + 2;
    // Columns only grow here; a shorter text later does not narrow them again. Resizing also runs
    // relayout() through sectionResized.
    if (column < h->count() && h->sectionSize(column) < needed && !h->isSectionHidden(column))
        h->resizeSection(column, needed);
    relayout();
}

QString GridFooter::text(int column) const
{
    QLabel* cell = m_cells.value(column);
    return cell ? cell->text() : QString();
}

void GridFooter::clear()
{
    // The labels stay in the hash for the next setText().
    for (QLabel* cell : std::as_const(m_cells))
        cell->clear();
}

void GridFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void GridFooter::relayout()
{
    QHeaderView* h = m_view->horizontalHeader();
    const int offset = m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int col = it.key();
        QLabel* cell = it.value();
        if (h->isSectionHidden(col) || col >= h->count()) {
            cell->hide();
            continue;
        }
        // The header's position already allows for scrolling but counts from its viewport, so the
        // frame and the row header are added: 1 + 22 + 100 gives 123.
        const int x = m_view->frameWidth() + offset + h->sectionViewportPosition(col);
        // Never wider than the column, so neighbours cannot overlap.
        cell->setGeometry(x, 0, h->sectionSize(col), height());
        cell->show();
    }
}
