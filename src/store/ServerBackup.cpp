/*
 * Dumps the shop's PostgreSQL database with pg_dump, checks and summarises such dumps with
 * pg_restore, and puts one back in place of the running database. A dump's file name carries its
 * time and kind, and the listing reads them from there; the settings file holds only whether
 * backups are on and which one last succeeded. A restore first makes a safety dump, fills a new
 * database beside the current one, carries the current users and log into it, and only then swaps
 * the two by renaming. Until that swap a failure leaves the shop's database as it was.
 */
#include "store/ServerBackup.h"

#include "store/AuditChain.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Schema.h"
#include "store/Settings.h"
#include "store/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

namespace Store
{

namespace
{

const char* const kServerKey = "Backup/Server";
const char* const kLastGoodKey = "Backup/ServerLastGood";
const char* const kLastTimeKey = "Backup/ServerLastTime";
// Written into file names by makeServerBackup and read back by describe: a changed format needs
// describe's pattern of eight digits, an underscore and six digits changed with it.
const QString kStamp = QStringLiteral("yyyyMMdd_HHmmss");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The client tools: on the PATH, else those of the newest PostgreSQL installed.
QString tool(const QString& name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QStringList dirs = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would come before "16". A folder name that is no
    // whole number counts as 0 and is tried last.
    std::sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& d : dirs) {
        const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(d, name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// The server and database of the open connection, as the tools are told them; the password comes from the
// same PGPASSWORD or password file the program uses.
QStringList serverArgs(const QString& database)
{
    // The database is a parameter and not the connection's own, because a restore sends pg_restore
    // to the new database while the program is still connected to the current one.
    const ServerSettings s = currentServer();
    return { QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port), QStringLiteral("-U"), s.user,
        QStringLiteral("-d"), database };
}

// Runs a client tool to its end and succeeds only on a normal exit with code 0. Otherwise error
// holds the reason, with the tool's own messages passed through Log::scrub. Standard output is
// handed over only when out is given.
bool runTool(const QString& name, const QStringList& args, QString* out, QString* error)
{
    const QString program = tool(name);
    if (program.isEmpty()) {
        *error = QStringLiteral("找不到 %1（请安装 Debian 软件包 postgresql-client）").arg(name);
        return false;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The wait for the end below has no limit, as a large dump may take long; this makes an
    // unreachable server fail after ten seconds instead of holding the program there.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    // The arguments go to the program as a list, without a shell, so a path with spaces stays one
    // argument.
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(-1)) {
        *error = QStringLiteral("%1 没有运行完（%2）").arg(name, p.errorString());
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 出错：%2").arg(name, Log::scrub(QString::fromUtf8(p.readAllStandardError()).trimmed()));
        return false;
    }
    return true;
}

// The tag that ends a dump's file name. describe knows the same four words in its pattern and its
// choice of kind, so a new kind has to be added in all three places or its dumps drop out of the
// listing.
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

// Reads a dump's time and kind back from its name; a name of another form gives an empty
// BackupFile, which callers test with isValid. The database name may hold underscores itself: in
// SRV_car_shop_, a stamp and _init-2.dump, the greedy first part takes car_shop, the kind is
// SystemInit, and the -2 is skipped.
BackupFile describe(const QFileInfo& info)
{
    static const QRegularExpression name(QStringLiteral("^SRV_.+_(\\d{8}_\\d{6})_(auto|manual|restore|init)(?:-\\d+)?\\.dump$"));
    BackupFile f;
    const QRegularExpressionMatch m = name.match(info.fileName());
    if (!m.hasMatch())
        return f;
    f.time = QDateTime::fromString(m.captured(1), kStamp);
    // Eight and six digits need not form a real date and time, a month 13 for instance; such a
    // file is treated like a foreign name.
    if (!f.time.isValid())
        return f;
    f.path = info.absoluteFilePath();
    const QString tag = m.captured(2);
    f.kind = tag == QLatin1String("auto") ? BackupKind::Automatic
        : tag == QLatin1String("restore") ? BackupKind::BeforeRestore
        : tag == QLatin1String("init")    ? BackupKind::SystemInit
                                          : BackupKind::Manual;
    f.size = info.size();
    return f;
}

// A connection of its own to another database of the same server (the maintenance work of a restore).
class SideConnection
{
public:
    // Opens at once but reports nothing: callers look at db().isOpen(), or let the first statement
    // fail. No password is set here, so the PostgreSQL client library looks for it in PGPASSWORD
    // or the password file.
    explicit SideConnection(const QString& database)
    {
        const ServerSettings s = currentServer();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        m_db.setHostName(s.host);
        m_db.setPort(s.port);
        m_db.setUserName(s.user);
        m_db.setDatabaseName(database);
        m_db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=varnel-restore"));
        m_db.open();
    }
    ~SideConnection()
    {
        m_db.close();
        // The member must let go of the connection before removeDatabase, which otherwise warns
        // that the connection is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase& db() { return m_db; }
    bool exec(const QString& sql, QString* error)
    {
        QSqlQuery q(m_db);
        if (q.exec(sql))
            return true;
        *error = q.lastError().text();
        return false;
    }

private:
    QString m_name = QStringLiteral("varnel-restore");
    QSqlDatabase m_db;
};

// The users, the rights and the whole log of the shop's database (`live`) replace those of the restored
// one (`fresh`), and the restore's own row joins the carried log's chain, in one transaction of the
// restored database. A table the older copy lacks is left to its upgrade.
bool carryUsersAndLog(QSqlDatabase live, QSqlDatabase fresh, const QStringList& restoreRow, QString* error)
{
    auto failed = [error](const QSqlQuery& q) {
        *error = q.lastError().text();
        return false;
    };
    if (!fresh.transaction()) {
        *error = fresh.lastError().text();
        return false;
    }
    // Rolls back on every early return below, which also undoes the lifted triggers and the
    // deleted rows. It is disarmed only after the commit succeeded.
    struct Rollback {
        QSqlDatabase& db;
        bool done = false;
        ~Rollback()
        {
            if (!done)
                db.rollback();
        }
    } guard { fresh };
    QSqlQuery f(fresh);
    // The log refuses changes by its trigger: lifted while the log is replaced, and back before the commit
    // (a rollback brings it back too).
    if (!f.exec(QStringLiteral("ALTER TABLE RZ DISABLE TRIGGER USER")))
        return failed(f);
    // So do the users, changed only with their log row: the whole table is copied here, its log with it.
    const bool usersGuarded = fresh.tables().contains(QStringLiteral("yh"), Qt::CaseInsensitive);
    if (usersGuarded && !f.exec(QStringLiteral("ALTER TABLE YH DISABLE TRIGGER USER")))
        return failed(f);
    for (const CarriedTable& c : carriedOnRestore()) {
        const QString table = QString::fromLatin1(c.table);
        // PostgreSQL keeps unquoted names in lower case, so the tables are looked up that way,
        // while the statements below may write them in either case.
        const QSqlRecord mine = fresh.record(table.toLower());
        const QSqlRecord theirs = live.record(table.toLower());
        // The dump may come from an older schema, so only columns known on both sides are copied.
        // A column the restored table lacks is left out, and one that only it has takes its
        // default. The list stays empty when either side lacks the table, which is then skipped.
        QStringList common;
        for (int i = 0; i < theirs.count(); ++i)
            if (mine.contains(theirs.fieldName(i)))
                common << theirs.fieldName(i);
        if (common.isEmpty())
            continue;
        const QString where = QString::fromUtf8(c.where);
        const QString list = common.join(QLatin1Char(','));
        QStringList marks;
        // One placeholder for each common column: three columns give ?,?,? and the values are
        // bound by position in the same order as the SELECT lists them.
        marks.fill(QStringLiteral("?"), common.size());
        QSqlQuery read(live);
        // Forward-only reading lets Qt drop rows already passed, so a long log need not be held in
        // memory whole.
        read.setForwardOnly(true);
        QSqlQuery write(fresh);
        // The same condition selects what is deleted here and what is read from the shop's
        // database, so rows outside it stay as the dump had them.
        if (!f.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where)))
            return failed(f);
        if (!read.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY ID").arg(list, table, where)))
            return failed(read);
        // Prepared once for each table and run again for each row.
        if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks.join(QLatin1Char(',')))))
            return failed(write);
        while (read.next()) {
            for (int i = 0; i < common.size(); ++i)
                write.bindValue(i, read.value(i));
            if (!write.exec())
                return failed(write);
        }
        // The rows came with their IDs: the next ones follow them.
        if (common.contains(QStringLiteral("id"), Qt::CaseInsensitive)
            && !f.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE(MAX(ID), 0) + 1, false) FROM %1")
                    .arg(table.toLower())))
            return failed(f);
    }
    // The users came in with every trigger of theirs off, the numbering's too: the memory of the highest
    // user code takes the shop's, so that a code of a user removed before the restore is not issued again.
    if (fresh.tables().contains(QStringLiteral("bhjl"), Qt::CaseInsensitive)) {
        QSqlQuery remembered(live);
        if (!remembered.exec(QStringLiteral("SELECT ZDZ FROM BHJL WHERE BM='YH.YHBH'")))
            return failed(remembered);
        // Stays null when the shop has no remembered user code; MAX then passes over it and only
        // the codes in YH count.
        const QVariant highest = remembered.next() ? remembered.value(0) : QVariant();
        // Takes the greater of the shop's remembered code and the five-character codes now in YH,
        // compared as text. With 00012 remembered and 00009 the highest user, 00012 is stored. An
        // existing row is only ever raised, and with neither value present HAVING leaves nothing
        // to insert.
        QSqlQuery raise(fresh);
        // The ID as the numbering's trigger gives it, the sequence not being kept up by it.
        if (!raise.prepare(QStringLiteral("INSERT INTO BHJL (ID, BM, ZDZ) SELECT (SELECT COALESCE(MAX(ID), 0) + 1 FROM "
                                          "BHJL), 'YH.YHBH', MAX(v) FROM (SELECT CAST(? AS TEXT) AS v UNION ALL SELECT "
                                          "YHBH FROM YH WHERE length(YHBH)=5) s HAVING MAX(v) IS NOT NULL ON CONFLICT "
                                          "(BM) DO UPDATE SET ZDZ=excluded.ZDZ WHERE excluded.ZDZ>BHJL.ZDZ")))
            return failed(raise);
        // The null is typed as a string so that the parameter is still bound as text.
        raise.addBindValue(highest.isNull() ? QVariant(QMetaType(QMetaType::QString)) : highest.toString());
        if (!raise.exec())
            return failed(raise);
    }
    // A dump from before the log's chain has no JYM column; its restore row is then written
    // without a hash.
    const bool chained = fresh.record(QStringLiteral("rz")).contains(QStringLiteral("jym"));
    QString last;
    // Read after the log was copied, so the hash is that of the last carried row and the restore's
    // row follows on from it. Read earlier, it would belong to the log that came with the dump.
    if (chained && !lastChainHash(fresh, &last, error))
        return false;
    QSqlQuery row(fresh);
    row.prepare(chained ? QStringLiteral("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR, JYM) VALUES (?, ?, ?, ?, ?, ?)")
                        : QStringLiteral("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR) VALUES (?, ?, ?, ?, ?)"));
    // The hash covers the five values in the order of the column list above, so the order of
    // restoreRow in restoreServerBackup and of both INSERT statements must stay the same.
    const QStringList values = chained ? restoreRow + QStringList { chainHash(last, restoreRow) } : restoreRow;
    for (int i = 0; i < values.size(); ++i)
        row.bindValue(i, values.at(i));
    if (!row.exec())
        return failed(row);
    if (!f.exec(QStringLiteral("ALTER TABLE RZ ENABLE TRIGGER USER")))
        return failed(f);
    if (usersGuarded && !f.exec(QStringLiteral("ALTER TABLE YH ENABLE TRIGGER USER")))
        return failed(f);
    if (!fresh.commit()) {
        *error = fresh.lastError().text();
        return false;
    }
    guard.done = true;
    return true;
}

} // namespace

