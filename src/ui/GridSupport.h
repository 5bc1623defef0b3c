#pragma once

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
