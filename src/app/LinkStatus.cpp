/*
 * Floats a strip that reports the state of Store::Link. Its stateChanged signal runs update, which
 * picks the colours and text, then sizes, places and shows the label. While the link is lost,
 * m_follow calls place twice a second; a recovery starts m_hide, which hides the strip after six
 * seconds.
 */
#include "app/LinkStatus.h"

#include "store/Link.h"

#include <QApplication>
#include <QScreen>

LinkStatus::LinkStatus()
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("lblLink"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMargin(6);
    connect(&Store::Link::instance(), &Store::Link::stateChanged, this, &LinkStatus::update);
    // The window in front changes (a dialog opens) and moves: the strip follows it.
    connect(&m_follow, &QTimer::timeout, this, &LinkStatus::place);
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void LinkStatus::update()
{
    const Store::Link& link = Store::Link::instance();
    if (link.isLost()) {
        // A second loss within those six seconds would otherwise be hidden when the pending timer
        // fires.
        m_hide.stop();
        setStyleSheet(QStringLiteral("QLabel { background: #fde2e1; color: #8a1410; border: 1px solid #d9534f; }"));
        setText(link.statusText());
        m_follow.start(500);
    } else {
        // With no loss on show there is nothing to take back, so a good state stays silent.
        if (!isVisible())
            return;
        setStyleSheet(QStringLiteral("QLabel { background: #e3f4e1; color: #1d5e1a; border: 1px solid #5cb85c; }"));
        setText(QStringLiteral("已重新连接，可以继续操作；没有保存成功的单据请再保存一次"));
        m_hide.start(6000);
    }
    adjustSize();
    place();
    show();
    raise();
}

void LinkStatus::place()
{
    if (!isVisible() && !Store::Link::instance().isLost())
        return;
    if (!Store::Link::instance().isLost() && !m_hide.isActive())
        m_follow.stop();
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    if (!front || front == this) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops)
            if (w != this && w->isVisible() && !(w->windowFlags() & Qt::ToolTip))
                front = w;
    }
    if (!front)
        return;
    const QRect frame = front->geometry();
    adjustSize();
    // With left 200 and bottom 699, a strip 30 high goes to x 208, y 661.
    move(frame.left() + 8, frame.bottom() - height() - 8);
}
