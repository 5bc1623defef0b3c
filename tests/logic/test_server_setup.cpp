/*
 * Runs tools/server-setup.sh against a test cluster and then uses the resulting database as a
 * shop's PC would. The script's printed lines are turned into the PC's settings by the first test,
 * and later tests connect with those; one test also leaves a dump that the next restores. The
 * tests therefore depend on running in the order they are declared. PGPASSFILE is the switch
 * between the two identities: it names either the superuser's password file or the PC's, and must
 * be set before a connection is opened.
 */
#include "TestSupport.h"
#include "core/Audit.h"
#include "core/Clock.h"
#include "core/SystemInit.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerBackup.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The path stands in a file named cluster inside the folder given by the environment. An
// unreadable file gives an empty string, on which initTestCase stops.
QString clusterFolder()
{
    QFile f(qEnvironmentVariable("VARNEL_PG_CLUSTER") + "/cluster");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// A failed QVERIFY leaves only this helper: the test is marked as failed, but the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes, bool ownerOnly = false)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Needed for password files, since libpq on Unix ignores one that the group or others can
    // read.
    if (ownerOnly)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// tools/server-setup.sh on a cluster of the test's own: the login, the owner role, the database, the
// tables made by the owner, the LAN rule and the lines for a PC's KVSet.ini; then a PC that follows them
// connects with the password and does its work, but cannot change the tables themselves nor rewrite the log.
class TestServerSetup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Store::ServerSettings m_super;
    // Filled by setupLetsAPcConnect from the printed lines; the tests after it connect with this.
    Store::ServerSettings m_pc;
    // Holds the output of the second set-up run, which overwrites that of the first.
    QString m_printed;
    // The path of the superuser's password file, as PGPASSFILE gave it at the start, not a
    // password.
    QByteArray m_superPass;
    // The path of the backup made in dailyWorkWithTheLogin, empty until that test has got through.
    QString m_dump;

    // Steers the script by environment variables and waits for it. True means it ended in time
    // with exit code 0. On a non-zero exit the output is still handed over; on a timeout it is
    // left as it was.
    bool runSetup(const QStringList& extra, QString* out, const QString& db = "shopdb")
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString pgscript = qEnvironmentVariable("VARNEL_PG_SCRIPT");
        const QString clusterEnv = qEnvironmentVariable("VARNEL_PG_CLUSTER");
        // The script gets the superuser's password file whichever one the test itself is using at
        // that moment.
        env.insert("PGPASSFILE", QString::fromLocal8Bit(m_superPass));
        env.insert("VARNEL_SETUP_CONFDIR", clusterFolder() + "/data");
        env.insert("VARNEL_SETUP_PSQL",
            QString("psql -h %1 -p %2 -U %3 -d postgres").arg(m_super.host).arg(m_super.port).arg(m_super.user));
        // The cluster is resumed only if halting it succeeded. The quotes keep paths with spaces
        // in one piece.
        env.insert("VARNEL_SETUP_RESTART", QString("'%1' halt '%2' && '%1' resume '%2'").arg(pgscript, clusterEnv));
        env.insert("VARNEL_SETUP_MIGRATE", QCoreApplication::applicationDirPath() + "/varnel-migrate");
        // The address carries no password; libpq finds it through PGPASSFILE.
        env.insert("VARNEL_SETUP_URL", QString("postgresql://%1@%2:%3").arg(m_super.user, m_super.host).arg(m_super.port));
        env.insert("VARNEL_SETUP_BACKUPS", m_dir.path() + "/server-backups");
        p.setProcessEnvironment(env);
        p.start("bash",
            QStringList { QStringLiteral(QT_TESTCASE_SOURCEDIR "/../tools/server-setup.sh"), "--no-install", "--db", db,
                "--user", "shopuser", "--port", QString::number(m_super.port) }
                + extra);
        // Two minutes at most. A script that could not be started also ends here.
        if (!p.waitForFinished(120000))
            return false;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitCode() != 0)
            qWarning("%s", p.readAllStandardError().constData());
        return p.exitCode() == 0;
    }

    // The PC's own password file, as the script tells.
    void usePcPassword(const QString& password)
    {
        // A pgpass line reads host:port:database:user:password. This one names shopdb, so it gives
        // no password for another database.
        writeFile(m_dir.path() + "/pgpass",
            QString("%1:%2:shopdb:shopuser:%3\n").arg(m_super.host).arg(m_super.port).arg(password).toUtf8(), true);
        // libpq reads the variable when it connects, so a connection already open is not affected.
        qputenv("PGPASSFILE", QFile::encodeName(m_dir.path() + "/pgpass"));
    }
    void useSuperPassword() { qputenv("PGPASSFILE", m_superPass); }

    // The PC's login has no right to update VARNEL_SCHEMA, so the version is set over a superuser
    // connection. Afterwards the PC's password file is in force again.
    void setVersionAsSuperuser(int version)
    {
        useSuperPassword();
        {
            // The block ends the life of db and q before the connection's name is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "super");
            db.setHostName(m_super.host);
            db.setPort(m_super.port);
            db.setUserName(m_super.user);
            db.setDatabaseName("shopdb");
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY2(q.exec(QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(version)), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase("super");
        usePcPassword("店里的密码-2024");
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the tests of the class as well.
        if (!TempDatabase::onServer())
            QSKIP("sets up its own server (the PostgreSQL run)");
        m_super = TempDatabase::server("postgres");
        m_superPass = qgetenv("PGPASSFILE");
        QVERIFY(!clusterFolder().isEmpty());
        // The password reaches the script through a file, so it does not show among the command's
        // arguments.
        writeFile(m_dir.path() + "/pw", "店里的密码-2024\n", true);
        const QStringList args { "--subnet", "127.0.0.0/8", "--password-file", m_dir.path() + "/pw" };
        QVERIFY(runSetup(args, &m_printed));
        // Again: nothing doubles.
        QVERIFY(runSetup(args, &m_printed));
    }

    void cleanupTestCase()
    {
        Store::closeDatabase();
        // After a skip the path was never read, and the environment is left as it is.
        if (!m_superPass.isEmpty())
            qputenv("PGPASSFILE", m_superPass);
    }

    // Tests switch the password file and leave connections open, so each one starts from a closed
    // store and the PC's own login.
    void init()
    {
        Store::closeDatabase();
        usePcPassword("店里的密码-2024");
        Store::setSettingsPath(m_dir.path() + "/KVSet.ini");
    }

    void setupLetsAPcConnect()
    {
        QFile hba(clusterFolder() + "/data/pg_hba.conf");
        QVERIFY(hba.open(QIODevice::ReadOnly));
        const QString rules = QString::fromUtf8(hba.readAll());
        // Exactly one, although the set-up has run twice by now.
        QCOMPARE(rules.count("host    shopdb    shopuser    127.0.0.0/8    scram-sha-256"), 1);
        // PostgreSQL applies the first rule that matches, so the shop's line has to stand before
        // the general one.
        QVERIFY(rules.indexOf("shopuser") < rules.indexOf("host    all"));

        // The printed [DB] block is what a PC's KVSet.ini takes, with the server's address.
        const QRegularExpression block("\\[DB\\]\\n(?:[A-Za-z]+=[^\\n]*\\n)+");
        // The match is the [DB] heading with the key=value lines right below it, and empty if
        // there is no such block.
        const QString lines = block.match(m_printed).captured(0);
        QVERIFY2(!lines.isEmpty(), qPrintable(m_printed));
        QVERIFY(!m_printed.contains("店里的密码"));
        // Only the Host line is replaced. The rest goes into KVSet.ini as printed, so a wrong key
        // or value there would show in the checks below.
        writeFile(Store::settingsPath(),
            QString(lines).replace(QRegularExpression("Host=[^\\n]*"), "Host=" + m_super.host).toUtf8());
        bool usesServer = false;
        QString error;
        QVERIFY(Store::configuredServer(&m_pc, &usesServer, &error));
        QVERIFY(usesServer);
        QCOMPARE(m_pc.name, QString("shopdb"));
        QCOMPARE(m_pc.user, QString("shopuser"));
        QCOMPARE(m_pc.port, m_super.port);

        // The tables are there already, made by the owner; the program connects and finds them.
        const bool opened = Store::openServer(m_pc, &error);
        QVERIFY2(opened, qPrintable(error));
        QCOMPARE(QueryCount("SELECT * FROM GS"), 1);
        // The name is in small letters because PostgreSQL folds unquoted names that way in its
        // catalogue.
        QCOMPARE(QueryValue("SELECT tableowner FROM pg_tables WHERE tablename = 'rz'").toString(), QString("shopuser_owner"));
        Store::closeDatabase();
        // A wrong password is refused.
        usePcPassword("wrong");
        QVERIFY(!Store::openServer(m_pc, &error));
        QVERIFY2(error.contains("密码不对"), qPrintable(error));
    }

    // The program's own login, used by hand, can neither change the tables nor rewrite or empty the log.
    void loginCannotChangeTablesNorLog_data()
    {
        QTest::addColumn<QString>("sql");
        // Each statement is also the name of its row, so a failure shows which one got through.
        for (const char* sql : { "TRUNCATE RZ", "DELETE FROM RZ", "UPDATE RZ SET NR = ''",
                 "ALTER TABLE RZ DISABLE TRIGGER ALL", "DROP TRIGGER TR_RZ_APPEND_ONLY ON RZ", "TRUNCATE WX",
                 "DROP TABLE WX", "ALTER TABLE WX ADD COLUMN X INTEGER", "CREATE TABLE X (A INTEGER)",
                 "CREATE FUNCTION F() RETURNS int LANGUAGE sql AS 'SELECT 1'", "UPDATE VARNEL_SCHEMA SET VERSION = 1",
                 "SELECT VARNEL_CLEAR_ORDERS()", "CREATE DATABASE shopdb_copy", "ALTER DATABASE shopdb RENAME TO x" })
            QTest::newRow(sql) << QString(sql);
    }
    void loginCannotChangeTablesNorLog()
    {
        QFETCH(QString, sql);
        QString error;
        QVERIFY2(Store::openServer(m_pc, &error), qPrintable(error));
        // Puts at least one row in the log, so that the statements against RZ have something to
        // change.
        QVERIFY(Audit::record("测试", "RZ", "一行"));
        const int logged = QueryCount("SELECT * FROM RZ");
        QSqlQuery q(Store::connection());
        // Failing is not enough, as a misspelt statement fails too; the error code compared next
        // tells a refusal from a mistake.
        QVERIFY2(!q.exec(sql), qPrintable(sql));
        // Refused for want of the right (the clearing function: for want of its logged 系统初始化).
        QCOMPARE(q.lastError().nativeErrorCode(), QString("42501"));
        QCOMPARE(QueryCount("SELECT * FROM RZ"), logged);
    }

    // What the program does through its logic still works with that login: 系统初始化 empties the orders
    // (logged first, then through the owner's function), a server backup is taken; a restore, which would
    // replace the owner's database, is refused before anything is changed.
    void dailyWorkWithTheLogin()
    {
        QString error;
        QVERIFY2(Store::openServer(m_pc, &error), qPrintable(error));
        Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        QVERIFY(ExecSql("INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES ('WX_202403010001', '2024-03-01', '', 0, '0')"));
        // The test wrote nothing to WXTJ itself: the row came with the order, and must go with it
        // when the orders are emptied.
        QCOMPARE(QueryCount("SELECT * FROM WXTJ"), 1);
        QVERIFY(ExecSql("INSERT INTO WXDL (ZDBH, WXLID, XMBH, DDBH, ZT) VALUES ('WX_202403010001', 1, 'P1', 'DD_202403010001', '1')"));
        MessageRecorder rec;
        rec.answer(true);
        QVERIFY(SystemInitialize());
        QVERIFY(rec.take().last().startsWith(QStringLiteral("系统初始化完毕")));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WXTJ"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WXDL"), 0);
        QCOMPARE(QueryCount("SELECT * FROM RZ WHERE CZ = '系统初始化'"), 1);

        Store::BackupFile made;
        // Taken after the clearing, so the dump holds no orders and one 系统初始化 row. The next test
        // counts on both.
        QVERIFY2(Store::makeServerBackup(Store::BackupKind::Manual, Clock::now(), &made, &error), qPrintable(error));
        Store::BackupFile safety;
        QVERIFY(!Store::restoreServerBackup(made.path, Clock::now(), &safety, &error));
        // Both pieces are wanted: the reason, and the assurance that the present data is
        // unchanged.
        QVERIFY2(error.contains("所有者角色") && error.contains("当前数据没有改变"), qPrintable(error));
        m_dump = made.path;
        Clock::setFixed({});
    }

    // The restore the administrator does on the server instead, as the manual tells it.
    void ownerRestoresOnTheServer()
    {
        QVERIFY(!m_dump.isEmpty());
        QString error;
        QVERIFY2(Store::openServer(m_pc, &error), qPrintable(error));
        // This order is newer than the dump. Its absence afterwards shows that the data was
        // replaced and not merged.
        QVERIFY(ExecSql("INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES ('WX_202403020001', '2024-03-02', '', 0, '0')"));
        Store::closeDatabase();
        // pg_restore inherits this process's environment, so the superuser's password file must be
        // set before it starts.
        useSuperPassword();
        QProcess p;
        // The role makes the new tables the owner's and not the superuser's, while the dump's own
        // ownership commands are left out. The old tables are dropped first, and the single
        // transaction means a failure leaves the database as it was.
        p.start("pg_restore", { "-h", m_super.host, "-p", QString::number(m_super.port), "-U", m_super.user,
                                  "--role=shopuser_owner", "--no-owner", "--clean", "--if-exists", "--single-transaction",
                                  "-d", "shopdb", m_dump });
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QString printed;
        QVERIFY(runSetup({ "--upgrade" }, &printed));
        usePcPassword("店里的密码-2024");
        QVERIFY2(Store::openServer(m_pc, &error), qPrintable(error));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        // Brought back from the dump, where the clearing had already been logged.
        QCOMPARE(QueryCount("SELECT * FROM RZ WHERE CZ = '系统初始化'"), 1);
        QCOMPARE(QueryValue("SELECT tableowner FROM pg_tables WHERE tablename = 'wx'").toString(), QString("shopuser_owner"));
        // The login can still add orders to the restored tables, and below it still cannot empty
        // the log.
        QVERIFY(ExecSql("INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES ('WX_202403020002', '2024-03-02', '', 0, '0')"));
        QSqlQuery q(Store::connection());
        QVERIFY(!q.exec("TRUNCATE RZ"));
    }

    // A shop's file copied in at the set-up: its records are there, in the owner's tables.
    void importsAShopFile()
    {
        const QString file = m_dir.path() + "/DB.db";
        QString error;
        // Opens a database file this time, not the server. It is closed again before the script
        // copies it.
        QVERIFY2(Store::openDatabase(file, &error), qPrintable(error));
        QVERIFY(ExecSql("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')"));
        Store::closeDatabase();
        QString printed;
        useSuperPassword();
        // A database of its own, because an import needs one without tables and shopdb already has
        // them.
        QVERIFY(runSetup({ "--subnet", "127.0.0.0/8", "--password-file", m_dir.path() + "/pw", "--import", file }, &printed,
            "shopdb2"));
        // Not twice: the database has its tables now.
        QVERIFY(!runSetup({ "--subnet", "127.0.0.0/8", "--password-file", m_dir.path() + "/pw", "--import", file },
            &printed, "shopdb2"));
        // The star covers shopdb2, which the line written by usePcPassword would not match.
        writeFile(m_dir.path() + "/pgpass",
            QString("%1:%2:*:shopuser:店里的密码-2024\n").arg(m_super.host).arg(m_super.port).toUtf8(), true);
        qputenv("PGPASSFILE", QFile::encodeName(m_dir.path() + "/pgpass"));
        // A copy, so that m_pc goes on pointing at shopdb for the next test.
        Store::ServerSettings pc = m_pc;
        pc.name = "shopdb2";
        QVERIFY2(Store::openServer(pc, &error), qPrintable(error));
        QCOMPARE(QueryValue("SELECT KHMC FROM KH WHERE KHBH = '00001'").toString(), QString("张三"));
        QCOMPARE(QueryValue("SELECT tableowner FROM pg_tables WHERE tablename = 'kh'").toString(), QString("shopuser_owner"));
        QSqlQuery q(Store::connection());
        QVERIFY(!q.exec("TRUNCATE KH"));
    }

    // An older schema is brought up by the owner through the set-up script, never by the login.
    void upgradeIsTheOwners()
    {
        // Only the recorded number goes down by one; the tables keep their present shape. That is
        // enough for the program to take the schema as older.
        setVersionAsSuperuser(Store::SchemaVersion - 1);
        QString error;
        QVERIFY(!Store::openServer(m_pc, &error));
        // The message must give the command to run and the login that was refused, since the PC's
        // user cannot do the upgrade from there.
        QVERIFY2(error.contains("server-setup.sh --upgrade") && error.contains("shopuser"), qPrintable(error));
        QVERIFY(!Store::isOpen());

        QString printed;
        useSuperPassword();
        QVERIFY(runSetup({ "--upgrade" }, &printed));
        QVERIFY2(printed.contains("已升级"), qPrintable(printed));
        usePcPassword("店里的密码-2024");
        QVERIFY2(Store::openServer(m_pc, &error), qPrintable(error));
        // Read over the PC's login, so it also shows that this login is let in again after the
        // upgrade.
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        // A dump of the older tables was taken before the upgrade.
        QVERIFY(!QDir(m_dir.path() + "/server-backups/Backup").entryList({ "SRV_shopdb_*.dump" }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServerSetup)
#include "test_server_setup.moc"
