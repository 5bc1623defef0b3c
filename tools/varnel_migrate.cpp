// Copies a shop between a SQLite file and a PostgreSQL database, either way, and checks the copy.
//   varnel-migrate FROM TO
// FROM and TO are a file path or postgresql://user@host:port/name; the password comes from PGPASSWORD or
// the libpq password file (~/.pgpass, PGPASSFILE). TO must be a new file or an empty database.
//   varnel-migrate --schema postgresql://user@host:port/name [--role OWNER] [--backups DIR]
// creates the schema on an empty server database, or brings an older one to this version after a
// checked dump into DIR, acting as OWNER once signed in: how the server's set-up keeps the tables its
// owner's while the program's login only works in them. A socket folder is given as ?host=/run/postgresql.
#include "store/Database.h"
#include "store/Migrate.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace
{

int schemaOnly(QStringList args, QTextStream& out, QTextStream& err)
{
    QString role, backups = QDir::homePath() + QStringLiteral("/varnel-server");
    for (const auto& [option, value] : { std::pair { QStringLiteral("--role"), &role }, { QStringLiteral("--backups"), &backups } }) {
        const int at = args.indexOf(option);
        if (at >= 0 && at + 1 < args.size()) {
            *value = args.at(at + 1);
            args.remove(at, 2);
        }
    }
    Store::Endpoint end;
    QString error;
    if (args.size() != 1 || !Store::parseEndpoint(args.first(), &end, &error) || !end.server) {
        err << (error.isEmpty() ? QStringLiteral("--schema 要一个服务器地址 postgresql://用户@主机:端口/数据库名") : error) << '\n';
        return 2;
    }
    end.serverSettings.role = role;
    // The dump taken before an upgrade goes to the backups folder, with the settings the dump keeps.
    if (!QDir().mkpath(backups)) {
        err << "无法创建备份文件夹 " << backups << '\n';
        return 1;
    }
    Store::setSettingsPath(backups + QStringLiteral("/KVSet.ini"));
    if (!Store::openServer(end.serverSettings, &error)) {
        err << error << '\n';
        return 1;
    }
    Store::closeDatabase();
    out << "数据库 " << end.serverSettings.name << " 的表结构是版本 " << Store::SchemaVersion << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--schema"))
        return schemaOnly(args.mid(1), out, err);
    QString role;
    if (const int at = args.indexOf(QStringLiteral("--role")); at >= 0 && at + 1 < args.size()) {
        role = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() != 2 || args.contains(QStringLiteral("--help"))) {
        err << "usage: varnel-migrate FROM TO\n"
               "       varnel-migrate --schema postgresql://user@host:port/name [--role OWNER] [--backups DIR]\n"
               "  --role: act as that role on the server once signed in (the tables' owner)\n"
               "  FROM, TO: a SQLite file (Data/DB.db) or postgresql://user@host:port/name\n"
               "  The password comes from PGPASSWORD or the password file (~/.pgpass, PGPASSFILE).\n"
               "  TO must be a new file or an empty database; the copy is checked (row counts, money totals)\n"
               "  and kept only when both sides agree.\n";
        return 2;
    }
    Store::Endpoint from, to;
    QString error;
    if (!Store::parseEndpoint(args.at(0), &from, &error) || !Store::parseEndpoint(args.at(1), &to, &error)) {
        err << error << '\n';
        return 2;
    }
    from.serverSettings.role = to.serverSettings.role = role;
    QStringList report;
    if (!Store::migrate(from, to, &report, &error)) {
        err << "复制失败，目标没有改变：" << error << '\n';
        return 1;
    }
    out << "已复制 " << from.description() << " → " << to.description() << "，两边一致：\n";
    for (const QString& line : report)
        out << "  " << line << '\n';
    return 0;
}
