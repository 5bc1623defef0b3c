#pragma once

#include "reports/Reports.h"

#include <QAbstractTableModel>
#include <functional>

class QWidget;

class QTableView;

namespace Reports
{

// A report table for a grid: display text by kind, raw values for export (EditRole), the total row last
// in bold.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setTable(const Table& table);
    const Table& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Table m_table;
};

// Puts the table into the model shown by `view` and sizes its columns once from their captions, kinds and
// the first rows, never by measuring every row of a long report.
void showTable(QTableView* view, TableModel* model, const Table& table);

// Shows a filled page in the print preview (with print and PDF). Tests take the page instead.
using PreviewHandler = std::function<void(const QString& title, const QString& html)>;
void setPreviewHandler(PreviewHandler handler); // empty: the real preview
void preview(const QString& title, const QString& html, const Report::PageSetup& page, const QString& pdfName,
    QWidget* parent);

} // namespace Reports
