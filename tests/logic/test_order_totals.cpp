#include "TestSupport.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlQuery>
#include <QTest>

// Order totals per day and status (WXTJ) follow every write to WX, through the triggers, and are
// built for a file of the first version when it is opened.
class TestOrderTotals : public QObject
{
    Q_OBJECT

    // Rows of the totals that differ from the orders' own sums; groups emptied by deletes and moves
    // stay with zeros and are not counted.
    static int mismatches()
    {
        const QString orders = "SELECT COALESCE(ZDRQ, ''), COALESCE(SKZT, ''), COUNT(*), COALESCE(SUM(HJJE), 0), "
                               "COALESCE(SUM(YSJE), 0), COALESCE(SUM(YHJE), 0), COALESCE(SUM(SSJE), 0), "
                               "COALESCE(SUM(QKJE), 0), COALESCE(SUM(HZJE), 0) FROM WX "
                               "GROUP BY COALESCE(ZDRQ, ''), COALESCE(SKZT, '')";
        const QString totals = "SELECT ZDRQ, SKZT, N, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE FROM WXTJ WHERE N > 0";
        return sqlValue(QString("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(orders, totals)).toInt()
            + sqlValue(QString("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(totals, orders)).toInt()
            + sqlValue("SELECT COUNT(*) FROM WXTJ WHERE N = 0 AND (HJJE <> 0 OR YSJE <> 0 OR YHJE <> 0 OR SSJE <> 0 "
                       "OR QKJE <> 0 OR HZJE <> 0)")
                  .toInt()
            + sqlValue("SELECT COUNT(*) FROM WXTJ WHERE N < 0").toInt();
    }

    // The same for the receipt totals (SKTJ): a reversal counts under the kind of the receipt it takes back.
    static int receiptMismatches()
    {
        const QString receipts
            = "SELECT COALESCE(S.SKRQ, ''), COALESCE(S.FKBH, ''), CASE WHEN S.SKLB='3' THEN COALESCE(O.SKLB, '') "
              "ELSE COALESCE(S.SKLB, '') END, COUNT(*), COALESCE(SUM(S.SK), 0), COALESCE(SUM(S.QK), 0), "
              "COALESCE(SUM(S.HZ), 0) FROM SK AS S LEFT JOIN SK AS O ON O.SKBH=S.YSKBH GROUP BY 1, 2, 3";
        const QString totals = "SELECT SKRQ, FKBH, SKLB, N, SK, QK, HZ FROM SKTJ WHERE N > 0";
        return sqlValue(QString("SELECT COUNT(*) FROM (%1 EXCEPT %2) AS A").arg(receipts, totals)).toInt()
            + sqlValue(QString("SELECT COUNT(*) FROM (%1 EXCEPT %2) AS B").arg(totals, receipts)).toInt()
            + sqlValue("SELECT COUNT(*) FROM SKTJ WHERE N <= 0 AND (N < 0 OR SK <> 0 OR QK <> 0 OR HZ <> 0)").toInt();
    }

private slots:
    void receiptTotalsFollowEveryWrite()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        const char* steps[] = {
            "INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB) VALUES ('SK1', '2021-01-29', 'WX1', 500000, "
            "400000, 0, '00001', '1'), ('SK2', '2021-01-29', 'WX2', 300000, 0, 0, '00002', '1')",
            "INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB) VALUES ('SK3', '2021-01-30', 'WX1', 300000, 0, "
            "100000, '00001', '2')",
            // The repayment taken back the next day: it counts as a negative repayment.
            "INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB, YSKBH) VALUES ('SK4', '2021-01-31', 'WX1', "
            "-300000, 0, -100000, '00001', '3', 'SK3')",
            "INSERT INTO SK (SKBH, YDBH, SK) VALUES ('SK5', 'WX3', NULL)",
            "UPDATE SK SET FKBH='00003', SKRQ='2021-02-01' WHERE SKBH='SK2'",
            "UPDATE SK SET BZ='备注' WHERE SKBH='SK1'",
            "DELETE FROM SK WHERE SKBH IN ('SK4', 'SK5')",
            "DELETE FROM SK",
        };
        for (const char* sql : steps) {
            sqlExec(sql);
            QVERIFY2(receiptMismatches() == 0, sql);
            if (QByteArray(sql).contains("'SK4'") && QByteArray(sql).startsWith("INSERT"))
                QCOMPARE(sqlValue("SELECT SK || '/' || HZ FROM SKTJ WHERE SKRQ='2021-01-31'").toString(),
                    QString("-300000/-100000")); // under 还款, as the repayment it reverses
        }
        QCOMPARE(sqlValue("SELECT COALESCE(SUM(N), 0) FROM SKTJ").toInt(), 0);
        QVERIFY(rec.take().isEmpty());
    }

    void triggersFollowEveryWrite()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        const char* steps[] = {
            // New orders, one without date, status or amounts.
            "INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES ('WX_202101290001', '2021-01-29', '00001', 1000000, "
            "'1'), ('WX_202101290002', '2021-01-29', '00002', 2500000, '1'), ('WX_202101300001', '2021-01-30', "
            "'00001', NULL, '1')",
            "INSERT INTO WX (ZDBH, KHBH) VALUES ('WX_X', '00003')",
            // A collection with debt, a repayment with write-off that settles it.
            "UPDATE WX SET YSJE=900000, YHJE=100000, SSJE=500000, QKJE=400000, SKZT='2' WHERE ZDBH='WX_202101290001'",
            "UPDATE WX SET HZJE=COALESCE(HZJE,0)+100000, SSJE=COALESCE(SSJE,0)+300000, "
            "QKJE=COALESCE(QKJE,0)-300000-100000 WHERE ZDBH='WX_202101290001'",
            "UPDATE WX SET SKZT='3' WHERE ZDBH='WX_202101290001'",
            // Lines change the total; the remark alone touches nothing counted.
            "UPDATE WX SET HJJE=777 WHERE ZDBH='WX_202101300001'",
            "UPDATE WX SET BZ='加急' WHERE ZDBH='WX_202101290002'",
            // A whole-row write as the editor posts it, moving the order to another day.
            "UPDATE WX SET ZDBH=ZDBH, ZDSJ=ZDSJ, ZDRQ='2021-01-31', KHBH=KHBH, CLBH=CLBH, BZ=BZ, HJJE=HJJE, YSJE=YSJE, "
            "YHJE=YHJE, SSJE=SSJE, QKJE=QKJE, HZJE=HZJE, SKZT=SKZT WHERE ZDBH='WX_202101290002'",
            "UPDATE WX SET ZDRQ=NULL, SKZT=NULL WHERE ZDBH='WX_202101300001'",
            "DELETE FROM WX WHERE ZDBH='WX_202101290001'",
            "INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES ('WX_202101290003', '2021-01-29', '00001', 5, '1')",
            // System initialization.
            "DELETE FROM WX",
        };
        for (const char* sql : steps) {
            sqlExec(sql);
            QVERIFY2(mismatches() == 0, sql);
        }
        QCOMPARE(sqlValue("SELECT COALESCE(SUM(N), 0) FROM WXTJ").toInt(), 0);

        // A failed write leaves the totals as they were.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, HJJE, SKZT) VALUES ('WX_A', '2021-02-01', 10, '1')");
        {
            Store::Transaction tx;
            sqlExec("UPDATE WX SET HJJE=20, SKZT='3' WHERE ZDBH='WX_A'");
        }
        QCOMPARE(sqlValue("SELECT HJJE || '/' || SKZT FROM WXTJ WHERE N > 0").toString(), QString("10/1"));
        QVERIFY(!ExecSql("INSERT INTO WX (ZDBH, ZDRQ, HJJE, SKZT) VALUES ('WX_A', '2021-02-01', 10, '1')"));
        QCOMPARE(mismatches(), 0);
        QVERIFY(rec.takeOne().contains(TempDatabase::onServer() ? "duplicate key" : "UNIQUE")); // the duplicate number
    }

    void firstVersionFileIsUpgradedOnOpening()
    {
        SKIP_ON_SERVER("a server database starts at the version that brought the server");
        MessageRecorder rec;
        QString path;
        {
            TempDatabase db;
            path = db.path();
            // As the first version left a file: no totals, no users, version 1, orders already there.
            for (const QString& sql : olderVersionStatements(1))
                sqlExec(sql);
            sqlExec(
                "INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, YSJE, SSJE, QKJE, SKZT) VALUES ('WX_202101290001', "
                "'2021-01-29', '00001', 100, 100, 60, 40, '2'), ('WX_202101290002', '2021-01-29', '00001', 50, NULL, "
                "NULL, NULL, '1'), ('WX_202101300001', '2021-01-30', '00002', 70, NULL, NULL, NULL, '1')");
            sqlExec("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB) VALUES ('SK_202101290001', '2021-01-29', "
                    "'WX_202101290001', 60, 40, '00001', '1')");
            Store::closeDatabase();
            QString error;
            QVERIFY2(Store::openDatabase(path, &error), qPrintable(error));
            QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
            QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXTJ").toInt(), 3);
            QCOMPARE(mismatches(), 0);
            QCOMPARE(sqlValue("SELECT N || '/' || SK FROM SKTJ").toString(), QString("1/60"));
            QCOMPARE(receiptMismatches(), 0);
            sqlExec("UPDATE WX SET SKZT='3', SSJE=100, QKJE=0 WHERE ZDBH='WX_202101290001'");
            QCOMPARE(mismatches(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestOrderTotals)
#include "test_order_totals.moc"
