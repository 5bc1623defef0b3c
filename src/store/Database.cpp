#include "store/Database.h"

#include "store/Backup.h"
#include "store/Link.h"
#include "store/Log.h"
#include "store/Schema.h"
#include "store/ServerBackup.h"
#include "store/Settings.h"
#include "store/Statement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUuid>

namespace Store
{

namespace
{
const QString kConnection = QStringLiteral("varnel");
int g_busyTimeoutMs = 5000;
QString g_path;
Engine g_engine = Engine::SQLite;
QString g_server;
// The server last opened, for connecting again after it was lost.
ServerSettings g_serverSettings;
// The file last opened: after a lost network drive it is opened again, never created anew.
QString g_lastPath;
bool (*g_afterCommit)() = nullptr;
int g_openTransactions = 0;

const QString kSqliteDriver = QStringLiteral("QSQLITE");
const QString kServerDriver = QStringLiteral("QPSQL");

// The shared connection, on the driver of `engine`: a connection of the other kind is replaced.
QSqlDatabase connectionFor(Engine engine)
{
    const QString driver = engine == Engine::PostgreSQL ? kServerDriver : kSqliteDriver;
    if (QSqlDatabase::contains(kConnection)) {
        if (QSqlDatabase::database(kConnection, false).driverName() == driver)
            return QSqlDatabase::database(kConnection, false);
        forgetStatements();
        QSqlDatabase::removeDatabase(kConnection);
    }
    g_engine = engine;
    return QSqlDatabase::addDatabase(driver, kConnection);
}

} // namespace

QSqlDatabase connection()
{
    if (!QSqlDatabase::contains(kConnection))
        return connectionFor(g_engine);
    return QSqlDatabase::database(kConnection, false);
}

Engine engine()
{
    return g_engine;
}

QString databaseDescription()
{
    return g_engine == Engine::PostgreSQL ? g_server : QDir::toNativeSeparators(g_path);
}

ServerSettings currentServer()
{
    return g_engine == Engine::PostgreSQL ? g_serverSettings : ServerSettings { QString(), 0, QString(), QString(), QString(), QString(), QString() };
}

QString locationText()
{
    if (g_engine == Engine::PostgreSQL)
        return QStringLiteral("服务器：%1:%2 数据库 %3")
            .arg(g_serverSettings.host)
            .arg(g_serverSettings.port)
            .arg(g_serverSettings.name);
    return QStringLiteral("数据文件：%1").arg(QDir::toNativeSeparators(g_path));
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
    forgetStatements();
    if (QSqlDatabase::contains(kConnection))
        connection().close();
    g_path.clear();
    g_server.clear();
}

namespace
{
FileProblem g_fileProblem = FileProblem::None;

// Reads the file's header, without opening it as a database: an empty, damaged or cut-off file is named
// before SQLite touches it (which would otherwise take an empty file for a new one).
FileProblem inspectHeader(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("文件无法读取（%1）").arg(f.errorString());
        return FileProblem::Access;
    }
    const qint64 size = f.size();
    if (size == 0) {
        *why = QStringLiteral("文件是空的（0 字节），里面没有任何资料");
        return FileProblem::Empty;
    }
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16))) {
        *why = QStringLiteral("文件已损坏，或者不是数据库文件（%1 字节）").arg(size);
        return FileProblem::Damaged;
    }
    const auto byte = [&](int i) { return quint32(quint8(head.at(i))); };
    quint32 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
    const quint32 changes = (byte(24) << 24) | (byte(25) << 16) | (byte(26) << 8) | byte(27);
    const quint32 validFor = (byte(92) << 24) | (byte(93) << 16) | (byte(94) << 8) | byte(95);
    // The page count in the header is trusted only when it was written with the last change.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        *why = QStringLiteral("文件头已损坏");
        return FileProblem::Damaged;
    }
    if (changes == validFor && pages > 0 && qint64(pages) * pageSize > size) {
        *why = QStringLiteral("文件不完整（只有 %1 字节，应有 %2 字节），可能复制或保存时被中断")
                   .arg(size)
                   .arg(qint64(pages) * pageSize);
        return FileProblem::Truncated;
    }
    return FileProblem::None;
}

FileProblem problemOf(ErrorCause cause)
{
    switch (cause) {
    case ErrorCause::Locked:
        return FileProblem::Locked;
    case ErrorCause::DiskFull:
        return FileProblem::DiskFull;
    case ErrorCause::Damaged:
        return FileProblem::Damaged;
    case ErrorCause::ReadOnly:
        return FileProblem::Access;
    default:
        return FileProblem::Other;
    }
}

