/*
 * Appends timestamped lines to one log file and keeps a few older ones beside it. Opening sets the
 * path that every write uses; an empty path means logging is off and writes return silently. Each
 * write checks the size, rotates if needed, masks the detail text, then opens and closes the file
 * itself. One mutex guards the path across these steps.
 */
#include "store/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace Log
{

namespace
{
QMutex g_mutex;
QString g_path;
qint64 g_maxBytes = 1024 * 1024;
constexpr int kKept = 5;

// Runs with g_mutex already held by write, so it must not lock it again. It goes from oldest to
// newest: .4 replaces .5, then .3 becomes .4, and last the current file becomes .1. The other
// direction would overwrite files not yet moved.
void rotate()
{
    for (int i = kKept; i >= 1; --i) {
        const QString from = i == 1 ? g_path : g_path + QStringLiteral(".%1").arg(i - 1);
        const QString to = g_path + QStringLiteral(".%1").arg(i);
        if (!QFileInfo::exists(from))
            continue;
        // QFile::rename does not overwrite an existing file.
        QFile::remove(to);
        QFile::rename(from, to);
    }
}

const char* levelName(Level level)
{
    switch (level) {
    case Level::Info:
        return "INFO ";
    case Level::Warning:
        return "WARN ";
    case Level::Error:
        return "ERROR";
    }
    return "INFO ";
}

} // namespace

void open(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    // Cleared first, so a folder that cannot be made leaves logging off instead of on the former
    // path.
    g_path.clear();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    g_path = QDir(folder).filePath(QStringLiteral("varnel.log"));
}

void close()
{
    QMutexLocker lock(&g_mutex);
    g_path.clear();
}

QString path()
{
    QMutexLocker lock(&g_mutex);
    return g_path;
}

void setMaxBytes(qint64 bytes)
{
    g_maxBytes = bytes;
}

QString scrub(const QString& text)
{
    static const QRegularExpression rowLines(QStringLiteral("^\\s*(DETAIL|Failing row contains|详细).*$"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression password(QStringLiteral("(password\\s*=\\s*)\\S+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression url(QStringLiteral("(postgres(?:ql)?://[^:/@\\s]+):[^@\\s]+@"));
    QString out = text;
    out.replace(rowLines, QString());
    out.replace(password, QStringLiteral("\\1***"));
    out.replace(url, QStringLiteral("\\1:***@"));
    return out.trimmed();
}

void write(Level level, const QString& what, const QString& text)
{
    QMutexLocker lock(&g_mutex);
    if (g_path.isEmpty())
        return;
    // Checked before appending, so a file can pass the limit by its last entry.
    if (QFileInfo(g_path).size() >= g_maxBytes)
        rotate();
    QFile f(g_path);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ')
        + QLatin1String(levelName(level)) + QLatin1Char(' ') + what;
    const QString body = scrub(text);
    // Line breaks become " | " to keep one entry on one line.
    if (!body.isEmpty())
        line += QStringLiteral(": ") + QString(body).replace(QLatin1Char('\n'), QStringLiteral(" | "));
    f.write(line.toUtf8() + '\n');
}

} // namespace Log
