#pragma once

#include "core/Rights.h"

class DataSet;
class QTableView;
class QWidget;

// Enables `widget` when the screen would (`enabledOtherwise`) and the signed-in user may do `action`.
// Refused by the role, it is disabled with a tooltip naming the role that may; its own tooltip comes
// back once allowed again. Call it wherever the screen sets the control's enabled state.
void applyRight(QWidget* widget, Rights::Action action, bool enabledOtherwise = true);

// Prices and amounts are shown to the signed-in role (not to technicians).
bool showsMoney();
// Hides the grid's columns of money fields (by the set's field kinds) from a role that may not see
// money; shows nothing else. Call it after the screen has arranged its columns.
void hideMoneyColumns(QTableView* view, const DataSet* set);
// Hides the named fields' columns from a user without `action` (costs, phones and addresses).
void hideColumnsWithout(QTableView* view, const DataSet* set, Rights::Action action, const QStringList& fields);
// The fields of customers' phones and addresses, by the names the lists give them.
QStringList contactFields();
