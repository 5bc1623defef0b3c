#include "TestSupport.h"
#include "core/AutoBackup.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "core/SystemInit.h"
#include "core/uSys.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A value read from another database file, through a connection of its own.
QVariant fileValue(const QString& path, const QString& sql)
{
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase("peek");
    return v;
}

void addOrder(const QString& number)
{
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, HJJE) VALUES (?, '2024-06-30', 1000000)", { number });
}

QString backupFolderOf(const TempDatabase& db)
{
    return db.appPath() + "Backup";
}

// A folder that cannot exist: its parent is a file. (Tests run as root, so permissions would not stop it.)
QString unwritableFolder(const TempDatabase& db)
{
    QFile blocker(db.appPath() + "blocker");
    blocker.open(QIODevice::WriteOnly);
    return db.appPath() + "blocker/Backup";
}

void setFolder(const QString& folder, const QString& second = QString())
{
    Store::BackupPrefs prefs;
    prefs.folder = folder;
    prefs.second = second;
    QVERIFY(Store::setBackupPrefs(prefs, nullptr));
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Clock::setFixed(QDateTime()); }

    // The copy holds what is committed, including what still sits in the WAL file, and nothing of a
    // transaction still open on another connection, which it neither waits for nor disturbs.
    void copyIsConsistentWhileAnotherConnectionWrites()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        addOrder("WX_202406300001");
        QVERIFY(QFile::exists(db.path() + "-wal"));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(db.path());
            QVERIFY(other.open());
            QVERIFY(other.transaction());
            QSqlQuery q(other);
            QVERIFY(q.exec("INSERT INTO WX (ZDBH) VALUES ('WX_202406300002')"));

            const QString copy = db.appPath() + "copy/DB.db";
            QString error;
            QVERIFY2(Store::writeBackupCopy(copy, &error), qPrintable(error));
            QVERIFY(other.commit());
            other.close();

            QCOMPARE(fileValue(copy, "SELECT group_concat(ZDBH) FROM WX").toString(), QString("WX_202406300001"));
            QCOMPARE(fileValue(copy, "PRAGMA journal_mode").toString(), QString("delete"));
            QVERIFY(!QFile::exists(copy + "-wal"));
            QVERIFY(!QFile::exists(copy + ".part"));
            QVERIFY(Store::checkBackupFile(copy, &error));

            QVERIFY(!Store::writeBackupCopy(copy, &error));
            QVERIFY(error.contains("已存在"));
        }
        QSqlDatabase::removeDatabase("other");
        QCOMPARE(QueryCount("SELECT * FROM WX"), 2);
        QCOMPARE(rec.count(), 0);
    }

    // Before anything is deleted for it, a copy must have every page that was copied and hold every row
    // that goes: one counted short or cut short is refused and never takes its name.
    void checkedCopyMustBeWholeAndHoldTheRows()
    {
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        for (int i = 1; i <= 30; ++i)
            addOrder(QString("WX_2024063000%1").arg(i, 2, 10, QChar('0')));
        const QString path = db.appPath() + "copy/DB.db";
        QString error;
        {
            Store::CheckedCopy copy(path);
            QVERIFY2(copy.write(&error), qPrintable(error));
            QVERIFY2(copy.check({ { "WX", 30 }, { "SK", 0 } }, &error), qPrintable(error));
            QVERIFY(!copy.check({ { "WX", 31 } }, &error));
            QVERIFY2(error.contains("WX") && error.contains("30") && error.contains("31"), qPrintable(error));

            QFile part(path + ".part");
            QVERIFY(part.resize(part.size() - sqlValue("PRAGMA page_size").toLongLong()));
            QVERIFY(!copy.check({ { "WX", 30 } }, &error));
            QVERIFY2(error.contains("备份") && error.contains("DB.db.part"), qPrintable(error));
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".part"));
    }

    // Backups are named by time and kind, other files are left alone, and the last good one is recorded.
    void backupsAreNamedAndRecordTheLastGood()
    {
        TempDatabase db;
        const QString folder = backupFolderOf(db);
        setFolder(QString()); // the default: Backup/ beside the program
        QCOMPARE(Store::backupFolder(), folder);
        QDir().mkpath(folder);
        QFile other(folder + "/notes.db");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        QVERIFY(Store::backupDueToday(QDate(2024, 6, 30)));
        const QDateTime start(QDate(2024, 6, 30), QTime(9, 0));
        Store::BackupFile made;
        for (int i = 0; i < 3; ++i) {
            addOrder(QString("WX_20240630%1").arg(i + 1, 4, 10, QChar('0')));
            QString error;
            QVERIFY2(Store::makeBackup(i % 2 ? Store::BackupKind::Manual : Store::BackupKind::Automatic,
                         start.addSecs(60 * i), &made, &error),
                qPrintable(error));
        }
        // Two in the same second get names of their own.
        Store::BackupFile twin;
        QVERIFY(Store::makeBackup(Store::BackupKind::Manual, start.addSecs(120), &twin, nullptr));
        QVERIFY(twin.path != made.path);
        QCOMPARE(QFileInfo(made.path).fileName(), QString("DB_20240630_090200_auto.db"));
        QCOMPARE(made.check, QString("通过"));
        QVERIFY(QFile::exists(folder + "/notes.db"));
        QCOMPARE(fileValue(made.path, "SELECT COUNT(*) FROM WX").toInt(), 3);
        // The day's automatic backups are one: the newest; the manual ones all stay.
        const QList<Store::BackupFile> kept = Store::listBackups(folder);
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept.at(0).path, twin.path);

        const Store::BackupFile last = Store::lastGoodBackup();
        QCOMPARE(last.path, twin.path);
        QCOMPARE(last.time, start.addSecs(120));
        QVERIFY(!Store::backupDueToday(QDate(2024, 6, 30)));
        QVERIFY(Store::backupDueToday(QDate(2024, 7, 1)));
    }

    // A year of starts and closes, two automatic backups a day, each followed by what its age no longer
    // keeps being removed, as each backup does: at the end the newest of each of the last 14 days stays,
    // then one for each of the 8 weeks before this one, then one for each month back to the first of 12
    // months ago; manual ones and 系统初始化 copies always stay.
    void backupsAreKeptByAgeOverAYear()
    {
        const Store::BackupPrefs prefs; // 14 days, 8 weeks, 12 months
        QList<Store::BackupFile> folder;
        const auto backup = [&folder](Store::BackupKind kind, const QDateTime& at) {
            Store::BackupFile f;
            f.path = at.toString("yyyyMMdd_HHmmss") + "_" + Store::backupKindText(kind);
            f.time = at;
            f.kind = kind;
            folder << f;
        };
        backup(Store::BackupKind::Manual, QDateTime(QDate(2023, 2, 10), QTime(12, 0)));
        backup(Store::BackupKind::SystemInit, QDateTime(QDate(2023, 3, 1), QTime(12, 0)));
        const QDate first(2023, 1, 1);
        const QDate last(2024, 12, 31); // a Tuesday; this week starts on Monday 12-30
        for (QDate d = first; d <= last; d = d.addDays(1))
            for (const QTime t : { QTime(8, 30), QTime(18, 0) }) {
                Clock::setFixed(QDateTime(d, t));
                backup(Store::BackupKind::Automatic, Clock::now());
                for (const Store::BackupFile& old : Store::expiredBackups(folder, Clock::now(), prefs))
                    folder.removeIf([&old](const Store::BackupFile& f) { return f.path == old.path; });
            }
        QMap<QString, int> keptBy;
        int others = 0;
        for (const Store::BackupFile& f : folder) {
            if (f.kind != Store::BackupKind::Automatic) {
                ++others;
                continue;
            }
            const QDate d = f.time.date();
            QVERIFY2(f.time.time() == QTime(18, 0) || d < QDate(2024, 12, 18), qPrintable(f.path));
            if (d >= QDate(2024, 12, 18))
                ++keptBy["day " + d.toString(Qt::ISODate)];
            else if (d >= QDate(2024, 11, 4))
                ++keptBy["week " + d.addDays(1 - d.dayOfWeek()).toString(Qt::ISODate)];
            else
                ++keptBy["month " + d.toString("yyyy-MM")];
        }
        QCOMPARE(others, 2);
        QCOMPARE(keptBy.size(), 14 + 7 + 12); // the week of 12-16 is part daily; months 2023-12 .. 2024-11
        for (auto it = keptBy.cbegin(); it != keptBy.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        QVERIFY(keptBy.contains("month 2023-12"));
        QVERIFY(!keptBy.contains("month 2023-11"));
        QVERIFY(keptBy.contains("week 2024-12-16"));
    }

    // Each backup is copied to the second destination and checked there; the list shows both places and
    // every check. A second destination that is missing leaves the backup good and says why.
    void secondDestinationGetsACheckedCopy()
    {
        TempDatabase db;
        const QString stick = db.appPath() + "U盘/备份";
        setFolder(QString(), stick);
        addOrder("WX_202406300001");
        Store::BackupFile made;
        QString error;
        QVERIFY2(Store::makeBackup(Store::BackupKind::Manual, QDateTime(QDate(2024, 6, 30), QTime(9, 0)), &made, &error),
            qPrintable(error));
        QCOMPARE(made.secondProblem, QString());
        const QString copy = stick + "/" + QFileInfo(made.path).fileName();
        QCOMPARE(fileValue(copy, "SELECT COUNT(*) FROM WX").toInt(), 1);
        QCOMPARE(Store::secondDestinationProblem(), QString());
        QStringList places;
        for (const Store::BackupFile& f : Store::listAllBackups())
            places << f.place + ":" + f.check;
        QCOMPARE(places, (QStringList { "第二位置:通过", "备份文件夹:通过" }));

        // The stick is pulled out: where it was is now a file, so nothing can be written there.
        QDir(db.appPath() + "U盘").removeRecursively();
        QFile blocker(db.appPath() + "U盘");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(Store::makeBackup(Store::BackupKind::Automatic, QDateTime(QDate(2024, 6, 30), QTime(18, 0)), &made, &error));
        QVERIFY2(made.secondProblem.startsWith("第二备份位置"), qPrintable(made.secondProblem));
        QVERIFY(Store::secondDestinationProblem().contains("现在无法写入"));
        QCOMPARE(Store::lastGoodBackup().path, made.path);

        // A 系统初始化 copy beside the database and the backups of a folder used before stay listed.
        QVERIFY(QFile::copy(made.path, QFileInfo(db.path()).absolutePath() + "/DB_backup_20240630_190000.db"));
        setFolder(db.appPath() + "新文件夹");
        QStringList kinds;
        for (const Store::BackupFile& f : Store::listAllBackups())
            kinds << Store::backupKindText(f.kind) + ":" + f.place;
        QCOMPARE(kinds, (QStringList { "系统初始化:数据文件夹", "自动:以前的备份文件夹", "手动:以前的备份文件夹" }));
    }

    void unwritableFolderFailsAndRecordsNothing()
    {
        TempDatabase db;
        setFolder(unwritableFolder(db));
        QString error;
        QVERIFY(!Store::makeBackup(Store::BackupKind::Manual, QDateTime(QDate(2024, 6, 30), QTime(9, 0)), nullptr, &error));
        QVERIFY2(error.contains("blocker"), qPrintable(error));
        QVERIFY(!Store::lastGoodBackup().isValid());
    }

    // What a restore refuses: each file is checked before anything is touched.
    void checkRefusesWhatIsNotAGoodBackup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("text file") << "text" << "不是完好的数据库文件";
        QTest::newRow("another program's database") << "foreign" << "不是本程序的数据库文件";
        QTest::newRow("newer version") << "newer" << "更新版本";
        QTest::newRow("damaged") << "damaged" << "不是完好的数据库文件";
        QTest::newRow("missing") << "missing" << "找不到文件";
    }
    void checkRefusesWhatIsNotAGoodBackup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mentions);
        MessageRecorder rec;
        TempDatabase db;
        {
            Store::Transaction tx;
            for (int i = 0; i < 400; ++i)
                addOrder(QString("WX_2024063%1").arg(i, 5, 10, QChar('0')));
            QVERIFY(tx.commit());
        }
        const QString file = db.appPath() + "candidate.db";
        QString error;
        if (kind == "text") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else if (kind == "foreign") {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
                other.setDatabaseName(file);
                QVERIFY(other.open());
                QVERIFY(QSqlQuery(other).exec("CREATE TABLE WX (ID INTEGER, NAME TEXT)"));
                QVERIFY(QSqlQuery(other).exec("PRAGMA user_version = 1"));
            }
            QSqlDatabase::removeDatabase("foreign");
        } else if (kind == "newer" || kind == "damaged") {
            QVERIFY(Store::writeBackupCopy(file, &error));
            QVERIFY(Store::checkBackupFile(file, &error));
            if (kind == "newer") {
                QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "newer");
                other.setDatabaseName(file);
                QVERIFY(other.open());
                QVERIFY(QSqlQuery(other).exec(QString("PRAGMA user_version = %1").arg(Store::SchemaVersion + 1)));
                other.close();
                other = QSqlDatabase();
                QSqlDatabase::removeDatabase("newer");
            } else {
                // Scribble over the pages of an index in the middle of the file.
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadWrite));
                const qint64 size = f.size();
                f.seek(size / 2);
                f.write(QByteArray(4096 * 2, '\x5a'));
            }
        }
        QVERIFY(!Store::checkBackupFile(file, &error));
        QVERIFY2(error.contains(mentions), qPrintable(error));

        Store::BackupFile safety;
        QVERIFY(!Store::restoreBackup(file, QDateTime(QDate(2024, 6, 30), QTime(10, 0)), &safety, &error));
        QVERIFY2(error.contains(mentions), qPrintable(error));
        QVERIFY(!safety.isValid());
        QVERIFY(Store::listBackups(backupFolderOf(db)).isEmpty());
        QVERIFY(Store::isOpen());
        QCOMPARE(QueryCount("SELECT * FROM WX"), 400);
        QCOMPARE(rec.count(), 0);
    }

    // 系统初始化 deletes nothing unless its backup is written, found sound and holds every order it
    // deletes: a damaged file (whose orders would still delete), a backup name already taken, an order
    // another PC saves after the copy was taken.
    void systemInitDeletesNothingWithoutAGoodCompleteBackup_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("mentions");
        QTest::addColumn<int>("orders");
        QTest::newRow("damaged file") << "damaged" << "不是完好的数据库文件" << 400;
        QTest::newRow("name taken") << "taken" << "文件已存在" << 400;
        QTest::newRow("saved meanwhile") << "saved" << "备份期间其他电脑保存了数据" << 401;
    }
    void systemInitDeletesNothingWithoutAGoodCompleteBackup()
    {
        QFETCH(QString, fault);
        QFETCH(QString, mentions);
        QFETCH(int, orders);
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        Rights::setSession(QStringLiteral("老张"), Rights::Role::Owner);
        Clock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(18, 0)));
        {
            Store::Transaction tx;
            for (int i = 0; i < 400; ++i)
                addOrder(QString("WX_2024063%1").arg(i, 5, 10, QChar('0')));
            sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
            QVERIFY(tx.commit());
        }
        const QString folder = QFileInfo(db.path()).absolutePath();
        const QString taken = folder + "/DB_backup_20240630_180000.db";
        if (fault == "damaged") {
            // The customers' page scribbled over on the disk: the orders' pages stay sound.
            QVERIFY(ExecSql("PRAGMA wal_checkpoint(TRUNCATE)"));
            const qint64 page = sqlValue("PRAGMA page_size").toLongLong();
            const qint64 root = sqlValue("SELECT rootpage FROM sqlite_master WHERE name='KH'").toLongLong();
            QFile f(db.path());
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek((root - 1) * page));
            f.write(QByteArray(page, '\xff'));
        } else if (fault == "taken") {
            QFile f(taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not ours");
        }
        const QVariant wiping = sqlValue("PRAGMA secure_delete");
        bool saved = false;
        rec.answer(true);
        const bool done = SystemInitialize([&](int percent, const QString&) {
            // Once the copy is written, before the deletion: another copy of the program saves an order.
            if (fault != "saved" || percent != 90 || saved)
                return;
            saved = true;
            {
                QSqlDatabase side = TempDatabase::openSide(db.location(), "side");
                QVERIFY(QSqlQuery(side).exec("INSERT INTO WX (ZDBH, ZDRQ, HJJE) VALUES ('WX_202406309999', "
                                             "'2024-06-30', 5)"));
            }
            QSqlDatabase::removeDatabase("side");
        });
        QVERIFY(!done);
        const QStringList shown = rec.take();
        QCOMPARE(shown.size(), 2); // the question, then why nothing was done
        const QString said = shown.last();
        QVERIFY2(said.contains(mentions), qPrintable(said));
        QVERIFY(said.contains("系统初始化已取消"));

        // Every order, its totals and the triggers that keep them stay as they were.
        QCOMPARE(QueryCount("SELECT * FROM WX"), orders);
        QCOMPARE(sqlValue("SELECT SUM(N) FROM WXTJ").toInt(), orders);
        QCOMPARE(QueryCount("SELECT * FROM sqlite_master WHERE type='trigger' AND name LIKE 'TR_%_TJ_%'"), 6);
        QCOMPARE(QueryCount("SELECT * FROM RZ"), 0);
        QCOMPARE(sqlValue("PRAGMA secure_delete"), wiping); // as the connection had it
        // No backup is left that would pass for one, nor a part of one.
        const QStringList left = QDir(folder).entryList({ "DB_backup_*" });
        QCOMPARE(left, fault == "taken" ? QStringList { QFileInfo(taken).fileName() } : QStringList());
        if (fault == "taken") {
            QFile f(taken);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("not ours"));
        }
    }

    // A restore backs up the current data first, then puts the backup's content in place and the
    // program goes on with it.
    void restorePutsTheBackupBackAfterSavingTheCurrentData()
    {
        MessageRecorder rec;
        TempDatabase db;
        addOrder("WX_202406300001");
        Store::BackupFile morning;
        QVERIFY(Store::makeBackup(Store::BackupKind::Automatic, QDateTime(QDate(2024, 6, 30), QTime(8, 0)), &morning, nullptr));
        addOrder("WX_202406300002");
        sqlExec("UPDATE WX SET HJJE=5 WHERE ZDBH='WX_202406300001'");

        Store::BackupFile safety;
        QString error;
        QVERIFY2(Store::restoreBackup(morning.path, QDateTime(QDate(2024, 6, 30), QTime(11, 0)), &safety, &error),
            qPrintable(error));
        QVERIFY(Store::isOpen());
        QCOMPARE(Store::databasePath(), db.path());
        QCOMPARE(sqlValue("SELECT group_concat(ZDBH) FROM WX").toString(), QString("WX_202406300001"));
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 1000000LL);
        // The order totals came back with the orders.
        QCOMPARE(sqlValue("SELECT SUM(N) FROM WXTJ").toInt(), 1);
        QCOMPARE(sqlValue("PRAGMA journal_mode").toString(), QString("wal"));
        QCOMPARE(safety.kind, Store::BackupKind::BeforeRestore);
        QCOMPARE(QFileInfo(safety.path).fileName(), QString("DB_20240630_110000_restore.db"));
        QCOMPARE(fileValue(safety.path, "SELECT COUNT(*) FROM WX").toInt(), 2);
        QVERIFY(!QFile::exists(db.path() + ".restore"));
        // And the program writes on.
        addOrder("WX_202406300003");
        QCOMPARE(QueryCount("SELECT * FROM WX"), 2);
        QCOMPARE(rec.count(), 0);
    }

    // An older backup brings back its orders but not its users or its log: the users, rights and log of the
    // current data stay, the restore is the log's last row, and the log still says what ran before it.
    void restoreKeepsTheUsersAndTheLog()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExecUsers("INSERT INTO YH (YHBH, YHMC, JS, ZT, MM, CWCS) VALUES ('00001', '老张', '老板', '启用', 'h1', 0)");
        sqlExec("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR) VALUES ('2024-06-30 07:00:00', '老张', '登录', '老张', '老板')");
        addOrder("WX_202406300001");
        Store::BackupFile morning;
        QVERIFY(Store::makeBackup(Store::BackupKind::Automatic, QDateTime(QDate(2024, 6, 30), QTime(8, 0)), &morning, nullptr));
        // After the backup: a user, a right, an initialisation in the log, another order.
        sqlExecUsers("INSERT INTO YH (YHBH, YHMC, JS, ZT, MM, CWCS) VALUES ('00002', '小王', '前台', '启用', 'h2', 0)");
        sqlExecUsers("UPDATE YH SET MM='h1new' WHERE YHBH='00001'");
        sqlExecUsers("INSERT INTO YH (YHBH, YHMC, JS, ZT, MM, CWCS) VALUES ('00003', '小李', '前台', '启用', 'h3', 0)");
        sqlExecUsers("DELETE FROM YH WHERE YHBH='00003'");
        sqlExec("INSERT INTO XTSZ (SZMC, SZZ) VALUES ('权限.前台.Export', '0')");
        sqlExec("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR) VALUES ('2024-06-30 09:00:00', '老张', '系统初始化', '', '')");
        addOrder("WX_202406300002");

        Store::BackupSummary summary;
        QString error;
        QVERIFY2(Store::summarizeBackup(morning.path, &summary, &error), qPrintable(error));
        QCOMPARE(summary.orders, 1);
        QCOMPARE(summary.lastOrder, QString("WX_202406300001（2024-06-30）"));
        QCOMPARE(summary.time, QDateTime(QDate(2024, 6, 30), QTime(8, 0)));
        QVERIFY(summary.size > 0);

        Store::BackupFile safety;
        QVERIFY2(Store::restoreBackup(morning.path, QDateTime(QDate(2024, 6, 30), QTime(11, 0)), &safety, &error, "老张"),
            qPrintable(error));
        QCOMPARE(sqlValue("SELECT group_concat(ZDBH) FROM WX").toString(), QString("WX_202406300001"));
        QCOMPARE(sqlValue("SELECT group_concat(YHMC || ':' || MM) FROM (SELECT * FROM YH ORDER BY ID)").toString(),
            QString("老张:h1new,小王:h2"));
        QCOMPARE(sqlValue("SELECT SZZ FROM XTSZ WHERE SZMC='权限.前台.Export'").toString(), QString("0"));
        QCOMPARE(sqlValue("SELECT group_concat(CZ) FROM (SELECT CZ FROM RZ ORDER BY ID)").toString(),
            QString("登录,系统初始化,恢复备份"));
        const QString row = sqlValue("SELECT YHMC || '|' || RZSJ || '|' || NR FROM RZ WHERE CZ='恢复备份'").toString();
        QVERIFY2(row.startsWith("老张|2024-06-30 11:00:00|恢复 2024-06-30 08:00:00 的备份（1 张维修单，最后一张 "
                                "WX_202406300001（2024-06-30）），恢复前的数据已备份为 "),
            qPrintable(row));
        // The code of the user removed before the restore is not issued again.
        QCOMPARE(CreateCode("YH", "YHBH"), QString("00004"));
        // The log is as closed to changes as before.
        QSqlQuery q(Store::connection());
        QVERIFY(!q.exec("DELETE FROM RZ"));
        QCOMPARE(rec.count(), 0);
    }

    // A backup whose schema is not what this version makes is refused, naming what differs: without
    // the log's guards the log could be emptied, a foreign trigger would change every later write.
    void foreignSchemaIsRefusedNamed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("named");
        QTest::newRow("log guard dropped") << "DROP TRIGGER TR_RZ_NO_DELETE" << "缺少触发器 TR_RZ_NO_DELETE";
        QTest::newRow("foreign trigger") << "CREATE TRIGGER TR_ZERO AFTER UPDATE ON HYK BEGIN UPDATE HYK SET YE=0; END"
                                         << "多出触发器 TR_ZERO";
        QTest::newRow("extra column") << "ALTER TABLE HYK ADD COLUMN YE2 INTEGER" << "HYK 表不符";
        QTest::newRow("index dropped") << "DROP INDEX UX_WX_ZDBH" << "缺少索引 UX_WX_ZDBH";
        QTest::newRow("view") << "CREATE VIEW V_RZ AS SELECT * FROM RZ" << "多出视图 V_RZ";
    }
    void foreignSchemaIsRefusedNamed()
    {
        QFETCH(QString, change);
        QFETCH(QString, named);
        MessageRecorder rec;
        TempDatabase db;
        addOrder("WX_202406300001");
        const QString file = db.appPath() + "changed.db";
        QVERIFY(Store::writeBackupCopy(file, nullptr));
        {
            QSqlDatabase o = QSqlDatabase::addDatabase("QSQLITE", "changed");
            o.setDatabaseName(file);
            QVERIFY(o.open());
            QVERIFY2(QSqlQuery(o).exec(change), qPrintable(change));
            o.close();
        }
        QSqlDatabase::removeDatabase("changed");
        addOrder("WX_202406300002");
        QString error;
        QVERIFY(!Store::restoreBackup(file, QDateTime(QDate(2024, 6, 30), QTime(11, 0)), nullptr, &error));
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY(Store::isOpen());
        QCOMPARE(QueryCount("SELECT * FROM WX"), 2);
        QVERIFY(Store::listBackups(backupFolderOf(db)).isEmpty());
    }

    // A second restore while one runs is refused, and none leaves its copy behind.
    void restoresOneAtATime()
    {
        MessageRecorder rec;
        TempDatabase db;
        addOrder("WX_202406300001");
        const QString file = db.appPath() + "good.db";
        QVERIFY(Store::writeBackupCopy(file, nullptr));
        QString error;
        {
            QLockFile other(db.path() + ".restore.lock");
            QVERIFY(other.tryLock(0));
            QVERIFY(!Store::restoreBackup(file, QDateTime(QDate(2024, 6, 30), QTime(11, 0)), nullptr, &error));
            QVERIFY2(error.contains("正在恢复备份"), qPrintable(error));
        }
        addOrder("WX_202406300002");
        QVERIFY2(Store::restoreBackup(file, QDateTime(QDate(2024, 6, 30), QTime(11, 0)), nullptr, &error), qPrintable(error));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 1);
        const QStringList left = QDir(db.appPath() + "Data").entryList({ "*.restore*" }, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }

    // A backup of an older version is restored and brought up to the current one.
    void restoringAnOlderVersionUpgradesIt()
    {
        TempDatabase db;
        addOrder("WX_202406300001");
        const QString old = db.appPath() + "old.db";
        QVERIFY(Store::writeBackupCopy(old, nullptr));
        {
            QSqlDatabase o = QSqlDatabase::addDatabase("QSQLITE", "old");
            o.setDatabaseName(old);
            QVERIFY(o.open());
            for (const QString& sql : olderVersionStatements(1))
                QVERIFY2(QSqlQuery(o).exec(sql), qPrintable(sql));
            o.close();
        }
        QSqlDatabase::removeDatabase("old");
        addOrder("WX_202406300002");
        QString error;
        QVERIFY2(Store::restoreBackup(old, QDateTime(QDate(2024, 6, 30), QTime(11, 0)), nullptr, &error), qPrintable(error));
        QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
        QCOMPARE(sqlValue("SELECT SUM(N) FROM WXTJ").toInt(), 1);
    }

    // The day's first start makes a backup silently; a failing folder is a warning and the work goes on;
    // seven days without a good backup are a warning too.
    void startupBackupOncePerDayAndWarnings()
    {
        MessageRecorder rec;
        TempDatabase db;
        Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
        QVERIFY(BackupOnStart());
        QCOMPARE(Store::listBackups(backupFolderOf(db)).size(), 1);
        Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(13, 0)));
        QVERIFY(BackupOnStart());
        QCOMPARE(Store::listBackups(backupFolderOf(db)).size(), 1);
        // The close of the day's backup is the day's newest: it is kept, the morning's goes.
        QVERIFY(BackupOnExit());
        QCOMPARE(Store::listBackups(backupFolderOf(db)).size(), 1);
        QCOMPARE(Store::listBackups(backupFolderOf(db)).first().time.time(), QTime(13, 0));
        QCOMPARE(rec.count(), 0);

        setFolder(unwritableFolder(db));
        Clock::setFixed(QDateTime(QDate(2024, 6, 3), QTime(8, 0)));
        QVERIFY(!BackupOnStart());
        QCOMPARE(rec.titles(), QStringList { "数据备份" });
        const QString twoDays = rec.takeOne();
        QVERIFY2(twoDays.contains("今天的自动备份没有成功"), qPrintable(twoDays));
        QVERIFY(twoDays.contains("2 天前"));
        QVERIFY(!twoDays.contains("7 天以上"));
        QVERIFY(Store::isOpen());

        Clock::setFixed(QDateTime(QDate(2024, 6, 8), QTime(8, 0)));
        QVERIFY(!BackupOnStart());
        const QString week = rec.takeOne();
        QVERIFY2(week.contains("7 天以上"), qPrintable(week));
        QVERIFY(week.contains("2024-06-01 13:00"));
        QVERIFY(!BackupOnExit());
        QVERIFY(rec.takeOne().contains("退出时的自动备份没有成功"));

        // A stick put back: the next start backs up and says nothing.
        setFolder(QString());
        QVERIFY(BackupOnStart());
        QCOMPARE(rec.count(), 0);
        QCOMPARE(Store::lastGoodBackup().time, QDateTime(QDate(2024, 6, 8), QTime(8, 0)));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
