#include "TestSupport.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderSearch.h"
#include "store/Database.h"

#include <QTest>

using namespace Orders;

namespace
{

void addOrder(const QString& zdbh, const QString& khbh, const QString& clbh, const QString& skzt = "1", qint64 hzje = 0)
{
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, HJJE, HZJE, SKZT) VALUES (?, ?, ?, ?, ?, 1000000, ?, ?)",
        { zdbh, zdbh.mid(3, 8), zdbh.mid(3, 8) + " 10:00:00", khbh, clbh, hzje, skzt });
}

// The numbers the finder lists for a text, in its order.
QStringList found(const QString& typed)
{
    FinderQuery q;
    if (!MakeFinderQuery(typed, &q))
        return { "failed" };
    if (q.sql.isEmpty())
        return {};
    DataSet ds;
    if (!ds.open(q.sql, q.params))
        return { ds.lastError() };
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.value(r, "ZDBH").toString();
    return out;
}

} // namespace

class TestOrderSearch : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM, DH) VALUES ('00001', '深圳鑫达', 'SZXD', '13800001111'), "
                "('00002', '张伟', 'ZW', '13912345678'), ('00003', '50%_公司', '50%_GS', NULL)");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤B12345'), ('00001', '00002', "
                "'粤BX7788'), ('00002', '00003', '粤A55555')");
        addOrder("WX_202401050001", "00001", "00001");
        addOrder("WX_202401050002", "00002", "00003", "2");
        addOrder("WX_202402010001", "00001", "00002", "3");
        addOrder("WX_202402010002", "00003", QString(), "3", 50000);
    }
    void cleanup() { m_db.reset(); }

    void findsByNumberPlateNamePinyinAndPhone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("number, newest first")
            << "WX_2024" << QStringList { "WX_202402010002", "WX_202402010001", "WX_202401050002", "WX_202401050001" };
        QTest::newRow("number without prefix") << "20240105" << QStringList { "WX_202401050002", "WX_202401050001" };
        QTest::newRow("number in small letters")
            << "wx_2024020100" << QStringList { "WX_202402010002", "WX_202402010001" };
        QTest::newRow("number and phone at once, each order once")
            << "2" << QStringList { "WX_202402010002", "WX_202402010001", "WX_202401050002", "WX_202401050001" };
        QTest::newRow("whole number") << "WX_202401050002" << QStringList { "WX_202401050002" };
        QTest::newRow("plate: that vehicle only") << "x77" << QStringList { "WX_202402010001" };
        QTest::newRow("customer name") << "鑫达" << QStringList { "WX_202402010001", "WX_202401050001" };
        QTest::newRow("pinyin lower") << "zw" << QStringList { "WX_202401050002" };
        QTest::newRow("phone digits") << "0000111" << QStringList { "WX_202402010001", "WX_202401050001" };
        QTest::newRow("percent literal") << "50%" << QStringList { "WX_202402010002" };
        QTest::newRow("underscore literal") << "%_G" << QStringList { "WX_202402010002" };
        QTest::newRow("quote") << "'" << QStringList {};
        QTest::newRow("empty") << "" << QStringList {};
        QTest::newRow("too long") << QString(256, '1') << QStringList {};
    }
    void findsByNumberPlateNamePinyinAndPhone()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, numbers);
        MessageRecorder rec;
        QCOMPARE(found(typed), numbers);
        QCOMPARE(rec.count(), 0);
    }

    // Many matching customers, listed in the statement or (past a few thousand) each order's customer and
    // vehicle looked up by key: the same newest orders either way, found by name or by plate.
    void manyMatchesReadNewestFirst_data()
    {
        QTest::addColumn<int>("customers");
        QTest::newRow("hundreds") << 700;
        QTest::newRow("thousands") << 5100;
    }
    void manyMatchesReadNewestFirst()
    {
        QFETCH(int, customers);
        Store::Transaction tx;
        const int last = 100 + customers - 1;
        for (int i = 100; i <= last; ++i) {
            const QString code = QString("%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString n = QString("%1").arg(i, 4, 10, QLatin1Char('0'));
            sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM) VALUES (?, ?, 'LS')", { code, "李四" + n });
            sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES (?, ?, ?)", { code, code, "湘A" + n });
            addOrder("WX_20230101" + n, code, code);
        }
        QVERIFY(tx.commit());
        const auto number = [](int i) { return QString("WX_20230101%1").arg(i, 4, 10, QLatin1Char('0')); };
        const QStringList byName = found("李四");
        QCOMPARE(byName.size(), FinderLimit);
        QCOMPARE(byName.first(), number(last));
        QCOMPARE(byName.last(), number(last - FinderLimit + 1));
        QCOMPARE(found("湘A"), byName);
        QCOMPARE(found("ls"), byName);
        QCOMPARE(found("湘A0123"), QStringList { number(123) });
        QCOMPARE(found("李四0123"), QStringList { number(123) });
        // A short number prefix: the highest numbers, listed newest first.
        const QStringList byNumber = found("WX_2");
        QCOMPARE(byNumber.size(), FinderLimit);
        QCOMPARE(byNumber.first(), number(last));
        QCOMPARE(found("WX_20230101"), byName);
    }

    // A plate added or changed since the last search, as by another PC, is found at the next keystroke;
    // the old plate no longer is.
    void changedPlateFoundAtOnce()
    {
        QCOMPARE(found("x77"), QStringList { "WX_202402010001" });
        sqlExec("UPDATE CL SET CPHM='粤BY9900' WHERE CLBH='00002'");
        QCOMPARE(found("x77"), QStringList {});
        QCOMPARE(found("y99"), QStringList { "WX_202402010001" });
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00003', '00009', '琼C0X77')");
        addOrder("WX_202403010001", "00003", "00009");
        QCOMPARE(found("x77"), QStringList { "WX_202403010001" });
    }

    void statusText()
    {
        QCOMPARE(StatusText("1", Money()), QString("未收"));
        QCOMPARE(StatusText("2", Money::fromUnits(5)), QString("欠款"));
        QCOMPARE(StatusText("3", Money()), QString("已收"));
        QCOMPARE(StatusText("3", Money::fromUnits(5)), QString("坏账"));
        QCOMPARE(StatusText("", Money()), QString("收款状态异常"));
        FinderQuery q;
        QVERIFY(MakeFinderQuery("2024", &q));
        DataSet ds;
        QVERIFY(ds.open(q.sql, q.params));
        QStringList statuses;
        for (int r = 0; r < ds.rowCount(); ++r)
            statuses << ds.value(r, "SKZT").toString() + ds.value(r, "CPHM").toString();
        QCOMPARE(statuses, (QStringList { "坏账", "已收粤BX7788", "欠款粤A55555", "未收粤B12345" }));
    }

private:
    std::unique_ptr<TempDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestOrderSearch)
#include "test_order_search.moc"