// Off unless the settings file says "1"; a missing key reads as an empty string and counts as off.
bool makesServerBackups()
{
    return QSettings(settingsPath(), QSettings::IniFormat).value(QLatin1String(kServerKey)).toString() == QLatin1String("1");
}

bool setMakesServerBackups(bool on, QString* error)
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(QLatin1String(kServerKey), on ? QStringLiteral("1") : QStringLiteral("0"));
    // QSettings may put off writing; sync forces it now, so that the status below tells whether
    // the file could be written.
    s.sync();
    if (s.status() != QSettings::NoError) {
        *error = QStringLiteral("无法写入设置文件 %1").arg(shown(settingsPath()));
        return false;
    }
    return true;
}

// Newest first, by the time in the name and not the file's own, so copying a dump does not change
// its place. The file filter is coarse; describe decides which names count.
QList<BackupFile> listServerBackups(const QString& folder)
{
    QList<BackupFile> out;
    for (const QFileInfo& info : QDir(folder).entryInfoList({ QStringLiteral("SRV_*.dump") }, QDir::Files)) {
        const BackupFile f = describe(info);
        if (f.isValid())
            out << f;
    }
    std::sort(out.begin(), out.end(), [](const BackupFile& a, const BackupFile& b) { return a.time > b.time; });
    return out;
}

