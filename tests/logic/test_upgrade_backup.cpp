/*
 * Winds a fresh database back one schema version, reopens it, then examines both the upgraded data
 * and the backup the reopening left behind. The order matters: the backup folder has to be empty
 * before the first reopen, or the later count of one would prove nothing. Server and SQLite runs
 * part after the version check, since each lists its backups through a different function.
 */
#include "TestSupport.h"
#include "core/uSys.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerBackup.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// An upgraded program meets the data of the version before: a checked copy of it first, then the upgrade.
class TestUpgradeBackup : public QObject
{
    Q_OBJECT
private slots:
    void upgradeOnlyAfterACheckedBackup()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        for (const QString& sql : olderVersionStatements(Store::SchemaVersion - 1))
            sqlExec(TempDatabase::onServer() && sql.startsWith("PRAGMA user_version")
                    ? QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(Store::SchemaVersion - 1)
                    : sql);
        Store::closeDatabase();
        const QString folder = Store::backupFolder();
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 0);

        QString error;
        QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        if (TempDatabase::onServer()) {
            const QList<Store::BackupFile> dumps = Store::listServerBackups(folder);
            QCOMPARE(dumps.size(), 1);
            QVERIFY(Store::checkServerBackup(dumps.first().path, &error));
            // Ends the server run here: what follows opens the copy as an SQLite file.
            return;
        }
        const QList<Store::BackupFile> copies = Store::listBackups(folder);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().kind, Store::BackupKind::Manual);
        // The copy is the data as it was: the older version, the customer in it.
        {
            // The inner block destroys the query and the handle first; removeDatabase needs both
            // gone, or Qt warns that the connection is still in use.
            QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "copy");
            copy.setDatabaseName(copies.first().path);
            QVERIFY(copy.open());
            QCOMPARE(Store::schemaVersion(copy), Store::SchemaVersion - 1);
            QSqlQuery q(copy);
            QVERIFY(q.exec("SELECT KHMC FROM KH") && q.next());
            QCOMPARE(q.value(0).toString(), QString("甲"));
        }
        QSqlDatabase::removeDatabase("copy");
        // A file already at this version makes no copy.
        Store::closeDatabase();
        QVERIFY(TempDatabase::openLocation(db.location(), &error));
        QCOMPARE(Store::listBackups(folder).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUpgradeBackup)
#include "test_upgrade_backup.moc"
