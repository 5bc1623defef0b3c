// Bookings without windows: what a booking needs, its numbers and deposit, the day's and the week's
// lists, 到店 into an order carrying the deposit, no-shows counted, the texts. On both engines.
#include "TestSupport.h"

#include "appointments/Bookings.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"

#include <QTest>

using namespace Bookings;

namespace
{

// Car 00002 belongs to customer 00002, which the "another's car" case relies on. The shop row
// 00001 is updated, not inserted, so it has to exist in a new database already.
void seed()
{
    sqlExec("UPDATE GS SET GSMC='诚信汽修', DH='020-12345678' WHERE GSBH='00001'");
    sqlExec("INSERT INTO KH (KHBH, KHMC, DH) VALUES ('00001', '王先生', '13800000000'), ('00002', '李女士', '')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤A12345'), ('00002', '00002', '粤B55555')");
}

// Builds a booking that addBooking accepts as long as customer and car match. A payment method is
// filled in just for a deposit other than zero, because a deposit without one is refused.
Booking booking(const char* when, const char* khbh = "00001", const char* clbh = "00001", const char* deposit = "0")
{
    Booking b;
    b.when = QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm"));
    b.khbh = QString::fromLatin1(khbh);
    b.clbh = QString::fromLatin1(clbh);
    b.what = QStringLiteral("小保养");
    b.deposit = M(deposit);
    b.fkbh = b.deposit.isZero() ? QString() : QStringLiteral("00001");
    return b;
}

} // namespace

