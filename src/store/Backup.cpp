/*
 * Makes, checks, lists, thins out and restores copies of the database. A copy is written under a
 * temporary name, checked and then renamed; its name carries time and kind, from which the
 * listings read them back. makeBackup follows this path, records the result in the settings file,
 * copies to the second folder and prunes by age. restoreBackup prepares a staged copy beside the
 * live file, backs up the current data, carries users, rights and log over, and only then replaces
 * the live pages. The program's own connection must be closed for that last step and is opened
 * again afterwards.
 */
#include "store/Backup.h"

#include "store/AuditChain.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Migrate.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSettings>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace Store
{

namespace
{

const char* const kFolderKey = "Backup/Folder";
const char* const kSecondKey = "Backup/Folder2";
const char* const kDailyKey = "Backup/Daily";
const char* const kWeeklyKey = "Backup/Weekly";
const char* const kMonthlyKey = "Backup/Monthly";
const char* const kFoldersUsedKey = "Backup/FoldersUsed"; // earlier folders, so their backups stay listed
const char* const kCheckGroup = "BackupCheck/"; // check results by file name
const char* const kLastGoodKey = "Backup/LastGood";
const char* const kLastTimeKey = "Backup/LastTime";
// Fixed width, so that the name patterns can ask for 8 digits, an underscore and 6 digits: 5 March
// 2024, 14:07:09 becomes 20240305_140709.
const QString kStamp = QStringLiteral("yyyyMMdd_HHmmss");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A raw connection, closed when it goes out of scope.
class RawDb
{
public:
    // SQLite usually hands out a handle even when opening fails. It is kept, because error() reads
    // the reason from it and the destructor has to close it. Later statements wait up to 5 seconds
    // for a lock held by another connection.
    RawDb(const QString& path, int flags)
    {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    // A copied object would close the same handle a second time.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool isOpen() const { return m_rc == SQLITE_OK; }
    sqlite3* handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

    // Every row's first column, as text; false on an error.
    bool column(const char* sql, QStringList* out, QString* error) const
    {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        // Each row sets rc back to SQLITE_OK to keep the loop going, and the end of the rows
        // leaves SQLITE_DONE, the one value taken as success. A failed prepare skips the loop.
        // Rows read before an error stay in *out.
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // SQLite gives a null pointer for NULL; it becomes an empty string, so the list keeps
            // one entry per row.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            *out << QString::fromUtf8(text ? text : "");
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            *error = this->error();
            return false;
        }
        return true;
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};

// Copies every page of `from` into `to` through the online backup API. All pages in one step: the
// source is read inside one read transaction, so a save by this or another copy of the program meanwhile
// neither restarts the copy nor waits for it (WAL), and the copy is the database as of one moment.
// The destination is written in one transaction: on failure it is left as it was.
bool copyPages(const RawDb& from, const RawDb& to, QString* error, qint64* pages = nullptr)
{
    // When the start fails, SQLite leaves the reason in the destination connection, hence
    // to.error().
    sqlite3_backup* b = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!b) {
        *error = to.error();
        return false;
    }
    int rc;
    int waits = 0;
    // Busy and locked are the results worth another try. After 100 pauses of 50 ms, 5 seconds of
    // sleep in all, the next refusal ends the loop with rc still telling why.
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++waits > 100)
            break;
        sqlite3_sleep(50);
    }
    // The count is known only after a step, and has to be read before sqlite3_backup_finish frees
    // the handle.
    if (pages)
        *pages = sqlite3_backup_pagecount(b);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        *error = rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? QStringLiteral("数据库正忙，请稍后再试")
                                                          : QString::fromUtf8(sqlite3_errstr(rc));
        // The connection may add detail to the general text of the code. "not an error" is
        // SQLite's text for a connection without a failure, so it is left out.
        const QString detail = to.error();
        if (!detail.isEmpty() && detail != QLatin1String("not an error"))
            *error += QStringLiteral("（%1）").arg(detail);
        return false;
    }
    return true;
}

// A copy of the database file `source` written to a new file `target`, as one file (no WAL beside it).
bool copyToNewFile(const QString& source, const QString& target, int sourceFlags, QString* error,
    qint64* pages = nullptr)
{
    RawDb from(source, sourceFlags);
    if (!from.isOpen()) {
        *error = QStringLiteral("无法打开 %1：%2").arg(shown(source), from.error());
        return false;
    }
    bool ok;
    {
        // The block closes the destination before the function returns, so the caller can check,
        // rename or delete the file.
        RawDb to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!to.isOpen()) {
            *error = QStringLiteral("无法写入 %1：%2").arg(shown(target), to.error());
            return false;
        }
        QStringList mode;
        ok = copyPages(from, to, error, pages) && to.column("PRAGMA journal_mode=DELETE", &mode, error);
    }
    return ok;
}

// The quick check reads every page and every row as the full one does, but leaves out whether each index
// lists exactly its table's rows (by far the longest part): an index can be made again from its table.
bool integrityOk(const RawDb& db, QString* error, bool quick = false)
{
    QStringList rows;
    if (!db.column(quick ? "PRAGMA quick_check" : "PRAGMA integrity_check", &rows, error))
        return false;
    // A good database answers with the single row "ok"; otherwise each row describes a problem,
    // and the first three go into the message.
    if (rows != QStringList { QStringLiteral("ok") }) {
        *error = QStringLiteral("完整性检查未通过：%1").arg(rows.mid(0, 3).join(QStringLiteral("；")));
        return false;
    }
    return true;
}