QString fileProblemText(FileProblem problem, const QString& detail)
{
    switch (problem) {
    case FileProblem::Damaged:
        return QStringLiteral("数据库文件已损坏，请从备份恢复（%1）").arg(detail);
    case FileProblem::DiskFull:
        return QStringLiteral("磁盘已满，请腾出磁盘空间后再打开（%1）").arg(detail);
    case FileProblem::Locked:
        return QStringLiteral("文件正被其他程序占用（%1）").arg(detail);
    default:
        return detail;
    }
}
} // namespace

namespace
{
// Less room than this on the file's disk, and an I/O error at opening is a full disk.
constexpr qint64 kRoomToOpen = 1024 * 1024;
} // namespace

namespace
{

// A copy of the file as it is, into the backup folder, checked whole before the upgrade may begin.
bool backupBeforeUpgrade(QSqlDatabase db, int version, QString* error)
{
    const QString folder = backupFolder();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建备份文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString target = QStringLiteral("%1/DB_%2_manual.db").arg(folder, stamp);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1/DB_%2_manual-%3.db").arg(folder, stamp).arg(n);
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    {
        QSqlQuery copy(db);
        copy.prepare(QStringLiteral("VACUUM INTO ?"));
        copy.addBindValue(part);
        if (!copy.exec()) {
            *error = copy.lastError().text();
            QFile::remove(part);
            return false;
        }
    }
    const QString name = QStringLiteral("varnel-upgrade-check");
    bool sound = false;
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(kSqliteDriver, name);
        check.setDatabaseName(part);
        check.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(check);
        sound = check.open() && q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()
            && q.value(0).toString() == QLatin1String("ok") && schemaVersion(check) == version;
        q.finish();
        check.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!sound || !QFile::rename(part, target)) {
        QFile::remove(part);
        *error = QStringLiteral("备份 %1 没有通过检查").arg(QDir::toNativeSeparators(target));
        return false;
    }
    Log::info(QStringLiteral("升级数据库前已备份"),
        QStringLiteral("版本 %1 → %2，%3").arg(version).arg(SchemaVersion).arg(QDir::toNativeSeparators(target)));
    return true;
}

} // namespace

FileProblem lastFileProblem()
{
    return g_fileProblem;
}

bool openDatabase(const QString& path, QString* error)
{
    closeDatabase();
    g_fileProblem = FileProblem::None;
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [&](const QString& why, FileProblem problem = FileProblem::Other) {
        *error = QStringLiteral("无法打开数据库文件 %1：%2").arg(shown, why);
        g_fileProblem = problem;
        connection().close();
        return false;
    };
    auto failOn = [&](const QSqlError& e) {
        const FileProblem problem = problemOf(errorCause(e));
        return fail(fileProblemText(problem, e.text()), problem);
    };

    const QFileInfo info(path);
    const bool isNew = !info.exists();
    if (isNew) {
        if (!QDir().mkpath(info.absolutePath()))
            return fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(info.absolutePath())),
                FileProblem::Access);
    } else if (!info.isFile()) {
        return fail(QStringLiteral("这不是一个文件"), FileProblem::Access);
    } else if (!info.isWritable()) {
        return fail(QStringLiteral("文件是只读的，没有写入权限"), FileProblem::Access);
    }
    if (!QFileInfo(info.absolutePath()).isWritable())
        return fail(QStringLiteral("所在文件夹没有写入权限"), FileProblem::Access);
    if (!isNew) {
        QString why;
        const FileProblem problem = inspectHeader(path, &why);
        if (problem != FileProblem::None)
            return fail(why, problem);
    }

    QSqlDatabase db = connectionFor(Engine::SQLite);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeoutMs));
    if (!db.open())
        return failOn(db.lastError());

    // Reading the schema fails at once on a file that is not a database, and after the busy
    // timeout on one that another program keeps locked.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next()) {
        const QSqlError e = probe.lastError();
        probe.finish();
        // Reading a WAL file first maps its shared-memory file: on a full disk that fails as an I/O
        // error, which says nothing about whose file it is.
        if ((e.nativeErrorCode().toInt() & 0xff) == 10) { // SQLITE_IOERR
            const QStorageInfo disk(info.absolutePath());
            if (disk.isValid() && disk.bytesAvailable() < kRoomToOpen)
                return fail(fileProblemText(FileProblem::DiskFull, e.text()), FileProblem::DiskFull);
            return fail(QStringLiteral("读写文件时出错，请检查磁盘（%1）").arg(e.text()));
        }
        if (errorCause(e) == ErrorCause::Other)
            return fail(QStringLiteral("这不是本程序的数据库文件（%1）").arg(e.text()), FileProblem::Foreign);
        return failOn(e);
    }
    const int tableCount = probe.value(0).toInt();
    probe.finish();

    // A file of another program, or of a newer version, is refused before anything is written to it.
    const int version = tableCount == 0 ? 0 : schemaVersion(db);
    if (tableCount > 0) {
        if (version > SchemaVersion)
            return fail(QStringLiteral("文件由更新版本的程序创建（版本 %1）").arg(version), FileProblem::Newer);
        if (!db.tables().contains(QStringLiteral("WX")))
            return fail(QStringLiteral("这是其他程序的数据库文件，不是本程序的数据（文件没有被改动）"),
                FileProblem::Foreign);
    }

    QSqlError why;
    const auto pragma = [&](const QString& sql) {
        QSqlQuery q(db);
        if (q.exec(sql))
            return true;
        why = q.lastError();
        return false;
    };
    if (!pragma(QStringLiteral("PRAGMA journal_mode=WAL")) || !pragma(QStringLiteral("PRAGMA synchronous=FULL"))
        // Reads straight from the mapped file: no copy through the 2 MB page cache, which a search
        // over a large shop's customers and vehicles would keep refilling. Writes are unchanged.
        || !pragma(QStringLiteral("PRAGMA mmap_size=1073741824")))
        return failOn(why);

    QString schemaError;
    // A program newer than its data (an upgraded package) upgrades it only after a checked copy of it.
    if (tableCount > 0 && version < SchemaVersion && !backupBeforeUpgrade(db, version, &schemaError))
        return fail(QStringLiteral("升级数据库前的备份没有成功，数据库没有升级：%1").arg(schemaError));
    const bool schemaDone = tableCount == 0 ? createSchema(db, &schemaError)
                                            : (version >= SchemaVersion || upgradeSchema(db, version, &schemaError));
    if (!schemaDone) {
        // The schema work reports in text; a full disk is the one cause the shop can mend itself.
        const bool full = schemaError.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive);
        return fail(full ? fileProblemText(FileProblem::DiskFull, schemaError) : schemaError,
            full ? FileProblem::DiskFull : FileProblem::Other);
    }
    g_path = path;
    g_lastPath = path;
    Link::instance().reset();
    return true;
}

