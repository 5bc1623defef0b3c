#include "TestSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "orders/Suggestions.h"
#include "reminders/Reminders.h"

#include <QTest>

using namespace Orders;

namespace
{

void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345'), ('00001', '00002', '京B22222')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX, SJ) VALUES ('S1', '更换刹车片', '服务', 3000000), "
            "('S2', '四轮定位', '服务', 1500000)");
}

struct Order {
    DataSet header;
    DataSet lines;
};

// An order being made as the editor makes it: header and lines in the cache, `items` at their price.
void begin(Order& o, const QString& zdbh, const QString& clbh, const QStringList& items)
{
    o.header.setTable("WX");
    o.lines.setTable("WXL");
    o.lines.setCachedUpdates(true);
    QVERIFY(OpenQuery(o.header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh }));
    QVERIFY(OpenQuery(o.lines, "SELECT * FROM WXL WHERE ZDBH=?", { zdbh }));
    QVERIFY(o.header.append());
    o.header.setValue("ZDBH", zdbh);
    o.header.setValue("ZDRQ", DateText(Clock::today()));
    o.header.setValue("KHBH", "00001");
    o.header.setValue("CLBH", clbh);
    o.header.setValue("SKZT", "1");
    for (const QString& item : items) {
        QVERIFY(o.lines.append());
        o.lines.setValue("ZDBH", zdbh);
        o.lines.setValue("XMBH", item);
        o.lines.setValue("SL", Quantity::fromUnits(1).toVariant());
        const Money price = Money::fromVariant(sqlValue("SELECT SJ FROM XM WHERE XMBH=?", { item }));
        o.lines.setValue("DJ", price.toVariant());
        o.lines.setValue("JE", price.toVariant());
        QVERIFY(o.lines.post());
    }
}

// The header's total from its lines, as the editor keeps it.
bool save(Order& o)
{
    const Money total = CalcOrderTotal(o.lines).value_or(Money());
    o.header.setValue("HJJE", total.toVariant());
    o.header.setValue("YSJE", total.toVariant());
    return bool(SaveOrder(o.header, o.lines));
}

// The line of `item` declined and taken off, as 客户暂不做 does.
void decline(Order& o, const QString& item)
{
    const int row = o.lines.locate("XMBH", item);
    QVERIFY(row >= 0 && o.lines.moveTo(row));
    QVERIFY(declineLine(o.header, o.lines));
    QVERIFY(o.lines.remove());
}

QStringList dueVehicles(const Reminders::DueFilter& f)
{
    const Reminders::Statement st = Reminders::dueListStatement(f, Clock::today());
    DataSet rows;
    if (!rows.open(st.sql, st.params))
        qWarning("%s", qPrintable(rows.lastError()));
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, "CPHM").toString() + ":" + rows.value(r, "DQXM").toString() + ":"
                + rows.value(r, "LXZT").toString();
    return out;
}

} // namespace

