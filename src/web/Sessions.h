#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// Signed-in phones: a random token in a cookie names the session, which ends after a shift. Each session
// has its own random token that every changing request must carry back (CSRF). Kept in memory only: a
// restarted service asks everyone to sign in again. No windows.
namespace Web
{

struct Session {
    QString ygbh;
    QString ygxm;
    QString csrf;
    QDateTime expires;
    QString flash; // what the last change did, shown once on the next page ("!" first: refused)
};

class Sessions
{
public:
    explicit Sessions(int shiftHours = 10, int limit = 2000);

    // A new session for the technician; its token.
    QString open(const QString& ygbh, const QString& ygxm);
    // The live session of `token`, or nullptr (unknown or expired).
    Session* find(const QString& token);
    void close(const QString& token);
    int shiftSeconds() const { return m_shiftHours * 3600; }

    // 32 random bytes from the system's generator, URL-safe.
    static QString randomToken();
    // Compares in time that does not depend on where the texts differ.
    static bool sameToken(const QString& a, const QString& b);

private:
    void prune();
    int m_shiftHours;
    int m_limit;
    QHash<QString, Session> m_sessions;
};

} // namespace Web