namespace
{

// The server's refusal, in words for the front desk, with the server's own text after it.
bool g_encrypted = false;

QString serverFailure(const ServerSettings& server, const QSqlError& e)
{
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const QString where = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    QString why;
    if (text.contains(QLatin1String("does not support SSL")))
        why = QStringLiteral("服务器 %1 没有开启加密连接（SSL），而设置要求加密（[DB] SSLMode=%2）：请在服务器上开启 SSL，"
                             "或把 SSLMode 改为 prefer")
                  .arg(where, server.sslMode);
    else if (text.contains(QLatin1String("root certificate file")) || text.contains(QLatin1String("sslrootcert")))
        why = QStringLiteral("找不到用来核对服务器证书的 CA 证书文件（[DB] SSLRootCert=%1）").arg(server.sslRootCert);
    else if (text.contains(QLatin1String("certificate verify failed")) || text.contains(QLatin1String("does not match host name"))
        || text.contains(QLatin1String("certificate")))
        why = QStringLiteral("服务器 %1 的证书没有通过核对（不是 CA 证书签发的，或与主机名不符）：连接可能被冒充，已拒绝").arg(where);
    else if (text.contains(QLatin1String("password authentication failed"))
        || text.contains(QLatin1String("no password supplied"))
        || text.contains(QLatin1String("authentication failed")))
        why = QStringLiteral("用户 %1 的密码不对，或没有提供密码（密码放在 PGPASSWORD 或 .pgpass 中）").arg(server.user);
    else if (text.contains(QLatin1String("does not exist")) && text.contains(QLatin1String("database")))
        why = QStringLiteral("服务器 %1 上没有数据库 %2").arg(where, server.name);
    else if (text.contains(QLatin1String("role")) && text.contains(QLatin1String("does not exist")))
        why = QStringLiteral("服务器 %1 上没有用户 %2").arg(where, server.user);
    else if (text.contains(QLatin1String("Connection refused")) || text.contains(QLatin1String("could not connect"))
        || text.contains(QLatin1String("timeout")) || text.contains(QLatin1String("could not translate host"))
        || text.contains(QLatin1String("No route")))
        why = QStringLiteral("连接不上数据库服务器 %1，请检查服务器是否开着、网络是否通").arg(where);
    else
        why = QStringLiteral("数据库服务器 %1 拒绝了连接").arg(where);
    return QStringLiteral("%1\n（%2）").arg(why, text.trimmed());
}

} // namespace