class TestBookings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    // Booking, receipt and order numbers take their date from this clock, hence the 20210129 in
    // the expected numbers.
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); } // a Friday
    void cleanup() { Clock::setFixed({}); }

    void refused_data()
    {
        // Each row breaks one rule and keeps the others, so the message shows which check refused
        // it. The negative deposit, for instance, comes with a method.
        QTest::addColumn<QString>("khbh");
        QTest::addColumn<QString>("clbh");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("fkbh");
        QTest::addColumn<QString>("why");
        QTest::newRow("no customer") << "" << "" << "0" << "" << "客户名称不能为空值";
        QTest::newRow("another's car") << "00001" << "00002" << "0" << "" << "所选车辆不属于该客户";
        QTest::newRow("deposit without method") << "00001" << "00001" << "100" << "" << "收了定金，请选择付款方式";
        QTest::newRow("deposit below zero") << "00001" << "00001" << "-1" << "00001" << "定金必须是不小于0的金额";
    }
    void refused()
    {
        QFETCH(QString, khbh);
        QFETCH(QString, clbh);
        QFETCH(QString, deposit);
        QFETCH(QString, fkbh);
        QFETCH(QString, why);
        TempDatabase db;
        seed();
        Booking b = booking("2021-02-01 09:00");
        b.khbh = khbh;
        b.clbh = clbh;
        b.deposit = M(deposit.toLatin1().constData());
        b.fkbh = fkbh;
        QString yybh, told;
        // A refusal is reported through the return value and the text, and must leave no row in
        // YY.
        QVERIFY(!addBooking(b, &yybh, &told));
        QCOMPARE(told, why);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YY").toInt(), 0);
    }

    // Numbers of the day booked on, the deposit with its receipt and both logged; the day and the week.
    void bookingsAndLists()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QString a, b, c, why;
        QVERIFY2(addBooking(booking("2021-02-01 14:00", "00001", "00001", "100"), &a, &why), qPrintable(why));
        QVERIFY(addBooking(booking("2021-02-01 09:00", "00002", "00002"), &b, &why));
        // A booking needs no car. This one lies on the Thursday, outside the list of 1 February
        // but inside the week up to the 7th.
        QVERIFY(addBooking(booking("2021-02-04 09:00", "00002", ""), &c, &why));
        QCOMPARE(a, QString("YY_202101290001"));
        QCOMPARE(b, QString("YY_202101290002"));
        QCOMPARE(sqlValue("SELECT SJBH FROM YY WHERE YYBH=?", { a }).toString(), QString("DJ_202101290001"));
        // Without a deposit there is no receipt, and the column stays null instead of holding an
        // empty text.
        QVERIFY(sqlValue("SELECT SJBH FROM YY WHERE YYBH=?", { b }).isNull());
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='定金'").toString(), QString("收定金 100.00，收据 DJ_202101290001"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='预约'").toInt(), 3);

        DataSet day;
        // Both dates are included, so the same date twice gives one day. The 09:00 booking was
        // entered second but comes first.
        QVERIFY(openDays(day, QDate(2021, 2, 1), QDate(2021, 2, 1)));
        QCOMPARE(day.rowCount(), 2);
        QCOMPARE(day.value(0, "KHMC").toString(), QString("李女士")); // by time
        QCOMPARE(day.value(1, "CPHM").toString(), QString("粤A12345"));
        QCOMPARE(Money::fromVariant(day.value(1, "DJJE")), M("100"));
        QVERIFY(openDays(day, QDate(2021, 2, 1), QDate(2021, 2, 7)));
        QCOMPARE(day.rowCount(), 3);

        QCOMPARE(reminderText(a), QString("王先生您好！您已预约2月1日（周一） 14:00，爱车粤A12345到店办理小保养，"
                                          "定金100.00元已收，请准时到店。诚信汽修 电话：020-12345678"));
        Clock::setFixed(QDateTime(QDate(2021, 2, 1), QTime(8, 0)));
        QCOMPARE(todayText(QDate(2021, 2, 1)), QString("今日预约 2 个：09:00 李女士 粤B55555 小保养；14:00 王先生 粤A12345 小保养"));
        QVERIFY(todayText(QDate(2021, 2, 2)).isEmpty());
    }

    // 到店 opens an order with the car, what it was booked for and the deposit, once; 未到 is counted on
    // the customer and ends the booking.
    void arrivalAndNoShow()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QString a, b, zdbh, why;
        QVERIFY(addBooking(booking("2021-01-29 14:00", "00001", "00001", "100"), &a, &why));
        // The same customer and car may be booked twice on one day; this second booking is kept
        // for the no-show.
        QVERIFY(addBooking(booking("2021-01-29 15:00", "00001", "00001"), &b, &why));
        QVERIFY2(arrive(a, &zdbh, &why), qPrintable(why));
        QCOMPARE(zdbh, QString("WX_202101290001"));
        QCOMPARE(sqlValue("SELECT KHBH || '/' || CLBH || '/' || GZMS || '/' || YYBH || '/' || SKZT FROM WX WHERE ZDBH=?",
                     { zdbh }).toString(),
            QString("00001/00001/小保养/%1/1").arg(a));
        // Compared as raw units, four decimals to the yuan, so 100 is stored as 1000000.
        QCOMPARE(sqlValue("SELECT DJJE FROM WX WHERE ZDBH=?", { zdbh }).toLongLong(), M("100").raw());
        QCOMPARE(sqlValue("SELECT ZT || '/' || ZDBH FROM YY WHERE YYBH=?", { a }).toString(), QString("已到店/") + zdbh);
        // The first arrival changed the booking's status, which is what stops a second order from
        // being opened for it.
        QVERIFY(!arrive(a, &zdbh, &why));
        QCOMPARE(why, QString("预约 %1 已是“已到店”").arg(a));

        QCOMPARE(noShowCount("00001"), 0);
        QVERIFY(markNoShow(b, &why));
        QCOMPARE(noShowCount("00001"), 1);
        // A no-show is final: cancelling afterwards is refused, and the message names the status
        // reached.
        QVERIFY(!cancelBooking(b, &why));
        QCOMPARE(why, QString("预约 %1 已是“未到”").arg(b));
        // Making the booking logged a row under 预约 as well, so the newest is taken. It also shows
        // that the refused cancellation logged nothing after it.
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='预约' AND DX=? ORDER BY ID DESC LIMIT 1", { QString("预约 ") + b })
                     .toString(),
            QString("已预约 → 未到"));
    }
};

QTEST_GUILESS_MAIN(TestBookings)
#include "test_bookings.moc"