// Every object of a database's schema, keyed "<kind> <name>": a table by its columns (name, type, not
// null, default, key, in any order), an index, trigger or view by its text as SQLite keeps it.
bool schemaObjects(QSqlDatabase db, QMap<QString, QString>* out, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type, name, COALESCE(sql,'') FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"))) {
        *error = q.lastError().text();
        return false;
    }
    // Runs of white space count as one space, so a different layout of the same CREATE text is not
    // reported as a difference.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList tablesFound;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString().toUpper();
        // Tables are only noted here and compared by their columns below, because the stored text
        // of a table changed by ALTER TABLE can differ from that of one created in its final form.
        if (type == QLatin1String("table"))
            tablesFound << name;
        else
            out->insert(type + QLatin1Char(' ') + name, q.value(2).toString().simplified().replace(space, QStringLiteral(" ")));
    }
    for (const QString& t : std::as_const(tablesFound)) {
        QSqlQuery c(db);
        if (!c.exec(QStringLiteral("SELECT name, type, \"notnull\", COALESCE(dflt_value,''), pk FROM pragma_table_info('%1')").arg(t))) {
            *error = c.lastError().text();
            return false;
        }
        // The entry without a value stands for the table itself, so a missing table is named as
        // such and not only through its columns.
        out->insert(QStringLiteral("table ") + t, QString());
        // A column ID of type INTEGER that is the key, without NOT NULL or a default, gets the
        // value "INTEGER|0||1". The position is not part of it, so a column added at the end by an
        // upgrade still matches.
        while (c.next())
            out->insert(QStringLiteral("column %1.%2").arg(t, c.value(0).toString().toUpper()),
                QStringLiteral("%1|%2|%3|%4").arg(c.value(1).toString().toUpper(), c.value(2).toString(),
                    c.value(3).toString(), c.value(4).toString()));
    }
    return true;
}

// Turns a key of schemaObjects into words for the message. It splits at the first space only, so
// "column RZ.JYM" becomes "列 RZ.JYM"; a kind it does not know is shown as it is.
QString objectText(const QString& key)
{
    const QString kind = key.section(QLatin1Char(' '), 0, 0);
    const QString name = key.section(QLatin1Char(' '), 1);
    const QString word = kind == QLatin1String("table") ? QStringLiteral("表")
        : kind == QLatin1String("column")              ? QStringLiteral("列")
        : kind == QLatin1String("index")               ? QStringLiteral("索引")
        : kind == QLatin1String("trigger")             ? QStringLiteral("触发器")
        : kind == QLatin1String("view")                ? QStringLiteral("视图")
                                                       : kind;
    return word + QLatin1Char(' ') + name;
}

// Brings the staged copy of a backup to this version, then compares it object by object with what this
// version creates: a missing trigger would leave the log deletable, a foreign one would change every
// later write. Anything missing, extra or different is named.
bool stagedSchemaIsOurs(const QString& path, QString* error)
{
    // Both connections get names of their own, because adding one under a name in use would
    // replace the connection already registered there.
    const QString staged = QStringLiteral("varnel-restore-%1").arg(QCoreApplication::applicationPid());
    const QString reference = staged + QStringLiteral("-reference");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), staged);
        db.setDatabaseName(path);
        QSqlDatabase fresh = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reference);
        fresh.setDatabaseName(QStringLiteral(":memory:"));
        QString why;
        // A file that cannot be opened gets version -1 and fails the first test below. An older
        // version is upgraded in place, which is why this runs on the staged copy and not on the
        // user's backup.
        const int version = db.open() ? schemaVersion(db) : -1;
        QMap<QString, QString> have;
        QMap<QString, QString> want;
        ok = version > 0 && (version >= SchemaVersion || upgradeSchema(db, version, &why)) && fresh.open()
            && createSchema(fresh, &why) && schemaObjects(db, &have, &why) && schemaObjects(fresh, &want, &why);
        if (!ok) {
            *error = why.isEmpty() ? db.lastError().text() : why;
        } else {
            QStringList wrong;
            // The first pass finds what is missing or different, the second what the copy has in
            // addition.
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                if (!have.contains(it.key()))
                    wrong << QStringLiteral("缺少") + objectText(it.key());
                else if (have.value(it.key()) != it.value())
                    wrong << objectText(it.key()) + QStringLiteral("与本程序的不同");
            for (auto it = have.cbegin(); it != have.cend(); ++it)
                if (!want.contains(it.key()))
                    wrong << QStringLiteral("多出") + objectText(it.key());
            // Up to six findings are named; with 9 of them, the message lists six and adds the
            // total of 9.
            if (!wrong.isEmpty()) {
                ok = false;
                *error = QStringLiteral("这份备份的数据库结构与本程序的不符：%1%2")
                             .arg(wrong.mid(0, 6).join(QStringLiteral("；")),
                                 wrong.size() > 6 ? QStringLiteral(" 等 %1 处").arg(wrong.size()) : QString());
            }
        }
        db.close();
        fresh.close();
    }
    // removeDatabase wants no QSqlDatabase object of that connection left alive, so the block
    // above ends first.
    QSqlDatabase::removeDatabase(staged);
    QSqlDatabase::removeDatabase(reference);
    return ok;
}

// Goes from the general to the particular: the file exists, opens, passes SQLite's own check and,
// with `schemaToo`, has a usable version and the tables of that version. `quick` picks the shorter
// check, used for the open database and for the second copy of a backup.
bool checkFile(const QString& path, bool schemaToo, QString* error, bool quick = false)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("找不到文件 %1").arg(shown(path));
        return false;
    }
    RawDb db(path, SQLITE_OPEN_READONLY);
    QString why;
    if (!db.isOpen()) {
        *error = QStringLiteral("无法打开 %1：%2").arg(shown(path), db.error());
        return false;
    }
    if (!integrityOk(db, &why, quick)) {
        *error = QStringLiteral("%1 不是完好的数据库文件：%2").arg(shown(path), why);
        return false;
    }
    if (!schemaToo)
        return true;
    QStringList version;
    if (!db.column("PRAGMA user_version", &version, &why) || version.isEmpty()) {
        *error = QStringLiteral("%1：%2").arg(shown(path), why);
        return false;
    }
    const int v = version.first().toInt();
    // Asked before the tables are compared, so a file from a newer program is reported as such and
    // not as a foreign file.
    if (v > SchemaVersion) {
        *error = QStringLiteral("%1 由更新版本的程序创建（版本 %2），本程序无法使用").arg(shown(path)).arg(v);
        return false;
    }
    QStringList names;
    if (!db.column("SELECT name FROM sqlite_master WHERE type='table'", &names, &why)) {
        *error = QStringLiteral("%1：%2").arg(shown(path), why);
        return false;
    }
    const QSet<QString> present(names.begin(), names.end());
    for (const Table& t : tables()) {
        const QString name = QString::fromLatin1(t.name);
        // A file of an older version has the tables of its version; the upgrade adds the rest.
        const QStringList expected = columnNamesAt(name, v);
        // No expected columns means the table did not exist in version v, so it is skipped. Below
        // version 1 nothing is skipped, and the condition further down refuses the file at its
        // first table.
        if (v >= 1 && expected.isEmpty())
            continue;
        QStringList columns;
        const QByteArray sql = "SELECT name FROM pragma_table_info('" + QByteArray(t.name) + "')";
        // The lists are compared as they stand, so the order of the columns counts here, unlike in
        // schemaObjects.
        if (v < 1 || !present.contains(name) || !db.column(sql.constData(), &columns, &why) || columns != expected) {
            *error = QStringLiteral("%1 不是本程序的数据库文件（%2 表不符）").arg(shown(path), name);
            return false;
        }
    }
    return true;
}