bool openServer(const ServerSettings& server, QString* error)
{
    closeDatabase();
    const QString shown = QStringLiteral("%1@%2:%3/%4").arg(server.user, server.host).arg(server.port).arg(server.name);
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("无法打开数据库 %1：%2").arg(shown, why);
        connection().close();
        g_server.clear();
        return false;
    };
    QSqlDatabase db = connectionFor(Engine::PostgreSQL);
    if (!db.isValid())
        return fail(QStringLiteral("没有安装 PostgreSQL 的数据库驱动（QPSQL）"));
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.name);
    db.setUserName(server.user);
    // No password here: libpq takes it from PGPASSWORD or the password file, as every PostgreSQL tool does.
    db.setPassword(QString());
    QString options = QStringLiteral("connect_timeout=5;application_name=varnel;sslmode=%1").arg(server.sslMode);
    if (!server.sslRootCert.isEmpty()) {
        // A value of libpq's connection string, quoted; Qt splits the options at ';', which a path never holds here.
        QString quoted = server.sslRootCert;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        options += QStringLiteral(";sslrootcert='%1'").arg(quoted);
    }
    db.setConnectOptions(options);
    // Sums of whole ten-thousandths come back exact, not as doubles.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionInt64);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        *error = QStringLiteral("无法打开数据库 %1：%2").arg(shown, serverFailure(server, e));
        db.close();
        return false;
    }

    QString why;
    QSqlQuery probe(db);
    // A lock another PC holds is waited for as long as SQLite waits for the file, then named.
    if (!probe.exec(QStringLiteral("SET client_min_messages = warning"))
        || !probe.exec(QStringLiteral("SET lock_timeout = %1").arg(g_busyTimeoutMs)) || !probe.exec(QStringLiteral(
            "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()"))
        || !probe.next())
        return fail(probe.lastError().text());
    const int tableCount = probe.value(0).toInt();
    probe.finish();
    if (!server.role.isEmpty()) {
        static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
        if (!plain.match(server.role).hasMatch())
            return fail(QStringLiteral("角色名 %1 只能用小写字母、数字和下划线").arg(server.role));
        if (!probe.exec(QStringLiteral("SET ROLE \"%1\"").arg(server.role)))
            return fail(probe.lastError().text());
    }
    g_encrypted = probe.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")) && probe.next()
        && probe.value(0).toBool();
    probe.finish();

    // A database of another program, or of a newer version, is refused before anything is written to it.
    const int version = tableCount == 0 ? 0 : schemaVersion(db);
    if (tableCount > 0) {
        if (version > SchemaVersion)
            return fail(QStringLiteral("数据库由更新版本的程序创建（版本 %1）").arg(version));
        if (version < 1 || !db.tables().contains(QStringLiteral("wx"), Qt::CaseInsensitive))
            return fail(QStringLiteral("这不是本程序的数据库"));
    }
    // Creating or upgrading the schema is the tables' owner's: a login set up with the rights of its
    // daily work only is told where that is done, before anything is backed up or written.
    if (tableCount == 0 || version < SchemaVersion) {
        const QString may = tableCount == 0
            ? QStringLiteral("SELECT has_schema_privilege(current_schema(), 'CREATE')")
            : QStringLiteral("SELECT pg_has_role(current_user, relowner, 'USAGE') FROM pg_class WHERE oid = 'wx'::regclass");
        if (!probe.exec(may) || !probe.next())
            return fail(probe.lastError().text());
        const bool allowed = probe.value(0).toBool();
        probe.finish();
        if (!allowed)
            return fail(tableCount == 0
                    ? QStringLiteral("数据库里还没有表，数据库用户 %1 没有建表的权限。请在服务器上以 root 运行 "
                                     "tools/server-setup.sh --upgrade，由数据库的所有者建表")
                          .arg(server.user)
                    : QStringLiteral("数据库是旧版本（版本 %1），这个程序要用版本 %2。数据库用户 %3 不能改动表结构："
                                     "请在服务器上以 root 运行 tools/server-setup.sh --upgrade，由数据库的所有者升级")
                          .arg(version)
                          .arg(SchemaVersion)
                          .arg(server.user));
    }
    g_server = shown;
    g_serverSettings = server;
    Link::instance().reset();
    if (tableCount == 0) {
        if (!createSchema(db, &why))
            return fail(why);
    } else if (version < SchemaVersion) {
        BackupFile before;
        if (!makeServerBackup(BackupKind::Manual, QDateTime::currentDateTime(), &before, &why))
            return fail(QStringLiteral("升级数据库前的备份没有成功，数据库没有升级：%1").arg(why));
        Log::info(QStringLiteral("升级数据库前已备份"), QStringLiteral("版本 %1 → %2，%3").arg(version).arg(SchemaVersion).arg(before.path));
        if (!upgradeSchema(db, version, &why))
            return fail(why);
    }
    return true;
}

