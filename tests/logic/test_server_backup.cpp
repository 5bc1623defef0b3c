#include "TestSupport.h"
#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/AuditChain.h"
#include "store/ServerBackup.h"
#include "users/Users.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

using Store::BackupFile;
using Store::BackupKind;

class TestServerBackup : public QObject
{
    Q_OBJECT
private slots:
    void init() { SKIP_ON_SERVER_ONLY(); }

    // A checked dump in the backup folder, listed and recorded; automatic ones go by age as the file's
    // (one a day), those made by hand stay; a dump cut short is refused by the check.
    void backupsAreCheckedAndKept()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, HJJE) VALUES ('WX_202406300001', '2024-06-30', 1000000)");
        QString error;
        QList<BackupFile> made;
        for (int i = 0; i < 4; ++i) {
            BackupFile f;
            const BackupKind kind = i == 0 ? BackupKind::Manual : BackupKind::Automatic;
            QVERIFY2(Store::makeServerBackup(kind, QDateTime(QDate(2024, 6, 30), QTime(9, 0, i)), &f, &error),
                qPrintable(error));
            QVERIFY(f.path.endsWith(QString("_20240630_09000%1_%2.dump").arg(i).arg(i == 0 ? "manual" : "auto")));
            made << f;
        }
        const QList<BackupFile> listed = Store::listServerBackups(Store::backupFolder());
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().path, made.last().path);
        QCOMPARE(listed.last().path, made.first().path);
        QVERIFY(!QFile::exists(made.at(1).path));
        QCOMPARE(Store::lastGoodServerBackup().path, made.last().path);
        QVERIFY(Store::checkServerBackup(made.last().path, &error));

        QFile whole(made.last().path);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(Store::backupFolder() + "/cut.dump");
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();
        QVERIFY(!Store::checkServerBackup(cut.fileName(), &error));
        QVERIFY2(error.contains("不完整或已损坏"), qPrintable(error));
    }

    // Only the PC marked for it makes the day's backup, once a day.
    void dailyFromTheMarkedPc()
    {
        MessageRecorder rec;
        TempDatabase db;
        const QDate today(2024, 6, 30);
        QVERIFY(!Store::serverBackupDueToday(today));
        QString error;
        QVERIFY(Store::setMakesServerBackups(true, &error));
        QVERIFY(Store::makesServerBackups());
        QVERIFY(Store::serverBackupDueToday(today));
        QVERIFY(Store::makeServerBackup(BackupKind::Automatic, QDateTime(today, QTime(8, 0)), nullptr, &error));
        QVERIFY(!Store::serverBackupDueToday(today));
        QVERIFY(Store::serverBackupDueToday(today.addDays(1)));
    }

    // A restore brings the dump's data back in place of the shop's database under the same name, after a
    // backup of what it replaces; the program is connected to it again.
    void restoreSwapsTheDumpIn()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, HJJE) VALUES ('WX_202406300001', '2024-06-30', 1000000)");
        QString error;
        BackupFile dump;
        QVERIFY(Store::makeServerBackup(BackupKind::Manual, QDateTime(QDate(2024, 6, 30), QTime(9, 0)), &dump, &error));
        sqlExec("DELETE FROM WX");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, HJJE) VALUES ('WX_202407010001', '2024-07-01', 50000)");

        // What the question before the restore tells of the dump.
        Store::BackupSummary summary;
        QVERIFY2(Store::summarizeServerBackup(dump.path, &summary, &error), qPrintable(error));
        QCOMPARE(summary.time, QDateTime(QDate(2024, 6, 30), QTime(9, 0)));
        QCOMPARE(summary.size, QFileInfo(dump.path).size());
        QCOMPARE(summary.orders, 1);
        QCOMPARE(summary.lastOrder, QString("WX_202406300001（2024-06-30）"));
        BackupFile safety;
        QVERIFY2(Store::restoreServerBackup(dump.path, QDateTime(QDate(2024, 7, 1), QTime(10, 0)), &safety, &error),
            qPrintable(error));
        QVERIFY(Store::isOpen());
        QCOMPARE(Store::currentServer().name, db.serverName());
        QCOMPARE(sqlValue("SELECT ZDBH FROM WX").toString(), QString("WX_202406300001"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 1);
        QCOMPARE(QueryCount("SELECT * FROM WXTJ WHERE N > 0"), 1);
        QCOMPARE(safety.kind, BackupKind::BeforeRestore);
        QVERIFY(Store::checkServerBackup(safety.path, &error));
        // Neither the new database nor the old one is left beside.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM pg_database WHERE datname LIKE ?", { db.serverName() + "\\_%" }).toInt(), 0);

        // A file that is no dump of this program changes nothing.
        QFile other(Store::backupFolder() + "/other.dump");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a dump");
        other.close();
        QVERIFY(!Store::restoreServerBackup(other.fileName(), QDateTime(QDate(2024, 7, 1), QTime(11, 0)), &safety, &error));
        QCOMPARE(sqlValue("SELECT ZDBH FROM WX").toString(), QString("WX_202406300001"));
    }

    // As the file's restore: the users, their rights and the whole log of before stay, the restore's own
    // row joins the log's chain, and the next user and log row follow the carried ones.
    void restoreKeepsTheUsersAndTheLog()
    {
        MessageRecorder rec;
        TempDatabase db;
        Clock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(9, 0)));
        QString wang;
        QVERIFY(Users::saveUser({}, "老张", Rights::Role::Owner, true, "laozhang1"));
        QVERIFY(Users::signIn("老张", "laozhang1").ok);
        QString error;
        BackupFile dump;
        QVERIFY(Store::makeServerBackup(BackupKind::Manual, QDateTime(QDate(2024, 6, 30), QTime(9, 0)), &dump, &error));
        // Since the backup: a user with rights of their own, the desk's rights changed, more in the log.
        QVERIFY(Users::saveUser({}, "小王", Rights::Role::FrontDesk, true, "xiaowang1", &wang));
        QVERIFY(Rights::saveUserRights(wang, "小王", { { Rights::Action::SeeCosts }, {} }));
        QVERIFY(Rights::saveShopRights({ { Rights::Role::FrontDesk, { Rights::Action::ChangeData } } }));
        // A user added and removed again: the code stays used.
        QString li;
        QVERIFY(Users::saveUser({}, "小李", Rights::Role::FrontDesk, true, "xiaoli123", &li));
        QCOMPARE(li, QString("00003"));
        QVERIFY(Users::removeUser(li));
        const int logRows = sqlValue("SELECT COUNT(*) FROM RZ").toInt();

        BackupFile safety;
        QVERIFY2(Store::restoreServerBackup(dump.path, QDateTime(QDate(2024, 7, 1), QTime(10, 0)), &safety, &error, "老张"),
            qPrintable(error));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YH").toInt(), 2);
        QCOMPARE(sqlValue("SELECT SZZ FROM XTSZ WHERE SZMC=?", { "权限.用户." + wang + ".SeeCosts" }).toString(), QString("1"));
        QCOMPARE(sqlValue("SELECT SZZ FROM XTSZ WHERE SZMC='权限.前台.Collect'").toString(), QString("0"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), logRows + 1);
        QCOMPARE(sqlValue("SELECT YHMC || '|' || CZ FROM RZ ORDER BY ID DESC LIMIT 1").toString(), QString("老张|恢复备份"));
        Store::ChainBreak broken;
        QVERIFY2(Store::checkChain(Store::connection(), &broken, &error), qPrintable(error));
        QVERIFY(!broken.broken);
        // The log still refuses changes, and takes new rows after the carried ones.
        QSqlQuery q(Store::connection());
        QVERIFY(!q.exec("DELETE FROM RZ"));
        QVERIFY(!q.exec("UPDATE YH SET JS='老板'")); // nor the users without their log row
        QVERIFY(Users::signIn("小王", "xiaowang1").ok);
        QVERIFY(Rights::can(Rights::Action::SeeCosts));
        QVERIFY(Users::signIn("老张", "laozhang1").ok);
        QString zhao;
        QVERIFY(Users::saveUser({}, "小赵", Rights::Role::Technician, true, "xiaozhao1", &zhao));
        QCOMPARE(zhao, QString("00004"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), logRows + 4);
        QVERIFY(Store::checkChain(Store::connection(), &broken, &error));
        QVERIFY(!broken.broken);
        Rights::clearSession();
        Clock::setFixed({});
        rec.take();
    }
};

QTEST_GUILESS_MAIN(TestServerBackup)
#include "test_server_backup.moc"
