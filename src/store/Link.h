#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

namespace Store
{

// The connection's state as the front desk sees it. When a statement finds the server (or the file's
// network drive) gone, the link is Lost: it tries to connect again by itself, after 1, 2, 4, 8, 15 and then
// every 30 seconds, each try when no statement or transaction is open, and is Connected again once one
// succeeds. The screens keep what was typed meanwhile; a write that failed is made again by the user.
class Link : public QObject
{
    Q_OBJECT
public:
    enum class State { Connected, Lost };

    static Link& instance();

    State state() const { return m_state; }
    bool isLost() const { return m_state == State::Lost; }
    // Tries made since the connection was lost.
    int attempts() const { return m_attempts; }
    // What the status line says: empty while connected.
    QString statusText() const;

    // The connection was found gone (the store calls it on the program's own thread). Idempotent.
    void lost();
    // One try now, when nothing is open on the connection; true when it is back.
    bool tryNow();
    // True once per loss: the one message is shown by whoever asks first.
    bool takeNotice();
    // While connected to a server, checks every `ms` that it still answers, so a server that went while
    // nobody typed shows at once. 0 stops it.
    void watch(int ms);
    // The waits between tries, in ms (the last one repeats). Tests make them short.
    void setDelays(const QVector<int>& ms);
    // Back to Connected without a try: the connection was opened anew (start-up, a restore, a test).
    void reset();

signals:
    void stateChanged();

private:
    Link();
    void schedule();
    void heartbeat();

    State m_state = State::Connected;
    int m_attempts = 0;
    bool m_noticeTaken = false;
    QString m_lastError;
    QVector<int> m_delays { 1000, 2000, 4000, 8000, 15000, 30000 };
    QTimer m_retry;
    QTimer m_watch;
};

} // namespace Store
