/*
 * Checks that Store::openServer honours each TLS mode, using certificates made during the run with
 * the openssl command. The set-up creates two CAs and one server certificate, installs the
 * certificate in the cluster's data folder, turns TLS on, then creates a database and a password
 * file covering both host names. Each data row opens that database with its own mode, host and CA
 * file, and either connects encrypted or is refused with the expected texts. The clean-up puts
 * PGPASSFILE back before it drops the database.
 */
#include "TestSupport.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString clusterFolder()
{
    // The file holds the folder's path as text. Trimming drops the line end, and a file that
    // cannot be opened gives an empty string.
    QFile f(qEnvironmentVariable("VARNEL_PG_CLUSTER") + "/cluster");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

bool openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start("openssl", args);
    // waitForFinished is false on a timeout and also when the program could not start, so the exit
    // code is looked at only after the process has ended.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A CA, and a key with a certificate for `names` signed by it, in `dir` as <stem>.crt / <stem>.key.
bool makeCa(const QString& dir, const QString& stem)
{
    return openssl({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + stem, "-keyout",
                       stem + ".key", "-out", stem + ".crt" },
        dir);
}
bool makeServerCert(const QString& dir, const QString& ca, const QString& stem, const QString& names)
{
    // The names go into an extension file because `openssl x509 -req` does not by default copy
    // extensions from the request. `names` is in openssl's own form, such as DNS:localhost.
    QFile ext(dir + "/" + stem + ".ext");
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write(("subjectAltName=" + names + "\n").toUtf8());
    // Closed here so that the text is on disk before openssl, a separate process, reads it.
    ext.close();
    return openssl({ "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", stem + ".key", "-out",
                       stem + ".csr" },
               dir)
        && openssl({ "x509", "-req", "-in", stem + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key", "-CAcreateserial",
                       "-days", "2", "-extfile", stem + ".ext", "-out", stem + ".crt" },
            dir);
}

} // namespace

// The server connection against a cluster of the test's own with TLS on and a certificate of a CA made
// here: verify-full takes the server only under the name its certificate bears and from that CA.
class TestServerTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Empty until the set-up has created the database, which is how the clean-up knows whether
    // there is one to drop.
    QString m_database;
    // The PGPASSFILE value found at the start, put back at the end.
    QByteArray m_pass;

