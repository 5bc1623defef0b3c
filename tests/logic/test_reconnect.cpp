#include "TestSupport.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "receivables/Receivables.h"
#include "store/Database.h"
#include "store/Link.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QTest>

using namespace Orders;
using State = DataSet::State;

namespace
{

// Stops or starts this test's own server (scripts/pgcluster.sh halt / resume).
bool cluster(const char* action)
{
    QProcess p;
    p.start(QStringLiteral("bash"),
        { qEnvironmentVariable("VARNEL_PG_SCRIPT"), QString::fromLatin1(action), qEnvironmentVariable("VARNEL_PG_CLUSTER") });
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The server goes right after it committed, before the program hears of it.
bool haltAfterCommit()
{
    Store::setAfterCommitHook(nullptr);
    return cluster("halt");
}

// An order typed in the editor and not saved yet: the header in insert with its cached lines.
struct Order {
    DataSet header;
    DataSet lines;
    explicit Order(const QString& zdbh)
    {
        header.setTable("WX");
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh }));
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { zdbh }));
        QVERIFY(header.append());
        header.setValue("ZDBH", zdbh);
        header.setValue("ZDRQ", "2021-01-29");
        header.setValue("KHBH", "00001");
        header.setValue("SKZT", "1");
        header.setValue("BZ", "客户在店里等");
        for (const auto& [item, price] : { std::pair { "A", 50 }, std::pair { "B", 80 } }) {
            QVERIFY(lines.append());
            lines.setValue("ZDBH", zdbh);
            lines.setValue("XMBH", item);
            lines.setValue("SL", Quantity::fromUnits(1).toVariant());
            lines.setValue("DJ", Money::fromUnits(price).toVariant());
            lines.setValue("JE", Money::fromUnits(price).toVariant());
            QVERIFY(lines.post());
        }
        header.setValue("HJJE", CalcOrderTotal(lines)->toVariant());
    }
};

void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
    sqlExec("INSERT INTO XM (XMBH, XMMC) VALUES ('A', 'A'), ('B', 'B')");
}

// The server is away until `resume`: the link keeps trying, and comes back by itself after it.
void outage()
{
    QVERIFY(Store::Link::instance().isLost());
    QTRY_VERIFY(Store::Link::instance().attempts() >= 2);
    QVERIFY(Store::Link::instance().isLost());
    QVERIFY(Store::Link::instance().statusText().startsWith(Store::disconnectedText()));
    QVERIFY(cluster("resume"));
    QTRY_VERIFY_WITH_TIMEOUT(!Store::Link::instance().isLost(), 15000);
    QVERIFY(Store::Link::instance().statusText().isEmpty());
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Store::Link::instance().setDelays({ 50, 100, 200 }); }
    void cleanup() { Store::setAfterCommitHook(nullptr); }

    void outcomes_data()
    {
        QTest::addColumn<bool>("replyLost");
        QTest::newRow("server gone before the write") << false;
        QTest::newRow("server gone after its commit") << true;
    }

    // An order being typed when the server goes: one message in Chinese, what was typed stays, and saving
    // again once it is back stores the order once, whether or not the first try reached the server.
    void orderSavedOnce_data() { outcomes_data(); }
    void orderSavedOnce()
    {
        if (!TempDatabase::onServer())
            QSKIP("stops its own server (the PostgreSQL run)");
        QFETCH(bool, replyLost);
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        seed();
        Order o("WX_202101290001");
        const QString writeId = Store::newWriteId();
        if (replyLost)
            Store::setAfterCommitHook(&haltAfterCommit);
        else
            QVERIFY(cluster("halt"));
        SaveResult saved = SaveOrder(o.header, o.lines, writeId);
        QVERIFY(!saved);
        // As the editor tells it.
        if (saved.error != SaveResult::Error::Told)
            Messages::show(saved.message);
        QCOMPARE(rec.takeOne(), Store::disconnectedText());
        QCOMPARE(o.header.state(), State::Insert);
        QCOMPARE(o.header.text("BZ"), QString("客户在店里等"));
        QVERIFY(o.lines.hasPendingUpdates());
        outage();

        saved = SaveOrder(o.header, o.lines, writeId);
        QVERIFY2(saved, qPrintable(saved.message));
        QCOMPARE(saved.alreadySaved, replyLost);
        QCOMPARE(QueryCount("SELECT * FROM WX"), 1);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 2);
        QCOMPARE(sqlValue("SELECT BZ FROM WX").toString(), QString("客户在店里等"));
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), Money::fromUnits(130).raw());
    }

    // A collection made when the server goes: made again once it is back, it is booked exactly once.
    void collectionBookedOnce_data() { outcomes_data(); }
    void collectionBookedOnce()
    {
        if (!TempDatabase::onServer())
            QSKIP("stops its own server (the PostgreSQL run)");
        QFETCH(bool, replyLost);
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        seed();
        {
            Order o("WX_202101290001");
            QVERIFY(SaveOrder(o.header, o.lines));
        }
        const Receivables::Collection c { "WX_202101290001", M("130"), M("0"), M("100"), "00001", Store::newWriteId() };
        if (replyLost)
            Store::setAfterCommitHook(&haltAfterCommit);
        else
            QVERIFY(cluster("halt"));
        QString receipt;
        QVERIFY(!Receivables::collect(c, &receipt));
        QCOMPARE(rec.takeOne(), Store::disconnectedText());
        outage();

        QVERIFY(Receivables::collect(c, &receipt));
        if (replyLost)
            QVERIFY(rec.takeOne().contains("没有重复记账"));
        QCOMPARE(QueryCount("SELECT * FROM SK"), 1);
        QCOMPARE(sqlValue("SELECT SKBH FROM SK").toString(), receipt);
        QCOMPARE(sqlValue("SELECT QKJE FROM WX").toLongLong(), M("30").raw());
        QCOMPARE(sqlValue("SELECT SKZT FROM WX").toString(), QString("2"));
    }

    // The file's network drive goes: the link waits for the file to be back and never makes a new one
    // in its place. An I/O error on a file that is there is no lost drive.
    void fileOnALostDrive()
    {
        SKIP_ON_SERVER("the file's own case");
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        const QString folder = QFileInfo(db.path()).absolutePath();
        const QSqlError ioError("disk I/O error", "disk I/O error", QSqlError::StatementError, "10");
        QVERIFY(!Store::isDisconnected(ioError));
        QVERIFY(!Store::Link::instance().isLost());

        QVERIFY(QDir().rename(folder, folder + "_away"));
        QVERIFY(Store::isDisconnected(ioError));
        QVERIFY(Store::Link::instance().isLost());
        Messages::error("出错SELECT * FROM KH\n" + Store::errorText(ioError));
        Messages::error("出错SELECT * FROM CL\n" + Store::errorText(ioError));
        QCOMPARE(rec.takeOne(), Store::disconnectedText());
        QTRY_VERIFY(Store::Link::instance().attempts() >= 2);
        QVERIFY(!QFile::exists(db.path()));
        QVERIFY(QDir().rename(folder + "_away", folder));
        QTRY_VERIFY_WITH_TIMEOUT(!Store::Link::instance().isLost(), 5000);
        QCOMPARE(QueryCount("SELECT * FROM KH"), 1);
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "test_reconnect.moc"
