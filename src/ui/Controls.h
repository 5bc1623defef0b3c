#pragma once
// Small controls every list and report window builds the same way.

#include <QString>
#include <Qt>

class QDateEdit;
class QPushButton;
class QWidget;

namespace Controls
{

// A list window: its own task-bar entry, resizable, minimise and maximise.
constexpr Qt::WindowFlags ListWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
    | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// A tool-bar button that Enter in a box does not press by accident.
QPushButton* button(QWidget* parent, const char* name, const QString& text);
// A date box with the calendar pop-up, shown as yyyy-MM-dd.
QDateEdit* dateEdit(QWidget* parent, const char* name);
// Refuses a range whose start lies after its end, with the message and the cursor on the start.
bool datesInOrder(QDateEdit* begin, QDateEdit* end);

} // namespace Controls
