#pragma once

// The test toolbox for screens: the logic part plus helpers that drive real widgets with key and mouse
// events.

#include "TestSupport.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QTableView;
class MoneyEdit;

// Types any text (Chinese too) into the widget as key events, one character at a time.
void typeText(QWidget* widget, const QString& text);

// Replaces an amount box's text by typing, key by key.
void type(MoneyEdit* edit, const QString& text);

// Where a keyboard sends keys: an open popup list, else the focus widget. The offscreen platform makes
// a popup the active window and leaves none when it closes; a desktop gives the window back, so the
// window named `reactivate` is made active again first.
QWidget* keyTarget(const QString& reactivate = QStringLiteral("TfrmWX"));
void keys(const QString& text); // typed where the keyboard sends keys
void enter();
QString focusName();
// Types into a search box (focusing it) and picks the first row its list shows with Enter; false when
// no list showed.
bool searchAndPick(QWidget* box, const QString& typed);

// Clicks a button a user could click; a disabled one fails the test.
void click(QAbstractButton* button);
// Clicks a grid cell, or double-clicks it when `twice`.
void clickCell(QTableView* view, int row, int column, bool twice = false);
// Shows a window and waits until it is the active one.
bool showActive(QWidget& window);

// Runs `act` on the next modal window of the class `type` once it shows (the caller is blocked in its
// exec()), then closes the window if `act` left it open, also when a check inside `act` failed. When no
// such window shows within `timeoutMs`, the test fails and the modal window holding it up is closed, so
// a missing dialog never hangs the test. Sets *ran once `act` has run. A wait left over when its test
// ends is dropped.
void whenModal(const QMetaObject& type, std::function<void(QWidget*)> act, bool* ran = nullptr, int timeoutMs = 10000);

template <typename T> void whenShown(std::function<void(T*)> act, bool* ran = nullptr, int timeoutMs = 10000)
{
    whenModal(
        T::staticMetaObject, [act](QWidget* w) { act(static_cast<T*>(w)); }, ran, timeoutMs);
}

// A child found by objectName; the failure names what is missing.
template <typename T> T* findWidget(QObject* parent, const QString& name)
{
    T* w = parent->findChild<T*>(name);
    if (!w)
        qWarning("missing widget %s (%s) in %s", qPrintable(name), T::staticMetaObject.className(),
            qPrintable(parent->objectName()));
    return w;
}

#define FIND(Type, var, parent, name)                                                                                  \
    Type* var = findWidget<Type>(parent, QStringLiteral(name));                                                        \
    QVERIFY2(var, "missing widget " name)
