/*
 * Checks how customers and vehicles are found by typed text, using a small store that is filled
 * before each test and thrown away after it. Many tests reduce a result to its customer codes, so
 * one comparison covers both which customers are found and in what order. Other rows are written
 * with plain SQL, some over a second connection, to show that later searches follow such changes.
 * The expected values rest on the rows laid down in init, so altering one of those can upset
 * several tests.
 */
#include "TestSupport.h"
#include "core/Pinyin.h"
#include "core/uSys.h"
#include "masterdata/CustomerSearch.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace MasterData;

namespace
{

// PYJM is derived from the name here, so the pinyin searches depend on GetPYJM as well. An empty
// contact becomes an invalid QVariant, which Qt SQL binds as NULL.
void addCustomer(const QString& code, const QString& name, const QString& phone, const QString& contact = {})
{
    sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM, DH, LXR) VALUES (?, ?, ?, ?, ?)",
        { code, name, GetPYJM(name), phone, contact.isEmpty() ? QVariant() : QVariant(contact) });
}

void addVehicle(const QString& owner, const QString& code, const QString& plate)
{
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES (?, ?, ?)", { owner, code, plate });
}

QStringList codes(const QList<CustomerHit>& hits)
{
    QStringList out;
    for (const CustomerHit& h : hits)
        out << h.khbh;
    return out;
}

// A failed call gives "failed", which is no customer code, so it cannot pass for a search without
// hits.
QStringList find(const QString& typed)
{
    QList<CustomerHit> hits;
    if (!FindCustomers(typed, &hits))
        return { "failed" };
    return codes(hits);
}

} // namespace

