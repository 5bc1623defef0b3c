#include "ui/KeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace
{
const char* const kWindowProperty = "varnelKeys";
const char* const kOwnKeysProperty = "ownKeys";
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
} // namespace

KeyFilter::KeyFilter(QObject* parent)
    : QObject(parent)
{
}

void KeyFilter::install(QWidget* window)
{
    if (!g_filter) {
        g_filter = new KeyFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
    window->setProperty(kWindowProperty, true);
}

void KeyFilter::setOwnKeys(QWidget* widget, bool own)
{
    widget->setProperty(kOwnKeysProperty, own);
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // Only the event as it reaches the focus widget: parents see the same event again when it propagates.
    if (w != QApplication::focusWidget() && !(w->isWindow() && !QApplication::focusWidget()))
        return false;
    QWidget* window = w->window();
    if (!window || !window->property(kWindowProperty).toBool())
        return false;
    for (QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->property(kOwnKeysProperty).toBool())
            return false;

    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
    case Qt::Key_F5:
        window->close();
        return true;
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        focusNext(w, window);
        return true;
    default:
        return false;
    }
}