// The tag becomes part of the file name, where backupName() and describe() look for it; a tag
// changed here has to be changed there as well.
QString kindTag(BackupKind kind)
{
    switch (kind) {
    case BackupKind::Automatic:
        return QStringLiteral("auto");
    case BackupKind::BeforeRestore:
        return QStringLiteral("restore");
    case BackupKind::SystemInit:
        return QStringLiteral("init");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("manual");
}

// The 系统初始化 copy, beside the database: DB_backup_<time>.db.
const QRegularExpression& initName()
{
    static const QRegularExpression re(QStringLiteral("^DB_backup_(\\d{8}_\\d{6})\\.db$"));
    return re;
}

// The hash turns a path into 32 hex characters without slashes, which QSettings would take for
// group separators.
QString checkKey(const QString& path)
{
    // One key per file and place: the same name may lie in both destinations.
    return QLatin1String(kCheckGroup)
        + QString::fromLatin1(QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(), QCryptographicHash::Md5).toHex());
}

void recordCheck(const QString& path, const QString& result)
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(checkKey(path), result);
    s.sync();
}

QString recordedCheck(const QSettings& s, const QString& path)
{
    return s.value(checkKey(path)).toString();
}

// Group 1 is the time, 2 the kind, 3 the number given to a further copy of the same second, as in
// DB_20240305_140709_manual-2.db. The anchor at the end keeps unfinished .part files out.
const QRegularExpression& backupName()
{
    static const QRegularExpression re(QStringLiteral("^DB_(\\d{8}_\\d{6})_(auto|manual|restore)(-\\d+)?\\.db$"));
    return re;
}

// Takes time and kind from the name and only the size from the disk; the file is not opened.
// Digits that form no date, such as 20241345_000000, match the pattern but give an invalid time,
// and the path then stays empty. Callers test the result with isValid().
BackupFile describe(const QFileInfo& info)
{
    BackupFile f;
    const QRegularExpressionMatch init = initName().match(info.fileName());
    if (init.hasMatch()) {
        f.time = QDateTime::fromString(init.captured(1), kStamp);
        if (f.time.isValid()) {
            f.path = info.absoluteFilePath();
            f.kind = BackupKind::SystemInit;
            f.size = info.size();
        }
        return f;
    }
    const QRegularExpressionMatch m = backupName().match(info.fileName());
    if (!m.hasMatch())
        return f;
    f.time = QDateTime::fromString(m.captured(1), kStamp);
    if (!f.time.isValid())
        return f;
    f.path = info.absoluteFilePath();
    const QString tag = m.captured(2);
    f.kind = tag == QLatin1String("auto") ? BackupKind::Automatic
        : tag == QLatin1String("restore") ? BackupKind::BeforeRestore
                                          : BackupKind::Manual;
    f.size = info.size();
    return f;
}

// Stores what lastGoodBackup() reads back, and so what backupDueToday() decides by. A settings
// file that could not be read is not written to.
void recordGood(const BackupFile& f)
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return;
    s.setValue(QLatin1String(kLastGoodKey), f.path);
    s.setValue(QLatin1String(kLastTimeKey), f.time.toString(Qt::ISODate));
    s.sync();
}

} // namespace

bool writeBackupCopy(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A server database is copied into a new SQLite file, checked as the migrate tool checks it. Called
    // on the program's own thread only (system initialisation): it reads the connection's settings.
    if (databasePath().isEmpty() && isOpen() && isPostgres()) {
        if (QFileInfo::exists(path))
            return fail(QStringLiteral("文件已存在：%1").arg(shown(path)));
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QSqlDatabase db = connection();
        Endpoint from;
        from.server = true;
        from.serverSettings.host = db.hostName();
        from.serverSettings.port = db.port();
        from.serverSettings.name = db.databaseName();
        from.serverSettings.user = db.userName();
        // Under a temporary name until complete, as the file copy below.
        const QString part = path + QStringLiteral(".part");
        // A part left by an interrupted run goes first, so that the migration starts with a new
        // file.
        QFile::remove(part);
        Endpoint to;
        to.file = part;
        if (!migrate(from, to, nullptr, error)) {
            QFile::remove(part);
            return false;
        }
        if (!QFile::rename(part, path)) {
            QFile::remove(part);
            return fail(QStringLiteral("无法命名为 %1").arg(shown(path)));
        }
        return true;
    }
    // Each step runs only if the one before it succeeded. After a failure the destructor of `copy`
    // removes the temporary file, so the final name appears only for a checked copy.
    CheckedCopy copy(path);
    return copy.write(error) && copy.checkIntegrity(error) && copy.keep(error);
}

// Nothing touches the disk yet. The calls follow in this order: write(), then checkIntegrity() or
// check(), then keep().
CheckedCopy::CheckedCopy(const QString& path)
    : m_path(path)
    , m_part(path + QStringLiteral(".part"))
{
}

