#include "TestSupport.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using State = DataSet::State;
using Fetch = DataSet::FetchMode;

// Large keyed statements are read lazily: counted, then page by page from the nearer end, in the
// statement's own order. Every test compares the lazy set with the same statement read whole.
class TestDataSetLazy : public QObject
{
    Q_OBJECT

    // n orders, customers "00000" to "00006", every third one collected.
    static void orders(int n)
    {
        Store::Transaction tx;
        sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO WX (ZDBH, ZDRQ, KHBH, HJJE, SKZT) SELECT 'WX_20240101' || " + sqlPadded("i", 4) + ", '2024-01-01', "
                + sqlPadded("i % 7", 5) + ", i * 10000, CASE WHEN i % 3 = 0 THEN '3' ELSE '1' END FROM n",
            { n });
        sqlExec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
                "INSERT INTO KH (KHBH, KHMC) SELECT " + sqlPadded("i", 5) + ", '客户' || i FROM n");
        QVERIFY(tx.commit());
    }

    static void sameRows(const DataSet& lazy, const DataSet& whole)
    {
        QCOMPARE(lazy.rowCount(), whole.rowCount());
        QCOMPARE(lazy.fieldNames(), whole.fieldNames());
        for (int r = 0; r < whole.rowCount(); ++r)
            for (int c = 0; c < whole.fieldCount(); ++c)
                if (lazy.value(r, c) != whole.value(r, c) || lazy.value(r, c).isNull() != whole.value(r, c).isNull())
                    QFAIL(qPrintable(
                        QString("row %1 %2: %3 / %4")
                            .arg(r)
                            .arg(whole.fieldNames().at(c), lazy.value(r, c).toString(), whole.value(r, c).toString())));
    }

