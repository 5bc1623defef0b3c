#include "TestSupport.h"
#include "core/Clock.h"
#include "cards/CardLogic.h"
#include "core/SystemInit.h"
#include "core/uSys.h"
#include "receivables/Receivables.h"
#include "store/Schema.h"

#include <QTest>

class TestNumbering : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup() { Clock::setFixed({}); }

    void createCode()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("DELETE FROM DW");
        // The ten units a new file has were stored once: their codes are not given again.
        QCOMPARE(CreateCode("DW", "DWBH"), QString("00011"));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00009', 'a'), ('00002', 'b')");
        QCOMPARE(CreateCode("KH", "KHBH"), QString("00010"));
        // Vehicles left behind by a deleted customer keep their owner's code out of reuse.
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00042', '00001', '京A1')");
        QCOMPARE(CreateCode("KH", "KHBH", { "CL.KHBH" }), QString("00043"));
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('99999', 'last')");
        QCOMPARE(CreateCode("YG", "YGBH"), QString());
        QVERIFY(rec.takeOne().contains("99999"));
        sqlExec("INSERT INTO FKFS (FKBH, FKMC) VALUES ('abcde', 'bad')");
        QCOMPARE(CreateCode("FKFS", "FKBH"), QString());
        QVERIFY(rec.takeOne().contains("abcde"));
        QCOMPARE(CreateCode("DW; DROP TABLE DW", "DWBH"), QString());
        QCOMPARE(rec.takeOne(), QString("无效的编号列：DW; DROP TABLE DW.DWBH"));
    }

    void createOrderNum()
    {
        MessageRecorder rec;
        TempDatabase db;
        QCOMPARE(CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), QString("WX_202101290001"));
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ) VALUES ('WX_202101280007', '2021-01-28')");
        QCOMPARE(CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), QString("WX_202101290001"));
        sqlExec(
            "INSERT INTO WX (ZDBH, ZDRQ) VALUES ('WX_202101290040', '2021-01-29'), ('WX_202101290041', '2021-01-29')");
        QCOMPARE(CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), QString("WX_202101290042"));
        // The most recent is deleted: its number never comes again.
        sqlExec("DELETE FROM WX WHERE ZDBH='WX_202101290041'");
        QCOMPARE(CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), QString("WX_202101290042"));
        // Prefixes in one table count separately.
        sqlExec(
            "INSERT INTO SK (SKBH, SKRQ) VALUES ('SK_202101290003', '2021-01-29'), ('HK_202101290001', '2021-01-29')");
        QCOMPARE(CreateOrderNum("SKBH", "SK", "SKRQ", "SK"), QString("SK_202101290004"));
        QCOMPARE(CreateOrderNum("SKBH", "SK", "SKRQ", "HK"), QString("HK_202101290002"));
        // The 10,000th of a day is refused rather than carried into the date.
        sqlExec("INSERT INTO SK (SKBH, SKRQ) VALUES ('SK_202101299999', '2021-01-29')");
        QCOMPARE(CreateOrderNum("SKBH", "SK", "SKRQ", "SK"), QString());
        QVERIFY(rec.takeOne().contains("9999"));
    }

    // A deleted customer's code, and after 系统初始化 the orders' and receipts' numbers, are never given
    // again: a reversal of a new receipt gives back to the card only what that receipt took.
    void numbersOfDeletedRecordsNeverComeBack()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲'), ('00002', '乙'), ('00003', '丙')");
        sqlExec("DELETE FROM KH WHERE KHBH='00003'");
        QCOMPARE(CreateCode("KH", "KHBH", { "CL.KHBH" }), QString("00004"));

        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, JG, YXTS) VALUES ('00001', '储值', '储值卡', '', 0, 0)");
        QVERIFY(Cards::issueCard({ "A1", "00001", "00001", M("100"), "00001", "" }));
        const QString cardMethod = sqlValue("SELECT FKBH FROM FKFS WHERE HYK=1").toString();
        auto order = [&](const QString& total) {
            const QString zdbh = CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX");
            sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) VALUES (?, '2021-01-29', '00001', ?, '1')",
                { zdbh, M(qPrintable(total)).raw() });
            return zdbh;
        };
        const QString first = order("5.46");
        QString firstReceipt;
        QVERIFY(Receivables::collect({ first, M("5.46"), M("0"), M("5.46"), cardMethod }, &firstReceipt, "A1"));

        rec.answer(true);
        QVERIFY(SystemInitialize());
        QVERIFY(rec.take().last().startsWith(QStringLiteral("系统初始化完毕")));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);

        const QString second = order("10");
        QVERIFY(second != first);
        QCOMPARE(second, QString("WX_202101290002"));
        QString secondReceipt;
        QVERIFY(Receivables::collect({ second, M("10"), M("0"), M("10"), cardMethod }, &secondReceipt, "A1"));
        QVERIFY(secondReceipt != firstReceipt);
        QCOMPARE(sqlValue("SELECT YE FROM HYK WHERE HYKH='A1'").toLongLong(), M("84.54").raw());
        QVERIFY(Receivables::reverse(secondReceipt, "收错了"));
        rec.take();
        QCOMPARE(sqlValue("SELECT YE FROM HYK WHERE HYKH='A1'").toLongLong(), M("94.54").raw());
    }

    // A file of the version before remembers, on upgrading, the numbers its ledgers still name.
    void upgradeRemembersWhatTheLedgersName()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO HYKLS (LSBH, HYKH, LB, LSRQ, YDBH) VALUES ('HY_202101290001', 'A1', '3', '2021-01-29', 'SK_202101290007')");
        sqlExec("INSERT INTO KCLS (XMBH, LSRQ, LX, DJBH, SL, QCSL, QMSL) VALUES ('P', '2021-01-29', '3', 'WX_202101290005', -1, 1, 0)");
        for (QString sql : olderVersionStatements(Store::NumberingVersion - 1)) {
            if (TempDatabase::onServer() && sql.startsWith("PRAGMA user_version"))
                sql = QString("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(Store::NumberingVersion - 1);
            sqlExec(sql);
        }
        Store::closeDatabase();
        QString error;
        QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));
        QCOMPARE(CreateOrderNum("SKBH", "SK", "SKRQ", "SK"), QString("SK_202101290008"));
        QCOMPARE(CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), QString("WX_202101290006"));
        QCOMPARE(CreateOrderNum("LSBH", "HYKLS", "LSRQ", "HY"), QString("HY_202101290002"));
    }
};

QTEST_GUILESS_MAIN(TestNumbering)
#include "test_numbering.moc"