bool connectionEncrypted()
{
    return isOpen() && g_engine == Engine::PostgreSQL && g_encrypted;
}

bool configuredServer(ServerSettings* server, bool* usesServer, QString* error)
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    const QString name = s.value(QStringLiteral("DB/Engine")).toString().trimmed();
    *usesServer = false;
    if (name.isEmpty() || name.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return true;
    if (name.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0
        && name.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("设置文件 %1 中 [DB] Engine=%2 无法识别（可用 SQLite 或 PostgreSQL）")
                     .arg(QDir::toNativeSeparators(settingsPath()), name);
        return false;
    }
    *usesServer = true;
    ServerSettings out;
    out.host = s.value(QStringLiteral("DB/Host"), out.host).toString().trimmed();
    bool isNumber = false;
    const int port = s.value(QStringLiteral("DB/Port")).toString().trimmed().toInt(&isNumber);
    if (isNumber && port > 0 && port < 65536)
        out.port = port;
    out.name = s.value(QStringLiteral("DB/Name"), out.name).toString().trimmed();
    out.user = s.value(QStringLiteral("DB/User")).toString().trimmed();
    const QString mode = s.value(QStringLiteral("DB/SSLMode"), out.sslMode).toString().trimmed().toLower();
    if (mode != QLatin1String("prefer") && mode != QLatin1String("require") && mode != QLatin1String("verify-full")) {
        *error = QStringLiteral("设置文件 %1 中 [DB] SSLMode=%2 无法识别（可用 prefer、require 或 verify-full）")
                     .arg(QDir::toNativeSeparators(settingsPath()), mode);
        return false;
    }
    out.sslMode = mode;
    out.sslRootCert = s.value(QStringLiteral("DB/SSLRootCert")).toString().trimmed();
    if (out.sslRootCert.contains(QLatin1Char(';'))) {
        *error = QStringLiteral("设置文件 %1 中 [DB] SSLRootCert 的路径不能含有分号").arg(QDir::toNativeSeparators(settingsPath()));
        return false;
    }
    if (mode == QLatin1String("verify-full") && !out.sslRootCert.isEmpty() && !QFileInfo(out.sslRootCert).isReadable()) {
        *error = QStringLiteral("设置文件 %1 中 [DB] SSLRootCert=%2：这个 CA 证书文件读不到")
                     .arg(QDir::toNativeSeparators(settingsPath()), out.sslRootCert);
        return false;
    }
    if (s.contains(QStringLiteral("DB/Password"))) {
        *error = QStringLiteral("设置文件 %1 中不能写数据库密码：请删去 [DB] Password，把密码放在 .pgpass 文件或 "
                                "PGPASSWORD 环境变量中")
                     .arg(QDir::toNativeSeparators(settingsPath()));
        return false;
    }
    if (out.user.isEmpty())
        out.user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    *server = out;
    return true;
}

bool openConfigured(const QString& sqlitePath, QString* error)
{
    ServerSettings server;
    bool usesServer = false;
    if (!configuredServer(&server, &usesServer, error))
        return false;
    return usesServer ? openServer(server, error) : openDatabase(sqlitePath, error);
}

QString lastInsertIdSql()
{
    return g_engine == Engine::PostgreSQL ? QStringLiteral("SELECT lastval()")
                                          : QStringLiteral("SELECT last_insert_rowid()");
}

