/*
 * Keeps the rules for bookings in table YY: taking one, ending it as a no-show or cancelled,
 * turning it into a repair order, and reading bookings back as rows or as text. A booking starts
 * as Booked and leaves that state once, through setState() or arrive(), which both refuse any
 * other starting state. The writing functions share one pattern: check the right to change data,
 * open a transaction, read what the change depends on, write, log, commit. Results are handed to
 * the caller after the commit, so a number received belongs to a stored booking or order.
 */
#include "appointments/Bookings.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QLocale>

namespace Bookings
{

namespace
{

// Today's next number of a prefix in YY's column; inside the caller's transaction, the unique index
// the guard against a second PC.
QString nextNumber(const QString& column, const QString& prefix, QString* why)
{
    // The head is 11 characters, two of prefix, an underscore and eight of date, which is why the
    // query compares substr(1,11) and a length of 15. Prefixes of another length would match
    // nothing.
    const QString head = prefix + QLatin1Char('_') + Clock::today().toString(QStringLiteral("yyyyMMdd"));
    bool ok = false;
    // MAX on text finds the highest number because the last four digits are zero-padded to a fixed
    // width. With YY_202101290007 as the last one, right(4) gives 7 and the result is
    // YY_202101290008; with none today, MAX is NULL and counting starts at 0001.
    const QVariant last = QueryValue(
        QStringLiteral("SELECT MAX(%1) FROM YY WHERE substr(%1,1,11)=? AND length(%1)=15").arg(column), { head }, &ok);
    if (!ok) {
        *why = QStringLiteral("无法生成新单号");
        return {};
    }
    const int n = last.isNull() ? 0 : last.toString().right(4).toInt();
    // A number after 9999 would have five digits, making 16 characters that the length filter
    // above no longer finds.
    if (n >= 9999) {
        *why = QStringLiteral("今天的单号已用完");
        return {};
    }
    return head + QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0'));
}

// Common body of markNoShow() and cancelBooking(): moves a booking out of Booked into `to`. The
// state is read again here, as the caller's screen may be older than the table.
bool setState(const QString& yybh, const QString& to, QString* why)
{
    why->clear();
    if (!Rights::can(Rights::Action::ChangeData)) {
        *why = Rights::refusalText(Rights::Action::ChangeData);
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    bool ok = false;
    // Read inside the transaction that writes the new state, with the store's row-lock clause
    // added, so that the check and the update belong together when two PCs handle the same
    // booking.
    const QVariant now = QueryValue(QStringLiteral("SELECT ZT FROM YY WHERE YYBH=?") + Store::lockRowsClause(), { yybh }, &ok);
    if (!ok || !now.isValid()) {
        *why = QStringLiteral("预约 %1 已不存在").arg(yybh);
        return false;
    }
    // Booked is the one state that can be left. A second click, or a cancellation after the car
    // has arrived, ends here and the message names the present state.
    if (now.toString() != Booked) {
        *why = QStringLiteral("预约 %1 已是“%2”").arg(yybh, now.toString());
        return false;
    }
    QString error;
    if (!RunSql(QStringLiteral("UPDATE YY SET ZT=? WHERE YYBH=?"), { to, yybh }, &error)) {
        *why = error;
        return false;
    }
    // The log entry is made before the commit, within the same transaction, so the change of state
    // is not committed when the entry fails.
    if (!Audit::record(QString::fromUtf8(Audit::Booking), QStringLiteral("预约 %1").arg(yybh), Audit::change(Booked, to))
        || !tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

} // namespace

// Checks the input first and opens the transaction afterwards, so a refused form costs no lock. A
// booking without a vehicle is allowed; one without a customer or a valid time is not.
bool addBooking(const Booking& b, QString* yybh, QString* why)
{
    why->clear();
    if (!Rights::can(Rights::Action::ChangeData)) {
        *why = Rights::refusalText(Rights::Action::ChangeData);
        return false;
    }
    if (b.khbh.trimmed().isEmpty()) {
        *why = QStringLiteral("客户名称不能为空值");
        return false;
    }
    if (!b.when.isValid()) {
        *why = QStringLiteral("请填写预约时间");
        return false;
    }
    if (b.what.size() > 255 || b.bz.size() > 255) {
        *why = QStringLiteral("预约项目和备注不能超过255个字符");
        return false;
    }
    // Zero is accepted and means no deposit. The upper limit is compared on the raw value, the
    // unit in which Money::MaxRaw is given.
    if (b.deposit < Money() || b.deposit.raw() > Money::MaxRaw) {
        *why = QStringLiteral("定金必须是不小于0的金额");
        return false;
    }
    // A payment method is demanded when money was taken; with a zero deposit the field may stay
    // empty.
    if (!b.deposit.isZero() && b.fkbh.isEmpty()) {
        *why = QStringLiteral("收了定金，请选择付款方式");
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    // The vehicle must be the customer's.
    if (!b.clbh.isEmpty() && QueryCount(QStringLiteral("SELECT ID FROM CL WHERE CLBH=? AND KHBH=?"), { b.clbh, b.khbh }) <= 0) {
        *why = QStringLiteral("所选车辆不属于该客户");
        return false;
    }
    const QString number = nextNumber(QStringLiteral("YYBH"), QStringLiteral("YY"), why);
    // The receipt has its own DJ sequence in column SJBH, separate from the booking's. It is drawn
    // for a real deposit, so bookings without money leave no gaps in the receipt numbers.
    const QString receipt = b.deposit.isZero() ? QString() : nextNumber(QStringLiteral("SJBH"), QStringLiteral("DJ"), why);
    if (number.isEmpty() || (!b.deposit.isZero() && receipt.isEmpty()))
        return false;
    QString error;
    // A null of string type, so that a missing vehicle, payment method or receipt is stored as
    // NULL and not as empty text. MAX(SJBH) in nextNumber() passes over such rows.
    const QVariant none(QMetaType::fromType<QString>());
    if (!RunSql(QStringLiteral("INSERT INTO YY (YYBH, YYRQ, YYSJ, KHBH, CLBH, NR, DJR, DJSJ, DJJE, FKBH, SJBH, ZT, BZ) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { number, DateText(b.when.date()), DateTimeText(b.when), b.khbh, b.clbh.isEmpty() ? none : QVariant(b.clbh),
                b.what.trimmed(), Rights::currentUser(), DateTimeText(Clock::now()), b.deposit.toVariant(),
                b.fkbh.isEmpty() ? none : QVariant(b.fkbh), receipt.isEmpty() ? none : QVariant(receipt), Booked,
                b.bz.trimmed() },
            &error)) {
        *why = error;
        return false;
    }
    // left(16) cuts the seconds: "2021-01-29 09:00:00" is logged as "2021-01-29 09:00".
    const QString detail = QStringLiteral("%1 客户 %2 %3").arg(DateTimeText(b.when).left(16), b.khbh, b.what.trimmed());
    if (!Audit::record(QString::fromUtf8(Audit::Booking), QStringLiteral("预约 %1").arg(number), detail))
        return false;
    // The money gets a second entry under its own kind, with amount and receipt number, so
    // deposits can be followed apart from the bookings.
    if (!b.deposit.isZero()
        && !Audit::record(QString::fromUtf8(Audit::Deposit), QStringLiteral("预约 %1").arg(number),
            QStringLiteral("收定金 %1，收据 %2").arg(b.deposit.toGrouped(), receipt)))
        return false;
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    *yybh = number;
    return true;
}

bool markNoShow(const QString& yybh, QString* why)
{
    return setState(yybh, NoShow, why);
}

bool cancelBooking(const QString& yybh, QString* why)
{
    return setState(yybh, Cancelled, why);
}

// Makes the order and closes the booking in one transaction, linked both ways: WX.YYBH names the
// booking and YY.ZDBH names the order.
bool arrive(const QString& yybh, QString* zdbh, QString* why)
{
    why->clear();
    if (!Rights::can(Rights::Action::ChangeData)) {
        *why = Rights::refusalText(Rights::Action::ChangeData);
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    DataSet b;
    if (!b.open(QStringLiteral("SELECT KHBH, CLBH, NR, DJJE, ZT FROM YY WHERE YYBH=?") + Store::lockRowsClause(), { yybh })) {
        *why = b.lastError();
        return false;
    }
    if (b.isEmpty()) {
        *why = QStringLiteral("预约 %1 已不存在").arg(yybh);
        return false;
    }
    if (b.value(0, 4).toString() != Booked) {
        *why = QStringLiteral("预约 %1 已是“%2”").arg(yybh, b.value(0, 4).toString());
        return false;
    }
    // An empty number ends the function with *why still empty, because the user has already been
    // told. Callers must therefore not show *why without looking at it.
    const QString number
        = CreateOrderNum(QStringLiteral("ZDBH"), QStringLiteral("WX"), QStringLiteral("ZDRQ"), QStringLiteral("WX"));
    if (number.isEmpty())
        return false; // told
    QString error;
    // What was booked (NR) becomes the order's GZMS, and the deposit is copied to its DJJE. The
    // total starts at 0 and the order as uncollected. The || skips the update of the booking when
    // the insert fails.
    if (!RunSql(QStringLiteral("INSERT INTO WX (ZDBH, ZDSJ, ZDRQ, KHBH, CLBH, GZMS, HJJE, SKZT, YYBH, DJJE) "
                               "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
            { number, DateTimeText(Clock::now()), DateText(Clock::today()), b.value(0, 0), b.value(0, 1), b.value(0, 2),
                OrderStatus::Uncollected, yybh, b.value(0, 3) },
            &error)
        || !RunSql(QStringLiteral("UPDATE YY SET ZT=?, ZDBH=? WHERE YYBH=?"), { Arrived, number, yybh }, &error)) {
        *why = error;
        return false;
    }
    if (!Audit::record(QString::fromUtf8(Audit::Booking), QStringLiteral("预约 %1").arg(yybh),
            QStringLiteral("到店，开维修单 %1").arg(number))
        || !tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    *zdbh = number;
    return true;
}

// Counted from the bookings on each call; no counter is stored on the customer that could drift
// from them.
int noShowCount(const QString& khbh)
{
    return QueryCount(QStringLiteral("SELECT ID FROM YY WHERE KHBH=? AND ZT=?"), { khbh, NoShow });
}

bool openDays(DataSet& set, const QDate& from, const QDate& to)
{
    set.setTable(QStringLiteral("YY"));
    // The LEFT JOINs keep a booking in the list when it has no vehicle or its customer's record is
    // not found. Both days are included, and the ID settles the order of bookings made for the
    // same time.
    return OpenQuery(set,
        QStringLiteral("SELECT Y.ID AS ID, Y.YYBH AS YYBH, Y.YYSJ AS YYSJ, K.KHMC AS KHMC, K.DH AS DH, C.CPHM AS CPHM, "
                       "Y.NR AS NR, Y.DJR AS DJR, Y.DJJE AS DJJE, Y.SJBH AS SJBH, Y.ZT AS ZT, Y.ZDBH AS ZDBH, "
                       "Y.KHBH AS KHBH, Y.CLBH AS CLBH, Y.BZ AS BZ FROM YY AS Y LEFT JOIN KH AS K ON K.KHBH=Y.KHBH "
                       "LEFT JOIN CL AS C ON C.CLBH=Y.CLBH WHERE Y.YYRQ>=? AND Y.YYRQ<=? ORDER BY Y.YYSJ, Y.ID"),
        { DateText(from), DateText(to) });
}

// Builds the message from the parts that are present: plate, work and deposit are each left out
// when empty. Returns empty text when the read fails or the booking does not exist.
QString reminderText(const QString& yybh)
{
    DataSet b;
    if (!b.open(QStringLiteral("SELECT K.KHMC, C.CPHM, Y.YYSJ, Y.NR, Y.DJJE, G.GSMC, G.DH FROM YY AS Y "
                               "LEFT JOIN KH AS K ON K.KHBH=Y.KHBH LEFT JOIN CL AS C ON C.CLBH=Y.CLBH "
                               "LEFT JOIN GS AS G ON G.GSBH='00001' WHERE Y.YYBH=?"),
            { yybh })
        || b.isEmpty())
        return {};
    const QDateTime when = QDateTime::fromString(b.value(0, 2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString day = QLocale(QLocale::Chinese, QLocale::China).toString(when.date(), QStringLiteral("M月d日（ddd）"));
    // The three texts go into one arg() call, which replaces all places at once; with chained
    // calls a "%2" inside a customer's name would be taken for a place to fill.
    QString text = QStringLiteral("%1您好！您已预约%2 %3").arg(b.value(0, 0).toString(), day, when.toString(QStringLiteral("HH:mm")));
    if (!b.value(0, 1).toString().isEmpty())
        text += QStringLiteral("，爱车%1").arg(b.value(0, 1).toString());
    text += QStringLiteral("到店");
    if (!b.value(0, 3).toString().isEmpty())
        text += QStringLiteral("办理%1").arg(b.value(0, 3).toString());
    const Money deposit = Money::fromVariant(b.value(0, 4));
    if (!deposit.isZero())
        text += QStringLiteral("，定金%1元已收").arg(deposit.toGrouped());
    text += QStringLiteral("，请准时到店。%1 电话：%2").arg(b.value(0, 5).toString(), b.value(0, 6).toString());
    return text;
}

QString todayText(const QDate& today)
{
    DataSet set;
    if (!set.open(QStringLiteral("SELECT Y.YYSJ, K.KHMC, C.CPHM, Y.NR FROM YY AS Y LEFT JOIN KH AS K ON K.KHBH=Y.KHBH "
                                 "LEFT JOIN CL AS C ON C.CLBH=Y.CLBH WHERE Y.YYRQ=? AND Y.ZT=? ORDER BY Y.YYSJ"),
            { DateText(today), Booked })
        || set.isEmpty())
        return {};
    QStringList items;
    // mid(11, 5) takes "10:00" out of "2021-01-29 10:00:00". simplified() closes the double space
    // that a missing plate leaves in the middle.
    for (int r = 0; r < set.rowCount(); ++r)
        items << QStringLiteral("%1 %2 %3 %4")
                     .arg(set.value(r, 0).toString().mid(11, 5), set.value(r, 1).toString(), set.value(r, 2).toString(),
                         set.value(r, 3).toString())
                     .simplified();
    return QStringLiteral("今日预约 %1 个：%2").arg(set.rowCount()).arg(items.join(QStringLiteral("；")));
}

} // namespace Bookings