// A copy that was not kept is thrown away, whatever step it had reached; if there is no such file,
// the removal has no effect.
CheckedCopy::~CheckedCopy()
{
    if (!m_kept)
        QFile::remove(m_part);
}

bool CheckedCopy::write(QString* error)
{
    QString why;
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Only the file's path is taken from the open database: this may run beside the window, on a thread
    // that must not touch the program's connection.
    if (databasePath().isEmpty())
        return fail(QStringLiteral("数据库未连接"));
    const QFileInfo target(m_path);
    // An existing file is refused, never overwritten; makeBackup looks for a free name beforehand.
    if (target.exists())
        return fail(QStringLiteral("文件已存在：%1").arg(shown(m_path)));
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(shown(folder)));
    if (!QFileInfo(folder).isWritable())
        return fail(QStringLiteral("文件夹 %1 没有写入权限").arg(shown(folder)));
    QFile::remove(m_part);
    // Opened for writing although it is only read from, since opening a WAL database may need its
    // shared-memory file to be created. The number of pages copied is kept for check().
    if (!copyToNewFile(databasePath(), m_part, SQLITE_OPEN_READWRITE, &why, &m_pages)) {
        QFile::remove(m_part);
        return fail(why);
    }
    m_written = true;
    return true;
}

bool CheckedCopy::checkIntegrity(QString* error) const
{
    QString why;
    // The flag is asked first: before a completed write() there is no file to judge, and the
    // message says so.
    if (m_written && checkFile(m_part, false, &why))
        return true;
    if (error)
        *error = m_written ? why : QStringLiteral("备份尚未写入");
    return false;
}

// Compares the copy with what is known from its making: the page count of the backup API, then the
// row counts given by the caller. Those counts have to belong to the moment of the copy, or a save
// in between would look like a missing row.
bool CheckedCopy::check(const QList<QPair<QString, qint64>>& rows, QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_written)
        return fail(QStringLiteral("备份尚未写入"));
    RawDb db(m_part, SQLITE_OPEN_READONLY);
    QStringList pages;
    QString why;
    if (!db.isOpen() || !db.column("PRAGMA page_count", &pages, &why) || pages.isEmpty())
        return fail(QStringLiteral("无法打开备份 %1：%2").arg(shown(m_part), db.isOpen() ? why : db.error()));
    // Compared before any table is read, because a shortened file can still open normally.
    if (pages.first().toLongLong() != m_pages)
        return fail(QStringLiteral("备份 %1 不完整（%2 页，应为 %3 页）").arg(shown(m_part), pages.first()).arg(m_pages));
    for (const auto& [table, count] : rows) {
        QStringList n;
        // The names are the program's own tables, never typed.
        const QByteArray sql = "SELECT COUNT(*) FROM " + table.toLatin1();
        if (!db.column(sql.constData(), &n, &why) || n.isEmpty())
            return fail(QStringLiteral("备份 %1 无法读取：%2").arg(shown(m_part), why));
        if (n.first().toLongLong() != count)
            return fail(QStringLiteral("备份 %1 中 %2 表有 %3 行，数据库中有 %4 行")
                            .arg(shown(m_part), table, n.first())
                            .arg(count));
    }
    return true;
}

bool CheckedCopy::keep(QString* error)
{
    // QFile::rename does not replace an existing file. If one has appeared under the final name
    // since write(), this fails, m_kept stays false and the destructor removes the part.
    if (!m_written || !QFile::rename(m_part, m_path)) {
        if (error)
            *error = QStringLiteral("无法命名为 %1").arg(shown(m_path));
        return false;
    }
    m_kept = true;
    return true;
}

bool checkDatabase(QString* error)
{
    QString why;
    const QString path = databasePath();
    // The quick check is enough here to read through the open database; the thorough one is left
    // to the backups.
    if (!path.isEmpty() && checkFile(path, false, &why, true))
        return true;
    if (error)
        *error = path.isEmpty() ? QStringLiteral("数据库未连接") : why;
    return false;
}

