/*
 * Gives read-only tables a common look and paints a row of texts below a table, each under its own
 * column. GridFooter stores its texts by column number and asks the table's header for positions
 * while painting, so no geometry is kept that could go stale. Resizing, moving and scrolling only
 * trigger a repaint.
 */
#include "receivables/GridSupport.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

void CenteredDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the option from the model, alignment included, so the centring must
    // follow it.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}

GridFooter::GridFooter(QTableView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    QHeaderView* header = view->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void GridFooter::setText(int column, const QString& text)
{
    m_texts.insert(column, text);
    update();
}

void GridFooter::clear()
{
    m_texts.clear();
    update();
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 10};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::ButtonText));
    const QHeaderView* header = m_view->horizontalHeader();
    // The list's own frame and row indicator come before its first column.
    const int left = m_view->mapTo(parentWidget(), m_view->viewport()->pos()).x() - x();
    for (auto it = m_texts.constBegin(); it != m_texts.constEnd(); ++it) {
        if (header->isSectionHidden(it.key()))
            continue;
        // The scroll offset is already taken off here: a column starting at 300 in a list scrolled
        // by 120 gives 180. The key is the logical column, so a text follows its column when that
        // is moved.
        const int pos = header->sectionViewportPosition(it.key());
        const QRect cell(left + pos, 1, header->sectionSize(it.key()), height() - 1);
        p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignCenter, it.value());
    }
}

void setUpReadOnlyGrid(QTableView* view)
{
    // A view does not own its delegate; the parent given here is what frees it.
    view->setItemDelegate(new CenteredDelegate(view));
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 10);
    view->verticalHeader()->setFixedWidth(16);   // the row indicator
    view->horizontalHeader()->setHighlightSections(false);
}
