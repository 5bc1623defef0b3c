/*
 * Keeps track of whether the program's connection is alive and brings it back after a loss. A
 * failed statement, or the periodic heartbeat query, leads to the lost state, which starts a
 * single-shot timer. Each expiry makes one attempt, and a failure arms the timer again with the
 * next wait. Success or a reset returns to connected, and listeners hear of the changes through
 * one signal.
 */
#include "store/Link.h"

#include "store/Database.h"
#include "store/Log.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace Store
{

Link& Link::instance()
{
    static Link link;
    return link;
}

Link::Link()
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { tryNow(); });
    connect(&m_watch, &QTimer::timeout, this, &Link::heartbeat);
}

QString Link::statusText() const
{
    if (m_state == State::Connected)
        return {};
    QString text = disconnectedText();
    if (m_attempts > 0)
        text += QStringLiteral("（已尝试 %1 次）").arg(m_attempts);
    return text;
}

void Link::lost()
{
    // Another thread's connection (a backup's) is its own affair.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    // A second report of the same loss must not reset the count or restart the wait already
    // running.
    if (m_state == State::Lost)
        return;
    m_state = State::Lost;
    m_attempts = 0;
    m_noticeTaken = false;
    Log::warning(QStringLiteral("连接断开"), databaseDescription());
    emit stateChanged();
    schedule();
}

void Link::schedule()
{
    if (m_state != State::Lost)
        return;
    // The count picks the wait: 0 tries gives 1000 ms, 5 or more the last entry, 30000. An empty
    // list falls back to 1000.
    const int at = qMin(m_attempts, int(m_delays.size()) - 1);
    m_retry.start(m_delays.isEmpty() ? 1000 : m_delays.at(qMax(0, at)));
}

bool Link::tryNow()
{
    if (m_state == State::Connected)
        return true;
    // A statement or transaction still open belongs to a write unwinding its failure: later.
    if (openStatementCount() > 0 || Transaction::openCount() > 0) {
        // Not counted as a try, so the longer waits are not used up.
        m_retry.start(200);
        return false;
    }
    ++m_attempts;
    QString error;
    if (!reopenConnection(&error)) {
        // Logs tries 1, 10, 20 and so on, so a long outage does not fill the log.
        if (m_attempts == 1 || m_attempts % 10 == 0)
            Log::warning(QStringLiteral("重新连接失败（第 %1 次）").arg(m_attempts), error);
        m_lastError = error;
        emit stateChanged();
        schedule();
        return false;
    }
    Log::info(QStringLiteral("已重新连接（第 %1 次尝试）").arg(m_attempts), databaseDescription());
    m_state = State::Connected;
    m_attempts = 0;
    m_lastError.clear();
    // A direct call can succeed while a timed try is still pending.
    m_retry.stop();
    emit stateChanged();
    return true;
}

bool Link::takeNotice()
{
    if (m_state != State::Lost || m_noticeTaken)
        return false;
    m_noticeTaken = true;
    return true;
}

void Link::watch(int ms)
{
    if (ms <= 0)
        m_watch.stop();
    else
        m_watch.start(ms);
}

void Link::setDelays(const QVector<int>& ms)
{
    m_delays = ms;
}

void Link::reset()
{
    m_retry.stop();
    const bool changed = m_state != State::Connected;
    m_state = State::Connected;
    m_attempts = 0;
    m_noticeTaken = false;
    if (changed)
        emit stateChanged();
}

void Link::heartbeat()
{
    if (m_state != State::Connected || !isOpen() || !isPostgres() || openStatementCount() > 0
        || Transaction::openCount() > 0)
        return;
    QSqlQuery q(connection());
    // The result is not needed: the call itself reports a broken connection to the link.
    if (!q.exec(QStringLiteral("SELECT 1")))
        isDisconnected(q.lastError());
}

} // namespace Store