class TestCustomerSearch : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so no test sees rows left by another.
    // 00002 and 00003 share a name and differ by phone, 00001 owns two vehicles, and the name of
    // 00005 holds characters with a meaning in LIKE patterns and SQL strings.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isOpen());
        addCustomer("00001", "深圳鑫达汽修有限公司", "13800001111", "王强");
        addCustomer("00002", "张伟", "13912345678");
        addCustomer("00003", "张伟", "13700009999");
        addCustomer("00004", "李娜", "15011112222");
        addCustomer("00005", "100%_合作's", "0755-1234");
        addVehicle("00001", "00001", "粤B12345");
        addVehicle("00001", "00002", "粤BX7788");
        addVehicle("00002", "00003", "粤A55555");
        addVehicle("00004", "00004", "湘C99123");
    }
    void cleanup() { m_db.reset(); }

    void findsByEveryKindOfText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("chinese") << "鑫达" << QStringList { "00001" };
        QTest::newRow("pinyin upper") << "SZXD" << QStringList { "00001" };
        QTest::newRow("pinyin lower") << "szxd" << QStringList { "00001" };
        QTest::newRow("pinyin full-width") << "ＳＺＸＤ" << QStringList { "00001" };
        QTest::newRow("phone digits") << "5678" << QStringList { "00002" };
        QTest::newRow("plate fragment") << "x77" << QStringList { "00001" };
        QTest::newRow("plate of one owner") << "A555" << QStringList { "00002" };
        QTest::newRow("code") << "00004" << QStringList { "00004" };
        QTest::newRow("contact") << "王强" << QStringList { "00001" };
        // Equal names are ordered by phone: 13700009999 of 00003 comes before 13912345678 of
        // 00002, the reverse of code order.
        QTest::newRow("shared name: both, by phone") << "张伟" << QStringList { "00003", "00002" };
        QTest::newRow("percent literal") << "100%" << QStringList { "00005" };
        QTest::newRow("percent alone") << "%" << QStringList { "00005" };
        QTest::newRow("underscore literal") << "%_" << QStringList { "00005" };
        // As a wildcard, 1_0 would match 100 in the name of 00005 and 150 in the phone of 00004.
        QTest::newRow("underscore is no wildcard") << "1_0" << QStringList {};
        QTest::newRow("quote") << "'s" << QStringList { "00005" };
        QTest::newRow("spaces around") << "  李娜 " << QStringList { "00004" };
        // Empty or blank text is a search that succeeds without hits, neither a failure nor the
        // full list.
        QTest::newRow("empty") << "" << QStringList {};
        QTest::newRow("blank") << "   " << QStringList {};
        QTest::newRow("nothing") << "不存在" << QStringList {};
    }
    void findsByEveryKindOfText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        // Set up before the search so that a message raised by it is counted; even text that finds
        // nothing must raise none.
        MessageRecorder rec;
        QCOMPARE(find(typed), found);
        QCOMPARE(rec.count(), 0);
    }

    void startsFirstThenByName()
    {
        // This phone is the lowest of the three, so 00006 coming last shows that where the match
        // lies counts before the phone.
        addCustomer("00006", "小张伟业", "13600000000");
        // "张" starts two names and is inside a third: those starting with it come first, then by name.
        QCOMPARE(find("张"), (QStringList { "00003", "00002", "00006" }));
        // A phone that starts with the digits comes before one that only holds them.
        addCustomer("00007", "阿六", "13613800000");
        QCOMPARE(find("138").first(), QString("00001"));
    }

    // A vehicle is picked when the typed text points to one plate or when the customer has just
    // one vehicle. Otherwise the code is empty, and a caller must be ready for that.
    void hitsCarryPlatesAndTheVehicleToPick()
    {
        QList<CustomerHit> hits;
        QVERIFY(FindCustomers("深圳", &hits));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().plates(), QString("粤B12345 粤BX7788"));
        QCOMPARE(hits.first().dh, QString("13800001111"));
        QCOMPARE(hits.first().lxr, QString("王强"));
        QVERIFY(hits.first().vehicleToPick().isEmpty()); // two vehicles, none named
        QVERIFY(FindCustomers("bx77", &hits));
        QCOMPARE(hits.first().vehicleToPick(), QString("00002")); // the plate typed
        QVERIFY(FindCustomers("李娜", &hits));
        QCOMPARE(hits.first().vehicleToPick(), QString("00004")); // the only vehicle
        QVERIFY(FindCustomers("00005", &hits));
        QVERIFY(hits.first().vehicles.isEmpty());
        QVERIFY(hits.first().vehicleToPick().isEmpty());
    }

    void limitAndTooLong()
    {
        // Adds 70 customers, 00010 to 00079. With 王强, the contact of 00001, 71 customers hold 王,
        // so a SearchLimit above that would need a longer loop.
        for (int i = 10; i < 80; ++i)
            addCustomer(QString("000%1").arg(i), QString("王%1").arg(i), QString());
        QList<CustomerHit> hits;
        QVERIFY(FindCustomers("王", &hits));
        QCOMPARE(hits.size(), SearchLimit);
        // Text one character over the limit is not cut short: the call succeeds and empties the
        // list, which still held the hits of the search before.
        QVERIFY(FindCustomers(QString(TextMax + 1, QChar(u'王')), &hits));
        QVERIFY(hits.isEmpty());
        QCOMPARE(TooLongMessage("客户名称", QString(TextMax + 1, 'x')), QString("客户名称不能超过255个字符"));
        QVERIFY(TooLongMessage("客户名称", QString(TextMax, 'x')).isEmpty());
    }

    // Each step builds on the rows left by the one before, so the order matters. Searching for the
    // old value as well is what reveals a search text that was not brought up to date.
    void searchTextFollowsEveryChange()
    {
        // Renamed customer, plate changed, vehicle moved and deleted, customer deleted.
        sqlExec("UPDATE KH SET KHMC='李娜娜', PYJM='LNN', DH='18600000000' WHERE KHBH='00004'");
        QCOMPARE(find("lnn"), QStringList { "00004" });
        QCOMPARE(find("15011112222"), QStringList {});
        sqlExec("UPDATE CL SET CPHM='湘C00001' WHERE CLBH='00004'");
        QCOMPARE(find("99123"), QStringList {});
        QCOMPARE(find("C00001"), QStringList { "00004" });
        sqlExec("UPDATE CL SET KHBH='00003' WHERE CLBH='00004'");
        QCOMPARE(find("C00001"), QStringList { "00003" });
        sqlExec("DELETE FROM CL WHERE CLBH='00004'");
        QCOMPARE(find("C00001"), QStringList {});
        sqlExec("DELETE FROM KH WHERE KHBH='00001'");
        QCOMPARE(find("鑫达"), QStringList {});
        // The vehicles of a deleted customer stay: a new customer with that code has them again.
        addCustomer("00001", "新客户", "");
        QCOMPARE(find("BX7788"), QStringList { "00001" });
    }

    // The search is held in memory and follows the store's count of changes: what another PC writes is
    // found (or gone) at the very next keystroke.
    void anotherPcsChangesAreFoundAtOnce()
    {
        // Searching before the other connection writes puts something in memory that those writes
        // make stale.
        QCOMPARE(find("张伟"), (QStringList { "00003", "00002" })); // by search text: the phone decides
        {
            // The inner block ends the life of the handle and the query before removeDatabase; Qt
            // warns that the connection is still in use if either is left.
            QSqlDatabase other = TempDatabase::openSide(m_db->location(), "otherPc");
            QVERIFY(other.isOpen());
            QSqlQuery q(other);
            for (const char* sql : { "INSERT INTO KH (KHBH, KHMC, PYJM, DH) VALUES ('00006', '张伟强', 'ZWQ', '13500000000')",
                     "INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00006', '00005', '粤B66666')",
                     "UPDATE KH SET KHMC='张薇' WHERE KHBH='00003'" })
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase("otherPc");
        // 00003 is gone because it was renamed. 00006 comes last despite its lower phone, as the
        // longer name 张伟强 sorts after 张伟.
        QCOMPARE(find("张伟"), (QStringList { "00002", "00006" }));
        QCOMPARE(find("66666"), QStringList { "00006" });
        QCOMPARE(find("张薇"), QStringList { "00003" });
        {
            QSqlDatabase other = TempDatabase::openSide(m_db->location(), "otherPc");
            QSqlQuery q(other);
            QVERIFY(q.exec("DELETE FROM KH WHERE KHBH='00006'"));
        }
        QSqlDatabase::removeDatabase("otherPc");
        QCOMPARE(find("张伟"), QStringList { "00002" });
    }

    // What the search held in memory finds by a customer's own texts and by plates is what the store's LIKE
    // finds in the same search rows, wherever the text falls in the texts laid end to end.
    void memorySearchAgreesWithTheStore()
    {
        {
            // One transaction holds all 390 customers and their vehicles. For i = 10 the row has
            // code 00010, name 客户70号, phone 13000079190 and plate 粤B00310X.
            Store::Transaction tx;
            for (int i = 10; i < 400; ++i) {
                const QString code = QString("%1").arg(i, 5, 10, QLatin1Char('0'));
                addCustomer(code, QString("客户%1号").arg(i * 7), QString("13%1").arg(i * 7919, 9, 10, QLatin1Char('0')));
                addVehicle(code, code, QString("粤B%1X").arg(i * 31, 5, 10, QLatin1Char('0')));
            }
            QVERIFY(tx.commit());
        }
        // Runs the search as a LIKE on one column of KHSS. The column name goes in through arg
        // because a placeholder can stand only for a value.
        auto store = [](const char* column, const QString& typed) {
            QSqlQuery q(Store::connection());
            q.prepare(Store::dialect(QString("SELECT KHBH FROM KHSS WHERE %1 LIKE ? ESCAPE '\\' ORDER BY KHBH").arg(column)));
            q.addBindValue(LikeContains(typed));
            QStringList out;
            if (q.exec())
                while (q.next())
                    out << q.value(0).toString();
            return out;
        };
        for (const QString typed : { "1", "3", "77", "号", "客户1", "粤B0", "b00", "0x", "9999", "伟", "x77", "5555",
                 "00399", "13000", "39X" }) {
            QStringList own, plated;
            // The limit of 100000 is far above the 395 customers present, so no hit is cut off
            // before the comparison.
            QVERIFY(CustomersLike(typed, 100000, &own, &plated));
            own.sort();
            plated.sort();
            QCOMPARE(own, store("KHNR", typed));
            QCOMPARE(plated, store("CPNR", typed));
        }
    }

    void vehiclesByPlate()
    {
        QList<VehicleHit> hits;
        QVERIFY(FindVehicles("粤b", QString(), &hits));
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits.first().cphm, QString("粤B12345"));
        QCOMPARE(hits.first().khmc, QString("深圳鑫达汽修有限公司"));
        // 粤B12345 holds a 5 too, but the owner code narrows the search to 00002, which leaves
        // 粤A55555.
        QVERIFY(FindVehicles("5", "00002", &hits));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().clbh, QString("00003"));
        QVERIFY(FindVehicles("", QString(), &hits));
        QVERIFY(hits.isEmpty());

        // Case and outer spaces are ignored. With -1 no vehicle is left out, while the ID of a
        // row, as below, leaves out that row.
        QVERIFY(VehiclesWithPlate(" 粤bx7788 ", -1, &hits));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().khbh, QString("00001"));
        const qint64 id = sqlValue("SELECT ID FROM CL WHERE CLBH='00002'").toLongLong();
        QVERIFY(VehiclesWithPlate("粤BX7788", id, &hits));
        QVERIFY(hits.isEmpty()); // the vehicle itself is no duplicate
    }

    void customersWithNameAndPhone()
    {
        QList<CustomerHit> hits;
        // Name and phone must both match: 00003 has the same name but another phone.
        QVERIFY(CustomersNamed(" 张伟 ", "13912345678", -1, &hits));
        QCOMPARE(codes(hits), QStringList { "00002" });
        QCOMPARE(hits.first().plates(), QString("粤A55555"));
        QVERIFY(CustomersNamed("张伟", "13900000000", -1, &hits));
        QVERIFY(hits.isEmpty());
        const qint64 id = sqlValue("SELECT ID FROM KH WHERE KHBH='00002'").toLongLong();
        QVERIFY(CustomersNamed("张伟", "13912345678", id, &hits));
        QVERIFY(hits.isEmpty());
    }

private:
    std::unique_ptr<TempDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestCustomerSearch)
#include "test_customer_search.moc"
