#pragma once

#include "store/Schema.h"

#include <functional>

#include <QString>

class DataSetModel;
class QAbstractItemModel;
class QLabel;
class QTableView;

// Read-only list look shared by the list screens: centred cells and headers, whole-row selection, a row
// indicator, and the export to Excel (right-click, Ctrl+E).
void setUpReadOnlyGrid(QTableView* view, DataSetModel* model);
// The same look over any model (the reports' tables), which keeps its own alignment.
void setUpReadOnlyGrid(QTableView* view, QAbstractItemModel* model);
// A short text in the middle of the grid, shown while its model has no rows: what to do next. The label
// ("lblEmptyHint") is returned so that a screen may change its text.
QLabel* setEmptyHint(QTableView* view, const QString& text);

class DataSet;
template <typename K, typename V> class QHash;

// Columns sized to what they hold without measuring every row: the caption, the text of the first rows
// (a screenful) and a width by kind that a new shop's names, amounts and dates fit before any is typed.
void sizeColumnsToContent(QTableView* view);
// The same for any model: each column as wide as its caption, a value of its kind and the first screenful
// of rows need; `field` and `kind` describe column c. A list sized so never measures all its rows.
void sizeColumnsToContent(QTableView* view, const std::function<QString(int)>& field,
    const std::function<Store::Kind(int)>& kind);

// Clicking a header sorts the list: the DataSet is opened again ordered by that column, the key breaking
// ties, and read by pages, so a long list sorts by an index as fast as it opens. `columns` maps the
// fields that sort to their ORDER BY expressions ("%1" stands for the direction in an order of several
// terms); a list of up to LazyThreshold rows sorts by any of its columns. The order stays for the list's
// later searches; the current record stays current.
void enableHeaderSort(QTableView* view, DataSet* set, const QHash<QString, QString>& columns);
