/*
 * Feeds a report table to a grid and hands a filled page to the print preview. showTable copies
 * the table into the model within a reset, so views drop their old rows, and then sizes the
 * columns from that copy. From then on the view reads cells through data, where the total is one
 * extra row after the body. preview calls the process-wide handler if one is set and otherwise
 * opens the real preview.
 */
#include "reports/ReportModel.h"

#include "core/DataSet.h"
#include "core/SheetExport.h"

#include "orders/ReportPrint.h"
#include "ui/GridSupport.h"

#include <QFont>

#include <QTableView>

namespace Reports
{

using K = Store::Kind;

namespace
{
PreviewHandler g_preview;
} // namespace

void setPreviewHandler(PreviewHandler handler)
{
    g_preview = std::move(handler);
}

void preview(const QString& title, const QString& html, const Report::PageSetup& page, const QString& pdfName,
    QWidget* parent)
{
    if (g_preview) {
        g_preview(title, html);
        return;
    }
    ReportPrint::preview(html, page, pdfName, parent, title + QStringLiteral("打印预览"));
}

void TableModel::setTable(const Table& table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A report without body rows shows no total row either. data depends on this count, since it
    // takes the row at rows.size() for the total.
    return int(m_table.rows.size()) + (m_table.total.isEmpty() || m_table.rows.isEmpty() ? 0 : 1);
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_table.columns.size())
        return {};
    // Body rows end at rows.size() - 1: with 12 of them, row 12 is the total.
    const bool totalRow = index.row() == m_table.rows.size();
    const QVector<QVariant>& row = totalRow ? m_table.total : m_table.rows.at(index.row());
    // value() yields an empty QVariant when a row holds fewer cells than there are columns, where
    // at() would assert.
    const QVariant v = row.value(index.column());
    const K kind = m_table.columns.at(index.column()).kind;
    switch (role) {
    case Qt::DisplayRole:
        return DataSetModel::displayText(v, kind);
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(kind == K::Money || kind == K::Integer ? Qt::AlignRight | Qt::AlignVCenter
                                                                          : Qt::AlignCenter);
    case Qt::FontRole:
        if (totalRow) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_table.columns.at(section).caption;
    // Hands the column's kind to code that reads the model through this role, as a plain int.
    if (role == Sheet::KindRole)
        return int(m_table.columns.at(section).kind);
    return {};
}

void showTable(QTableView* view, TableModel* model, const Table& table)
{
    model->setTable(table);
    const Table& t = model->table();
    sizeColumnsToContent(
        view, [&t](int c) { return c < t.columns.size() ? t.columns.at(c).field : QString(); },
        [&t](int c) { return c < t.columns.size() ? t.columns.at(c).kind : Store::Kind::Text; });
}

} // namespace Reports
