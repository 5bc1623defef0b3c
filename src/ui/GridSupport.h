#pragma once

class DataSetModel;
class QTableView;

// Read-only list look shared by the receivables screens: centred cells and headers, whole-row
// selection, a row indicator.
void setUpReadOnlyGrid(QTableView* view, DataSetModel* model);