bool checkServerBackup(const QString& path, QString* error)
{
    // pg_restore reads the whole archive (every table's data) into a script it throws away: a dump cut
    // short or damaged fails here.
    QString why;
    if (!runTool(QStringLiteral("pg_restore"), { QStringLiteral("-f"), QStringLiteral("/dev/null"), path }, nullptr, &why)) {
        *error = QStringLiteral("备份文件 %1 不完整或已损坏：%2").arg(shown(path), why);
        return false;
    }
    QString list;
    // Matches the orders' table in the archive's list of contents, whatever its schema. The space
    // after wx keeps longer names such as wxl from passing for it.
    static const QRegularExpression orders(QStringLiteral("TABLE DATA \\S+ wx "));
    if (!runTool(QStringLiteral("pg_restore"), { QStringLiteral("-l"), path }, &list, &why) || !list.contains(orders)) {
        *error = QStringLiteral("%1 不是本程序的数据库备份").arg(shown(path));
        return false;
    }
    return true;
}

// Counts the orders and finds the newest without restoring anything. The time falls back to the
// file's modification time when the name is not one of ours. On failure out may already hold part
// of the figures, so it is to be used only when this returns true.
bool summarizeServerBackup(const QString& path, BackupSummary* out, QString* error)
{
    *out = BackupSummary();
    const QFileInfo info(path);
    const BackupFile named = describe(info);
    out->time = named.isValid() ? named.time : info.lastModified();
    out->size = info.size();
    const QString program = tool(QStringLiteral("pg_restore"));
    if (program.isEmpty()) {
        *error = QStringLiteral("找不到 pg_restore（请安装 Debian 软件包 postgresql-client）");
        return false;
    }
    // The orders' rows as the dump holds them, read as they stream out: counted, the newest by ID kept.
    QProcess p;
    p.start(program, { QStringLiteral("--data-only"), QStringLiteral("--table=wx"), QStringLiteral("-f"), QStringLiteral("-"), path });
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("pg_restore 没有运行（%1）").arg(p.errorString());
        return false;
    }
    // Positions of the three columns, found by name because their order is the dump's. One not
    // found stays -1, for which QList::value gives an empty field instead of reading out of range.
    int id = -1;
    int zdbh = -1;
    int zdrq = -1;
    bool inRows = false;
    qint64 newest = -1;
    // Takes one output line at a time: before the COPY header lines are skipped, the header sets
    // the column positions, and the lines after it are orders until the end mark.
    auto take = [&](QByteArray line) {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!inRows) {
            if (!line.startsWith("COPY ") || !line.contains(" FROM stdin"))
                return;
            // The text between the brackets: from "COPY public.wx (id, zdbh) FROM stdin;" it takes
            // "id, zdbh", which makes id 0 and zdbh 1 once the blanks are trimmed.
            const QByteArray list = line.mid(line.indexOf('(') + 1, line.indexOf(')') - line.indexOf('(') - 1);
            const QList<QByteArray> columns = list.split(',');
            for (int i = 0; i < columns.size(); ++i) {
                const QByteArray c = columns.at(i).trimmed().toLower();
                id = c == "id" ? i : id;
                zdbh = c == "zdbh" ? i : zdbh;
                zdrq = c == "zdrq" ? i : zdrq;
            }
            inRows = true;
            return;
        }
        // A backslash and a dot alone end the rows. A value cannot look like this, since COPY
        // doubles the backslashes in data.
        if (line == "\\.") {
            inRows = false;
            return;
        }
        // Splitting at tabs is enough, because COPY writes a tab within a value as an escape.
        const QList<QByteArray> f = line.split('\t');
        ++out->orders;
        const qint64 n = f.value(id).toLongLong();
        // Compared by ID, as the rows of a dump come in no promised order. Starting from -1, the
        // first row with an ID of 0 or more is taken.
        if (n > newest) {
            newest = n;
            // COPY writes NULL as \N; an order without a date then shows empty brackets.
            const QByteArray date = f.value(zdrq) == "\\N" ? QByteArray() : f.value(zdrq);
            out->lastOrder = QString::fromUtf8(f.value(zdbh)) + QStringLiteral("（") + QString::fromUtf8(date) + QStringLiteral("）");
        }
    };
    for (;;) {
        // False means either that the output has ended or that nothing came for a minute; the
        // process state below tells them apart. The limit is on silence, not on the whole run, so
        // a large dump may take longer.
        const bool more = p.waitForReadyRead(60000);
        // Only whole lines are taken; a row cut by the end of a read waits in the buffer for its
        // rest.
        while (p.canReadLine())
            take(p.readLine());
        if (!more) {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
                *error = QStringLiteral("pg_restore 没有运行完");
                return false;
            }
            break;
        }
    }
    p.waitForFinished(5000);
    // A last line without a newline is not offered by canReadLine and is picked up here.
    if (const QByteArray rest = p.readAll(); !rest.isEmpty())
        take(rest);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("pg_restore 出错：%1").arg(Log::scrub(QString::fromUtf8(p.readAllStandardError()).trimmed()));
        return false;
    }
    return true;
}

