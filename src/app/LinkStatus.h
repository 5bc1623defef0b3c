#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

// The connection's state on whichever window is in front: a strip along its bottom edge while the server
// (or the file's drive) is away and the program reconnects, then "已重新连接" for a few seconds. It never
// takes the focus, so typing goes on in the window under it.
class LinkStatus : public QLabel
{
    Q_OBJECT
public:
    LinkStatus();

private:
    void update();
    void place();

    QTimer m_follow;
    QTimer m_hide;
};
