#include "TestSupport.h"
#include "core/DataSet.h"
#include "core/Pinyin.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/mount.h>

namespace
{

// Tables, indexes and triggers with their statements, whatever order they were made in.
QStringList schemaOf()
{
    QStringList out;
    QSqlQuery q(Store::connection());
    // Names starting with sqlite_ belong to SQLite itself. The statement text is compared too, so
    // an upgrade must end with the same wording as a new file, not just the same names.
    q.exec("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
    while (q.next())
        out << q.value(0).toString() + ' ' + q.value(1).toString() + ' ' + q.value(2).toString();
    return out;
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT
private slots:
    void platesInOneForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("small letter, full-width digits") << QStringLiteral("粤b１２３４５") << QStringLiteral("粤B12345");
        QTest::newRow("spaces of both widths") << QStringLiteral(" 京A\u3000123 45 ") << QStringLiteral("京A12345");
        QTest::newRow("full-width letters") << QStringLiteral("沪ｃＤ９９") << QStringLiteral("沪CD99");
        QTest::newRow("already so") << QStringLiteral("粤B12345学") << QStringLiteral("粤B12345学");
        QTest::newRow("empty") << QString() << QString();
    }
    void platesInOneForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(NormalPlate(typed), stored);
    }

    // An older file's plates are put in the one form once; vehicles whose plates then meet are reported,
    // each kept as it is.
    void upgradeBringsPlatesToOneForm()
    {
        MessageRecorder rec;
        const bool server = TempDatabase::onServer();
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤b12345'), ('00002', '00002', '粤B12345'),"
                " ('00001', '00003', ' 京a 111'), ('00003', '00004', '沪Ｃ９９'), ('00004', '00005', NULL)");
        sqlExec(server ? QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(Store::PlatesVersion - 1)
                       : QString("PRAGMA user_version = %1").arg(Store::PlatesVersion - 1));
        Store::closeDatabase();
        QString error;
        QVERIFY2(server ? Store::openServer(TempDatabase::server(db.serverName()), &error)
                        : Store::openDatabase(db.path(), &error),
            qPrintable(error));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("COALESCE(CPHM, '-')") + " FROM (SELECT CPHM FROM CL ORDER BY ID) T")
                     .toString(),
            QString("粤B12345,粤B12345,京A111,沪C99,-"));
        const QStringList notes = Store::takeUpgradeNotes();
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(QStringLiteral("粤B12345：“粤b12345”（客户 00001）、“粤B12345”（客户 00002）")),
            qPrintable(notes.first()));
        QVERIFY(!notes.first().contains(QStringLiteral("京A111")));
        QVERIFY(Store::takeUpgradeNotes().isEmpty()); // told once
        QVERIFY(rec.take().isEmpty());
    }

    void newDatabaseHasSchemaIndexesAndSeeds()
    {
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        for (const Store::Table& t : Store::tables()) {
            // The server folds unquoted names to lower case.
            const QString name = QLatin1String(t.name);
            const QSqlRecord rec = Store::connection().record(TempDatabase::onServer() ? name.toLower() : name);
            QStringList cols;
            // The names are collected in table order, so a column in the wrong place fails as well
            // as a missing one.
            for (int i = 0; i < rec.count(); ++i)
                cols << rec.fieldName(i).toUpper();
            QCOMPARE(cols, Store::columnNames(QLatin1String(t.name)));
        }
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        if (!TempDatabase::onServer())
            QCOMPARE(sqlValue("PRAGMA journal_mode").toString(), QString("wal"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GS WHERE GSBH='00001'").toInt(), 1);
        // A lower bound, so more units can be added; the payment methods below are fixed in number
        // and order.
        QVERIFY(sqlValue("SELECT COUNT(*) FROM DW").toInt() >= 5);
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("FKMC") + " FROM (SELECT FKMC FROM FKFS ORDER BY ID) AS F").toString(),
            QString("现金,微信,支付宝,银行卡,会员卡"));
        // Each kind of database lists its indexes in its own catalogue. The name is passed as the
        // failure text, so the missing index is known at once.
        for (const char* ix : { "UX_WX_ZDBH", "UX_SK_SKBH", "UX_XM_XMBH", "UX_KH_KHBH", "UX_CL_CLBH", "IX_WX_ZDRQ",
                 "IX_WXL_ZDBH", "IX_SK_YDBH", "IX_CL_KHBH", "IX_XM_DWBH" })
            QVERIFY2(
                sqlValue(TempDatabase::onServer()
                        ? "SELECT COUNT(*) FROM pg_indexes WHERE indexname=lower(?) AND schemaname=current_schema()"
                        : "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name=?",
                    { ix })
                        .toInt()
                    == 1,
                ix);
    }

    // Saving an edited order looks for the shares of its lines that went by the order's number: the
    // statement finds them through an index, not by reading every share in the shop.
    void sharesOfAnOrderAreFoundByIndex()
    {
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        const QString del = "DELETE FROM WXLJS WHERE ZDBH='WX1' AND WXLID NOT IN (SELECT ID FROM WXL WHERE ZDBH='WX1')";
        QSqlQuery q(Store::connection());
        // An empty table is cheapest to read whole: the server is told not to, so the plan shows what it could use.
        if (TempDatabase::onServer())
            QVERIFY(q.exec("SET enable_seqscan = off"));
        QVERIFY(q.exec((TempDatabase::onServer() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + del));
        QStringList plan;
        while (q.next())
            plan << q.value(TempDatabase::onServer() ? 0 : 3).toString();
        if (TempDatabase::onServer())
            QVERIFY(q.exec("RESET enable_seqscan"));
        const QString text = plan.join('\n');
        QVERIFY2(text.contains("ix_wxljs_zdbh", Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(!text.contains("SCAN WXLJS") && !text.contains("Seq Scan on wxljs"), qPrintable(text));
    }

    // SQLite by itself accepts text in a number column and ignores a declared length, so the
    // schema's own checks have to refuse such values.
    void storeRefusesDuplicatesAndBadValues()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY(ExecSql("INSERT INTO XM (XMBH, XMMC, DWBH, SJ) VALUES ('A1', '机油', '00001', 10)"));
        QVERIFY(!ExecSql("INSERT INTO XM (XMBH, XMMC, DWBH, SJ) VALUES ('A1', '重复', '00001', 10)"));
        QVERIFY(!ExecSql("INSERT INTO XM (XMBH, XMMC, SJ) VALUES ('A2', '价格', 'abc')"));
        QVERIFY(!ExecSql("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', ?)", { QString(256, 'x') }));
        // One character less is accepted, which sets the limit at 255. Number 00001 is still free
        // because the refused insert left nothing.
        QVERIFY(ExecSql("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', ?)", { QString(255, 'x') }));
        const QStringList shown = rec.take();
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[0].startsWith("出错INSERT INTO XM"));
    }

    // A refused write says why: each cause has its own words before the statement.
    void refusedWritesNameTheirCause_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("cause");
        QTest::newRow("duplicate") << "INSERT INTO DW (DWBH, DWMC) VALUES ('00098', '箱')"
                                   << "INSERT INTO DW (DWBH, DWMC) VALUES ('00098', '箱')" << QVariantList{}
                                   << int(Store::ErrorCause::Duplicate);
        QTest::newRow("too long") << "" << "INSERT INTO KH (KHBH, KHMC) VALUES ('00001', ?)"
                                  << QVariantList{ QString(256, 'x') } << int(Store::ErrorCause::TooLong);
        QTest::newRow("disk full") << ""
                                   << "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 100) "
                                      "INSERT INTO KH (KHBH, KHMC) SELECT printf('%05d', I), ? FROM N"
                                   << QVariantList{ QString(250, 'x') } << int(Store::ErrorCause::DiskFull);
        QTest::newRow("locked") << "LOCK" << "INSERT INTO DW (DWBH, DWMC) VALUES ('00097', '盒')" << QVariantList{}
                                << int(Store::ErrorCause::Locked);
    }
    void refusedWritesNameTheirCause()
    {
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, cause);
        const auto expected = Store::ErrorCause(cause);
        if (TempDatabase::onServer() && (expected == Store::ErrorCause::DiskFull || expected == Store::ErrorCause::Locked))
            QSKIP("made with SQLite's own means");
        MessageRecorder rec;
        TempDatabase db;
        std::optional<QSqlDatabase> other;
        if (setup == "LOCK") {
            other = QSqlDatabase::addDatabase("QSQLITE", "holder");
            other->setDatabaseName(db.path());
            QVERIFY(other->open());
            QVERIFY(QSqlQuery(*other).exec("BEGIN IMMEDIATE"));
        } else if (!setup.isEmpty()) {
            QVERIFY(QSqlQuery(Store::connection()).exec(setup));
        }
        // The first page count is what the file already holds: one more page is refused.
        if (expected == Store::ErrorCause::DiskFull)
            QSqlQuery(Store::connection())
                .exec(QString("PRAGMA max_page_count=%1").arg(sqlValue("PRAGMA page_count").toInt()));
        QString error;
        QVERIFY(!RunSql(sql, params, &error));
        // A lock is only waited out: the desk is told that alone, without the statement.
        if (expected == Store::ErrorCause::Locked)
            QCOMPARE(error, Store::causeText(expected));
        else
            QVERIFY2(error.startsWith(sql) && error.endsWith("\n\n" + Store::causeText(expected)), qPrintable(error));
        QVERIFY(!Store::causeText(expected).isEmpty());
        if (other) {
            QSqlQuery(*other).exec("ROLLBACK");
            other->close();
            other.reset();
            QSqlDatabase::removeDatabase("holder");
        }
        rec.take();
    }

    void dataAccessReportsFailures()
    {
        MessageRecorder rec;
        TempDatabase db;
        DataSet ds;
        QVERIFY(!OpenQuery(ds, "SELECT * FROM NOSUCH"));
        QVERIFY(!ds.isActive());
        const QString noTable = rec.takeOne();
        QVERIFY(noTable.startsWith("SELECT * FROM NOSUCH"));
        QVERIFY(noTable.contains(TempDatabase::onServer() ? "does not exist" : "no such table"));
        // -1 marks a failed count, so it cannot be mistaken for an empty result, which gives 0.
        QCOMPARE(QueryCount("SELECT * FROM NOSUCH2"), -1);
        QVERIFY(rec.takeOne().startsWith("SELECT * FROM NOSUCH2"));
        QCOMPARE(QueryCount("SELECT * FROM DW WHERE DWMC=?", { "个" }), 1);
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        // Values go through bound parameters untouched.
        const QString odd = "O'Brien %_ \"; DROP TABLE KH; -- 车";
        QVERIFY(ExecSql("INSERT INTO KH (KHBH, KHMC) VALUES (?, ?)", { "00001", odd }));
        QCOMPARE(sqlValue("SELECT KHMC FROM KH WHERE KHBH='00001'").toString(), odd);
        QCOMPARE(QueryCount("SELECT * FROM KH WHERE KHMC LIKE ? ESCAPE '\\'", { LikeContains("%_") }), 1);
        // The stored text holds %_ but not _%. Taken as wildcards, both patterns would match it,
        // so 0 here proves that LikeContains() escapes them.
        QCOMPARE(QueryCount("SELECT * FROM KH WHERE KHMC LIKE ? ESCAPE '\\'", { LikeContains("_%") }), 0);
    }

    void openFailuresNameTheFile()
    {
        SKIP_ON_SERVER("the SQLite file's own checks");
        QTemporaryDir dir;
        // A short wait, so an attempt that meets a lock fails quickly.
        Store::setBusyTimeoutMs(100);
        QString error;

        const QString garbage = dir.path() + "/garbage.db";
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!Store::openDatabase(garbage, &error));
        QVERIFY(error.contains("garbage.db"));
        QVERIFY(!Store::isOpen());

        // The folder "ro" does not exist yet; openDatabase() makes it. The file is a valid one, so
        // its permissions are the reason for the later refusal.
        const QString readOnly = dir.path() + "/ro/DB.db";
        QVERIFY(Store::openDatabase(readOnly, &error));
        Store::closeDatabase();
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadUser);
        if (QFileInfo(readOnly).isWritable())
            QSKIP("running as a user who can write read-only files");
        QVERIFY(!Store::openDatabase(readOnly, &error));
        QVERIFY(error.contains("DB.db"));
    }

    void foreignOrNewerFilesAreRefusedUntouched()
    {
        SKIP_ON_SERVER("the SQLite file's own checks");
        QTemporaryDir dir;
        QString error;
        const QString foreign = dir.path() + "/other.db";
        {
            // The block ends the life of the connection and its query before removeDatabase(),
            // which needs both to be gone.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            other.setDatabaseName(foreign);
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec("CREATE TABLE T (A)"));
            other.close();
        }
        QSqlDatabase::removeDatabase("foreign");
        QVERIFY(!Store::openDatabase(foreign, &error));
        QVERIFY(error.contains("other.db"));
        QVERIFY(!QFile::exists(foreign + "-wal"));
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Switching to WAL would change this header byte to 2, so it shows whether the file was
        // altered before it was refused.
        QCOMPARE(int(f.read(20).at(18)), 1); // still the rollback journal, not WAL
        f.close();

        const QString newer = dir.path() + "/newer/DB.db";
        QVERIFY(Store::openDatabase(newer, &error));
        // Any number above Store::SchemaVersion would do; the error must name the version found.
        QSqlQuery(Store::connection()).exec("PRAGMA user_version = 99");
        Store::closeDatabase();
        QVERIFY(!Store::openDatabase(newer, &error));
        QVERIFY(error.contains("99"));
    }

    void upgradeFromVersion2()
    {
        QTemporaryDir dir;
        QString error;
        const QString fresh = dir.path() + "/fresh/DB.db";
        QVERIFY(Store::openDatabase(fresh, &error));
        const QStringList freshSchema = schemaOf();
        Store::closeDatabase();

        // A file of version 2: no search table, its triggers or the new indexes; pinyin codes of the
        // GBK method, and codes typed by hand.
        const QString old = dir.path() + "/old/DB.db";
        // Starts as a complete new file; the statements below then take it back to version 2.
        QVERIFY(Store::openDatabase(old, &error));
        for (const QString& sql : olderVersionStatements(2))
            sqlExec(sql);
        // Characters that the old method cannot code stay as they are. Pinning its result here
        // makes sure that the upgrade meets a code of exactly that kind.
        const QString computed = GbkPinyinInitials("深圳鑫达");
        QCOMPARE(computed, QString("S圳鑫D"));
        sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM, DH) VALUES ('00001', '深圳鑫达', ?, '138')", { computed });
        sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM) VALUES ('00002', '梓涵', 'zihan')"); // typed by hand
        sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM) VALUES ('00003', '无码', NULL)");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤B12345')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, PYJM, DWBH, SJ) VALUES ('A1', '美孚机油', ?, '00001', 10)",
            { GbkPinyinInitials("美孚机油") });
        sqlExec("INSERT INTO XM (XMBH, XMMC, PYJM, DWBH, SJ) VALUES ('A2', '睿驰', 'RC-1', '00001', 10)");
        Store::closeDatabase();

        QVERIFY2(Store::openDatabase(old, &error), qPrintable(error));
        QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
        QCOMPARE(schemaOf(), freshSchema);
        // The code made by the old method is replaced, 圳 and 鑫 now giving Z and X. Codes typed by
        // hand, zihan and RC-1, and the empty one must come through unchanged.
        QCOMPARE(sqlValue("SELECT PYJM FROM KH WHERE KHBH='00001'").toString(), QString("SZXD"));
        QCOMPARE(sqlValue("SELECT PYJM FROM KH WHERE KHBH='00002'").toString(), QString("zihan"));
        QVERIFY(sqlValue("SELECT PYJM FROM KH WHERE KHBH='00003'").isNull());
        QCOMPARE(sqlValue("SELECT PYJM FROM XM WHERE XMBH='A1'").toString(), QString("MFJY"));
        QCOMPARE(sqlValue("SELECT PYJM FROM XM WHERE XMBH='A2'").toString(), QString("RC-1"));
        // The search text is filled, with the new codes and the plates.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KHSS").toInt(), 3);
        // Name, code, phone and customer number, each followed by a line break. SZXD in it shows
        // that the search text holds the new code, not the old one.
        QCOMPARE(
            sqlValue("SELECT KHNR FROM KHSS WHERE KHBH='00001'").toString(), QString("深圳鑫达\nSZXD\n138\n00001\n"));
        QCOMPARE(sqlValue("SELECT CPNR FROM KHSS WHERE KHBH='00001'").toString(), QString("粤B12345"));
        Store::closeDatabase();
    }

    // Quantities become hundredths and selling prices ten-thousandths, each stored value unchanged in worth.
    void upgradeFromVersion7KeepsQuantitiesAndPricesExact()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(Store::openDatabase(dir.path() + "/fresh/DB.db", &error));
        const QStringList freshSchema = schemaOf();
        Store::closeDatabase();

        const QString old = dir.path() + "/old/DB.db";
        QVERIFY(Store::openDatabase(old, &error));
        for (const QString& sql : olderVersionStatements(7))
            sqlExec(sql);
        // SJ 398 must be multiplied by 10,000 and SL 3 by 100. DJ and JE are already in
        // ten-thousandths, 3 × 398.00 being 11940000, and must not be scaled again.
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ) VALUES ('A1', '机油', '00004', 398), ('A2', '工时', '00005', "
                "NULL)");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202406300001', 'A1', 3, 3980000, 11940000), "
                "('WX_202406300001', 'A2', NULL, 500000, 500000)");
        Store::closeDatabase();

        QVERIFY2(Store::openDatabase(old, &error), qPrintable(error));
        QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
        QCOMPARE(schemaOf(), freshSchema);
        // COALESCE makes an empty price visible: it must stay empty and not turn into 0.
        QCOMPARE(sqlValue("SELECT group_concat(COALESCE(SJ, 'null'), ',') FROM XM").toString(), QString("3980000,null"));
        QCOMPARE(sqlValue("SELECT group_concat(COALESCE(SL, 'null') || ':' || DJ || ':' || JE, ',') FROM WXL").toString(),
            QString("300:3980000:11940000,null:500000:500000"));
        // What the old store could not hold now goes in: 1.5 litres at 398.50.
        QVERIFY(ExecSql("UPDATE XM SET SJ=3985000 WHERE XMBH='A1'"));
        QVERIFY(ExecSql("UPDATE WXL SET SL=150 WHERE XMBH='A1'"));
        Store::closeDatabase();
    }

    // On a disk with no room left, a new shop and the upgrade of an older one are refused as a full disk,
    // in those words; the older file is left as it was and opens once there is room again.
    void fullDiskAtStartUpIsNamed()
    {
        SKIP_ON_SERVER("the SQLite file's own checks");
        QTemporaryDir dir;
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        // A small disk of its own, so it can be filled without touching the machine's.
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=2m") != 0)
            QSKIP("mounting a small disk needs root");
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount(at.constData()); }
        } unmount { mountPoint };
        QString error;
        const QString older = dir.path() + "/older/DB.db";
        QVERIFY2(Store::openDatabase(older, &error), qPrintable(error));
        for (const QString& sql : olderVersionStatements(Store::SchemaVersion - 1))
            sqlExec(sql);
        Store::closeDatabase();
        const QByteArray before = [&] {
            QFile f(older);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!before.isEmpty());

        // Every byte left taken by one file.
        QFile filler(dir.path() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();

        QVERIFY(!Store::openDatabase(dir.path() + "/new/DB.db", &error));
        QCOMPARE(Store::lastFileProblem(), Store::FileProblem::DiskFull);
        QVERIFY2(error.contains("磁盘已满") && error.contains("DB.db"), qPrintable(error));
        QVERIFY(!Store::isOpen());

        QVERIFY(!Store::openDatabase(older, &error));
        QCOMPARE(Store::lastFileProblem(), Store::FileProblem::DiskFull);
        QVERIFY2(error.contains("磁盘已满"), qPrintable(error));
        QFile f(older);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();

        QVERIFY(QFile::remove(filler.fileName()));
        QVERIFY2(Store::openDatabase(older, &error), qPrintable(error));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        Store::closeDatabase();
    }

    void lockedFileIsReported()
    {
        SKIP_ON_SERVER("the SQLite file's own checks");
        QTemporaryDir dir;
        Store::setBusyTimeoutMs(100);
        const QString path = dir.path() + "/DB.db";
        QString error;
        QVERIFY(Store::openDatabase(path, &error));
        Store::closeDatabase();
        {
            // Another program holding an exclusive lock.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery q(other);
            // The file is in WAL mode, where BEGIN EXCLUSIVE alone still lets others read. The
            // exclusive locking mode shuts out readers too, so even opening the file fails.
            QVERIFY(q.exec("PRAGMA locking_mode=EXCLUSIVE"));
            QVERIFY(q.exec("BEGIN EXCLUSIVE"));
            QVERIFY(!Store::openDatabase(path, &error));
            QVERIFY2(error.contains("DB.db") && error.contains("占用"), qPrintable(error));
            q.exec("ROLLBACK");
            // In exclusive locking mode the lock outlasts the rollback; closing the connection is
            // what frees the file.
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        QVERIFY(Store::openDatabase(path, &error));
        Store::closeDatabase();
    }

    void transactionRollsBackUnlessCommitted()
    {
        MessageRecorder rec;
        TempDatabase db;
        {
            // Leaves the block without commit(), so the destructor has to roll the insert back.
            Store::Transaction tx;
            QVERIFY(ExecSql("INSERT INTO DW (DWBH, DWMC) VALUES ('00099', '箱')"));
        }
        QCOMPARE(QueryCount("SELECT * FROM DW WHERE DWBH='00099'"), 0);
        {
            Store::Transaction tx;
            // The same number goes in again, which a row left by the first block would prevent.
            QVERIFY(ExecSql("INSERT INTO DW (DWBH, DWMC) VALUES ('00099', '箱')"));
            QVERIFY(tx.commit());
        }
        QCOMPARE(QueryCount("SELECT * FROM DW WHERE DWBH='00099'"), 1);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
