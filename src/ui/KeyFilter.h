#pragma once

#include <QObject>

class QWidget;

// Enter moves to the next control and F5 closes the window, for every window that asks for it.
// Esc is swallowed there, so a dialog is never closed past its close guard.
// A widget (and its children) with the property "ownKeys" set to true gets its keys itself:
// the order lines grid moves from cell to cell on Enter.
class KeyFilter : public QObject
{
    Q_OBJECT
public:
    static void install(QWidget* window);
    static void setOwnKeys(QWidget* widget, bool own);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyFilter(QObject* parent);
};
