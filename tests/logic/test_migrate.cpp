#include "TestSupport.h"
#include "store/Database.h"
#include "store/Migrate.h"
#include "store/Schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The rows of every table as text, in ID order: what a shop holds, whatever the engine.
QStringList shopContent()
{
    QStringList out;
    for (const Store::Table& t : Store::tables()) {
        const QStringList columns = Store::columnNames(QLatin1String(t.name));
        QSqlQuery q(Store::connection());
        q.exec(QString("SELECT %1 FROM %2 ORDER BY %3")
                   .arg(columns.join(", "), QLatin1String(t.name), columns.contains("ID") ? "ID" : columns.first()));
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < columns.size(); ++c)
                row << (q.value(c).isNull() ? "NULL" : q.value(c).toString());
            out << QLatin1String(t.name) + ": " + row.join('|');
        }
    }
    return out;
}

} // namespace

class TestMigrate : public QObject
{
    Q_OBJECT
private slots:
    void init() { SKIP_ON_SERVER_ONLY(); }

    // SQLite to the server and back: every row arrives, the totals and the customers' search text follow,
    // and the server goes on numbering after the copied rows.
    void roundTripKeepsEveryRowAndTotal()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/DB.db";
        QString error;
        QVERIFY2(Store::openDatabase(file, &error), qPrintable(error));
        sqlExec("UPDATE GS SET GSMC='好运汽修' WHERE GSBH='00001'");
        sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张三', '13800000000'), ('00002', 'O''Brien', NULL)");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, XSLC) VALUES ('00001', '00001', '京A12345', 12345.5)");
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, CLBH, HJJE, YSJE, SSJE, QKJE, SKZT) VALUES "
                "('WX_202406300001', '2024-06-30', '00001', '00001', 3500000, 3300000, 3000000, 300000, '2'), "
                "('WX_202406300002', '2024-06-30', '00002', NULL, 1234, NULL, NULL, NULL, '1')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, ZKL) VALUES ('WX_202406300001', 'A', 2, 1750000, 3500000, "
                "1000000000000000)");
        sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB) VALUES ('SK_202406300001', '2024-06-30', "
                "'WX_202406300001', 3000000, 300000, '00001', '1')");
        sqlExec("DELETE FROM DW WHERE DWBH='00003'");
        const QStringList original = shopContent();
        Store::closeDatabase();

        const QString name = TempDatabase::createServerDatabase(&error);
        QVERIFY2(!name.isEmpty(), qPrintable(error));
        Store::Endpoint sqlite, server, back;
        sqlite.file = file;
        server.server = true;
        server.serverSettings = TempDatabase::server(name);
        back.file = dir.path() + "/back.db";
        QStringList report;
        QVERIFY2(Store::migrate(sqlite, server, &report, &error), qPrintable(error));
        QVERIFY(report.join('\n').contains("WX 维修单：2 行 → 2 行，HJJE 合计 350.1234 → 350.1234"));

        QVERIFY2(Store::openServer(server.serverSettings, &error), qPrintable(error));
        QCOMPARE(shopContent(), original);
        QCOMPARE(sqlValue("SELECT SUM(N) FROM WXTJ").toInt(), 2);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KHSS WHERE CPNR='京A12345'").toInt(), 1);
        // Below the highest code, so the numbering memory stays as it was copied.
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00000', '新客户')");
        QCOMPARE(sqlValue("SELECT ID FROM KH WHERE KHBH='00000'").toInt(), 3);
        sqlExec("DELETE FROM KH WHERE KHBH='00000'");
        Store::closeDatabase();

        // A target that is not new or not empty is refused and left alone.
        QVERIFY(!Store::migrate(sqlite, server, nullptr, &error));
        QVERIFY2(error.contains("不是空的"), qPrintable(error));
        QVERIFY(!Store::migrate(server, sqlite, nullptr, &error));
        QVERIFY(error.contains("已存在"));
        QVERIFY(QFile::exists(file));

        QVERIFY2(Store::migrate(server, back, &report, &error), qPrintable(error));
        QVERIFY2(Store::openDatabase(back.file, &error), qPrintable(error));
        QCOMPARE(shopContent(), original);
        Store::closeDatabase();
        TempDatabase::dropServerDatabase(name);
    }

    void refusesWhatItCannotCopy()
    {
        QTemporaryDir dir;
        Store::Endpoint end;
        QString error;
        QVERIFY(!Store::parseEndpoint("postgresql://shop:secret@host/varnel", &end, &error));
        QVERIFY(error.contains("不能写密码"));
        QVERIFY(Store::parseEndpoint("postgresql://shop@db.local:5433/varnel", &end, &error));
        QCOMPARE(end.serverSettings.port, 5433);
        QCOMPARE(end.serverSettings.name, QString("varnel"));

        // A newer file, and a file of another program.
        const QString newer = dir.path() + "/newer.db";
        QVERIFY(Store::openDatabase(newer, &error));
        sqlExec(QString("PRAGMA user_version = %1").arg(Store::SchemaVersion + 1));
        Store::closeDatabase();
        const QString name = TempDatabase::createServerDatabase(&error);
        Store::Endpoint from, to;
        from.file = newer;
        to.server = true;
        to.serverSettings = TempDatabase::server(name);
        QVERIFY(!Store::migrate(from, to, nullptr, &error));
        QVERIFY2(error.contains("更新版本"), qPrintable(error));
        from.file = dir.path() + "/missing.db";
        QVERIFY(!Store::migrate(from, to, nullptr, &error));
        QVERIFY(error.contains("找不到文件"));
        // Nothing was made on the server.
        QVERIFY(Store::openServer(to.serverSettings, &error));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        Store::closeDatabase();
        TempDatabase::dropServerDatabase(name);
    }
};

QTEST_GUILESS_MAIN(TestMigrate)
#include "test_migrate.moc"
