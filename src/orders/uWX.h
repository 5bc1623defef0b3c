#pragma once

#include "ui/RecordEditor.h"

#include <QSortFilterProxyModel>
#include <QTableView>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TfrmDataM;

// The charge items of the 项目编号 drop-down, narrowed while the user types: an item stays when any
// of its columns, shown or hidden, is LIKE "%typed%" (case-sensitive, "%" and "_" wildcards).
class ItemFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ItemFilterModel(DataSet* items, QObject* parent = nullptr);

    void LookupFilter(const QString& typed);
    void LookupFilterClear();
    bool isFiltering() const { return m_active; }
    DataSet* items() const { return m_items; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    DataSet* m_items;
    QString m_typed;
    bool m_active = false;
};

// The lines grid: Enter moves from cell to cell and from the last cell of a line to the first of the
// next; leaving a changed line posts it into the cache; the grid follows the lines' current record.
class LinesGrid : public QTableView
{
    Q_OBJECT
public:
    explicit LinesGrid(DataSet* lines, QWidget* parent = nullptr);

    int firstCellColumn() const;
    // The next cell of the line after `from`, or -1 at the end of the line.
    int nextCellColumn(const QModelIndex& from) const;
    // Puts the cell cursor on a line and column (and opens nothing).
    void goToCell(int row, int column);
    // Takes what is typed in an open cell into the line, as leaving the cell would.
    void commitOpenCell();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followLines(int row);
    void restoreCurrent();

    DataSet* m_lines;
    int m_column = -1;
    bool m_syncing = false;
};

// Repair orders: a header with a grid of lines held in a cache and written with the header.
class TfrmWX : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmWX(QWidget* parent = nullptr);
    ~TfrmWX() override;

    DataSet* qryWX; // the orders: all of them, or the one handed over in gZDBH
    DataSet* qryWXL; // the current order's lines, cached until saved
    DataSet* qryKH; // customers
    DataSet* qryXM; // charge items of the drop-down
    ItemFilterModel* itemFilter = nullptr;

    QLineEdit* dbdtZDBH = nullptr;
    QDateEdit* dbdtZDSJ = nullptr;
    QComboBox* cbbKHBH = nullptr;
    QComboBox* cbbCLBH = nullptr;
    QPushButton* btnXZKH = nullptr;
    QLineEdit* dbedtBZ = nullptr;
    QLabel* dbtxtHJJE = nullptr;
    LinesGrid* lines = nullptr; // the same widget as cxGrid1
    QAction* actDeleteLine = nullptr;
    QToolButton* BtnPrint = nullptr;
    QMenu* pmPrint = nullptr;
    QAction* dxbrPrint = nullptr;
    QAction* dxbrPreview = nullptr;
    QAction* dxbrDesign = nullptr;

    void btnEditClick() override;
    void btnDeleteClick() override;
    void btnCancelClick() override;
    void btnXZKHClick();
    void dxbrPrintClick();
    void dxbrPreviewClick();
    void dxbrDesignClick();
    // Deletes the grid's current line (in the cache).
    void deleteLine();

protected:
    QWidget* firstEditor() const override;
    void afterAppend() override;
    bool saveRecord() override;
    void dsDataChange() override;
    void dsStateChange() override;

private:
    void openLists();
    void followOrder();
    void followVehicles();
    void lineStateChanged();
    void lineFieldChanged(const QString& field);
    void CalcLineAmount(const QString& changed);
    void CalcOrderTotal();
    void updateFooter();
    void setUpGrid();
    void printOrder(const QString& mode);
    void later(const QString& message);

    TfrmDataM* m_dm;
    QString m_zdbh; // gZDBH as it was at opening
    bool m_opening = true;
    bool m_loadingLines = false;
    bool m_gridArranged = false;
    bool m_lineWasEditing = false;
    bool m_calculating = false;
    bool m_vehiclesLoaded = false;
    QString m_vehiclesFor;
};