QString lockRowsClause()
{
    return g_engine == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

QString shareRowsClause()
{
    return g_engine == Engine::PostgreSQL ? QStringLiteral(" FOR SHARE") : QString();
}

bool isBusy(const QSqlError& error)
{
    // SQLITE_BUSY and SQLITE_LOCKED with their extended codes; the server's lock and deadlock timeouts.
    const QString code = error.nativeErrorCode();
    if (g_engine == Engine::SQLite) {
        bool isNumber = false;
        const int n = code.toInt(&isNumber);
        return isNumber && ((n & 0xff) == 5 || (n & 0xff) == 6);
    }
    return code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001");
}

QString busyText(const QSqlError& error)
{
    if (!isBusy(error))
        return error.text();
    return QStringLiteral("数据库正被另一台电脑或另一个窗口写入，等待超时，请稍后再试（%1）").arg(error.text());
}

bool lockKey(const QString& key, QString* error)
{
    if (g_engine != Engine::PostgreSQL)
        return true;
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"));
    q.addBindValue(key);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

QString likeOperator()
{
    // The server's ILIKE under the "C" collation folds the case of Latin letters only, as SQLite's LIKE
    // does; under the database's own it folds every character of every row through the locale first, which
    // made a search over all customers three times slower.
    return g_engine == Engine::PostgreSQL ? QStringLiteral("COLLATE \"C\" ILIKE") : QStringLiteral("LIKE");
}

QString marks(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QString textListSql()
{
    return g_engine == Engine::PostgreSQL ? QStringLiteral("(SELECT json_array_elements_text(CAST(? AS json)))")
                                          : QStringLiteral("(SELECT value FROM json_each(?))");
}

QVariant textListValue(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QString dialect(const QString& sql)
{
    if (g_engine != Engine::PostgreSQL)
        return sql;
    QString out = sql;
    out.replace(QLatin1String(" LIKE "), QLatin1Char(' ') + likeOperator() + QLatin1Char(' '));
    out.replace(QLatin1String("+W."), QLatin1String("W."));
    return out;
}

bool isUniqueViolation(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("2067") || code == QLatin1String("1555") || code == QLatin1String("23505");
}

QString disconnectedText()
{
    return g_engine == Engine::PostgreSQL ? QStringLiteral("与服务器的连接已断开，正在重新连接…")
                                          : QStringLiteral("数据文件所在的磁盘或网络驱动器无法访问，正在重新连接…");
}

namespace
{

bool saysGone(const QString& text)
{
    for (const char* words : { "server closed the connection", "no connection to the server", "terminating connection",
             "could not receive data", "could not send data", "Connection refused", "could not connect",
             "connection to server", "SSL connection has been closed", "Unable to connect", "Database not open" })
        if (text.contains(QLatin1String(words), Qt::CaseInsensitive))
            return true;
    return false;
}

bool serverGone(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    // Connection exceptions (class 08) and the server shutting down or starting up.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return true;
    // libpq tells a broken connection in words, without a SQLSTATE.
    if (!code.isEmpty() && code != QLatin1String("0"))
        return false;
    return saysGone(error.text());
}

bool fileGone(const QSqlError& error)
{
    bool isNumber = false;
    const int number = error.nativeErrorCode().toInt(&isNumber);
    // SQLITE_IOERR or SQLITE_CANTOPEN while the file cannot be found: its drive went away. A file that is
    // there had an ordinary I/O error.
    if (!isNumber || ((number & 0xff) != 10 && (number & 0xff) != 14) || g_lastPath.isEmpty())
        return false;
    const QFileInfo info(g_lastPath);
    return !info.exists() || !info.isReadable();
}

} // namespace

bool textSaysDisconnected(const QString& text)
{
    if (g_engine != Engine::PostgreSQL || !saysGone(text))
        return false;
    Link::instance().lost();
    return true;
}

bool isDisconnected(const QSqlError& error)
{
    if (!error.isValid() || error.type() == QSqlError::NoError)
        return false;
    const bool gone = g_engine == Engine::PostgreSQL ? serverGone(error) : fileGone(error);
    if (gone)
        Link::instance().lost();
    return gone;
}

bool reopenConnection(QString* error)
{
    forgetStatements();
    QSqlDatabase db = connection();
    db.close();
    if (g_engine == Engine::PostgreSQL) {
        if (!db.open()) {
            *error = serverFailure(g_serverSettings, db.lastError());
            return false;
        }
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SET client_min_messages = warning"))) {
            *error = probe.lastError().text();
            db.close();
            return false;
        }
        probe.finish();
    } else {
        const QFileInfo info(g_lastPath);
        if (g_lastPath.isEmpty() || !info.isFile()) {
            *error = QStringLiteral("找不到数据库文件 %1").arg(QDir::toNativeSeparators(g_lastPath));
            return false;
        }
        db.setDatabaseName(g_lastPath);
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        QSqlQuery probe(db);
        for (const char* sql : { "SELECT count(*) FROM sqlite_master", "PRAGMA journal_mode=WAL",
                 "PRAGMA synchronous=FULL", "PRAGMA mmap_size=1073741824" }) {
            if (!probe.exec(QString::fromLatin1(sql))) {
                *error = probe.lastError().text();
                probe.finish();
                db.close();
                return false;
            }
            probe.finish();
        }
        g_path = g_lastPath;
    }
    // The same program's data as before, not a database swapped in meanwhile by another version.
    const int version = schemaVersion(db);
    if (version != SchemaVersion) {
        *error = QStringLiteral("数据库的版本（%1）与本程序（%2）不同，请重新启动程序").arg(version).arg(SchemaVersion);
        db.close();
        return false;
    }
    return true;
}

ErrorCause errorCause(const QSqlError& error)
{
    if (!error.isValid() || error.type() == QSqlError::NoError)
        return ErrorCause::None;
    if (isDisconnected(error))
        return ErrorCause::Disconnected;
    if (isUniqueViolation(error))
        return ErrorCause::Duplicate;
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    bool isNumber = false;
    const int number = code.toInt(&isNumber);
    // The server's SQLSTATE has five characters, often all digits; SQLite's codes have at most four.
    if (isNumber && code.size() < 5) {
        // SQLite: the primary code is the low byte of the extended one.
        switch (number & 0xff) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return ErrorCause::Locked;
        case 13: // SQLITE_FULL
            return ErrorCause::DiskFull;
        case 8: // SQLITE_READONLY
            return ErrorCause::ReadOnly;
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return ErrorCause::Damaged;
        case 10: // SQLITE_IOERR: a full disk shows as a failed write on some file systems
            return text.contains(QLatin1String("disk"), Qt::CaseInsensitive) && text.contains(QLatin1String("full"), Qt::CaseInsensitive)
                ? ErrorCause::DiskFull
                : ErrorCause::Other;
        case 19: // SQLITE_CONSTRAINT: the text columns' own length check
            if (number == 275 && text.contains(QLatin1String("length("), Qt::CaseInsensitive))
                return ErrorCause::TooLong;
            return ErrorCause::Other;
        case 18: // SQLITE_TOOBIG
            return ErrorCause::TooLong;
        default:
            return ErrorCause::Other;
        }
    }
    if (code == QLatin1String("22001"))
        return ErrorCause::TooLong;
    // The server's only check constraints are the text columns' length limits.
    if (code == QLatin1String("23514"))
        return ErrorCause::TooLong;
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001"))
        return ErrorCause::Locked;
    if (code == QLatin1String("53100"))
        return ErrorCause::DiskFull;
    if (code == QLatin1String("25006"))
        return ErrorCause::ReadOnly;
    if (code == QLatin1String("42501"))
        return ErrorCause::NoRight;
    if (code == QLatin1String("XX001") || code == QLatin1String("XX002"))
        return ErrorCause::Damaged;
    return ErrorCause::Other;
}

QString errorText(const QSqlError& error)
{
    const ErrorCause cause = errorCause(error);
    // The driver's words about sockets mean nothing at the front desk.
    if (cause == ErrorCause::Disconnected)
        return disconnectedText();
    if (cause == ErrorCause::NoRight) {
        // "permission denied for table rz": what to grant, to whom, in the desk's words.
        static const QRegularExpression on(QStringLiteral("permission denied for (?:table|relation|sequence|schema|function) (\\S+)"));
        const QRegularExpressionMatch m = on.match(error.databaseText());
        const QString user = connection().userName();
        return causeText(cause)
            + (m.hasMatch() ? QStringLiteral("（需要授予数据库用户 %1 对 %2 的权限）").arg(user, m.captured(1).toUpper())
                            : QStringLiteral("（数据库用户 %1）").arg(user));
    }
    const QString why = causeText(cause);
    return why.isEmpty() ? error.text() : why + QStringLiteral("（") + error.text() + QStringLiteral("）");
}

QString causeText(ErrorCause cause)
{
    switch (cause) {
    case ErrorCause::Duplicate:
        return QStringLiteral("录入的编号或名称已经有了，不能重复，请检查!");
    case ErrorCause::Locked:
        return QStringLiteral("数据正被另一台电脑占用，没有保存。请稍等片刻再试一次。");
    case ErrorCause::DiskFull:
        return QStringLiteral("磁盘已满，没有保存。请腾出磁盘空间后再试一次。");
    case ErrorCause::TooLong:
        return QStringLiteral("录入的文字太长，没有保存。请缩短后再试一次。");
    case ErrorCause::ReadOnly:
        return QStringLiteral("数据库文件是只读的，没有保存。请检查文件的写入权限。");
    case ErrorCause::Damaged:
        return QStringLiteral("数据库文件已损坏，没有保存。请从备份恢复。");
    case ErrorCause::Disconnected:
        return disconnectedText();
    case ErrorCause::NoRight:
        return QStringLiteral("数据库用户没有这项操作的权限，没有保存。请管理员在服务器上运行 tools/server-setup.sh 为程序的用户授权。");
    case ErrorCause::None:
    case ErrorCause::Invalid:
    case ErrorCause::Other:
        break;
    }
    return {};
}

namespace
{
// The key of the server's one writer lock ("varnel" in ASCII); numbering keys are hashed text, apart.
constexpr qint64 kWriterLock = 0x7661726E656C;
} // namespace

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
{
    if (m_db.driverName() == kSqliteDriver) {
        // Takes the write lock at once, waiting the busy timeout for another copy's write to end. A plain
        // BEGIN would read first and then fail at its first write if another copy wrote meanwhile.
        QSqlQuery begin(m_db);
        m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_active)
            setError(begin.lastError());
    } else {
        m_active = m_db.transaction();
        if (!m_active) {
            const QSqlError e = m_db.lastError();
            setError(e);
            // The driver refuses a transaction on a connection it found broken without saying why.
            if (!m_db.isOpen() || e.type() == QSqlError::NoError) {
                m_cause = ErrorCause::Disconnected;
                m_error = disconnectedText();
                Link::instance().lost();
            }
        } else {
            // The server's writers take their turn as SQLite's do: every transaction of the program waits
            // here for the one before it to end (within the lock timeout). A balance or a stock read inside
            // it is then the stored one until commit, and no two of the program's writes can deadlock on
            // rows taken in different orders.
            QSqlQuery turn(m_db);
            if (!turn.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kWriterLock))) {
                setError(turn.lastError());
                m_db.rollback();
                m_active = false;
            }
        }
    }
    if (m_active) {
        m_counted = true;
        ++g_openTransactions;
    }
}

