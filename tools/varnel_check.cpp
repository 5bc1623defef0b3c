// varnel-check: whether a shop's database holds what the program's own writes would have left.
//   varnel-check FILE|postgresql://user@host:port/name
// Exit 0 when consistent; otherwise one line per fault on standard output and exit 1 (2: not opened).
#include "check/Consistency.h"
#include "store/Database.h"
#include "store/Migrate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args.contains(QStringLiteral("--help"))) {
        err << "usage: varnel-check FILE|postgresql://user@host:port/name\n"
               "  Checks that every total, search row and balance the program keeps equals what its orders,\n"
               "  receipts and ledgers imply. Exit 0 when consistent, otherwise one line per fault.\n"
               "  The password of a server comes from PGPASSWORD or the password file (~/.pgpass, PGPASSFILE).\n";
        return 2;
    }
    Store::Endpoint at;
    QString error;
    if (!Store::parseEndpoint(args.at(0), &at, &error)) {
        err << error << '\n';
        return 2;
    }
    // Opening never creates: a missing file is no shop.
    if (!at.server && !QFileInfo(at.file).isFile()) {
        err << "No such database file: " << at.file << '\n';
        return 2;
    }
    if (!(at.server ? Store::openServer(at.serverSettings, &error) : Store::openDatabase(at.file, &error))) {
        err << error << '\n';
        return 2;
    }
    const QStringList faults = Consistency::check(Store::connection());
    Store::closeDatabase();
    for (const QString& line : faults)
        out << line << '\n';
    return faults.isEmpty() ? 0 : 1;
}