// Makes a dump, checks it, records it as the last good one and removes expired ones. made is
// filled only on success and may be null.
bool makeServerBackup(BackupKind kind, const QDateTime& now, BackupFile* made, QString* error)
{
    const ServerSettings server = currentServer();
    if (server.host.isEmpty()) {
        *error = QStringLiteral("没有连接数据库服务器");
        return false;
    }
    const QString folder = backupFolder();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("备份失败：无法创建备份文件夹 %1").arg(shown(folder));
        return false;
    }
    const QString database = server.name;
    const QString stem = QStringLiteral("%1/SRV_%2_%3_%4").arg(folder, database, now.toString(kStamp), kindTag(kind));
    QString path = stem + QStringLiteral(".dump");
    // Two backups of one kind within the same second would share a name: the second gets -2, the
    // next -3, so an earlier dump is not overwritten.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.dump").arg(n);
    // Written under a name the listing does not match, and renamed only once checked, so a dump
    // broken off halfway does not appear as a backup.
    const QString part = path + QStringLiteral(".part");
    QString why;
    QString checked;
    const bool ok = runTool(QStringLiteral("pg_dump"),
                        QStringList { QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-f"), part }
                            + serverArgs(database),
                        nullptr, &why)
        && checkServerBackup(part, &checked) && QFile::rename(part, path);
    if (!ok) {
        QFile::remove(part);
        *error = QStringLiteral("服务器备份失败（%1）：%2").arg(shown(folder), why.isEmpty() ? checked : why);
        Log::error(QStringLiteral("服务器备份失败"), *error);
        return false;
    }
    const BackupFile f = describe(QFileInfo(path));
    // Recorded only after the check and the rename, so after a failed attempt serverBackupDueToday
    // still goes by the previous success.
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(QLatin1String(kLastGoodKey), f.path);
    s.setValue(QLatin1String(kLastTimeKey), f.time.toString(Qt::ISODate));
    s.sync();
    if (made)
        *made = f;
    Log::info(QStringLiteral("服务器备份完成"), QStringLiteral("%1，%2 字节").arg(shown(path)).arg(f.size));
    // The automatic ones go by their age, as the file's backups do.
    for (const BackupFile& old : expiredBackups(listServerBackups(folder), now, backupPrefs()))
        if (old.path != f.path)
            QFile::remove(old.path);
    return true;
}

