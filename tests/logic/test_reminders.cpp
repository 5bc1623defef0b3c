/*
 * Checks which vehicles count as due for service, inspection or insurance, how the notices word
 * it, and how recorded calls and saved orders change the list. Tests on stored data open their own
 * TempDatabase, add vehicles and read plates back through the same statement builder the due list
 * uses; the others pass values straight to the functions. The day is shared state: it is pinned
 * before each test and released after it, so the counts of days hold whenever the tests run. Many
 * rows sit on the last day of the 30-day window or right beside it.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "store/Settings.h"
#include "core/uSys.h"
#include "masterdata/Vehicles.h"
#include "reminders/Reminders.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSettings>
#include <QSqlQuery>
#include <QTest>

using namespace Reminders;

namespace
{

// The dates and day counts expected below are worked out from this day: 2026-12-26 is 12 days on,
// 2027-01-13 is day 30 and 2027-01-14 is day 31. Changing it means working them out again.
const QDate kToday(2026, 12, 14);

// Inserts one vehicle that belongs to customer 00001, whether or not the test has stored that
// customer. An empty QVariant is bound as NULL, which is not the same as the empty text some tests
// pass on purpose; both mileages are NULL unless given.
void addVehicle(const QString& clbh, const QString& plate, const QVariant& xcby, const QVariant& njsj,
    const QVariant& cxdq, const QVariant& xslc = {}, const QVariant& xcbylc = {})
{
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, XCBY, NJSJ, CXDQ, XSLC, XCBYLC) VALUES ('00001', ?, ?, ?, ?, ?, ?, ?)",
        { clbh, plate, xcby, njsj, cxdq, xslc, xcbylc });
}

// Runs the due list for the filter as of kToday and returns the plates in the order the statement
// gives them, so a comparison checks the sorting as well as the choice of rows.
QStringList plates(const DueFilter& f)
{
    const Statement st = dueListStatement(f, kToday);
    DataSet ds;
    if (!ds.open(st.sql, st.params)) {
        qWarning() << ds.lastError();
        // A failed statement returns a plate that no test expects. An empty list would let the
        // checks against QStringList() pass on an error.
        return { QStringLiteral("<failed>") };
    }
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.value(r, QStringLiteral("CPHM")).toString();
    return out;
}

QStringList columnsOf(const QString& table)
{
    QSqlQuery q(Store::connection());
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList out;
    while (q.next())
        out << q.value(1).toString() + ' ' + q.value(2).toString() + ' ' + q.value(3).toString() + ' '
                + q.value(4).toString();
    return out;
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT
private slots:
    // The time matters as well as the day: recordContact stamps a call with this clock, and one
    // test expects exactly 2026-12-14 09:00:00.
    void init() { Clock::setFixed(QDateTime(kToday, QTime(9, 0))); }
    void cleanup()
    {
        // Runs after a failed test too, so neither the fixed clock nor a settings file in a
        // temporary folder reaches the next test.
        Clock::setFixed({});
        Store::setSettingsPath({});
    }

    // What is typed in the due list's search box is matched as typed: quotes, % and _ are characters,
    // in a plate and in the customer's name; blanks add no condition.
    void searchTextIsLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // As a LIKE wildcard the underscore would match 京AB001 too; only the plate that really
        // contains "A_" may be found.
        QTest::newRow("underscore in a plate") << "A_" << QStringList { "京A_001" };
        QTest::newRow("percent in a plate") << "0%" << QStringList { "沪100%" };
        QTest::newRow("quote in a plate") << "'7" << QStringList { "粤'77" };
        QTest::newRow("backslash in a plate") << "\\1" << QStringList { "桂\\1" };
        // The text stands in the customer's name and in none of the plates, so all five vehicles
        // of that customer are found.
        QTest::newRow("quote in a name") << "O'B" << QStringList { "京A_001", "京AB001", "沪100%", "粤'77", "桂\\1" };
        QTest::newRow("percent alone") << "%" << QStringList { "沪100%" };
        QTest::newRow("blanks") << "   " << QStringList { "京A_001", "京AB001", "沪100%", "粤'77", "桂\\1" };
    }
    void searchTextIsLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM) VALUES ('00001', 'O''Brien', 'OB')");
        int code = 0;
        // All five vehicles have their service due today and belong to the same customer, so the
        // search text alone decides which are shown. The codes run from 00001 to 00005.
        for (const char* plate : { "京A_001", "京AB001", "沪100%", "粤'77", "桂\\1" })
            addVehicle(QString::number(++code).rightJustified(5, '0'), QString::fromUtf8(plate), kToday, QVariant(),
                QVariant());
        DueFilter f;
        f.text = text;
        QStringList shown = plates(f);
        // The due dates are equal, so the order of the rows says nothing here; both lists are
        // sorted before they are compared.
        shown.sort();
        found.sort();
        QCOMPARE(shown, found);
        QCOMPARE(rec.take(), QStringList());
    }

    // Each row gives the three due dates, the kinds asked for and the whole notice expected for a
    // window of 30 days. An invalid QDate stands for a date that is not set.
    void dueItemsOfOneVehicle_data()
    {
        QTest::addColumn<QDate>("service");
        QTest::addColumn<QDate>("inspection");
        QTest::addColumn<QDate>("insurance");
        QTest::addColumn<int>("kinds");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing set") << QDate() << QDate() << QDate() << int(AllKinds) << QString();
        // 2026-11-30 has passed, so the notice names the date itself; 2026-12-26 lies ahead, so it
        // counts the days: 26 - 14 = 12.
        QTest::newRow("overdue and within")
            << QDate(2026, 11, 30) << QDate() << QDate(2026, 12, 26) << int(AllKinds)
            << QStringLiteral("粤B12345 保养已到期（2026-11-30），车险 12 天后到期");
        // The service on day 30 is still inside the window, the insurance on day 31 is outside and
        // left out. The inspection comes first because items are sorted by date, not by kind.
        QTest::newRow("today, last day of window, day after")
            << QDate(2027, 1, 13) << kToday << QDate(2027, 1, 14) << int(AllKinds)
            << QStringLiteral("粤B12345 年检今天到期，保养 30 天后到期");
        QTest::newRow("earliest first") << QDate(2026, 12, 20) << QDate(2026, 1, 1) << QDate() << int(AllKinds)
                                        << QStringLiteral("粤B12345 年检已到期（2026-01-01），保养 6 天后到期");
        // The inspection is long overdue but was not asked for, so it must not show up.
        QTest::newRow("only the chosen kind") << QDate(2026, 12, 20) << QDate(2026, 1, 1) << QDate() << int(Service)
                                              << QStringLiteral("粤B12345 保养 6 天后到期");
    }
    void dueItemsOfOneVehicle()
    {
        QFETCH(QDate, service);
        QFETCH(QDate, inspection);
        QFETCH(QDate, insurance);
        QFETCH(int, kinds);
        QFETCH(QString, notice);
        QCOMPARE(noticeText(QStringLiteral("粤B12345"), dueItems(service, inspection, insurance, kToday, 30, kinds)),
            notice);
    }

    void storedDatesAndMileageNotice()
    {
        // NULL, empty text, blanks and an impossible month all give an invalid date, which the
        // notices treat as not set. A time behind the date is cut off.
        QVERIFY(!storedDate(QVariant()).isValid());
        QVERIFY(!storedDate(QString()).isValid());
        QVERIFY(!storedDate(QStringLiteral("  ")).isValid());
        QVERIFY(!storedDate(QStringLiteral("2026-13-01")).isValid());
        QCOMPARE(storedDate(QStringLiteral("2026-11-30 08:00:00")), QDate(2026, 11, 30));
        // The mileage counts as reached when it equals the limit, and not one kilometre earlier. A
        // limit of -1 means there is none, so even 60000 gives no notice.
        QCOMPARE(noticeText(QStringLiteral("A1"), {}, 50000, 50000), QStringLiteral("A1 保养里程已到（50000 公里）"));
        QCOMPARE(noticeText(QStringLiteral("A1"), {}, 49999, 50000), QString());
        QCOMPARE(noticeText(QStringLiteral("A1"), {}, 60000, -1), QString());
    }

    void dueListTakesWindowKindsAndText()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '张三', '13800000000')");
        // Empty text sorts before every date in SQL, so a plain "not later than" comparison would
        // list this vehicle as overdue. Empty text and NULL both have to mean no date.
        addVehicle("00001", "空日期", QString(""), QVariant(), QString(""));
        // The window has no lower end: a date missed years ago stays on the list, and at its top.
        addVehicle("00002", "过期很久", QStringLiteral("2020-01-01"), QVariant(), QVariant());
        addVehicle("00003", "窗口外", QStringLiteral("2027-01-14"), QStringLiteral("2027-06-01"), QVariant());
        addVehicle("00004", "窗口末", QVariant(), QVariant(), QStringLiteral("2027-01-13"));
        // One date outside the window does not keep a vehicle off the list when another is inside.
        // It is sorted by the inspection today, not by the service in May.
        addVehicle("00005", "年检今天", QStringLiteral("2027-05-01"), QStringLiteral("2026-12-14"), QVariant());
        DueFilter all;
        QCOMPARE(plates(all), (QStringList { "过期很久", "年检今天", "窗口末" }));
        DueFilter insurance;
        insurance.kinds = Insurance;
        QCOMPARE(plates(insurance), QStringList { "窗口末" });
        DueFilter wide;
        // One more day reaches 2027-01-14 and brings in 窗口外, sorted last.
        wide.days = 31;
        QCOMPARE(plates(wide), (QStringList { "过期很久", "年检今天", "窗口末", "窗口外" }));
        DueFilter byText;
        byText.text = QStringLiteral("今天");
        QCOMPARE(plates(byText), QStringList { "年检今天" });
        // 138 is the start of the customer's phone number, so the search covers that too. It
        // matches all five vehicles, but only the three that are due are shown: the text narrows
        // the window and does not replace it.
        byText.text = QStringLiteral("138");
        QCOMPARE(plates(byText).size(), 3);
        byText.text = QStringLiteral("%");
        QCOMPARE(plates(byText), QStringList());

        // The same rows and order when read page by page, and what is due is named.
        const Statement st = dueListStatement(all, kToday);
        DataSet lazy;
        lazy.setFetchMode(DataSet::FetchMode::Lazy);
        QVERIFY(lazy.open(st.sql, st.params));
        QVERIFY(lazy.isLazy());
        QCOMPARE(lazy.rowCount(), 3);
        QCOMPARE(lazy.value(1, QStringLiteral("CPHM")).toString(), QStringLiteral("年检今天"));
        // Only what is due is named: this vehicle's service is in May 2027, so just the inspection
        // appears, with its date as the due date.
        QCOMPARE(lazy.value(1, QStringLiteral("DQXM")).toString(), QStringLiteral("年检"));
        QCOMPARE(lazy.value(1, QStringLiteral("DQRQ")).toString(), QStringLiteral("2026-12-14"));
        QCOMPARE(lazy.value(1, QStringLiteral("KHMC")).toString(), QStringLiteral("张三"));
        QCOMPARE(lazy.value(1, QStringLiteral("LXZT")).toString(), QStringLiteral("待联系"));
        // The count has its own statement and must agree with the rows the list shows for the same
        // filter.
        QCOMPARE(QueryValue(dueCountStatement(all, kToday).sql, dueCountStatement(all, kToday).params).toInt(), 3);
        QCOMPARE(rec.count(), 0);
    }

    void contactsLeaveTheListUntilANewDateIsDue()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '张三')");
        addVehicle("00001", "A1", QStringLiteral("2026-12-20"), QVariant(), QStringLiteral("2026-12-30"));
        addVehicle("00002", "A2", QStringLiteral("2026-12-01"), QVariant(), QVariant());
        DueFilter pending;
        pending.pendingOnly = true;
        // Both A1 dates are inside the window, and the earlier one, 2026-12-20, places it after
        // A2, which has been overdue since 2026-12-01.
        QCOMPARE(plates(pending), (QStringList { "A2", "A1" }));
        QCOMPARE(startupNotice(kToday, 30), QStringLiteral("有 2 辆车的保养、年检或车险 30 天内到期或已过期，尚未联系。请点“客户提醒”查看。"));

        // A call nobody answered still leaves the call to be made.
        QVERIFY(recordContact({ "00002", "00001", unansweredResult(), {}, {}, QDate(2026, 12, 1) }));
        QCOMPARE(plates(pending), (QStringList { "A2", "A1" }));
        // The last value is the due date the call was about. It settles dates up to that day and
        // leaves later ones open.
        QVERIFY(recordContact({ "00002", "00001", QStringLiteral("已预约"), QStringLiteral("周六上午"), {},
            QDate(2026, 12, 1) }));
        // A1 has items due on 2026-12-20 and 2026-12-30. The call is recorded with the later date
        // and so covers both.
        QVERIFY(recordContact({ "00001", "00001", QStringLiteral("已联系"), {}, {}, QDate(2026, 12, 30) }));
        QCOMPARE(plates(pending), QStringList());
        QCOMPARE(startupNotice(kToday, 30), QString());
        // Without pendingOnly the vehicles stay listed after the call; a contact changes their
        // state, not whether they are due.
        const QStringList listed = plates(DueFilter());
        QCOMPARE(listed, (QStringList { "A2", "A1" }));

        // The service is done: its next date is a new one, and once it is due the vehicle needs a call again.
        sqlExec("UPDATE CL SET XCBY='2027-01-10' WHERE CLBH='00002'");
        // 2027-01-10 is inside the window and later than the 2026-12-01 the last call covered, so
        // A2 is open again.
        QCOMPARE(plates(pending), QStringList { "A2" });
        const Statement st = dueListStatement(DueFilter(), kToday);
        DataSet ds;
        QVERIFY(ds.open(st.sql, st.params));
        // Row 1 is now A2, as its new date comes after A1's. It shows the latest call, 已预约, and
        // not the unanswered one before it, yet its state is back to 待联系.
        QCOMPARE(ds.value(1, QStringLiteral("LXJG")).toString(), QStringLiteral("已预约"));
        QCOMPARE(ds.value(1, QStringLiteral("LXBZ")).toString(), QStringLiteral("周六上午"));
        QCOMPARE(ds.value(1, QStringLiteral("LXZT")).toString(), QStringLiteral("待联系"));
        QCOMPARE(ds.value(0, QStringLiteral("LXZT")).toString(), QStringLiteral("已联系"));
        QCOMPARE(sqlValue("SELECT LXSJ FROM TXJL WHERE ID=1").toString(), QStringLiteral("2026-12-14 09:00:00"));
    }

    void serviceIsDueByMileageToo()
    {
        MessageRecorder rec;
        TempDatabase db;
        // Four cases: limit passed, limit not reached, no limit stored, and limit passed together
        // with an overdue date.
        addVehicle("00001", "里程到", QVariant(), QVariant(), QVariant(), 52000.0, 50000.0);
        addVehicle("00002", "里程未到", QVariant(), QVariant(), QVariant(), 49000.0, 50000.0);
        addVehicle("00003", "无保养里程", QVariant(), QVariant(), QVariant(), 49000.0, QVariant());
        addVehicle("00004", "日期到", QStringLiteral("2026-12-01"), QVariant(), QVariant(), 52000.0, 50000.0);
        // This order read the mileage on 2026-12-10. That day decides below whether a call came
        // before or after the limit was known to be reached.
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, SKZT, JCLC) VALUES "
                "('WX_1', '2026-12-10', '2026-12-10 10:00:00', '00001', '00001', '1', 52000)");
        // A vehicle due by mileage alone has no due date and is sorted after those that have one.
        QCOMPARE(plates(DueFilter()), (QStringList { "日期到", "里程到" }));
        DueFilter inspection;
        // Mileage belongs to the service kind, so asking for inspections must not bring it in.
        inspection.kinds = Inspection;
        QCOMPARE(plates(inspection), QStringList());
        const Statement st = dueListStatement(DueFilter(), kToday);
        DataSet ds;
        QVERIFY(ds.open(st.sql, st.params));
        // When the service is due by date, the mileage is not named a second time beside it.
        QCOMPARE(ds.value(0, QStringLiteral("DQXM")).toString(), QStringLiteral("保养"));
        QCOMPARE(ds.value(1, QStringLiteral("DQXM")).toString(), QStringLiteral("保养里程"));

        // A call before the order that read the mileage does not cover it; one after it does.
        DueFilter pending;
        pending.pendingOnly = true;
        sqlExec("INSERT INTO TXJL (CLBH, KHBH, LXSJ, DQRQ, JG) VALUES ('00001', '00001', '2026-12-09 09:00:00', "
                "'2026-12-09', '已联系')");
        QCOMPARE(plates(pending), (QStringList { "日期到", "里程到" }));
        // Stamped by the fixed clock on 2026-12-14, after the order of 2026-12-10, so this call
        // settles the mileage.
        QVERIFY(recordContact({ "00001", "00001", QStringLiteral("已联系"), {}, {}, kToday }));
        QCOMPARE(plates(pending), QStringList { "日期到" });
        QCOMPARE(dueTexts({}, 52000, 50000), QStringList { "保养里程已到（50000 公里）" });
    }

    void vehicleNoticeUsesTheIntakeMileage()
    {
        MessageRecorder rec;
        TempDatabase db;
        addVehicle("00001", "粤B12345", QStringLiteral("2026-11-30"), QVariant(), QStringLiteral("2026-12-26"),
            48000.0, 50000.0);
        addVehicle("00002", "粤B2", QVariant(), QVariant(), QVariant(), 1000.0, 5000.0);
        // The stored 48000 is below the limit of 50000, so only the two dates are named.
        QCOMPARE(vehicleNotice("00001", kToday, 30), QStringLiteral("粤B12345 保养已到期（2026-11-30），车险 12 天后到期"));
        // The mileage passed in is used in place of the stored 1000: 5200 is past the limit of
        // 5000. Without it, the next check gives no notice. An unknown or empty vehicle code gives
        // empty text as well.
        QCOMPARE(vehicleNotice("00002", kToday, 30, 5200),
            QStringLiteral("粤B2 保养里程已到（5000 公里）"));
        QCOMPARE(vehicleNotice("00002", kToday, 30), QString());
        QCOMPARE(vehicleNotice("99999", kToday, 30), QString());
        QCOMPARE(vehicleNotice(QString(), kToday, 30), QString());
    }

    void nextServiceMovesOnByTheInterval()
    {
        Preferences p;
        NextService n = nextService(QDate(2026, 8, 31), 42000, p);
        // Six months after 31 August would be 31 February, so the date falls back to the last day
        // of that month. The mileage is 42000 + 5000 = 47000.
        QCOMPARE(n.date, QDate(2027, 2, 28));
        QCOMPARE(n.km, 47000.0);
        // A current mileage of 0 counts as unknown: there is nothing to add the interval to, and
        // -1 says there is no limit.
        n = nextService(QDate(2026, 8, 31), 0, p);
        QCOMPARE(n.km, -1.0);
        // An interval of 0 switches that half off, giving an invalid date and -1.
        p.serviceMonths = 0;
        p.serviceKm = 0;
        n = nextService(QDate(2026, 8, 31), 42000, p);
        QVERIFY(!n.date.isValid());
        QCOMPARE(n.km, -1.0);
        QVERIFY(isServiceItem(QStringLiteral("小保养套餐")));
        QVERIFY(!isServiceItem(QStringLiteral("更换刹车片")));
    }

    // The expected text is the message shown to the user; empty means the value is accepted. The
    // next mileage must be strictly above the current one, an empty or blank one is allowed, and
    // without a current mileage there is nothing to compare, so 100 passes.
    void nextServiceMileageCheck_data()
    {
        QTest::addColumn<QVariant>("next");
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QVariant() << QVariant(52000.0) << QString();
        QTest::newRow("blank text") << QVariant(QStringLiteral(" ")) << QVariant(52000.0) << QString();
        QTest::newRow("above") << QVariant(57000.0) << QVariant(52000.0) << QString();
        QTest::newRow("equal") << QVariant(52000.0) << QVariant(52000.0)
                               << QStringLiteral("下次保养里程（52000 公里）必须大于当前行驶里程（52000 公里），请重新输入");
        QTest::newRow("no current") << QVariant(100.0) << QVariant() << QString();
        QTest::newRow("below") << QVariant(50000.0) << QVariant(52000.0)
                               << QStringLiteral("下次保养里程（50000 公里）必须大于当前行驶里程（52000 公里），请重新输入");
        QTest::newRow("not a number") << QVariant(QStringLiteral("5万")) << QVariant(52000.0)
                                      << QStringLiteral("下次保养里程必须是数字，请重新输入");
    }
    void nextServiceMileageCheck()
    {
        QFETCH(QVariant, next);
        QFETCH(QVariant, current);
        QFETCH(QString, message);
        QCOMPARE(Vehicles::checkNextServiceKm(next, current), message);
    }

    void orderMovesTheVehicleOn()
    {
        MessageRecorder rec;
        TempDatabase db;
        addVehicle("00001", "A1", QStringLiteral("2026-06-01"), QVariant(), QVariant(), 52000.0, 50000.0);
        QString error;
        // An older order with a lower mileage never lowers the vehicle's.
        QVERIFY(applyOrderToVehicle("00001", "00001", 40000.0, QVariant(), QVariant(), &error));
        QCOMPARE(sqlValue("SELECT XSLC FROM CL WHERE CLBH='00001'").toDouble(), 52000.0);
        // A higher mileage moves the vehicle on, and the next service date and mileage given with
        // the order replace the stored ones.
        QVERIFY(applyOrderToVehicle(
            "00001", "00001", 53000.0, QStringLiteral("2027-06-14"), 58000.0, &error));
        QCOMPARE(sqlValue("SELECT XSLC FROM CL WHERE CLBH='00001'").toDouble(), 53000.0);
        QCOMPARE(sqlValue("SELECT XCBY FROM CL WHERE CLBH='00001'").toString(), QStringLiteral("2027-06-14"));
        QCOMPARE(sqlValue("SELECT XCBYLC FROM CL WHERE CLBH='00001'").toDouble(), 58000.0);
        // Another customer's vehicle code is not this vehicle.
        QVERIFY(applyOrderToVehicle("00002", "00001", 90000.0, QVariant(), QVariant(), &error));
        // The call for the other customer succeeds but changes nothing, so 90000 does not arrive
        // here.
        QCOMPARE(sqlValue("SELECT XSLC FROM CL WHERE CLBH='00001'").toDouble(), 53000.0);
    }

    void messageTemplateIsFilledOnce()
    {
        const QMap<QString, QString> fields { { "{客户}", "张三{车牌}" }, { "{车牌}", "粤B1" }, { "{到期}", "保养今天到期" } };
        // The customer's name itself contains {车牌}, and it stays as it is because inserted values
        // are not searched again. Unknown names and a lone brace are kept too.
        QCOMPARE(fillMessage("{客户}：{车牌}{到期}，{未知} {", fields), QStringLiteral("张三{车牌}：粤B1保养今天到期，{未知} {"));
        QVERIFY(defaultMessageTemplate().contains("{到期}"));
    }

    void preferencesRoundTripAndDefaults()
    {
        QTemporaryDir dir;
        Store::setSettingsPath(dir.filePath("KVSet.ini"));
        // The folder is new and holds no settings file, so these are the defaults.
        Preferences p = readPreferences();
        QCOMPARE(p.days, 30);
        QCOMPARE(p.serviceKm, 5000);
        QCOMPARE(p.serviceMonths, 6);
        QCOMPARE(p.messageTemplate, defaultMessageTemplate());
        p.days = 45;
        p.serviceKm = 7500;
        p.serviceMonths = 12;
        p.messageTemplate = QStringLiteral("{车牌} 到期了");
        QVERIFY(writePreferences(p));
        const Preferences back = readPreferences();
        QCOMPARE(back.days, 45);
        QCOMPARE(back.serviceKm, 7500);
        QCOMPARE(back.serviceMonths, 12);
        QCOMPARE(back.messageTemplate, QStringLiteral("{车牌} 到期了"));
        {
            // The inner block matters: QSettings writes its changes to the file at the latest when
            // it is destroyed, which has to happen before the settings are read again.
            QSettings s(dir.filePath("KVSet.ini"), QSettings::IniFormat);
            s.setValue("TX/TS", "abc");
            s.setValue("TX/BYLC", -5);
        }
        // Text that is no number and a negative interval fall back to the defaults 30 and 5000,
        // not to the 45 and 7500 saved before.
        QCOMPARE(readPreferences().days, 30);
        QCOMPARE(readPreferences().serviceKm, 5000);
    }

    void upgradeFromVersion3EndsLikeANewFile()
    {
        SKIP_ON_SERVER("a server database starts at the version that brought the server");
        MessageRecorder rec;
        TempDatabase db;
        const QString path = db.path();
        // What a new file looks like is noted first, while the database is still untouched; the
        // upgraded file is compared with it at the end.
        QMap<QString, QStringList> fresh;
        for (const char* t : { "CL", "WX", "TXJL" })
            fresh[t] = columnsOf(t);
        const QString indexes
            = sqlValue("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='index' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY name)")
                  .toString();
        // Back to the shape of version 3, with a vehicle in it.
        for (const QString& sql : olderVersionStatements(Store::WorkshopVersion - 1))
            if (sql.contains("DROP INDEX") || sql.contains("DROP COLUMN"))
                sqlExec(sql);
        // Takes away what came after version 3 by hand. The version number is set last, so that
        // reopening finds a file that calls itself version 3 and upgrades it.
        for (const char* sql : { "DROP TABLE TXJL", "DROP INDEX IX_CL_XCBY", "DROP INDEX IX_CL_NJSJ",
                 "DROP INDEX IX_CL_CXDQ", "ALTER TABLE CL DROP COLUMN XCBYLC", "ALTER TABLE WX DROP COLUMN JCLC",
                 "ALTER TABLE WX DROP COLUMN XCBY", "ALTER TABLE WX DROP COLUMN XCBYLC", "ALTER TABLE WX DROP COLUMN BBH",
                 "PRAGMA user_version = 3" })
            sqlExec(sql);
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, XCBY) VALUES ('00001', '00001', 'A1', '2026-12-20')");
        // The upgrade runs when a database is opened, so the file has to be closed and opened
        // again.
        Store::closeDatabase();
        QString error;
        QVERIFY2(Store::openDatabase(path, &error), qPrintable(error));
        QCOMPARE(sqlValue("PRAGMA user_version").toInt(), Store::SchemaVersion);
        for (const char* t : { "CL", "WX", "TXJL" })
            QCOMPARE(columnsOf(t), fresh[t]);
        QCOMPARE(sqlValue("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='index' "
                          "AND name NOT LIKE 'sqlite_%' ORDER BY name)")
                     .toString(),
            indexes);
        // The vehicle stored before the upgrade is still there and is found through the new
        // columns and the new table.
        QCOMPARE(plates(DueFilter()), QStringList { "A1" });
    }
};

// The test needs no window, so it runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestReminders)
#include "test_reminders.moc"