int Transaction::openCount()
{
    return g_openTransactions;
}

void Transaction::setError(const QSqlError& error)
{
    m_cause = errorCause(error);
    m_error = errorText(error);
    if (m_cause != ErrorCause::Disconnected)
        Log::warning(QStringLiteral("写入被拒绝"), error.text());
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::claimWrite(const QString& writeId, const QString& result, bool* done, QString* doneResult)
{
    *done = false;
    if (!m_active || writeId.isEmpty())
        return m_active;
    QSqlQuery q(m_db);
    // Ids older than a month stand for no try anyone still repeats; cleared once per process.
    static bool pruned = false;
    if (!pruned) {
        q.prepare(QStringLiteral("DELETE FROM XRJL WHERE SJ < ?"));
        q.addBindValue(QDateTime::currentDateTime().addDays(-31).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (!q.exec()) {
            setError(q.lastError());
            return false;
        }
        pruned = true;
    }
    q.prepare(QStringLiteral("SELECT JG FROM XRJL WHERE XRID=?"));
    q.addBindValue(writeId);
    if (!q.exec()) {
        setError(q.lastError());
        return false;
    }
    if (q.next()) {
        *done = true;
        if (doneResult)
            *doneResult = q.value(0).toString();
        Log::info(QStringLiteral("重试的写入已在连接断开前完成，没有重复写入"), q.value(0).toString());
        return true;
    }
    q.finish();
    q.prepare(QStringLiteral("INSERT INTO XRJL (XRID, SJ, JG) VALUES (?, ?, ?)"));
    q.addBindValue(writeId);
    q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(result);
    if (!q.exec()) {
        setError(q.lastError());
        return false;
    }
    m_writeId = writeId;
    return true;
}

bool Transaction::setWriteResult(const QString& result)
{
    if (m_writeId.isEmpty())
        return true;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE XRJL SET JG=? WHERE XRID=?"));
    q.addBindValue(result);
    q.addBindValue(m_writeId);
    if (!q.exec()) {
        setError(q.lastError());
        return false;
    }
    return true;
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_db.commit()) {
        const QSqlError e = m_db.lastError();
        setError(e);
        // The COMMIT may have reached the server before the connection went.
        m_unknown = m_cause == ErrorCause::Disconnected;
        if (m_unknown)
            Log::warning(QStringLiteral("提交时连接断开，结果未知"));
        rollback();
        return false;
    }
    m_active = false;
    if (m_counted) {
        m_counted = false;
        --g_openTransactions;
    }
    if (g_afterCommit && g_afterCommit()) {
        Log::warning(QStringLiteral("提交后连接断开，结果未知"));
        m_unknown = true;
        m_cause = ErrorCause::Disconnected;
        m_error = disconnectedText();
        Link::instance().lost();
        return false;
    }
    return true;
}

void Transaction::rollback()
{
    if (m_active) {
        m_db.rollback();
        m_active = false;
    }
    if (m_counted) {
        m_counted = false;
        --g_openTransactions;
    }
}

QString newWriteId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void setAfterCommitHook(bool (*hook)())
{
    g_afterCommit = hook;
}

} // namespace Store
