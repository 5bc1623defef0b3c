#include "TestSupport.h"
#include "core/Clock.h"
#include "core/uSys.h"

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
        QCOMPARE(CreateCode("DW", "DWBH"), QString("00001"));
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
        // The most recent is deleted: its number comes again.
        sqlExec("DELETE FROM WX WHERE ZDBH='WX_202101290041'");
        QCOMPARE(CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), QString("WX_202101290041"));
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
};

QTEST_GUILESS_MAIN(TestNumbering)
#include "test_numbering.moc"
