/*
 * Keeps signed-in phones in a hash from token to Session. open() first makes room through prune(),
 * then stores a session with a fixed end and a second token for its forms; find() drops an expired
 * one when it is asked for. Using a session does not extend it.
 */
#include "web/Sessions.h"

#include "core/Clock.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace Web
{

Sessions::Sessions(int shiftHours, int limit)
    : m_shiftHours(shiftHours)
    , m_limit(limit)
{
}

QString Sessions::randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Fills the 32 bytes as eight quint32; unpadded Base64 makes them 43 characters.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
        reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool Sessions::sameToken(const QString& a, const QString& b)
{
    const QByteArray x = a.toLatin1();
    const QByteArray y = b.toLatin1();
    // Two empty texts do not match, so an absent token cannot equal an absent cookie.
    if (x.isEmpty() || x.size() != y.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x.at(i) ^ y.at(i));
    return diff == 0;
}

void Sessions::prune()
{
    const QDateTime now = Clock::now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->expires <= now ? m_sessions.erase(it) : std::next(it);
    // Still full: the oldest go, so a flood of sign-ins cannot grow the service without bound.
    while (m_sessions.size() >= m_limit) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (it->expires < oldest->expires)
                oldest = it;
        m_sessions.erase(oldest);
    }
}

QString Sessions::open(const QString& ygbh, const QString& ygxm)
{
    prune();
    const QString token = randomToken();
    m_sessions.insert(token, { ygbh, ygxm, randomToken(), Clock::now().addSecs(shiftSeconds()), {} });
    return token;
}

Session* Sessions::find(const QString& token)
{
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    if (it->expires <= Clock::now()) {
        m_sessions.erase(it);
        return nullptr;
    }
    // Points into the hash: not to be used after close() of this token or a later open().
    return &*it;
}

void Sessions::close(const QString& token)
{
    m_sessions.remove(token);
}

} // namespace Web