class TestSuggestions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    void cleanup() { Clock::setFixed({}); }

    // A declined line is kept on the vehicle with its date and price, not on the order; the next order
    // of the vehicle is offered it, and taking it marks it taken only when the order keeps its line; the
    // order's deletion gives it back.
    void declinedThenTaken()
    {
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2026, 11, 3), QTime(10, 0)));
        {
            Order o;
            begin(o, "WX_202611030001", "00001", { "S1", "S2" });
            decline(o, "S1");
            QCOMPARE(stagedDeclines(o.header), 1);
            QVERIFY(save(o));
        }
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 1);
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 1500000LL);
        QCOMPARE(sqlValue("SELECT CLBH || ZDBH || XMBH || JYRQ || ZT FROM JYXM").toString(),
            QString("00001WX_202611030001S12026-11-031"));
        QCOMPARE(sqlValue("SELECT JE FROM JYXM").toLongLong(), 3000000LL);

        QVector<Suggestion> open;
        QString why;
        QVERIFY(vehicleSuggestions("00001", &open, &why));
        QCOMPARE(suggestionNotice(open), QString("上次建议：更换刹车片，2026-11-03"));
        QVERIFY(vehicleSuggestions("00001", &open, &why, "WX_202611030001")); // not on its own order
        QVERIFY(open.isEmpty());
        QVERIFY(vehicleSuggestions("00002", &open, &why));
        QVERIFY(open.isEmpty());

        Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
        QVERIFY(vehicleSuggestions("00001", &open, &why));
        const qint64 id = open.at(0).id;
        {
            // Taken, but its line dropped before the save: still suggested.
            Order o;
            begin(o, "WX_202701040001", "00001", { "S2" });
            takeSuggestion(o.header, id);
            QVERIFY(save(o));
        }
        QCOMPARE(sqlValue("SELECT ZT FROM JYXM").toString(), QString("1"));
        Order taken;
        begin(taken, "WX_202701040002", "00001", { "S1" });
        takeSuggestion(taken.header, id);
        QVERIFY(save(taken));
        QCOMPARE(sqlValue("SELECT ZT || JRDH FROM JYXM").toString(), QString("2WX_202701040002"));
        QVERIFY(vehicleSuggestions("00001", &open, &why));
        QVERIFY(open.isEmpty());

        QVERIFY(DeleteOrder(taken.header));
        QCOMPARE(sqlValue("SELECT ZT FROM JYXM").toString(), QString("1"));
        QVERIFY(sqlValue("SELECT JRDH FROM JYXM").isNull());
        QVERIFY(dropSuggestion(id, &why));
        QCOMPARE(sqlValue("SELECT ZT FROM JYXM").toString(), QString("3"));
    }

    // In the reminders a suggestion is due once it is the set number of days old, listed as 建议项目,
    // and a contact after it was declined covers it.
    void dueInReminders()
    {
        TempDatabase db;
        seed();
        Clock::setFixed(QDateTime(QDate(2026, 11, 3), QTime(10, 0)));
        {
            Order o;
            begin(o, "WX_202611030001", "00001", { "S1", "S2" });
            decline(o, "S1");
            QVERIFY(save(o));
        }
        QCOMPARE(suggestionDueDays(), 30);
        QVERIFY(setSuggestionDueDays(60));
        QCOMPARE(suggestionDueDays(), 60);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE NR LIKE '%建议项目提醒天数%'").toInt(), 1);

        Reminders::DueFilter f;
        f.suggestions = true;
        f.suggestionDays = 60;
        Clock::setFixed(QDateTime(QDate(2027, 1, 1), QTime(9, 0))); // 59 days
        QCOMPARE(dueVehicles(f), QStringList());
        Clock::setFixed(QDateTime(QDate(2027, 1, 2), QTime(9, 0))); // 60 days
        QCOMPARE(dueVehicles(f), QStringList { "京A12345:建议项目:待联系" });
        f.kinds = 0; // suggested work only
        QCOMPARE(dueVehicles(f), QStringList { "京A12345:建议项目:待联系" });
        f.suggestions = false;
        f.kinds = Reminders::AllKinds;
        QCOMPARE(dueVehicles(f), QStringList());

        f.suggestions = true;
        f.pendingOnly = true;
        Reminders::Contact unanswered { "00001", "00001", Reminders::unansweredResult(), {}, "建议项目", {} };
        QVERIFY(Reminders::recordContact(unanswered));
        QCOMPARE(dueVehicles(f).size(), 1);
        Reminders::Contact called { "00001", "00001", "已联系", {}, "建议项目", {} };
        QVERIFY(Reminders::recordContact(called));
        QCOMPARE(dueVehicles(f), QStringList());
        f.pendingOnly = false;
        QCOMPARE(dueVehicles(f), QStringList { "京A12345:建议项目:已联系" });
    }
};

QTEST_GUILESS_MAIN(TestSuggestions)
#include "test_suggestions.moc"
