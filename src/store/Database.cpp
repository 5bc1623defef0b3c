#include "store/Database.h"

#include "store/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace Store
{

namespace
{
const QString kConnection = QStringLiteral("varnel");
int g_busyTimeoutMs = 5000;
QString g_path;

bool pragma(QSqlDatabase db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}
} // namespace

QSqlDatabase connection()
{
    if (!QSqlDatabase::contains(kConnection))
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    return QSqlDatabase::database(kConnection, false);
}

bool isOpen()
{
    return QSqlDatabase::contains(kConnection) && connection().isOpen();
}

QString databasePath()
{
    return g_path;
}

void setBusyTimeoutMs(int ms)
{
    g_busyTimeoutMs = ms;
}

void closeDatabase()
{
    if (QSqlDatabase::contains(kConnection))
        connection().close();
    g_path.clear();
}

bool openDatabase(const QString& path, QString* error)
{
    closeDatabase();
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("无法打开数据库文件 %1：%2").arg(shown, why);
        connection().close();
        return false;
    };

    const QFileInfo info(path);
    const bool isNew = !info.exists();
    if (isNew) {
        if (!QDir().mkpath(info.absolutePath()))
            return fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(info.absolutePath())));
    } else if (!info.isFile()) {
        return fail(QStringLiteral("这不是一个文件"));
    } else if (!info.isWritable()) {
        return fail(QStringLiteral("文件是只读的，没有写入权限"));
    }
    if (!QFileInfo(info.absolutePath()).isWritable())
        return fail(QStringLiteral("所在文件夹没有写入权限"));

    QSqlDatabase db = connection();
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeoutMs));
    if (!db.open())
        return fail(db.lastError().text());

    QString why;
    // Reading the schema fails at once on a file that is not a database, and after the busy
    // timeout on one that another program keeps locked.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next()) {
        const QString text = probe.lastError().text();
        probe.finish();
        if (text.contains(QLatin1String("locked"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("busy"), Qt::CaseInsensitive))
            return fail(QStringLiteral("文件正被其他程序占用（%1）").arg(text));
        return fail(QStringLiteral("这不是本程序的数据库文件（%1）").arg(text));
    }
    const int tableCount = probe.value(0).toInt();
    probe.finish();

    // A file of another program, or of a newer version, is refused before anything is written to it.
    const int version = tableCount == 0 ? 0 : schemaVersion(db);
    if (tableCount > 0) {
        if (version > SchemaVersion)
            return fail(QStringLiteral("文件由更新版本的程序创建（版本 %1）").arg(version));
        if (!db.tables().contains(QStringLiteral("WX")))
            return fail(QStringLiteral("这不是本程序的数据库文件"));
    }

    if (!pragma(db, QStringLiteral("PRAGMA journal_mode=WAL"), &why)
        || !pragma(db, QStringLiteral("PRAGMA synchronous=FULL"), &why)
        // Reads straight from the mapped file: no copy through the 2 MB page cache, which a search
        // over a large shop's customers and vehicles would keep refilling. Writes are unchanged.
        || !pragma(db, QStringLiteral("PRAGMA mmap_size=1073741824"), &why))
        return fail(why);

    if (tableCount == 0) {
        if (!createSchema(db, &why))
            return fail(why);
    } else if (version < SchemaVersion && !upgradeSchema(db, version, &why)) {
        return fail(why);
    }
    g_path = path;
    return true;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
{
    m_active = m_db.transaction();
    if (!m_active)
        m_error = m_db.lastError().text();
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_db.commit()) {
        m_error = m_db.lastError().text();
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void Transaction::rollback()
{
    if (m_active) {
        m_db.rollback();
        m_active = false;
    }
}

} // namespace Store
