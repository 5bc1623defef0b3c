#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

// The keys every window shares, in one application-wide filter:
// - F5 closes the window (any dialog, through its close guard), also from inside a grid that keeps its keys;
// - Ctrl+S presses the window's save button, Ctrl+Enter its confirm button;
// - Enter on a focused button presses it; Enter in a search box presses its search button;
// - in an editing window (install with Editor) Enter elsewhere moves to the next control;
// - Esc is swallowed, so a window is never closed past its close guard and a list keeps its filters;
//   a small dialog that asks for it (setEscapeCancels) is cancelled instead.
// A widget (and its children) with the property "ownKeys" set to true gets Enter and Esc itself:
// the order lines grid moves from cell to cell on Enter.
class KeyFilter : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Editor, // Enter moves to the next control
        List // Enter is left to the window: its default button, the grid
    };
    static void install(QWidget* window, Mode mode = Mode::Editor);
    // A small dialog: an editing window whose confirm button Ctrl+Enter presses and which Esc cancels.
    static void installSmallDialog(QWidget* dialog, QAbstractButton* confirm);
    // The filter itself, so that F5 closes windows that install nothing.
    static void ensure();
    static void setOwnKeys(QWidget* widget, bool own);
    static void setEscapeCancels(QWidget* window, bool cancels = true);
    static void setSaveButton(QWidget* window, QAbstractButton* button); // Ctrl+S
    static void setConfirmButton(QWidget* window, QAbstractButton* button); // Ctrl+Enter
    static void setEnterPresses(QWidget* box, QAbstractButton* button); // Enter in a search box

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyFilter(QObject* parent);
};
