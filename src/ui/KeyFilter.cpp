#include "ui/KeyFilter.h"

#include "ui/SearchBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QRadioButton>
#include <QWidget>

namespace
{
const char* const kWindowProperty = "varnelKeys";
const char* const kOwnKeysProperty = "ownKeys";
const char* const kEscapeProperty = "varnelEscCancels";
const char* const kSaveProperty = "varnelSaveButton";
const char* const kConfirmProperty = "varnelConfirmButton";
const char* const kEnterProperty = "varnelEnterPresses";
constexpr int kEditorWindow = 1;
constexpr int kListWindow = 2;
KeyFilter* g_filter = nullptr;

// What Tab does, without letting the focused widget take Enter or Tab as input.
void focusNext(QWidget* from, QWidget* window)
{
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if (next->window() == window && !next->focusProxy() && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
            && next->isVisibleTo(window)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QAbstractButton* buttonOf(const QObject* holder, const char* property)
{
    return qobject_cast<QAbstractButton*>(holder->property(property).value<QObject*>());
}

// A button pressed by a key acts only when a click could press it. Like a click, it first takes the
// focus, so the box being typed in is left (and its leave handler runs) before the button acts.
bool press(QAbstractButton* button)
{
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    if (button->focusPolicy() != Qt::NoFocus && !button->hasFocus())
        button->setFocus(Qt::OtherFocusReason);
    button->click();
    return true;
}

bool isPushButton(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QCheckBox*>(w)
        && !qobject_cast<const QRadioButton*>(w);
}
} // namespace

KeyFilter::KeyFilter(QObject* parent)
    : QObject(parent)
{
}

void KeyFilter::ensure()
{
    if (!g_filter) {
        g_filter = new KeyFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
}

void KeyFilter::install(QWidget* window, Mode mode)
{
    ensure();
    window->setProperty(kWindowProperty, mode == Mode::Editor ? kEditorWindow : kListWindow);
}

void KeyFilter::installSmallDialog(QWidget* dialog, QAbstractButton* confirm)
{
    install(dialog);
    setEscapeCancels(dialog);
    setConfirmButton(dialog, confirm);
}

void KeyFilter::setOwnKeys(QWidget* widget, bool own)
{
    widget->setProperty(kOwnKeysProperty, own);
}

void KeyFilter::setEscapeCancels(QWidget* window, bool cancels)
{
    window->setProperty(kEscapeProperty, cancels);
}

void KeyFilter::setSaveButton(QWidget* window, QAbstractButton* button)
{
    window->setProperty(kSaveProperty, QVariant::fromValue<QObject*>(button));
}

void KeyFilter::setConfirmButton(QWidget* window, QAbstractButton* button)
{
    window->setProperty(kConfirmProperty, QVariant::fromValue<QObject*>(button));
}

void KeyFilter::setEnterPresses(QWidget* box, QAbstractButton* button)
{
    box->setProperty(kEnterProperty, QVariant::fromValue<QObject*>(button));
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // Esc that a widget keeping its own keys left unused must not reach its window either.
    if (w->isWindow() && w != QApplication::focusWidget() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && w->property(kWindowProperty).toInt() && !w->property(kEscapeProperty).toBool())
        return true;
    // Only the event as it reaches the focus widget: parents see the same event again when it propagates.
    if (w != QApplication::focusWidget() && !(w->isWindow() && !QApplication::focusWidget()))
        return false;
    QWidget* window = w->window();
    if (!window)
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    const int installed = window->property(kWindowProperty).toInt();

    // F5 closes any dialog, whether it asked for the other keys or not (never the main window).
    if (ke->key() == Qt::Key_F5) {
        if (!installed && !qobject_cast<QDialog*>(window))
            return false;
        window->close();
        return true;
    }
    const bool ctrl = ke->modifiers() & Qt::ControlModifier;
    const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
    // Enter on a focused button presses that button, in every window, rather than a default one.
    if (enter && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && isPushButton(w)) {
        press(static_cast<QAbstractButton*>(w));
        return true;
    }

    if (ctrl && ke->key() == Qt::Key_S && buttonOf(window, kSaveProperty)) {
        press(buttonOf(window, kSaveProperty));
        return true;
    }
    if (ctrl && enter && buttonOf(window, kConfirmProperty)) {
        press(buttonOf(window, kConfirmProperty));
        return true;
    }
    if (enter && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        if (auto* box = qobject_cast<SearchBox*>(w); box && box->takeEnter())
            return true;
    if (!installed)
        return false;

    for (QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->property(kOwnKeysProperty).toBool())
            return false;

    switch (ke->key()) {
    case Qt::Key_Escape:
        if (window->property(kEscapeProperty).toBool())
            if (auto* dialog = qobject_cast<QDialog*>(window)) {
                dialog->reject();
                return true;
            }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // Shift+Enter is a new line where a box takes several.
        if ((ke->modifiers() & Qt::ShiftModifier) && (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)))
            return false;
        if (QAbstractButton* search = buttonOf(w, kEnterProperty)) {
            press(search);
            return true;
        }
        if (installed != kEditorWindow)
            return false;
        focusNext(w, window);
        return true;
    default:
        return false;
    }
}