private slots:
    void readsKeysFirstAndRowsOnDemand()
    {
        MessageRecorder rec;
        TempDatabase db;
        const int n = DataSet::LazyThreshold + 500;
        orders(n); // past the threshold: lazy without being asked
        DataSet lazy;
        lazy.setTable("WX");
        QVERIFY(OpenQuery(lazy, "SELECT * FROM WX"));
        QVERIFY(lazy.isLazy());
        DataSet whole;
        whole.setFetchMode(Fetch::All);
        QVERIFY(OpenQuery(whole, "SELECT * FROM WX"));
        QVERIFY(!whole.isLazy());

        // Standing on the newest and stepping back crosses a page boundary.
        QVERIFY(lazy.last());
        QCOMPARE(lazy.text("ZDBH"), QString("WX_20240101%1").arg(n));
        for (int i = 0; i < DataSet::PageSize + 3; ++i)
            QVERIFY(lazy.prior());
        QCOMPARE(lazy.text("ZDBH"), whole.value(lazy.currentRow(), "ZDBH").toString());
        QVERIFY(lazy.first());
        QCOMPARE(lazy.money("HJJE"), Money::fromUnits(1));
        // Reading everything, more pages than are held, gives what the whole read gives.
        sameRows(lazy, whole);
        sameRows(lazy, whole);
        QCOMPARE(
            lazy.model()->data(lazy.model()->index(1999, lazy.fieldIndex("HJJE"))).toString(), QString("2,000.00"));

        // Below the threshold a keyed result is read whole, past the first rows too.
        DataSet medium;
        QVERIFY(OpenQuery(medium, "SELECT * FROM WX WHERE KHBH=? ORDER BY ID", { "00001" }));
        QVERIFY(medium.rowCount() > DataSet::EagerRows);
        QVERIFY(!medium.isLazy());
        DataSet mediumWhole;
        mediumWhole.setFetchMode(Fetch::All);
        QVERIFY(OpenQuery(mediumWhole, "SELECT * FROM WX WHERE KHBH=? ORDER BY ID", { "00001" }));
        sameRows(medium, mediumWhole);
    }

    void keysFromAnIndexAndLocate()
    {
        MessageRecorder rec;
        TempDatabase db;
        orders(6000);
        // The keys come from the KHBH index, out of ID order: they are sorted before use.
        const QString sql = "SELECT * FROM WX WHERE KHBH>=? ORDER BY ID DESC";
        DataSet lazy;
        lazy.setFetchMode(Fetch::Lazy);
        QVERIFY(OpenQuery(lazy, sql, { "00002" }));
        QVERIFY(lazy.isLazy());
        DataSet whole;
        whole.setFetchMode(Fetch::All);
        QVERIFY(OpenQuery(whole, sql, { "00002" }));
        sameRows(lazy, whole);

        // By key without reading rows; by another column through the database.
        const QVariant id = whole.value(3210, "ID");
        QCOMPARE(lazy.locate("ID", id), 3210);
        QCOMPARE(lazy.locate("ID", 999999), -1);
        QCOMPARE(lazy.locate("ZDBH", whole.value(17, "ZDBH")), 17);
        QCOMPARE(lazy.locate("ZDBH", whole.value(4000, "ZDBH")), 4000);
        QCOMPARE(lazy.locate("KHBH", "00003"), whole.locate("KHBH", "00003"));
        QCOMPARE(lazy.locate("KHBH", "00001"), -1); // in the table, not in the set
        QCOMPARE(lazy.locate("ZDBH", "none"), -1);
        QCOMPARE(whole.locate("ID", id), 3210);
        QCOMPARE(whole.locate("NOSUCH", id), -1);
    }

    void keyedStatementsAndWhatIsReadWhole_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<bool>("lazy");
        QTest::addColumn<bool>("autoLazy"); // a join is read by key at any length, a table above the threshold
        QTest::newRow("all, newest first") << "SELECT * FROM WX ORDER BY ID DESC" << QVariantList {} << true << false;
        QTest::newRow("filtered") << "select * from WX where SKZT=? and KHBH<>? order by id"
                                  << QVariantList { "1", "00002" } << true << false;
        QTest::newRow("join with bound list and where")
            << "SELECT W.ID AS ID, W.ZDBH AS ZDBH, K.KHMC AS KHMC, (SELECT COUNT(*) FROM WX WHERE KHBH=W.KHBH) AS N, "
               "CASE WHEN W.SKZT=? THEN ? ELSE '其他' END AS SKZTC, COALESCE(W.YSJE, 0) AS YSJE FROM WX AS W "
               "LEFT JOIN KH AS K ON K.KHBH=W.KHBH WHERE 1=1 AND W.ZDBH LIKE ? ESCAPE '\\' ORDER BY W.ID DESC"
            << QVariantList { "1", "未收", "%0%" } << true << true;
        QTest::newRow("join repeating rows") << "SELECT W.ID AS ID, W.ZDBH AS ZDBH FROM WX AS W JOIN WX AS V ON "
                                                "V.KHBH=W.KHBH AND V.ID<=W.ID+7 AND V.ID>=W.ID ORDER BY W.ID"
                                             << QVariantList {} << true << true;
        QTest::newRow("other order") << "SELECT * FROM WX ORDER BY ZDBH DESC" << QVariantList {} << true << false;
        QTest::newRow("sorted by a column, then the key")
            << "SELECT * FROM WX WHERE SKZT<>? ORDER BY KHBH DESC, ID" << QVariantList { "9" } << true << false;
        QTest::newRow("join sorted by a looked-up column")
            << "SELECT W.ID AS ID, W.ZDBH AS ZDBH, K.KHMC AS KHMC FROM WX AS W LEFT JOIN KH AS K ON K.KHBH=W.KHBH "
               "ORDER BY K.KHMC, W.ZDBH DESC"
            << QVariantList {} << true << true;
        QTest::newRow("grouped") << "SELECT KHBH AS ID, COUNT(*) AS N FROM WX GROUP BY KHBH ORDER BY ID"
                                 << QVariantList {} << false << false;
        QTest::newRow("limited") << "SELECT * FROM WX ORDER BY ID LIMIT 5" << QVariantList {} << false << false;
        QTest::newRow("named parameter") << "SELECT * FROM WX WHERE SKZT=:S" << QVariantList { "1" } << false << false;
    }

    void keyedStatementsAndWhatIsReadWhole()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(bool, lazy);
        QFETCH(bool, autoLazy);
        MessageRecorder rec;
        TempDatabase db;
        orders(700);
        DataSet forced;
        forced.setFetchMode(Fetch::Lazy);
        QVERIFY(OpenQuery(forced, sql, params));
        QCOMPARE(forced.isLazy(), lazy);
        DataSet automatic;
        QVERIFY(OpenQuery(automatic, sql, params));
        // Unordered, the server's rows are read by key, so that they come in ID order.
        if (!TempDatabase::onServer() || sql.contains("ORDER BY"))
            QCOMPARE(automatic.isLazy(), autoLazy);
        DataSet whole;
        whole.setFetchMode(Fetch::All);
        QVERIFY(OpenQuery(whole, sql, params));
        QVERIFY(whole.rowCount() > 0);
        sameRows(forced, whole);
        sameRows(automatic, whole);
    }

    // A list sorted by a clicked column is read by pages in that order (the key breaking ties) from
    // either end, and a row is found in it by its key.
    void sortedByAColumnFromBothEnds()
    {
        MessageRecorder rec;
        TempDatabase db;
        orders(3000);
        const QString sql = "SELECT * FROM WX WHERE KHBH<>? ORDER BY KHBH ASC";
        DataSet lazy;
        lazy.setFetchMode(Fetch::Lazy);
        QVERIFY(OpenQuery(lazy, sql, { "00004" }));
        DataSet whole;
        whole.setFetchMode(Fetch::All);
        QVERIFY(OpenQuery(whole, "SELECT * FROM WX WHERE KHBH<>? ORDER BY KHBH ASC, ID", { "00004" }));
        QCOMPARE(lazy.rowCount(), whole.rowCount());
        // The far end first, then the middle and the start: each page from its nearer end.
        for (int r : { whole.rowCount() - 1, whole.rowCount() - DataSet::PageSize - 5, whole.rowCount() / 2, 0 })
            QCOMPARE(lazy.value(r, "ZDBH").toString(), whole.value(r, "ZDBH").toString());
        sameRows(lazy, whole);
        for (int r : { 0, 1234, whole.rowCount() - 1 })
            QCOMPARE(lazy.locate("ID", whole.value(r, "ID")), r);
        QCOMPARE(lazy.locate("ZDBH", whole.value(2000, "ZDBH")), 2000);
        // A count given by the caller stands for the count (a totals table).
        DataSet counted;
        counted.setFetchMode(Fetch::Lazy);
        counted.setKnownRowCount(whole.rowCount());
        QVERIFY(OpenQuery(counted, sql, { "00004" }));
        QCOMPARE(counted.rowCount(), whole.rowCount());
        QCOMPARE(counted.value(whole.rowCount() - 1, "ID"), whole.value(whole.rowCount() - 1, "ID"));
    }

    void writesAcrossPages()
    {
        MessageRecorder rec;
        TempDatabase db;
        orders(1000);
        DataSet ds;
        ds.setTable("WX");
        ds.setFetchMode(Fetch::Lazy);
        QVERIFY(OpenQuery(ds, "SELECT * FROM WX"));
        QVERIFY(ds.isLazy());

        // Edit a row far from the first page, read everything else, then come back.
        QVERIFY(ds.moveTo(700));
        QVERIFY(ds.edit());
        QVERIFY(ds.setValue("BZ", "加急"));
        QVERIFY(ds.post());
        QCOMPARE(sqlValue("SELECT BZ FROM WX WHERE ZDBH='WX_202401010701'").toString(), QString("加急"));
        for (int r = 0; r < ds.rowCount(); ++r)
            ds.value(r, "ZDBH");
        QCOMPARE(ds.value(700, "BZ").toString(), QString("加急"));
        QCOMPARE(ds.text("BZ"), QString("加急"));

        // A cancelled edit shows the stored values again.
        QVERIFY(ds.edit());
        ds.setValue("BZ", "不要");
        ds.cancel();
        QCOMPARE(ds.text("BZ"), QString("加急"));

        // Append: a new row at the end with its new ID.
        QVERIFY(ds.append());
        QCOMPARE(ds.rowCount(), 1001);
        ds.setValue("ZDBH", "WX_202401021001");
        ds.setValue("KHBH", "00003");
        ds.setValue("SKZT", "1");
        QVERIFY(ds.post());
        QCOMPARE(ds.currentRow(), 1000);
        QCOMPARE(ds.value("ID").toLongLong(), sqlValue("SELECT ID FROM WX WHERE ZDBH='WX_202401021001'").toLongLong());
        QVERIFY(ds.first());
        QVERIFY(ds.last());
        QCOMPARE(ds.text("ZDBH"), QString("WX_202401021001"));
        // ... and a cancelled append leaves nothing behind.
        QVERIFY(ds.moveTo(5));
        QVERIFY(ds.append());
        ds.cancel();
        QCOMPARE(ds.rowCount(), 1001);
        QCOMPARE(ds.currentRow(), 5);

        // Remove on a page boundary: the next row takes its place.
        QVERIFY(ds.moveTo(DataSet::PageSize));
        const QString next = ds.value(DataSet::PageSize + 1, "ZDBH").toString();
        QVERIFY(ds.remove());
        QCOMPARE(ds.rowCount(), 1000);
        QCOMPARE(ds.text("ZDBH"), next);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 1000);
        QVERIFY(ds.last());
        QVERIFY(ds.remove());
        QCOMPARE(ds.currentRow(), 998);

        DataSet whole;
        whole.setFetchMode(Fetch::All);
        QVERIFY(OpenQuery(whole, "SELECT * FROM WX ORDER BY ID"));
        sameRows(ds, whole);

        // A failed write keeps the record being edited.
        QVERIFY(ds.moveTo(10));
        QVERIFY(ds.edit());
        ds.setValue("ZDBH", whole.value(11, "ZDBH")); // a number already taken
        QVERIFY(!ds.post());
        QCOMPARE(ds.state(), State::Edit);
        ds.cancel();
        QCOMPARE(ds.text("ZDBH"), whole.value(10, "ZDBH").toString());
    }

    void lookupFieldsAndTheModel()
    {
        MessageRecorder rec;
        TempDatabase db;
        orders(600);
        DataSet customers;
        customers.setFetchMode(Fetch::Lazy); // looked up key by key, never read whole
        QVERIFY(OpenQuery(customers, "SELECT * FROM KH ORDER BY ID"));
        QVERIFY(customers.isLazy());
        DataSet ds;
        ds.setTable("WX");
        ds.setFetchMode(Fetch::Lazy);
        ds.addLookupField("KHMC", "KHBH", &customers, "KHBH", "KHMC");
        QAbstractItemModelTester tester(ds.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(OpenQuery(ds, "SELECT * FROM WX ORDER BY ID DESC"));
        QVERIFY(ds.isLazy());
        QCOMPARE(ds.text("ZDBH"), QString("WX_202401010600"));
        QCOMPARE(ds.text("KHMC"), QString("客户5")); // 600 % 7
        QCOMPARE(ds.value(599, "KHMC").toString(), QString("客户1"));
        DataSetModel* m = ds.model();
        QCOMPARE(m->rowCount(), 600);
        QCOMPARE(m->data(m->index(300, ds.fieldIndex("ZDBH"))).toString(), QString("WX_202401010300"));
        QSignalSpy current(&ds, &DataSet::currentChanged);
        QVERIFY(ds.moveTo(450));
        QCOMPARE(current.count(), 1);
        QVERIFY(ds.reopen());
        QVERIFY(ds.isLazy());
        QCOMPARE(ds.currentRow(), 0);
        ds.close();
        QVERIFY(!ds.isLazy());
        QCOMPARE(m->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDataSetLazy)
#include "test_dataset_lazy.moc"
