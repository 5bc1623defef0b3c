/*
 * Copies a complete shop database from one connection to another and keeps the result only if both
 * sides agree. parseEndpoint turns text into an Endpoint, and migrate opens both ends under the
 * fixed names kFrom and kTo, which discardTarget also uses to find the target. openEnd checks the
 * source's version and builds the schema in the empty target. copyTable then moves the tables one
 * by one inside a transaction that is still open while counts and money totals are compared.
 * Errors travel as text, and the first step to fail stops the steps after it.
 */
#include "store/Migrate.h"

#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace Store
{

namespace
{

// These are names in Qt's process-wide list of connections. Adding a name again replaces the
// connection that has it, so only one migrate may run at a time.
const QString kFrom = QStringLiteral("varnel-migrate-from");
const QString kTo = QStringLiteral("varnel-migrate-to");
// Rows per INSERT. Each value takes a placeholder and both databases limit how many a statement
// may have: WX with its 30 columns already needs 100 * 30 = 3000.
constexpr int kBatch = 100;

bool exec(QSqlDatabase db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = sql + QLatin1Char('\n') + q.lastError().text();
    return false;
}

// `ok` is only ever set to false here, so the caller starts it as true and can check it once after
// several calls. The 0 returned on failure means nothing without it.
qint64 number(QSqlDatabase db, const QString& sql, bool* ok, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        *ok = false;
        *error = sql + QLatin1Char('\n') + q.lastError().text();
        return 0;
    }
    return q.value(0).toLongLong();
}

// Opens an end; `made` is set once a target has been created by this copy (and may be discarded).
bool openEnd(const Endpoint& end, const QString& name, bool target, bool* made, QString* error)
{
    const QString where = end.description();
    QSqlDatabase db;
    if (end.server) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(end.serverSettings.host);
        db.setPort(end.serverSettings.port);
        db.setDatabaseName(end.serverSettings.name);
        db.setUserName(end.serverSettings.user);
        db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=varnel-migrate"));
        // The server's SUM over BIGINT columns gives a numeric. Read as a 64-bit integer, the
        // totals migrate compares stay exact instead of passing through a double.
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionInt64);
    } else {
        const bool exists = QFileInfo::exists(end.file);
        if (target && exists) {
            *error = QStringLiteral("目标文件 %1 已存在，不会覆盖").arg(where);
            return false;
        }
        if (!target && !exists) {
            *error = QStringLiteral("找不到文件 %1").arg(where);
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(end.file);
        // Set before open(), because opening is what creates the file, and a failure after that
        // must still remove it. An existing file was refused above, so discardTarget never deletes
        // one that was there before.
        if (target)
            *made = true;
        if (!target)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    if (!db.open()) {
        *error = QStringLiteral("无法打开 %1：%2").arg(where, db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    // The server's set-up copies into the database as its owner, whose tables the login then works in.
    if (end.server && !end.serverSettings.role.isEmpty()) {
        // A role name cannot be bound as a value and goes into the SQL text, so only plain names
        // pass: one letter or underscore and up to 62 more characters, 63 being PostgreSQL's usual
        // limit. "shop_owner" passes, "Shop" and "shop-1" do not.
        static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
        if (!plain.match(end.serverSettings.role).hasMatch()) {
            *error = QStringLiteral("角色名 %1 只能用小写字母、数字和下划线").arg(end.serverSettings.role);
            return false;
        }
        if (!q.exec(QStringLiteral("SET ROLE \"%1\"").arg(end.serverSettings.role))) {
            *error = QStringLiteral("无法打开 %1：%2").arg(where, q.lastError().text());
            return false;
        }
    }
    if (target) {
        const QString count = end.server
            ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()")
            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master");
        bool ok = true;
        // A new SQLite file has no rows in sqlite_master, and a server schema must have no tables.
        // `made` is still false here, so a database refused as not empty is not touched by
        // discardTarget.
        if (number(db, count, &ok, error) != 0 || !ok) {
            if (ok)
                *error = QStringLiteral("目标数据库 %1 不是空的，不会写入").arg(where);
            return false;
        }
        *made = true;
        // Must come before createSchema, which opens a transaction: SQLite cannot switch to WAL
        // inside one.
        if (!end.server && !exec(db, QStringLiteral("PRAGMA journal_mode=WAL"), error))
            return false;
        return createSchema(db, error);
    }
    const int version = schemaVersion(db);
    // The version must match exactly, since copyTable selects the columns of the current schema by
    // name. The look for WX catches a foreign file that happens to carry the same number.
    if (version != SchemaVersion || !db.tables().contains(QStringLiteral("WX"), Qt::CaseInsensitive)) {
        *error = version > SchemaVersion ? QStringLiteral("%1 由更新版本的程序创建（版本 %2）").arg(where).arg(version)
            : version > 0
            ? QStringLiteral("%1 是旧版本（%2）：请先用本程序打开一次，升级后再复制").arg(where).arg(version)
            : QStringLiteral("%1 不是本程序的数据库").arg(where);
        return false;
    }
    return true;
}

// Undoes what the copy made of the target: a new file goes, the tables made on the server are dropped.
void discardTarget(const Endpoint& to)
{
    if (!to.server) {
        // Closed first: an open file cannot be deleted on Windows, and SQLite may keep -wal and
        // -shm files beside it while a connection lasts.
        QSqlDatabase::database(kTo, false).close();
        for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(to.file + suffix);
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(kTo, false);
    QString ignored;
    // The schema was committed by createSchema on its own, so a rollback alone does not undo it.
    // It is still needed first, as PostgreSQL refuses every statement in a failed transaction
    // until that is rolled back.
    db.rollback();
    for (const Table& t : tables())
        exec(db, QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(QLatin1String(t.name)), &ignored);
    for (const char* extra : { "WXTJ", "SKTJ", "KHSS", "VARNEL_SCHEMA" })
        exec(db, QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(QLatin1String(extra)), &ignored);
    for (const char* function : { "WXTJ_APPLY", "SKTJ_APPLY", "KHSS_KH", "KHSS_CL", "RZ_APPEND_ONLY", "WXL_CBJ", "BHJL_REMEMBER",
             "VARNEL_CLEAR_ORDERS", "YH_LOGGED" })
        exec(db, QStringLiteral("DROP FUNCTION IF EXISTS %1() CASCADE").arg(QLatin1String(function)), &ignored);
}

// Streams one table in batches. For DW with 250 rows of 3 columns, the prepared 100-row INSERT
// runs twice with 300 values each, and the last flush prepares a 50-row one for the remaining 150.
// An empty table inserts nothing and succeeds.
bool copyTable(QSqlDatabase from, QSqlDatabase to, const Table& t, QString* error)
{
    const QStringList columns = columnNames(QLatin1String(t.name));
    const QString list = columns.join(QStringLiteral(", "));
    // IDs are copied, not issued anew, so references such as WXLJS.WXLID still fit. Their order
    // matters to the target's triggers: the one on SK looks up the receipt a reversal names, which
    // has to be there already. GS has no ID and is read in any order.
    const bool hasId = columns.contains(QStringLiteral("ID"));
    QSqlQuery read(from);
    read.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT %1 FROM %2%3")
                               .arg(list, QLatin1String(t.name), hasId ? QStringLiteral(" ORDER BY ID") : QString());
    if (!read.exec(select)) {
        *error = select + QLatin1Char('\n') + read.lastError().text();
        return false;
    }
    const QString row = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
        + QLatin1Char(')');
    auto insertSql = [&](int rows) {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(QLatin1String(t.name), list, QStringList(rows, row).join(QLatin1Char(',')));
    };
    QSqlQuery full(to);
    if (!full.prepare(insertSql(kBatch))) {
        *error = full.lastError().text();
        return false;
    }
    QVariantList pending;
    auto flush = [&](bool whole) {
        const int rows = int(pending.size() / columns.size());
        if (rows == 0)
            return true;
        QSqlQuery partial(to);
        QSqlQuery& q = whole ? full : partial;
        if (!whole && !q.prepare(insertSql(rows))) {
            *error = q.lastError().text();
            return false;
        }
        // Values lie row after row, matching the placeholders: column c of row r is at r *
        // columns.size() + c.
        for (int i = 0; i < pending.size(); ++i)
            q.bindValue(i, pending.at(i));
        if (!q.exec()) {
            *error = QStringLiteral("%1：%2").arg(QLatin1String(t.name), q.lastError().text());
            return false;
        }
        pending.clear();
        return true;
    };
    while (read.next()) {
        for (int c = 0; c < columns.size(); ++c)
            pending << read.value(c);
        // Whole rows are added, so the size meets this limit exactly and `full` always gets the
        // number of values it was prepared for.
        if (pending.size() == kBatch * columns.size() && !flush(true))
            return false;
    }
    // next() returns false at the end of the rows and on a read error alike; without this check a
    // broken read would pass for a shorter table.
    if (read.lastError().isValid()) {
        *error = read.lastError().text();
        return false;
    }
    return flush(false);
}

} // namespace

QString Endpoint::description() const
{
    if (!server)
        return file;
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(serverSettings.user, serverSettings.host)
        .arg(serverSettings.port)
        .arg(serverSettings.name);
}

// Text without one of the two prefixes is taken as a file path, and whether the file exists is
// left to openEnd. When this returns false, `out` has not been changed.
bool parseEndpoint(const QString& text, Endpoint* out, QString* error)
{
    if (!text.startsWith(QLatin1String("postgresql://")) && !text.startsWith(QLatin1String("postgres://"))) {
        out->server = false;
        out->file = text;
        return true;
    }
    const QUrl url(text);
    // The path includes its leading slash: "/" alone names no database, while "/shop" passes and
    // becomes "shop" below.
    if (!url.isValid() || url.host().isEmpty() || url.path().size() < 2) {
        *error = QStringLiteral("无法识别的数据库地址：%1（应为 postgresql://用户@主机:端口/数据库名）").arg(text);
        return false;
    }
    if (!url.password().isEmpty()) {
        *error = QStringLiteral("地址中不能写密码：请把密码放在 .pgpass 文件或 PGPASSWORD 环境变量中");
        return false;
    }
    out->server = true;
    out->serverSettings.host = url.host();
    out->serverSettings.port = url.port(5432);
    out->serverSettings.name = url.path().mid(1);
    // Without a user in the address PGUSER is taken, then USER; if neither is set the name stays
    // empty.
    out->serverSettings.user = url.userName().isEmpty() ? qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"))
                                                        : url.userName();
    // A socket folder, as libpq writes it: ?host=/var/run/postgresql.
    const QString socket = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
    if (!socket.isEmpty())
        out->serverSettings.host = socket;
    return true;
}

bool migrate(const Endpoint& from, const Endpoint& to, QStringList* report, QString* error)
{
    bool ok = false;
    {
        QString why;
        bool targetMade = false;
        bool sourceMade = false;
        ok = openEnd(from, kFrom, false, &sourceMade, &why) && openEnd(to, kTo, true, &targetMade, &why);
        // The false keeps Qt from trying again to open a connection that openEnd could not open.
        QSqlDatabase src = QSqlDatabase::database(kFrom, false);
        QSqlDatabase dst = QSqlDatabase::database(kTo, false);
        // One read transaction on the source: the copy is the shop as of one moment.
        ok = ok && src.transaction() && dst.transaction();
        if (ok) {
            // The seed rows of the new schema make way for the shop's own.
            for (const char* seeded : { "GS", "DW", "FKFS", "GSDJ", "BDJS" })
                ok = ok && exec(dst, QStringLiteral("DELETE FROM %1").arg(QLatin1String(seeded)), &why);
            // The numbering memory last: the copied rows' triggers have filled it meanwhile, and the
            // source's own memory (numbers of records deleted long ago) replaces that.
            // The users come as they are, with the log that already tells of them: the rule that a
            // user changes only with a log row of its own is set aside for the copy and made again.
            for (const QString& sql : dropUserGuardSql(dst))
                ok = ok && exec(dst, sql, &why);
            // Tables kept by triggers, such as WXTJ, SKTJ and KHSS, are not in tables(): the
            // target's own triggers fill them as these rows arrive.
            for (const Table& t : tables())
                ok = ok && (qstrcmp(t.name, "BHJL") == 0 || copyTable(src, dst, t, &why));
            // BM is unique, so the rows the triggers made must go before the source's come in. If
            // the highest customer code left is 00115 but the source remembers 00120, the triggers
            // alone would leave 00115 and 00116 could be issued again.
            ok = ok && exec(dst, QStringLiteral("DELETE FROM BHJL"), &why)
                && copyTable(src, dst, *table(QStringLiteral("BHJL")), &why);
            // Made again in the same transaction, so the copied rows cannot be committed without
            // the guard.
            for (const QString& sql : userGuardSql(dst))
                ok = ok && exec(dst, sql, &why);
            // The server's ID counters continue after the copied rows.
            if (ok && to.server)
                for (const Table& t : tables())
                    if (hasColumn(QLatin1String(t.name), QStringLiteral("ID")))
                        ok = ok
                            && exec(dst,
                                QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), "
                                               "COALESCE((SELECT MAX(ID) FROM %1), 0) + 1, false)")
                                    .arg(QLatin1String(t.name).toString().toLower()),
                                &why);
        }
        // Both sides counted and added up before anything is kept.
        QStringList lines;
        QStringList differences;
        for (const Table& t : tables()) {
            if (!ok)
                break;
            const QString name = QLatin1String(t.name);
            QString line;
            // Both transactions are still open, so the target's count includes its uncommitted
            // rows. A failed query leaves `ok` false even if the next one succeeds.
            const qint64 a = number(src, QStringLiteral("SELECT COUNT(*) FROM %1").arg(name), &ok, &why);
            const qint64 b = number(dst, QStringLiteral("SELECT COUNT(*) FROM %1").arg(name), &ok, &why);
            line = QStringLiteral("%1 %2：%3 行 → %4 行").arg(name, QString::fromUtf8(t.caption)).arg(a).arg(b);
            if (a != b)
                differences << line;
            for (const Column& c : t.columns) {
                if (c.kind != Kind::Money || !ok)
                    continue;
                const QString sum = QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM %2").arg(QLatin1String(c.name), name);
                const qint64 x = number(src, sum, &ok, &why);
                const qint64 y = number(dst, sum, &ok, &why);
                // Money is stored in ten-thousandths: 1234567 is shown as 123.4567, the remainder
                // padded to four digits. The comparison below uses the raw numbers, not this text.
                const QString money = QStringLiteral("%1 合计 %2.%3 → %4.%5")
                                          .arg(QLatin1String(c.name))
                                          .arg(x / 10000)
                                          .arg(qAbs(x % 10000), 4, 10, QLatin1Char('0'))
                                          .arg(y / 10000)
                                          .arg(qAbs(y % 10000), 4, 10, QLatin1Char('0'));
                line += QStringLiteral("，") + money;
                if (x != y)
                    differences << name + QLatin1Char(' ') + money;
            }
            lines << line;
        }
        if (ok && !differences.isEmpty()) {
            why = QStringLiteral("复制后两边不一致，没有保留：\n") + differences.join(QLatin1Char('\n'));
            ok = false;
        }
        if (ok && !dst.commit()) {
            why = dst.lastError().text();
            ok = false;
        }
        // Nothing was written to the source; this only ends its read transaction.
        src.rollback();
        if (!ok) {
            if (targetMade)
                discardTarget(to);
            *error = why;
        } else if (report) {
            *report = lines;
        }
        src.close();
        dst.close();
    }
    // Qt wants no QSqlDatabase or query of a connection left when it is removed, which is why
    // `src` and `dst` live in the block above.
    QSqlDatabase::removeDatabase(kFrom);
    QSqlDatabase::removeDatabase(kTo);
    return ok;
}

} // namespace Store
