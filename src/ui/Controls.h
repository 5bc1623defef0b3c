#pragma once

// Small controls every list and report window builds the same way.

#include <QFont>
#include <QString>
#include <Qt>

class DataSet;
class QComboBox;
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

// Sizes a window to `wanted`, but never beyond the screen it opens on (title bar and frame kept on it).
void fitToScreen(QWidget* window, int width, int height);
// The font with a fallback for characters beyond the shop's font (CJK Extension B and on, 𠮷): the
// packaged BabelStone Han (fonts-babelstone-han), when installed.
QFont withRareCharacters(QFont font);
QString rareCharacterFamily(); // "BabelStone Han"

// A control that shows a value it does not let change: read-only, never disabled, so its text stays dark
// on a light ground and can still be selected. Text boxes, date boxes, drop-downs and check boxes.
// Disabled is kept for what cannot be used at all (a command that does not apply now).
void setReadOnly(QWidget* control, bool readOnly);
bool isReadOnly(const QWidget* control);
// Read-only for good (a number the program issues): binding and state changes never open it,
// and Tab and Enter pass it by.
void setAlwaysReadOnly(QWidget* control);
bool isAlwaysReadOnly(const QWidget* control);

// A drop-down of employees (name shown, 员工编号 as its data, a blank entry first when `blank`) that
// typed letters pick from by the employees' initials (zw picks 曾伟), closed or open.
void fillEmployees(QComboBox* combo, const DataSet* employees, bool blank);
// Typed letters pick the first entry whose initials (InitialsRole) or text start with what was typed
// within the keyboard interval, in the closed box and in its open list.
constexpr int InitialsRole = Qt::UserRole + 1;
void pickByInitials(QComboBox* combo);

} // namespace Controls
