#include "TestSupport.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

namespace
{

QString clusterFolder()
{
    QFile f(qEnvironmentVariable("VARNEL_PG_CLUSTER") + "/cluster");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

void writeFile(const QString& path, const QByteArray& bytes, bool ownerOnly = false)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (ownerOnly)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// tools/server-setup.sh on a cluster of the test's own: the role, its database, the LAN rule and the lines
// for a PC's KVSet.ini, and then a PC that follows them connects with the password and gets its tables.
class TestServerSetup : public QObject
{
    Q_OBJECT
private slots:
    void setupLetsAPcConnect()
    {
        if (!TempDatabase::onServer())
            QSKIP("sets up its own server (the PostgreSQL run)");
        const Store::ServerSettings super = TempDatabase::server("postgres");
        const QString cluster = clusterFolder();
        QVERIFY(!cluster.isEmpty());
        QTemporaryDir dir;
        writeFile(dir.path() + "/pw", "店里的密码-2024\n", true);
        const QString script = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../tools/server-setup.sh");
        const QString pgscript = qEnvironmentVariable("VARNEL_PG_SCRIPT");
        const QString clusterEnv = qEnvironmentVariable("VARNEL_PG_CLUSTER");

        auto runSetup = [&](QString* out) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VARNEL_SETUP_CONFDIR", cluster + "/data");
            env.insert("VARNEL_SETUP_PSQL",
                QString("psql -h %1 -p %2 -U %3 -d postgres").arg(super.host).arg(super.port).arg(super.user));
            env.insert("VARNEL_SETUP_RESTART", QString("'%1' halt '%2' && '%1' resume '%2'").arg(pgscript, clusterEnv));
            p.setProcessEnvironment(env);
            p.start("bash", { script, "--no-install", "--db", "shopdb", "--user", "shopuser", "--subnet", "127.0.0.0/8",
                                "--port", QString::number(super.port), "--password-file", dir.path() + "/pw" });
            if (!p.waitForFinished(120000))
                return false;
            *out = QString::fromUtf8(p.readAllStandardOutput());
            if (p.exitCode() != 0)
                qWarning("%s", p.readAllStandardError().constData());
            return p.exitCode() == 0;
        };
        QString printed;
        QVERIFY(runSetup(&printed));
        // Again: nothing doubles.
        QVERIFY(runSetup(&printed));

        QFile hba(cluster + "/data/pg_hba.conf");
        QVERIFY(hba.open(QIODevice::ReadOnly));
        const QString rules = QString::fromUtf8(hba.readAll());
        QCOMPARE(rules.count("host    shopdb    shopuser    127.0.0.0/8    scram-sha-256"), 1);
        QVERIFY(rules.indexOf("shopuser") < rules.indexOf("host    all"));

        // The printed [DB] block is what a PC's KVSet.ini takes, with the server's address.
        const QRegularExpression block("\\[DB\\]\\n(?:[A-Za-z]+=[^\\n]*\\n)+");
        const QString lines = block.match(printed).captured(0);
        QVERIFY2(!lines.isEmpty(), qPrintable(printed));
        QVERIFY(!printed.contains("店里的密码"));
        Store::setSettingsPath(dir.path() + "/KVSet.ini");
        writeFile(Store::settingsPath(), QString(lines).replace(QRegularExpression("Host=[^\\n]*"), "Host=" + super.host).toUtf8());
        Store::ServerSettings pc;
        bool usesServer = false;
        QString error;
        QVERIFY(Store::configuredServer(&pc, &usesServer, &error));
        QVERIFY(usesServer);
        QCOMPARE(pc.name, QString("shopdb"));
        QCOMPARE(pc.user, QString("shopuser"));
        QCOMPARE(pc.port, super.port);

        // The PC's own password file, as the script tells: the program connects and makes its tables.
        const QByteArray before = qgetenv("PGPASSFILE");
        writeFile(dir.path() + "/pgpass",
            QString("%1:%2:shopdb:shopuser:店里的密码-2024\n").arg(super.host).arg(super.port).toUtf8(), true);
        qputenv("PGPASSFILE", QFile::encodeName(dir.path() + "/pgpass"));
        const bool opened = Store::openServer(pc, &error);
        QVERIFY2(opened, qPrintable(error));
        QCOMPARE(QueryCount("SELECT * FROM GS"), 1);
        Store::closeDatabase();
        // A wrong password is refused.
        writeFile(dir.path() + "/pgpass", QString("*:*:shopdb:shopuser:wrong\n").toUtf8(), true);
        QVERIFY(!Store::openServer(pc, &error));
        QVERIFY2(error.contains("密码不对"), qPrintable(error));
        qputenv("PGPASSFILE", before);
    }
};

QTEST_GUILESS_MAIN(TestServerSetup)
#include "test_server_setup.moc"
