// varnel-web: the technicians' phone pages, served from the shop's own database.
//   varnel-web --database FILE|postgresql://user@host:port/name [--listen ADDRESS] [--port N] ...
#include "app/Features.h"
#include "core/Rights.h"
#include "core/ShopSettings.h"
#include "intake/Photos.h"
#include "store/Database.h"
#include "store/Migrate.h"
#include "web/WebServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>

// Runs the phone pages as a console service: it checks the command line into Web::Options, opens
// the database, loads features and rights, starts the server and then stays in the event loop. The
// checks that need no database come first, so a mistyped option ends the program before the shop's
// data is touched. Each failure that main() detects is written to stderr and returns 2; once the
// loop runs, the exit code is the loop's own.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnel-web"));
    QTextStream err(stderr);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "The technicians' phone pages on the shop's own network: their orders, the job clock, 待料, photos and the\n"
        "workshop board. Opens the program's database (a file, or the shop's PostgreSQL server, its password\n"
        "from PGPASSWORD or the password file) and answers only private and loopback addresses by default."));
    cli.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("The shop's database file, or postgresql://user@host:port/name."), QStringLiteral("FILE|URL"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on (default: all of this machine's)."), QStringLiteral("ADDRESS"), QStringLiteral("0.0.0.0"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8080)."), QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("HTTPS: the shop's certificate (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("HTTPS: the certificate's private key (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption allowPublic(QStringLiteral("allow-public"), QStringLiteral("Also answer addresses outside the shop's network (behind a VPN, say)."));
    const QCommandLineOption photos(QStringLiteral("photos"), QStringLiteral("Where the intake photos are kept (default: YJZP beside a database file, as the program keeps them)."), QStringLiteral("DIR"));
    const QCommandLineOption shift(QStringLiteral("shift-hours"), QStringLiteral("How long a phone stays signed in (default 10)."), QStringLiteral("N"), QStringLiteral("10"));
    cli.addOptions({ database, listen, port, cert, key, allowPublic, photos, shift });
    // process() ends the program itself for --help and for options it does not know, so the code
    // below sees a command line that parsed.
    cli.process(app);

    if (!cli.isSet(database)) {
        err << "varnel-web: --database FILE|URL is required (see --help)\n";
        return 2;
    }
    Web::Options options;
    // setAddress() takes a literal IPv4 or IPv6 address and does no name lookup, so a host name
    // such as "localhost" ends here.
    if (!options.address.setAddress(cli.value(listen))) {
        err << "varnel-web: not an address: " << cli.value(listen) << '\n';
        return 2;
    }
    bool ok = false;
    const uint portNumber = cli.value(port).toUInt(&ok);
    // The range is checked while the number is still a uint, because the cast to quint16 below
    // would wrap: 65537 would turn into port 1. Zero is refused too, since binding to port 0 lets
    // the system pick any free port and the phones need a known one.
    if (!ok || portNumber == 0 || portNumber > 65535) {
        err << "varnel-web: not a port: " << cli.value(port) << '\n';
        return 2;
    }
    options.port = quint16(portNumber);
    options.shiftHours = cli.value(shift).toInt(&ok);
    // toInt() gives 0 for text that is not a number; ok and the lower bound both refuse it, so
    // "abc" and "0" end with the same message.
    if (!ok || options.shiftHours < 1 || options.shiftHours > 24) {
        err << "varnel-web: --shift-hours takes 1 to 24\n";
        return 2;
    }
    options.allowPublic = cli.isSet(allowPublic);
    // The two isSet() values differ exactly when one option is given without the other. Both
    // missing means plain HTTP, and options.tls then keeps its default value.
    if (cli.isSet(cert) != cli.isSet(key)) {
        err << "varnel-web: HTTPS needs both --cert and --key\n";
        return 2;
    }
    if (cli.isSet(cert)) {
        QFile c(cli.value(cert)), k(cli.value(key));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) {
            err << "varnel-web: cannot read the certificate or its key\n";
            return 2;
        }
        // fromData() returns the certificates found in the file in their order, so a PEM file
        // holding the shop's certificate followed by its intermediates is served as a whole chain.
        const QList<QSslCertificate> chain = QSslCertificate::fromData(c.readAll(), QSsl::Pem);
        QSslKey privateKey(k.readAll(), QSsl::Rsa, QSsl::Pem);
        if (privateKey.isNull())
            privateKey = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || privateKey.isNull()) {
            err << "varnel-web: the certificate or its key is not PEM\n";
            return 2;
        }
        options.tls = QSslConfiguration::defaultConfiguration();
        options.tls.setLocalCertificateChain(chain);
        options.tls.setPrivateKey(privateKey);
        // Applies to the other end of the connection: a phone's browser presents no certificate of
        // its own, so none is asked for.
        options.tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    Store::Endpoint at;
    QString error;
    // Fills `at` for either kind of database; at.server decides below between serverSettings and
    // file. With a server and no --photos, neither branch below sets a photo folder.
    if (!Store::parseEndpoint(cli.value(database), &at, &error)) {
        err << error << '\n';
        return 2;
    }
    // Photos go where the program on this PC keeps them: the data folder the file is in.
    if (cli.isSet(photos))
        Intake::setPhotoFolder(cli.value(photos));
    else if (!at.server)
        Intake::setPhotoFolder(QFileInfo(at.file).absolutePath() + QStringLiteral("/YJZP"));
    // The shop's own database or none: a missing file is never created here.
    if (!at.server && !QFileInfo(at.file).isFile()) {
        err << "varnel-web: no such database file: " << at.file << '\n';
        return 2;
    }
    if (!(at.server ? Store::openServer(at.serverSettings, &error) : Store::openDatabase(at.file, &error))) {
        err << error << '\n';
        return 2;
    }
    // Placed after the database is open and before the server starts, so that the first request
    // already meets the shop's features and rights.
    App::installFeatures();
    Rights::loadShopRights();

    Web::Server::installLogSink();
    Web::Server server(options);
    if (!server.start(&error)) {
        err << error << '\n';
        return 2;
    }
    // The desktop's 手机报工 screen shows where the phones find the service, and its QR code.
    ShopSettings::store(QStringLiteral("手机页面"), { { QStringLiteral("WebAddress"), server.address() } },
        { { QStringLiteral("WebAddress"), QStringLiteral("手机页面地址") } });
    // Flushed at once because stdout is buffered when it goes to a pipe or a log file, and exec()
    // below does not return while the service runs.
    QTextStream(stdout) << "varnel-web: " << server.address() << " (" << Store::databaseDescription() << ")\n"
                        << Qt::flush;
    return app.exec();
}
