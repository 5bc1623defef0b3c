#pragma once

class DataSetModel;
class QAbstractItemModel;
class QTableView;

// Read-only list look shared by the list screens: centred cells and headers, whole-row selection, a row
// indicator, and the export to Excel (right-click, Ctrl+E).
void setUpReadOnlyGrid(QTableView* view, DataSetModel* model);
// The same look over any model (the reports' tables), which keeps its own alignment.
void setUpReadOnlyGrid(QTableView* view, QAbstractItemModel* model);