bool checkBackupFile(const QString& path, QString* error)
{
    QString why;
    if (checkFile(path, true, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

BackupPrefs backupPrefs()
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    BackupPrefs p;
    p.folder = s.value(QLatin1String(kFolderKey)).toString().trimmed();
    p.second = s.value(QLatin1String(kSecondKey)).toString().trimmed();
    // Anything but a whole number from 0 to 999 leaves the default of the struct in place: "abc"
    // and "1000" are ignored, " 7 " counts as 7.
    auto number = [&s](const char* key, int* out) {
        bool isNumber = false;
        const int n = s.value(QLatin1String(key)).toString().trimmed().toInt(&isNumber);
        if (isNumber && n >= 0 && n <= 999)
            *out = n;
    };
    number(kDailyKey, &p.daily);
    number(kWeeklyKey, &p.weekly);
    number(kMonthlyKey, &p.monthly);
    return p;
}

bool setBackupPrefs(const BackupPrefs& prefs, QString* error)
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    // The former folder has to be read before the new one is stored. It is added to the used
    // folders once, so going back and forth between two folders does not lengthen the list.
    if (s.status() == QSettings::NoError) {
        // The folder left keeps its backups in the list.
        const QString was = backupFolder();
        QStringList used = s.value(QLatin1String(kFoldersUsedKey)).toStringList();
        if (!used.contains(was))
            used << was;
        s.setValue(QLatin1String(kFoldersUsedKey), used);
        s.setValue(QLatin1String(kFolderKey), prefs.folder.trimmed());
        s.setValue(QLatin1String(kSecondKey), prefs.second.trimmed());
        // Values out of range are pulled to the nearest limit, not refused: daily 0 is stored as
        // 1, and 2000 as 999. Weekly and monthly may be 0.
        s.setValue(QLatin1String(kDailyKey), std::clamp(prefs.daily, 1, 999));
        s.setValue(QLatin1String(kWeeklyKey), std::clamp(prefs.weekly, 0, 999));
        s.setValue(QLatin1String(kMonthlyKey), std::clamp(prefs.monthly, 0, 999));
        s.remove(QStringLiteral("Backup/Keep")); // the count of before: ages decide now
        s.sync();
    }
    // A failed write shows in the status only after sync(). The same test covers a file that could
    // not be read at the start, when nothing was stored.
    if (s.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("无法保存设置文件 %1").arg(shown(settingsPath()));
        return false;
    }
    return true;
}

QString defaultBackupFolder()
{
    return QFileInfo(settingsPath()).absolutePath() + QStringLiteral("/Backup");
}

// An absolute setting stays as it is apart from cleaning. With the settings file in /app, the
// entry "Old/../Copies" gives /app/Copies, and an empty one the default folder.
QString backupFolder()
{
    const QString folder = backupPrefs().folder;
    if (folder.isEmpty())
        return defaultBackupFolder();
    // A relative folder is taken beside the program, never beside wherever it was started from.
    return QDir::cleanPath(QDir(QFileInfo(settingsPath()).absolutePath()).absoluteFilePath(folder));
}

QString backupKindText(BackupKind kind)
{
    switch (kind) {
    case BackupKind::Automatic:
        return QStringLiteral("自动");
    case BackupKind::BeforeRestore:
        return QStringLiteral("恢复前");
    case BackupKind::SystemInit:
        return QStringLiteral("系统初始化");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("手动");
}

// Newest first. Backups of the same second are ordered by path, so the order does not depend on
// the file system. The mask is only a first sieve; describe() drops files whose names do not
// follow the two patterns.
QList<BackupFile> listBackups(const QString& folder)
{
    QList<BackupFile> out;
    const QFileInfoList files = QDir(folder).entryInfoList({ QStringLiteral("DB_*.db") }, QDir::Files);
    for (const QFileInfo& info : files) {
        const BackupFile f = describe(info);
        if (f.isValid())
            out << f;
    }
    std::sort(out.begin(), out.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return out;
}

namespace
{

QString secondFolder()
{
    const QString second = backupPrefs().second;
    return second.isEmpty() ? QString()
                            : QDir::cleanPath(QDir(QFileInfo(settingsPath()).absolutePath()).absoluteFilePath(second));
}

// Tries it by creating a file, which also notices a medium that is absent or write-protected. A
// missing folder is created on the way, and the probe is removed again.
bool writable(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile probe(folder + QStringLiteral("/.varnel-probe"));
    const bool ok = probe.open(QIODevice::WriteOnly);
    probe.close();
    probe.remove();
    return ok;
}

// Copies the checked backup to the second destination under a temporary name, checks the copy and
// names it. Empty when it went well; otherwise why.
QString copyToSecond(const BackupFile& f)
{
    const QString folder = secondFolder();
    if (folder.isEmpty())
        return {};
    if (!writable(folder))
        return QStringLiteral("第二备份位置 %1 现在无法写入（没有插入、不存在或没有权限）").arg(shown(folder));
    const QString target = folder + QLatin1Char('/') + QFileInfo(f.path).fileName();
    const QString part = target + QStringLiteral(".part");
    // A leftover part would make QFile::copy fail, as it does not overwrite.
    QFile::remove(part);
    QString why;
    if (!QFile::copy(f.path, part)) {
        QFile::remove(part);
        return QStringLiteral("无法复制到第二备份位置 %1").arg(shown(folder));
    }
    // The size is compared first, so a shortened copy is refused without being opened. The quick
    // check will do, because the original has already passed the full one.
    if (QFileInfo(part).size() != f.size || !checkFile(part, false, &why, true)) {
        QFile::remove(part);
        recordCheck(target, QStringLiteral("未通过：") + why);
        return QStringLiteral("第二备份位置的副本检查未通过：%1").arg(why);
    }
    // rename does not replace a file, so an older one of the same name has to go, and it goes only
    // now that the new copy has passed its check.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return QStringLiteral("无法命名第二备份位置的副本 %1").arg(shown(target));
    }
    recordCheck(target, QStringLiteral("通过"));
    return {};
}

void prune(const QString& folder, const QDateTime& now, const BackupPrefs& prefs)
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    // The recorded check result goes only together with its file. A file that could not be removed
    // keeps its record and is tried again at the next pruning.
    for (const BackupFile& old : expiredBackups(listBackups(folder), now, prefs))
        if (QFile::remove(old.path))
            s.remove(checkKey(old.path));
    s.sync();
}

} // namespace

// Returns the backups that may go and deletes nothing itself. Automatic ones are taken newest
// first, so the first to claim a day, week or month is the newest of it; later ones for the same
// slot expire, and so do those older than every range. Other kinds are never returned.
QList<BackupFile> expiredBackups(const QList<BackupFile>& backups, const QDateTime& now, const BackupPrefs& prefs)
{
    QList<BackupFile> autos;
    for (const BackupFile& b : backups)
        if (b.kind == BackupKind::Automatic)
            autos << b;
    std::sort(autos.begin(), autos.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    const QDate today = now.date();
    // Monday of this week, and the first of this month: weeks and months are whole ones.
    const QDate thisWeek = today.addDays(1 - today.dayOfWeek());
    // On Wednesday 2024-05-15 with weekly 4 and monthly 6, this week begins on 2024-05-13, the
    // weekly range on 2024-04-15 and the monthly one on 2023-11-01.
    const QDate firstWeek = thisWeek.addDays(-7 * qint64(prefs.weekly));
    const QDate firstMonth = QDate(today.year(), today.month(), 1).addMonths(-prefs.monthly);
    QSet<QString> seen;
    QList<BackupFile> out;
    for (const BackupFile& b : autos) {
        const QDate day = b.time.date();
        QString slot;
        // With daily 7, the days from 2024-05-09 to 2024-05-15 have a slot each, while two backups
        // of 2024-05-08 share W2024-05-06. The letter keeps the three kinds of slot apart. A date
        // after today gives a negative distance and counts as daily.
        if (day.daysTo(today) < prefs.daily)
            slot = QStringLiteral("D") + day.toString(Qt::ISODate);
        else if (day >= firstWeek)
            slot = QStringLiteral("W") + day.addDays(1 - day.dayOfWeek()).toString(Qt::ISODate);
        else if (day >= firstMonth)
            slot = QStringLiteral("M") + day.toString(QStringLiteral("yyyy-MM"));
        if (slot.isEmpty() || seen.contains(slot))
            out << b;
        else
            seen.insert(slot);
    }
    return out;
}

// Tells about trouble with the second folder without making a backup. Empty text means either that
// the folder can be written to or that none is set.
QString secondDestinationProblem()
{
    const QString folder = secondFolder();
    if (folder.isEmpty() || writable(folder))
        return {};
    return QStringLiteral("第二备份位置 %1 现在无法写入（没有插入、不存在或没有权限），备份只在备份文件夹中")
        .arg(shown(folder));
}

QList<BackupFile> listAllBackups()
{
    QList<BackupFile> out;
    QSet<QString> folders;
    QSettings s(settingsPath(), QSettings::IniFormat);
    auto add = [&](const QString& folder, const QString& place) {
        // The first call that reaches a folder decides its label, and later ones skip it, so the
        // order of the calls below matters: the default folder, while in use, is listed as the
        // current one and not as a former one.
        const QString clean = QDir::cleanPath(folder);
        if (folder.isEmpty() || folders.contains(clean))
            return;
        folders.insert(clean);
        const QFileInfoList files = QDir(clean).entryInfoList({ QStringLiteral("DB_*.db") }, QDir::Files);
        for (const QFileInfo& info : files) {
            BackupFile f = describe(info);
            if (!f.isValid())
                continue;
            f.place = place;
            f.check = recordedCheck(s, f.path);
            out << f;
        }
    };
    add(backupFolder(), QStringLiteral("备份文件夹"));
    add(secondFolder(), QStringLiteral("第二位置"));
    if (!databasePath().isEmpty())
        add(QFileInfo(databasePath()).absolutePath(), QStringLiteral("数据文件夹"));
    add(QFileInfo(settingsPath()).absolutePath() + QStringLiteral("/Data"), QStringLiteral("数据文件夹"));
    add(defaultBackupFolder(), QStringLiteral("以前的备份文件夹"));
    for (const QString& used : s.value(QLatin1String(kFoldersUsedKey)).toStringList())
        add(used, QStringLiteral("以前的备份文件夹"));
    std::sort(out.begin(), out.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return out;
}

// The first copy alone decides success. Once it is written, trouble with the second place goes
// into secondProblem and the log, and the result is still true.
bool makeBackup(BackupKind kind, const QDateTime& now, BackupFile* made, QString* error)
{
    const QString folder = backupFolder();
    const QString stem = QStringLiteral("%1/DB_%2_%3").arg(folder, now.toString(kStamp), kindTag(kind));
    QString path = stem + QStringLiteral(".db");
    // A further backup of the same kind in the same second gets a number: first ..._auto.db, then
    // ..._auto-2.db, then ..._auto-3.db.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.db").arg(n);
    QString why;
    if (!writeBackupCopy(path, &why)) {
        if (error)
            *error = QStringLiteral("备份失败（%1）：%2").arg(shown(folder), why);
        Log::error(QStringLiteral("备份失败"), shown(path) + QLatin1Char(' ') + why);
        return false;
    }
    BackupFile f = describe(QFileInfo(path));
    recordGood(f);
    Log::info(QStringLiteral("备份完成"), QStringLiteral("%1，%2 字节").arg(shown(path)).arg(f.size));
    // Recorded before the second copy is tried, because the result belongs to this file alone;
    // copyToSecond records its own under the other path.
    recordCheck(f.path, QStringLiteral("通过"));
    f.check = QStringLiteral("通过");
    f.secondProblem = copyToSecond(f);
    if (!f.secondProblem.isEmpty())
        Log::error(QStringLiteral("第二备份位置"), f.secondProblem);

    // Only this program's automatic backups go, by their age, in both places.
    const BackupPrefs prefs = backupPrefs();
    prune(folder, now, prefs);
    // The second place is thinned out only when the new copy has arrived there, so old copies do
    // not disappear while new ones are missing.
    if (!secondFolder().isEmpty() && f.secondProblem.isEmpty())
        prune(secondFolder(), now, prefs);
    if (made)
        *made = f;
    return true;
}

// Comes from the settings and not from a look into the folder. If the file has been removed since,
// the size is 0, but the time still counts.
BackupFile lastGoodBackup()
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    BackupFile f;
    f.time = QDateTime::fromString(s.value(QLatin1String(kLastTimeKey)).toString(), Qt::ISODate);
    if (!f.time.isValid())
        return BackupFile();
    f.path = s.value(QLatin1String(kLastGoodKey)).toString();
    const QFileInfo info(f.path);
    const BackupFile named = describe(info);
    f.kind = named.isValid() ? named.kind : BackupKind::Manual;
    f.size = info.exists() ? info.size() : 0;
    return f;
}

// A backup of whatever kind made today is enough, since makeBackup records them all. A recorded
// date after today, as when the clock was set back, also means none is due.
bool backupDueToday(const QDate& today)
{
    const BackupFile last = lastGoodBackup();
    return !last.isValid() || last.time.date() < today;
}

namespace
{

} // namespace

// What a restore keeps from the current data, each table with the condition for its rows. The same
// condition picks the rows deleted in the copy and those brought in, so the other rows of XTSZ
// stay as the backup has them. The 3 in substr is the length of '权限.' in characters.
const QList<CarriedTable>& carriedOnRestore()
{
    static const QList<CarriedTable> tables = { { "YH", "1=1" }, { "RZ", "1=1" },
        { "XTSZ", "substr(SZMC, 1, 3) = '权限.' OR SZMC = '优惠上限'" } };
    return tables;
}

namespace
{

// Runs one statement with text parameters on a raw connection.
bool run(const RawDb& db, const QString& sql, const QStringList& params, QString* error)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr);
    // SQLite counts parameters from 1, the list from 0. The first failed bind ends the loop, and
    // the statement is then not run.
    for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i) {
        const QByteArray v = params.at(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because `v` is gone
        // after each pass while the statement runs later.
        rc = sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK) {
        // Rows are passed over; only reaching the end counts.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        *error = db.error();
        return false;
    }
    return true;
}

// The columns a table has in a schema of the connection ("main" or an attached one).
QStringList columnsOf(const RawDb& db, const QString& schema, const QString& table, QString* error)
{
    // A table that does not exist gives no rows and no error, so callers use an empty list as the
    // sign that it is missing.
    QStringList out;
    db.column(QStringLiteral("SELECT name FROM pragma_table_info('%1', '%2')").arg(table, schema).toUtf8().constData(),
        &out, error);
    return out;
}

// The users, their rights and the log of the file `live` replace those of `staged`, and the restore's row
// is added; in one transaction of the staged copy. A table the older copy lacks is left to its upgrade.
bool carryUsersAndLog(const QString& staged, const QString& live, const QStringList& restoreRow, QString* error)
{
    RawDb db(staged, SQLITE_OPEN_READWRITE);
    if (!db.isOpen()) {
        *error = db.error();
        return false;
    }
    // BEGIN IMMEDIATE takes the write lock at once, on the attached live file too, so the users
    // and the log cannot change between one table and the next.
    if (!run(db, QStringLiteral("ATTACH DATABASE ? AS cur"), { live }, error)
        || !run(db, QStringLiteral("BEGIN IMMEDIATE"), {}, error))
        return false;
    // The error of the rollback itself is dropped, so that *error keeps the cause. Returning false
    // lets callers leave with a single statement.
    auto rollback = [&] {
        QString ignored;
        run(db, QStringLiteral("ROLLBACK"), {}, &ignored);
        return false;
    };
    // The log refuses changes by its triggers, and the users any change not logged: they are set aside
    // while both are replaced, then made again exactly as the copy had them.
    QStringList triggers;
    QStringList triggerNames;
    // The texts have to be read before the triggers are dropped, because dropping them erases the
    // texts from sqlite_master as well.
    if (!db.column("SELECT sql FROM main.sqlite_master WHERE type='trigger' AND tbl_name IN ('RZ', 'YH')", &triggers, error)
        || !db.column("SELECT name FROM main.sqlite_master WHERE type='trigger' AND tbl_name IN ('RZ', 'YH')", &triggerNames,
            error))
        return rollback();
    for (const QString& name : triggerNames)
        if (!run(db, QStringLiteral("DROP TRIGGER main.\"%1\"").arg(name), {}, error))
            return rollback();
    for (const CarriedTable& c : carriedOnRestore()) {
        const QString table = QString::fromLatin1(c.table);
        const QStringList mine = columnsOf(db, QStringLiteral("main"), table, error);
        const QStringList theirs = columnsOf(db, QStringLiteral("cur"), table, error);
        // Only columns both files have are carried, and they are named on both sides of the
        // INSERT, so neither a different order nor a column missing on one side shifts values.
        QStringList common;
        for (const QString& col : theirs)
            if (mine.contains(col, Qt::CaseInsensitive))
                common << col;
        if (common.isEmpty())
            continue; // the copy predates the table: its upgrade makes it, empty
        const QString where = QString::fromUtf8(c.where);
        const QString list = common.join(QLatin1Char(','));
        if (!run(db, QStringLiteral("DELETE FROM main.%1 WHERE %2").arg(table, where), {}, error)
            || !run(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM cur.%1 WHERE %3").arg(table, list, where), {},
                error))
            return rollback();
    }
    // The carried users came in with the numbering's trigger set aside: the memory of the highest user
    // code takes the shop's, so that a code of a user removed before the restore is not issued again.
    if (!columnsOf(db, QStringLiteral("main"), QStringLiteral("BHJL"), error).isEmpty()
        && !run(db, QStringLiteral("INSERT INTO main.BHJL (BM, ZDZ) SELECT 'YH.YHBH', MAX(v) FROM (SELECT ZDZ AS v "
                                   "FROM cur.BHJL WHERE BM='YH.YHBH' UNION ALL SELECT YHBH FROM main.YH WHERE "
                                   "length(YHBH)=5) HAVING MAX(v) IS NOT NULL ON CONFLICT (BM) DO UPDATE SET "
                                   "ZDZ=excluded.ZDZ WHERE excluded.ZDZ>BHJL.ZDZ"),
            {}, error))
        return rollback();
    // The restore's row joins the carried log's chain.
    QStringList last;
    // Read after the log has been replaced, so the new row links to the end of the current log and
    // not to that of the backup. An empty log gives an empty hash, the start of a chain.
    if (!db.column("SELECT COALESCE(JYM,'') FROM main.RZ ORDER BY ID DESC LIMIT 1", &last, error))
        return rollback();
    // The row has to follow the order of chainedColumns(), because its values are hashed as they
    // stand. The hash comes last and fills the sixth placeholder, JYM.
    const QStringList chained = restoreRow + QStringList { chainHash(last.value(0), restoreRow) };
    if (!columnsOf(db, QStringLiteral("main"), QStringLiteral("RZ"), error).isEmpty()
        && !run(db, QStringLiteral("INSERT INTO main.RZ (RZSJ, YHMC, CZ, DX, NR, JYM) VALUES (?, ?, ?, ?, ?, ?)"), chained,
            error))
        return rollback();
    // Made again before the COMMIT, so the file never reaches a committed state without its
    // triggers; if one fails, everything is rolled back.
    for (const QString& sql : triggers)
        if (!run(db, sql, {}, error))
            return rollback();
    if (!run(db, QStringLiteral("COMMIT"), {}, error))
        return rollback();
    // Comes after the COMMIT, since a database that takes part in an open transaction cannot be
    // detached.
    return run(db, QStringLiteral("DETACH DATABASE cur"), {}, error);
}

} // namespace