private slots:
    void initTestCase()
    {
        if (!TempDatabase::onServer())
            QSKIP("runs against a cluster of its own (the PostgreSQL run)");
        const QString data = clusterFolder() + "/data";
        QVERIFY(QFileInfo(data).isDir());
        const QString dir = m_dir.path();
        QVERIFY(makeCa(dir, "shopca") && makeCa(dir, "otherca"));
        QVERIFY(makeServerCert(dir, "shopca", "server", "DNS:localhost"));
        // The server reads its certificate and key from its own folder, the key readable by it alone.
        struct stat owner {};
        // The data folder belongs to the account the server runs as, so its owner is the one the
        // copied files are given to.
        QCOMPARE(::stat(QFile::encodeName(data).constData(), &owner), 0);
        for (const char* name : { "server.crt", "server.key" }) {
            const QString to = data + "/" + name;
            // QFile::copy does not overwrite, so files left by an earlier run have to go first.
            QFile::remove(to);
            QVERIFY(QFile::copy(dir + "/" + name, to));
            QVERIFY(QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(::chown(QFile::encodeName(to).constData(), owner.st_uid, owner.st_gid), 0);
        }
        const Store::ServerSettings super = TempDatabase::server("postgres");
        {
            // This scope ends before removeDatabase because Qt wants no QSqlDatabase or QSqlQuery
            // still using a connection that is being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "tls-admin");
            db.setHostName(super.host);
            db.setPort(super.port);
            db.setUserName(super.user);
            db.setDatabaseName("postgres");
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            for (const char* sql : { "ALTER SYSTEM SET ssl_cert_file = 'server.crt'",
                     "ALTER SYSTEM SET ssl_key_file = 'server.key'", "ALTER SYSTEM SET ssl = on", "SELECT pg_reload_conf()" })
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            // pg_reload_conf only signals the server and returns at once, so the setting is polled
            // for up to ten seconds.
            QTRY_VERIFY_WITH_TIMEOUT(q.exec("SHOW ssl") && q.next() && q.value(0).toString() == "on", 10000);
        }
        QSqlDatabase::removeDatabase("tls-admin");
        QString error;
        m_database = TempDatabase::createServerDatabase(&error);
        QVERIFY2(!m_database.isEmpty(), qPrintable(error));
        // The password under both names the test connects by.
        m_pass = qgetenv("PGPASSFILE");
        QFile cluster(QString::fromLocal8Bit(m_pass));
        QVERIFY(cluster.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(cluster.readAll()).trimmed();
        QFile both(dir + "/pgpass");
        QVERIFY(both.open(QIODevice::WriteOnly));
        both.write((line + "\n" + QString(line).replace("127.0.0.1:", "localhost:") + "\n").toUtf8());
        both.close();
        // libpq ignores a password file that group or others can read.
        both.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(dir + "/pgpass"));
    }

    void cleanupTestCase()
    {
        // PostgreSQL will not drop a database that still has a session, so the connection closes
        // first.
        Store::closeDatabase();
        if (!m_pass.isEmpty())
            qputenv("PGPASSFILE", m_pass);
        if (!m_database.isEmpty())
            TempDatabase::dropServerDatabase(m_database);
    }

    void connectsOnlyToTheCertifiedServer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("refusal"); // empty: connects, encrypted
        QTest::addColumn<QString>("cause"); // what the server's library names
        // The program's message is the same for a wrong name and a foreign CA; the `cause` column
        // tells the two apart.
        const QString forged = "的证书没有通过核对（不是 CA 证书签发的，或与主机名不符）：连接可能被冒充，已拒绝";
        QTest::newRow("verify-full, its name") << "verify-full" << "localhost" << "shopca.crt" << "" << "";
        // The address reaches the same server, but the certificate bears only DNS:localhost.
        QTest::newRow("verify-full, another name")
            << "verify-full" << "127.0.0.1" << "shopca.crt" << forged << "does not match host name";
        QTest::newRow("verify-full, another CA")
            << "verify-full" << "localhost" << "otherca.crt" << forged << "certificate verify failed";
        // none.crt is never created.
        QTest::newRow("verify-full, CA missing")
            << "verify-full" << "localhost" << "none.crt" << "找不到用来核对服务器证书的 CA 证书文件" << "root certificate file";
        QTest::newRow("require") << "require" << "127.0.0.1" << "" << "" << "";
        QTest::newRow("prefer") << "prefer" << "127.0.0.1" << "" << "" << "";
    }
    void connectsOnlyToTheCertifiedServer()
    {
        QFETCH(QString, mode);
        QFETCH(QString, host);
        QFETCH(QString, ca);
        QFETCH(QString, refusal);
        QFETCH(QString, cause);
        Store::ServerSettings s = TempDatabase::server(m_database);
        s.host = host;
        s.sslMode = mode;
        s.sslRootCert = ca.isEmpty() ? QString() : m_dir.path() + "/" + ca;
        QString error;
        const bool opened = Store::openServer(s, &error);
        if (refusal.isEmpty()) {
            QVERIFY2(opened, qPrintable(error));
            QVERIFY(Store::connectionEncrypted());
            QCOMPARE(QueryCount("SELECT * FROM GS"), 1);
        } else {
            QVERIFY(!opened);
            QVERIFY2(error.contains(refusal) && error.contains(cause), qPrintable(error));
            // A refused attempt must leave no connection open behind it.
            QVERIFY(!Store::isOpen());
        }
        Store::closeDatabase();
    }
};

QTEST_GUILESS_MAIN(TestServerTls)
#include "test_server_tls.moc"
