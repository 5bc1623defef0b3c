#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QTableView>

class DataSet;

// The charge items of the 项目编号 drop-down, narrowed while the user types: an item stays when any
// of its columns, shown or hidden, contains the typed text (any case); or one of its name's other
// readings does (空调清洗 by KDQX as by KTQX), listed after what the likely reading finds.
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
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    DataSet* m_items;
    QString m_typed;
    bool m_active = false;
    mutable QHash<int, int> m_rank; // source row: 0 found by its own columns, 1 + n by its n-th other reading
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
    // The cell editors: numbers and remarks as text, the item code with the drop-down list of `items`,
    // the service employee from `employees`.
    void setLineEditors(DataSet* employees, ItemFilterModel* items);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followLines(int row);
    void restoreCurrent();

    DataSet* m_lines;
    int m_column = -1;
    bool m_syncing = false;
};
