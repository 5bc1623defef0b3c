/*
 * Checks which PostgreSQL connections the store accepts and in what words it refuses the others.
 * Each test makes a database of its own through TempDatabase, spoils one thing in the connection
 * data or in KVSet.ini, tries to open it through Store, and reads the error text. What a refused
 * attempt left behind is looked up by onDatabase, over a second connection that does not go
 * through Store. Store's open database and settings path are shared by the whole process, so
 * connections are closed between attempts and a settings file is written before it is opened.
 */
#include "TestSupport.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Runs statements on a server database through a connection of its own.
bool onDatabase(const QString& name, const QStringList& statements, QVariant* last = nullptr)
{
    // The inner block makes db and the queries go out of scope before removeDatabase, which Qt
    // otherwise warns about as a connection still in use.
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "side");
        const Store::ServerSettings s = TempDatabase::server(name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(s.name);
        // No password is given here, so libpq looks it up in the file named by PGPASSFILE. That
        // variable must be right again before this helper is called.
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            // After a failed open or a failed statement the rest are passed over, and the result
            // stays false.
            ok = ok && q.exec(sql);
            // Takes the first column of the first row. With several selects the last one wins; a
            // statement without rows leaves the value alone.
            if (ok && last && q.next())
                *last = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase("side");
    return ok;
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void init() { SKIP_ON_SERVER_ONLY(); }
    // Qt Test runs this even after a check has ended the test early, so the next data row does not
    // start with a database open.
    void cleanup() { Store::closeDatabase(); }

    // What the front desk is told at start-up, with nothing written anywhere.
    void refusedConnectionsSayWhy_data()
    {
        // The kind picks the branch that spoils the connection; the other column is a piece of the
        // error text expected for it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unreachable server") << "unreachable" << "连接不上数据库服务器";
        QTest::newRow("wrong password") << "password" << "密码不对";
        QTest::newRow("no such database") << "missing" << "没有数据库";
        QTest::newRow("another program's database") << "foreign" << "这不是本程序的数据库";
        QTest::newRow("newer schema") << "newer" << "更新版本";
    }
    // Starts from settings that work, spoils one thing, and expects openServer to fail. The tables
    // are counted again afterwards, to show that the refused attempt created none.
    void refusedConnectionsSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mentions);
        QString error;
        QString name = TempDatabase::createServerDatabase(&error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Store::ServerSettings server = TempDatabase::server(name);
        const QByteArray passFile = qgetenv("PGPASSFILE");
        QTemporaryDir dir;
        QStringList after = { "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='public'" };
        int tables = 0;
        if (kind == "unreachable") {
            server.port = 1;
        } else if (kind == "password") {
            QFile f(dir.path() + "/pgpass");
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The stars match whatever host, port and database are asked for, so this line is the
            // one libpq takes for the user.
            f.write(QString("*:*:*:%1:wrong\n").arg(server.user).toUtf8());
            f.close();
            // On Unix libpq ignores a password file that others can read; the attempt would then
            // fail for want of a password, not for a wrong one.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            qputenv("PGPASSFILE", QFile::encodeName(f.fileName()));
        } else if (kind == "missing") {
            // The later count still goes to the real database under the unchanged name, which is
            // empty, so 0 tables are expected.
            server.name = name + "_none";
        } else if (kind == "foreign") {
            QVERIFY(onDatabase(name, { "CREATE TABLE orders (id INTEGER)" }));
            tables = 1;
        } else if (kind == "newer") {
            // Opening an empty database creates the program's tables. Their version is then raised
            // by one, as a later program would leave it.
            QVERIFY(Store::openServer(server, &error));
            Store::closeDatabase();
            QVERIFY(onDatabase(name, { QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(Store::SchemaVersion + 1) }));
            QVERIFY(onDatabase(name, after.mid(0, 1), nullptr));
            QVariant n;
            // Counted here and not written as a number, so the test holds when the schema gains a
            // table.
            QVERIFY(onDatabase(name, after, &n));
            tables = n.toInt();
            after << "SELECT VERSION FROM VARNEL_SCHEMA";
        }
        QVERIFY(!Store::openServer(server, &error));
        // Put back before the checks, which leave the function when they fail, and before
        // onDatabase needs the working password again.
        qputenv("PGPASSFILE", passFile);
        QVERIFY2(error.contains(mentions), qPrintable(error));
        QVERIFY(error.startsWith("无法打开数据库"));
        QVERIFY(!Store::isOpen());
        QVariant last;
        QVERIFY(onDatabase(name, after.mid(0, 1), &last));
        // For the foreign database this is 1 before and after: its orders table and nothing added
        // beside it.
        QCOMPARE(last.toInt(), tables);
        if (kind == "newer") {
            QVERIFY(onDatabase(name, after.mid(1), &last));
            QCOMPARE(last.toInt(), Store::SchemaVersion + 1);
        }
        TempDatabase::dropServerDatabase(name);
    }

    // The TLS mode is a setting: prefer (the default) takes a server without TLS and says the connection
    // is not encrypted; require refuses it in words; a mode nobody knows or a CA file not there is refused.
    void tlsModeIsASetting()
    {
        QTemporaryDir dir;
        Store::setSettingsPath(dir.path() + "/KVSet.ini");
        QString error;
        const QString name = TempDatabase::createServerDatabase(&error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Store::ServerSettings server = TempDatabase::server(name);
        // Writes the whole DB group each time, so two attempts differ in the mode and the CA file
        // alone. The file is flushed when s is destroyed, before openConfigured reads it.
        auto configure = [&](const QString& mode, const QString& ca) {
            QSettings s(Store::settingsPath(), QSettings::IniFormat);
            s.setValue("DB/Engine", "PostgreSQL");
            s.setValue("DB/Host", server.host);
            s.setValue("DB/Port", server.port);
            s.setValue("DB/Name", server.name);
            s.setValue("DB/User", server.user);
            s.setValue("DB/SSLMode", mode);
            s.setValue("DB/SSLRootCert", ca);
        };
        configure("prefer", "");
        QVERIFY2(Store::openConfigured(dir.path() + "/Data/DB.db", &error), qPrintable(error));
        QVERIFY(!Store::connectionEncrypted()); // the test cluster has no certificate
        Store::closeDatabase();

        configure("require", "");
        QVERIFY(!Store::openConfigured(dir.path() + "/Data/DB.db", &error));
        QVERIFY2(error.contains("没有开启加密连接"), qPrintable(error));
        QVERIFY(!Store::isOpen());

        configure("verify-full", dir.path() + "/none.crt");
        QVERIFY(!Store::openConfigured(dir.path() + "/Data/DB.db", &error));
        QVERIFY2(error.contains("CA 证书文件读不到"), qPrintable(error));

        // libpq itself knows this mode, but the program does not take it and names it in the
        // refusal.
        configure("disable", "");
        QVERIFY(!Store::openConfigured(dir.path() + "/Data/DB.db", &error));
        QVERIFY2(error.contains("SSLMode=disable 无法识别"), qPrintable(error));
        TempDatabase::dropServerDatabase(name);
    }

    // KVSet.ini chooses the server; a password written there, or an engine nobody knows, is refused.
    void settingsChooseTheServer()
    {
        QTemporaryDir dir;
        Store::setSettingsPath(dir.path() + "/KVSet.ini");
        QString error;
        const QString name = TempDatabase::createServerDatabase(&error);
        const Store::ServerSettings server = TempDatabase::server(name);
        {
            QSettings s(Store::settingsPath(), QSettings::IniFormat);
            s.setValue("DB/Engine", "PostgreSQL");
            s.setValue("DB/Host", server.host);
            s.setValue("DB/Port", server.port);
            s.setValue("DB/Name", server.name);
            s.setValue("DB/User", server.user);
        }
        QVERIFY2(Store::openConfigured(dir.path() + "/Data/DB.db", &error), qPrintable(error));
        QVERIFY(Store::isPostgres());
        QVERIFY(Store::databasePath().isEmpty());
        QCOMPARE(QueryCount("SELECT * FROM FKFS"), 5); // with the member-card method
        // The path handed to openConfigured is for the file database; with a server chosen,
        // nothing may be created there.
        QVERIFY(!QFile::exists(dir.path() + "/Data/DB.db"));
        Store::closeDatabase();

        {
            QSettings s(Store::settingsPath(), QSettings::IniFormat);
            s.setValue("DB/Password", "secret");
        }
        QVERIFY(!Store::openConfigured(dir.path() + "/Data/DB.db", &error));
        QVERIFY2(error.contains("不能写数据库密码"), qPrintable(error));
        {
            // The password goes first, so that the unknown engine is the one reason left for a
            // refusal.
            QSettings s(Store::settingsPath(), QSettings::IniFormat);
            s.remove("DB/Password");
            s.setValue("DB/Engine", "Oracle");
        }
        QVERIFY(!Store::openConfigured(dir.path() + "/Data/DB.db", &error));
        QVERIFY(error.contains("无法识别"));
        QVERIFY(!Store::isOpen());
        TempDatabase::dropServerDatabase(name);
    }
};

QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