bool summarizeBackup(const QString& path, BackupSummary* out, QString* error)
{
    *out = BackupSummary();
    const QFileInfo info(path);
    const BackupFile named = describe(info);
    // A file the user has renamed has no time in its name, so the time of its last change stands
    // in.
    out->time = named.isValid() ? named.time : info.lastModified();
    out->size = info.size();
    RawDb db(path, SQLITE_OPEN_READONLY);
    if (!db.isOpen()) {
        *error = db.error();
        return false;
    }
    QStringList count;
    QStringList last;
    if (!db.column("SELECT COUNT(*) FROM WX", &count, error)
        || !db.column("SELECT ZDBH || '（' || COALESCE(ZDRQ, '') || '）' FROM WX ORDER BY ID DESC LIMIT 1", &last, error))
        return false;
    // With no rows in WX the count is 0 and `last` is empty, so lastOrder becomes an empty string.
    out->orders = count.value(0).toLongLong();
    out->lastOrder = last.value(0);
    return true;
}

// Replaces the live data with a backup. Up to closeDatabase() a failure leaves the live database
// as it was and the program connected. From there on the database is opened again whatever the
// outcome, so the program does not stay without a connection if that can be helped.
bool restoreBackup(const QString& path, const QDateTime& now, BackupFile* safety, QString* error, const QString& user)
{
    QString why;
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        Log::error(QStringLiteral("恢复失败"), shown(path) + QLatin1Char(' ') + text);
        return false;
    };
    // Kept in a variable because the path is needed again after closeDatabase().
    const QString live = databasePath();
    if (!isOpen() || live.isEmpty())
        return fail(QStringLiteral("数据库未连接"));
    // Canonical paths resolve links and "..", so the live file is recognised under another
    // spelling too.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(live).canonicalFilePath())
        return fail(QStringLiteral("不能用正在使用的数据库文件恢复"));

    // One restore at a time, whichever copy of the program starts it.
    QLockFile turn(live + QStringLiteral(".restore.lock"));
    // With 0 a lock does not go stale through age, so a long restore keeps its turn; tryLock(0)
    // gives up at once instead of waiting. The lock is released on every way out of the function.
    turn.setStaleLockTime(0);
    if (!turn.tryLock(0))
        return fail(QStringLiteral("另一台电脑或另一个窗口正在恢复备份，请等它完成后再试"));
    // The chosen file is copied beside the database and checked there, so a USB stick pulled out or a
    // file changed meanwhile cannot reach the replacement step half read.
    const QString staged = live + QStringLiteral(".restore-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(staged);
    // Removes the staged copy on every return, together with the companion files SQLite may have
    // left beside it. The raw connections to it live in inner blocks and are closed by then.
    struct Cleanup {
        QString path;
        ~Cleanup()
        {
            for (const QString& suffix : { QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") })
                QFile::remove(path + suffix);
        }
    } cleanup { staged };
    // The chosen file is opened read-only and checked, then its copy is checked again, since that
    // is what will be used. The upgrade to the current schema happens in the copy, so the backup
    // itself stays unchanged.
    if (!checkFile(path, true, &why) || !copyToNewFile(path, staged, SQLITE_OPEN_READONLY, &why)
        || !checkFile(staged, true, &why) || !stagedSchemaIsOurs(staged, &why))
        return fail(QStringLiteral("无法恢复：%1").arg(why));
    BackupFile before;
    // Comes before anything is carried over, because the log row written next names this safety
    // copy.
    if (!makeBackup(BackupKind::BeforeRestore, now, &before, &why))
        return fail(QStringLiteral("无法先备份当前数据，恢复已取消。\n%1").arg(why));
    if (safety)
        *safety = before;
    BackupSummary restored;
    QString summaryError;
    // Serves only the wording of the log row; if the summary fails, the restore goes on with the
    // values it has.
    summarizeBackup(path, &restored, &summaryError);
    const QStringList restoreRow = { now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), user,
        QStringLiteral("恢复备份"), shown(path),
        QStringLiteral("恢复 %1 的备份（%2 张维修单%3），恢复前的数据已备份为 %4；用户、权限和操作日志保留恢复前的")
            .arg(restored.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg(restored.orders)
            .arg(restored.lastOrder.isEmpty() ? QString() : QStringLiteral("，最后一张 ") + restored.lastOrder,
                shown(before.path)) };
    // Changes the staged copy only. The live file is attached as the source, so the program's
    // connection can stay open until this has succeeded.
    if (!carryUsersAndLog(staged, live, restoreRow, &why))
        return fail(QStringLiteral("无法把当前用户和操作日志带入恢复的数据，恢复已取消，当前数据没有改变：%1").arg(why));

    // The program's own connection is closed so that no statement of it holds the file; the pages are
    // then replaced in one write transaction, which SQLite rolls back on any failure.
    closeDatabase();
    bool replaced;
    {
        // The block closes both raw connections before the program opens the live file again.
        RawDb from(staged, SQLITE_OPEN_READONLY);
        RawDb to(live, SQLITE_OPEN_READWRITE);
        replaced = from.isOpen() && to.isOpen() && copyPages(from, to, &why);
        // copyPages sets its own text, so an empty one here means that one of the two files did
        // not open.
        if (!replaced && why.isEmpty())
            why = from.isOpen() ? to.error() : from.error();
    }
    QString reopenError;
    // Done after a failed copy as well, so that the program can go on with its former data.
    const bool reopened = openDatabase(live, &reopenError);
    if (!replaced)
        return fail(QStringLiteral("恢复失败，当前数据没有改变：%1").arg(why)
            + (reopened ? QString() : QStringLiteral("\n%1").arg(reopenError)));
    // The data has been replaced at this point, so the message must not say that it is unchanged.
    if (!reopened)
        return fail(QStringLiteral("已恢复，但无法重新打开数据库：%1").arg(reopenError));
    Log::info(QStringLiteral("已从备份恢复"), shown(path));
    return true;
}

} // namespace Store
