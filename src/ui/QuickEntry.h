#pragma once

#include <QString>

class QDialog;
class QLayout;
class QPushButton;

// The quick-entry dialogs' layout: the form above, 确定 and 退出 at the bottom right, fixed size.
void layOutQuickEntry(QDialog* dialog, QLayout* form, QPushButton** btn1, QPushButton** btnTC);
// The form of captions and editors of the quick-entry dialogs, and one named text editor in it.
class QFormLayout;
class QLineEdit;
QFormLayout* quickEntryForm();
QLineEdit* addQuickLine(QDialog* dialog, QFormLayout* form, const char* name, const QString& caption);
