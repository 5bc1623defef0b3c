// Copies a shop between a SQLite file and a PostgreSQL database, either way, and checks the copy.
//   varnel-migrate FROM TO
// FROM and TO are a file path or postgresql://user@host:port/name; the password comes from PGPASSWORD or
// the libpq password file (~/.pgpass, PGPASSFILE). TO must be a new file or an empty database.
#include "store/Migrate.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 || args.contains(QStringLiteral("--help"))) {
        err << "usage: varnel-migrate FROM TO\n"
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