// The last success as the settings remember it, invalid when no time is stored. The file may have
// been moved or deleted since: its size is then 0. The kind comes from the file name, Manual when
// that cannot be read.
BackupFile lastGoodServerBackup()
{
    QSettings s(settingsPath(), QSettings::IniFormat);
    BackupFile f;
    f.time = QDateTime::fromString(s.value(QLatin1String(kLastTimeKey)).toString(), Qt::ISODate);
    if (!f.time.isValid())
        return BackupFile();
    f.path = s.value(QLatin1String(kLastGoodKey)).toString();
    const BackupFile named = describe(QFileInfo(f.path));
    f.kind = named.isValid() ? named.kind : BackupKind::Manual;
    f.size = QFileInfo(f.path).size();
    return f;
}

// Compares days, not hours: a backup at 23:50 yesterday makes one due just after midnight. Backups
// of every kind count, as makeServerBackup records each of them.
bool serverBackupDueToday(const QDate& today)
{
    if (!makesServerBackups())
        return false;
    const BackupFile last = lastGoodServerBackup();
    return !last.isValid() || last.time.date() < today;
}

// The order of the steps is what protects the data: check the dump, make the safety dump, fill and
// complete the new database, then swap. safety is filled as soon as that dump exists, so the
// caller has it even when a later step fails.
bool restoreServerBackup(const QString& path, const QDateTime& now, BackupFile* safety, QString* error, const QString& user)
{
    if (!isOpen() || !isPostgres()) {
        *error = QStringLiteral("没有连接数据库服务器");
        return false;
    }
    if (!checkServerBackup(path, error))
        return false;
    // A database the server's set-up gave to an owner role cannot be replaced by the program's login, and
    // must not be: the login could otherwise swap in a database with a log of its own making.
    QSqlQuery owns(connection());
    if (!owns.exec(QStringLiteral("SELECT pg_has_role(current_user, datdba, 'USAGE') FROM pg_database "
                                  "WHERE datname = current_database()"))
        || !owns.next()) {
        *error = QStringLiteral("恢复已取消，当前数据没有改变：%1").arg(owns.lastError().text());
        return false;
    }
    if (!owns.value(0).toBool()) {
        *error = QStringLiteral("这个数据库属于服务器上的所有者角色，程序的数据库用户 %1 不能替换它。恢复已取消，当前数据"
                                "没有改变。请由管理员在服务器上恢复（见《安装与服务器》的“服务器的备份”）。")
                     .arg(currentServer().user);
        return false;
    }
    owns.finish();
    QString why;
    BackupFile before;
    if (!makeServerBackup(BackupKind::BeforeRestore, now, &before, &why)) {
        *error = QStringLiteral("无法先备份当前数据，恢复已取消。\n%1").arg(why);
        return false;
    }
    if (safety)
        *safety = before;
    const QString live = currentServer().name;
    // The names go into statements as identifiers: plain ones only.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,40}$"));
    if (!plain.match(live).hasMatch()) {
        *error = QStringLiteral("数据库名 %1 含有特殊字符，请用 pg_restore 手工恢复").arg(live);
        return false;
    }
    const QString stamp = now.toString(kStamp);
    // For a database named shop these are shop_restore_ and shop_old_, each with the same stamp,
    // which ties the two names of one restore together.
    const QString fresh = QStringLiteral("%1_restore_%2").arg(live, stamp);
    const QString old = QStringLiteral("%1_old_%2").arg(live, stamp);
    // Used once work on the server has begun: it also logs the failure, while the refusals above
    // only return their text.
    auto fail = [&](const QString& text) {
        *error = text;
        Log::error(QStringLiteral("服务器恢复失败"), text);
        return false;
    };
    // Into a new, empty database: the shop's own is untouched until the swap.
    {
        // CREATE, DROP and RENAME work from the postgres database, because PostgreSQL does not
        // drop or rename the database a session is connected to.
        SideConnection maintenance(QStringLiteral("postgres"));
        if (!maintenance.db().isOpen())
            return fail(QStringLiteral("恢复失败，当前数据没有改变：%1").arg(maintenance.db().lastError().text()));
        // template0 holds nothing added locally, so the dump's objects meet none already there,
        // and it allows the encoding to be chosen.
        if (!maintenance.exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(fresh), &why))
            return fail(QStringLiteral("恢复失败，当前数据没有改变（无法建立新的数据库，数据库用户需要 CREATEDB 权限）：%1").arg(why));
    }
    auto dropFresh = [&] {
        SideConnection maintenance(QStringLiteral("postgres"));
        QString ignored;
        maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(fresh), &ignored);
    };
    // One transaction that stops at the first error: the new database gets the whole dump or
    // nothing.
    if (!runTool(QStringLiteral("pg_restore"),
            QStringList { QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction") }
                + serverArgs(fresh) + QStringList { path },
            nullptr, &why)) {
        dropFresh();
        return fail(QStringLiteral("恢复失败，当前数据没有改变：%1").arg(why));
    }
    {
        SideConnection restored(fresh);
        const int version = restored.db().isOpen() ? schemaVersion(restored.db()) : -1;
        // From 1 to SchemaVersion is accepted, so with SchemaVersion 33 a dump of version 34 is
        // refused as newer. A failed connection gives -1 and falls under the other message.
        if (version < 1 || version > SchemaVersion) {
            // PostgreSQL refuses to drop a database that still has a session, so this one is
            // closed before dropFresh.
            restored.db().close();
            dropFresh();
            return fail(version > SchemaVersion
                    ? QStringLiteral("这份备份由更新版本的程序创建（版本 %1），当前数据没有改变").arg(version)
                    : QStringLiteral("这份备份不是本程序的数据库，当前数据没有改变"));
        }
        // The current users, rights and log go into the restored data before it takes the shop's place,
        // so that no history is lost and nobody is locked out by an older user list.
        const QStringList restoreRow = { now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), user,
            QStringLiteral("恢复备份"), shown(path),
            QStringLiteral("恢复服务器备份 %1，恢复前的数据已备份为 %2；用户、权限和操作日志保留恢复前的")
                .arg(shown(path), shown(before.path)) };
        if (!carryUsersAndLog(connection(), restored.db(), restoreRow, &why)) {
            restored.db().close();
            dropFresh();
            return fail(QStringLiteral("无法把当前用户和操作日志带入恢复的数据，恢复已取消，当前数据没有改变：%1").arg(why));
        }
    }
    // The swap: every connection to the shop's database goes (the other PCs reconnect to the restored one).
    const ServerSettings server = currentServer();
    // The program's own session has to end as well: a database with sessions cannot be renamed.
    closeDatabase();
    {
        SideConnection maintenance(QStringLiteral("postgres"));
        // Each step runs only if the one before succeeded, so the rename is not tried when the
        // other sessions could not be ended.
        const bool swapped = maintenance.db().isOpen()
            && maintenance.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' "
                                               "AND pid <> pg_backend_pid()")
                                    .arg(live),
                &why)
            && maintenance.exec(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(live, old), &why);
        // Nothing was renamed yet, so reopening by the same settings finds the shop's database
        // unchanged.
        if (!swapped) {
            QString reopen;
            openServer(server, &reopen);
            dropFresh();
            return fail(QStringLiteral("恢复失败，当前数据没有改变：%1").arg(why));
        }
        // Between the two renames no database bears the shop's name. If this one fails, the first
        // is taken back before reopening, so that the settings lead to the old data again.
        if (!maintenance.exec(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(fresh, live), &why)) {
            QString ignored;
            maintenance.exec(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(old, live), &ignored);
            QString reopen;
            openServer(server, &reopen);
            dropFresh();
            return fail(QStringLiteral("恢复失败，当前数据没有改变：%1").arg(why));
        }
    }
    QString reopen;
    // The restored data is in place from here on, so a failure is reported but not undone; the
    // former database is kept and named in the message.
    if (!openServer(server, &reopen))
        return fail(QStringLiteral("已恢复，但无法重新连接数据库：%1（恢复前的数据库保留为 %2）").arg(reopen, old));
    // The data of before is in the safety dump, checked: its database is not kept beside.
    {
        SideConnection maintenance(QStringLiteral("postgres"));
        QString ignored;
        // A failure here is ignored: the restore has succeeded, and a leftover database only takes
        // up space.
        maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(old), &ignored);
    }
    Log::info(QStringLiteral("已从服务器备份恢复"), shown(path));
    return true;
}

} // namespace Store
