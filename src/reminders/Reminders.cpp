/*
 * Works out which vehicles are due for service, inspection or insurance, or have declined work
 * still suggested, and builds the queries and texts for telling the customer. The due rules exist
 * twice: as SQL pieces joined by dueWhere and dueListStatement for lists and counts, and as
 * dueItems and mileageDue for one vehicle's notice, so a change to one side needs the other.
 * Contacts stored by recordContact take vehicles off the pending list. Saved orders come back
 * through applyOrderToVehicle, which writes new mileage and service targets to CL. The SQL uses
 * positional ? marks, so every parameter list must follow the order of its text.
 */
#include "reminders/Reminders.h"

#include "masterdata/Vehicles.h"

#include "core/ShopSettings.h"
#include "core/Clock.h"
#include "store/Settings.h"
#include "core/uSys.h"
#include "core/DataSet.h"
#include "orders/OrderHooks.h"
#include "store/Database.h"

#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace Reminders
{

namespace
{

// A date column of the vehicle, or a text above every date when it is empty, so that the earliest
// of several can be taken with plain comparisons.
QString orLate(const QString& column)
{
    // Dates are compared as text, year first, so '9' sorts after '2024-05-01' and any other date
    // of this age. Null and '' both fall to ELSE.
    return QStringLiteral("CASE WHEN C.%1 > '' THEN C.%1 ELSE '9' END").arg(column);
}

// The earliest of the chosen date columns, as one portable expression.
QString earliest(const QStringList& columns)
{
    // Takes one to three columns; an empty list must be caught by the caller, as dueListStatement
    // does. With XCBY empty and NJSJ '2024-05-01' the result is '2024-05-01'; with all of them
    // empty it is '9', which sorts last.
    QStringList e;
    for (const QString& c : columns)
        e << orLate(c);
    if (e.size() == 1)
        return e[0];
    if (e.size() == 2)
        return QStringLiteral("CASE WHEN %1 <= %2 THEN %1 ELSE %2 END").arg(e[0], e[1]);
    return QStringLiteral("CASE WHEN %1 <= %2 AND %1 <= %3 THEN %1 WHEN %2 <= %3 THEN %2 ELSE %3 END")
        .arg(e[0], e[1], e[2]);
}

// Turns the bit mask into column names, in the fixed order of kinds(). Text and parameters are
// both built from this list, which keeps them in step.
QStringList chosenColumns(int kindMask)
{
    QStringList out;
    for (Kind k : kinds())
        if (kindMask & k)
            out << kindColumn(k);
    return out;
}

// A date of the column within the window: set, and not later than the last day.
QString dueTerm(const QString& column)
{
    // Holds one ? for the last day of the window. There is no lower limit, so dates long past stay
    // due.
    return QStringLiteral("(C.%1 > '' AND C.%1 <= ?)").arg(column);
}

// The mileage last read on the vehicle has reached its next service.
const char* const kMileageDue = "(C.XCBYLC > 0 AND C.XSLC >= C.XCBYLC)";

// Due, and no contact (other than an unanswered call) has covered that date yet. A service due by
// mileage is covered by a contact since the vehicle's last order, which read that mileage.
QString pendingTerm(const QString& column)
{
    // A contact covers a date when its DQRQ reaches it: one noted for 2024-06-10 covers that day,
    // but not the next due date a year on. A contact without DQRQ covers no date, and one without
    // a result counts as a real contact because of the COALESCE.
    QString term = QStringLiteral("(C.%1 > '' AND C.%1 <= ? AND NOT EXISTS (SELECT 1 FROM TXJL AS T WHERE "
                                  "T.CLBH=C.CLBH AND T.DQRQ >= C.%1 AND COALESCE(T.JG,'') <> ?))")
                       .arg(column);
    // Mileage has no date to cover, so the time of the vehicle's last order stands in; without an
    // order, '' lets any answered contact count. This leaves a bare OR in the result, so whoever
    // puts an AND next to it must add brackets.
    if (column == QLatin1String("XCBY"))
        term += QStringLiteral(" OR (%1 AND NOT EXISTS (SELECT 1 FROM TXJL AS T WHERE T.CLBH=C.CLBH AND T.LXSJ >= "
                               "COALESCE((SELECT MAX(W.ZDSJ) FROM WX AS W WHERE W.KHBH=C.KHBH AND W.CLBH=C.CLBH), '') "
                               "AND COALESCE(T.JG,'') <> ?))")
                    .arg(QLatin1String(kMileageDue));
    return term;
}

// The parameters of pendingTerm(column).
QVariantList pendingParams(const QString& column, const QString& last)
{
    // Same order as the ? marks: the last day, the unanswered result, and for XCBY the unanswered
    // result once more for the mileage half.
    QVariantList p { last, unansweredResult() };
    if (column == QLatin1String("XCBY"))
        p << unansweredResult();
    return p;
}

// A condition together with the values for its ? marks, in the order in which they appear.
struct Where {
    QString sql;
    QVariantList params;
};

// Work declined on or before the cutoff day and still suggested.
const char* const kSuggestionDue
    = "EXISTS (SELECT 1 FROM JYXM AS J WHERE J.CLBH=C.CLBH AND J.ZT='1' AND J.JYRQ <= ?)";
// And no contact (other than an unanswered call) since it was declined.
const char* const kSuggestionPending
    = "EXISTS (SELECT 1 FROM JYXM AS J WHERE J.CLBH=C.CLBH AND J.ZT='1' AND J.JYRQ <= ? AND NOT EXISTS "
      "(SELECT 1 FROM TXJL AS T WHERE T.CLBH=C.CLBH AND T.LXSJ > J.JYRQ AND COALESCE(T.JG,'') <> ?))";

QString suggestionCutoff(const DueFilter& f, const QDate& today)
{
    // With 30 days on 2024-05-31 the cutoff is 2024-05-01, so work declined that day or earlier is
    // due. A negative setting counts as 0, which means today.
    return DateText(today.addDays(-std::max(0, f.suggestionDays)));
}

// Builds the condition shared by the list and the count: something is due, and, if asked for,
// still pending, and, if asked for, matches the search text. Parameters are added in that same
// order.
Where dueWhere(const DueFilter& f, const QDate& today)
{
    const QString last = DateText(today.addDays(std::max(0, f.days)));
    const QStringList columns = chosenColumns(f.kinds);
    Where w;
    QStringList terms;
    for (const QString& c : columns) {
        terms << dueTerm(c);
        w.params << last;
        // The mileage test adds a term but no parameter, since it compares two columns of the
        // vehicle.
        if (c == QLatin1String("XCBY"))
            terms << QLatin1String(kMileageDue);
    }
    if (f.suggestions) {
        terms << QLatin1String(kSuggestionDue);
        w.params << suggestionCutoff(f, today);
    }
    // With no kind and no suggestions chosen the condition is false for every vehicle, so the list
    // is empty instead of showing the whole table.
    w.sql = terms.isEmpty() ? QStringLiteral("1=0") : QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + ')';
    if (f.pendingOnly && !terms.isEmpty()) {
        QStringList pending;
        for (const QString& c : columns) {
            pending << pendingTerm(c);
            w.params << pendingParams(c, last);
        }
        if (f.suggestions) {
            pending << QLatin1String(kSuggestionPending);
            w.params << suggestionCutoff(f, today) << unansweredResult();
        }
        w.sql += QStringLiteral(" AND (") + pending.join(QStringLiteral(" OR ")) + ')';
    }
    const QString text = f.text.trimmed();
    if (!text.isEmpty()) {
        // The customers' search text (name, pinyin code, phone) is read once, not for every vehicle.
        w.sql += QStringLiteral(" AND (C.CPHM LIKE ? ESCAPE '\\' OR C.KHBH IN (SELECT KHBH FROM KHSS WHERE "
                                "KHNR LIKE ? ESCAPE '\\'))");
        // The same pattern is bound twice, for the plate and for the customers' search text. The
        // ESCAPE clauses make the backslash the escape sign in both.
        const QString like = LikeContains(text);
        w.params << like << like;
    }
    return w;
}

using Vehicles::kmText;
using Vehicles::toNumber;

} // namespace

// The order matters: dueItems pairs its three dates with these entries by position, and texts and
// columns follow it too.
const QList<Kind>& kinds()
{
    static const QList<Kind> all = { Service, Inspection, Insurance };
    return all;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Service:
        return QStringLiteral("保养");
    case Inspection:
        return QStringLiteral("年检");
    case Insurance:
        return QStringLiteral("车险");
    default:
        return QString();
    }
}

QString kindColumn(Kind kind)
{
    switch (kind) {
    case Service:
        return QStringLiteral("XCBY");
    case Inspection:
        return QStringLiteral("NJSJ");
    case Insurance:
        return QStringLiteral("CXDQ");
    default:
        return QString();
    }
}

// ---------------------------------------------------------------------------------------------

QString defaultMessageTemplate()
{
    return QStringLiteral("{客户}您好！您的爱车{车牌}{到期}，欢迎提前预约回店办理。{公司} 电话：{电话}");
}

// Starts from the defaults and takes over only what is usable in the settings file. Text that is
// no number, or a number out of range such as 4000 for TX/TS, leaves the default, and a blank
// template does too.
Preferences readPreferences()
{
    Preferences p;
    p.messageTemplate = defaultMessageTemplate();
    QSettings s(Store::settingsPath(), QSettings::IniFormat);
    auto number = [&](const char* key, int low, int high, int* out) {
        bool ok = false;
        const int n = s.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
        if (ok && n >= low && n <= high)
            *out = n;
    };
    number("TX/TS", 0, 3650, &p.days);
    number("TX/BYLC", 0, 1000000, &p.serviceKm);
    number("TX/BYYS", 0, 120, &p.serviceMonths);
    const QString t = s.value(QStringLiteral("TX/DXMB")).toString();
    if (!t.trimmed().isEmpty())
        p.messageTemplate = t;
    return p;
}

// Returns true only once the file is written. Callers should keep to the ranges readPreferences
// accepts, because a value outside them is ignored at the next read and the default comes back.
bool writePreferences(const Preferences& p)
{
    // Read before anything is set, as the change record below needs the old values.
    const Preferences before = readPreferences();
    QSettings s(Store::settingsPath(), QSettings::IniFormat);
    if (s.status() != QSettings::NoError || !s.isWritable())
        return false;
    s.setValue(QStringLiteral("TX/TS"), p.days);
    s.setValue(QStringLiteral("TX/BYLC"), p.serviceKm);
    s.setValue(QStringLiteral("TX/BYYS"), p.serviceMonths);
    s.setValue(QStringLiteral("TX/DXMB"), p.messageTemplate);
    // Forces the write now, so that a failure shows in status() and no change is recorded for
    // settings that were not saved.
    s.sync();
    if (s.status() != QSettings::NoError)
        return false;
    const auto n = [](int v) { return QString::number(v); };
    ShopSettings::recordChanges(QStringLiteral("提醒设置"),
        { { QStringLiteral("到期天数"), n(before.days), n(p.days) },
            { QStringLiteral("保养间隔里程"), n(before.serviceKm), n(p.serviceKm) },
            { QStringLiteral("保养间隔月数"), n(before.serviceMonths), n(p.serviceMonths) },
            { QStringLiteral("短信模板"), before.messageTemplate, p.messageTemplate } });
    return true;
}

// ---------------------------------------------------------------------------------------------

QDate storedDate(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    return text.size() < 10 ? QDate() : QDate::fromString(text.left(10), Qt::ISODate);
}

// Lists the chosen kinds whose date falls within the window, earliest first. For 2024-05-01 and 15
// days, 2024-05-16 is in and 2024-05-17 is not; overdue dates have a negative daysLeft and are
// always in.
QList<DueItem> dueItems(const QDate& service, const QDate& inspection, const QDate& insurance, const QDate& today,
    int days, int kindMask)
{
    QList<DueItem> out;
    const QDate dates[] = { service, inspection, insurance };
    for (int i = 0; i < 3; ++i) {
        const Kind k = kinds().at(i);
        const QDate& d = dates[i];
        if (!(kindMask & k) || !d.isValid())
            continue;
        const int left = int(today.daysTo(d));
        if (left <= days)
            out << DueItem { k, d, left };
    }
    // Stable, so kinds due on the same day keep the order of kinds().
    std::stable_sort(out.begin(), out.end(), [](const DueItem& a, const DueItem& b) { return a.date < b.date; });
    return out;
}

QString describe(const DueItem& item)
{
    const QString name = kindName(item.kind);
    if (item.daysLeft < 0)
        return QStringLiteral("%1已到期（%2）").arg(name, DateText(item.date));
    if (item.daysLeft == 0)
        return QStringLiteral("%1今天到期").arg(name);
    return QStringLiteral("%1 %2 天后到期").arg(name).arg(item.daysLeft);
}

// The same rule as kMileageDue in SQL. An unknown reading, given as 0 or below, is never due.
bool mileageDue(double currentKm, double nextServiceKm)
{
    return currentKm > 0 && nextServiceKm > 0 && currentKm >= nextServiceKm;
}

QStringList dueTexts(const QList<DueItem>& items, double currentKm, double nextServiceKm)
{
    QStringList parts;
    for (const DueItem& i : items)
        parts << describe(i);
    if (mileageDue(currentKm, nextServiceKm))
        parts << QStringLiteral("保养里程已到（%1 公里）").arg(kmText(nextServiceKm));
    return parts;
}

// Empty when nothing is due, which tells the caller to show no notice.
QString noticeText(const QString& plate, const QList<DueItem>& items, double currentKm, double nextServiceKm)
{
    const QStringList parts = dueTexts(items, currentKm, nextServiceKm);
    if (parts.isEmpty())
        return QString();
    return plate.trimmed() + QLatin1Char(' ') + parts.join(QStringLiteral("，"));
}

// Reads one vehicle and words its notice. A reading just taken at intake counts before it is
// stored: with 48000 on record, 50200 at intake and service at 50000, the mileage is reported as
// reached.
QString vehicleNotice(const QString& clbh, const QDate& today, int days, double intakeKm)
{
    if (clbh.isEmpty())
        return QString();
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT CPHM, XSLC, XCBYLC, XCBY, NJSJ, CXDQ FROM CL WHERE CLBH=?")))
        return QString();
    q.addBindValue(clbh);
    if (!q.exec() || !q.next())
        return QString(); // a notice is a help, never an obstacle: a failed read shows none
    // Below zero stands for unknown, which mileageDue rejects.
    double current = -1, next = -1;
    toNumber(q.value(1), &current);
    toNumber(q.value(2), &next);
    if (intakeKm > current)
        current = intakeKm;
    const QList<DueItem> items
        = dueItems(storedDate(q.value(3)), storedDate(q.value(4)), storedDate(q.value(5)), today, days);
    return noticeText(q.value(0).toString(), items, current, next);
}

// ---------------------------------------------------------------------------------------------

QString suggestionKindName()
{
    return QStringLiteral("建议项目");
}

// One row for each due vehicle, with what is due, the earliest date, the last order's day and the
// latest contact. The ? marks appear first in the DQXM column, then in LXZT, then in the WHERE
// part, and the parameters are joined in that order.
Statement dueListStatement(const DueFilter& f, const QDate& today)
{
    const QString last = DateText(today.addDays(std::max(0, f.days)));
    const QStringList columns = chosenColumns(f.kinds);
    Statement st;
    QStringList due;
    QStringList pending;
    QVariantList dueParams, pendingList;
    for (Kind k : kinds()) {
        if (!(f.kinds & k))
            continue;
        const QString c = kindColumn(k);
        // Reached mileage is named only if the service date is not due as well, so service appears
        // once in the text. The kind names are pasted between SQL quotes and must not contain an
        // apostrophe.
        if (k == Service)
            due << QStringLiteral("CASE WHEN %1 THEN '%2 ' WHEN %3 THEN '保养里程 ' ELSE '' END")
                       .arg(dueTerm(c), kindName(k), QLatin1String(kMileageDue));
        else
            due << QStringLiteral("CASE WHEN %1 THEN '%2 ' ELSE '' END").arg(dueTerm(c), kindName(k));
        dueParams << last;
        pending << pendingTerm(c);
        pendingList << pendingParams(c, last);
    }
    if (f.suggestions) {
        due << QStringLiteral("CASE WHEN %1 THEN '%2 ' ELSE '' END").arg(QLatin1String(kSuggestionDue), suggestionKindName());
        dueParams << suggestionCutoff(f, today);
        pending << QLatin1String(kSuggestionPending);
        pendingList << suggestionCutoff(f, today) << unansweredResult();
    }
    // Each piece ends in a space, which TRIM takes off at the end: '保养 ' and '年检 ' become '保养 年检'.
    // Without pieces, '' and 1=0 keep the statement valid.
    const QString dueText = due.isEmpty() ? QStringLiteral("''") : due.join(QStringLiteral(" || "));
    const QString pendingExpr = pending.isEmpty() ? QStringLiteral("1=0") : pending.join(QStringLiteral(" OR "));
    const QString order = columns.isEmpty() ? QStringLiteral("C.ID") : earliest(columns);
    // The three pieces go in through a single arg call. The latest contact is the one with the
    // highest ID, and all three subqueries for it must use the same order to describe the same
    // contact.
    st.sql = QStringLiteral(
        "SELECT C.ID AS ID, C.CLBH AS CLBH, C.KHBH AS KHBH, (SELECT KHMC FROM KH WHERE KHBH=C.KHBH) AS KHMC, "
        "(SELECT DH FROM KH WHERE KHBH=C.KHBH) AS DH, C.CPHM AS CPHM, C.QCXH AS QCXH, TRIM(%1) AS DQXM, "
        "%2 AS DQRQ, C.XCBY AS XCBY, C.NJSJ AS NJSJ, C.CXDQ AS CXDQ, C.XSLC AS XSLC, C.XCBYLC AS XCBYLC, "
        "(SELECT MAX(W.ZDRQ) FROM WX AS W WHERE W.KHBH=C.KHBH AND W.CLBH=C.CLBH) AS SCJC, "
        "CASE WHEN %3 THEN '待联系' ELSE '已联系' END AS LXZT, "
        "(SELECT T.LXSJ FROM TXJL AS T WHERE T.CLBH=C.CLBH ORDER BY T.ID DESC LIMIT 1) AS LXSJ, "
        "(SELECT T.JG FROM TXJL AS T WHERE T.CLBH=C.CLBH ORDER BY T.ID DESC LIMIT 1) AS LXJG, "
        "(SELECT T.BZ FROM TXJL AS T WHERE T.CLBH=C.CLBH ORDER BY T.ID DESC LIMIT 1) AS LXBZ "
        "FROM CL AS C WHERE ")
                 .arg(dueText, order, pendingExpr);
    st.params << dueParams << pendingList;
    const Where w = dueWhere(f, today);
    // Sorted by the same expression that is shown as DQRQ; the ID settles equal dates, so the
    // order does not change between reads.
    st.sql += w.sql + QStringLiteral(" ORDER BY ") + order + QStringLiteral(", C.ID");
    st.params << w.params;
    return st;
}

// Uses the same condition as dueListStatement, so for one filter and day the count equals the
// number of rows listed.
Statement dueCountStatement(const DueFilter& f, const QDate& today)
{
    const Where w = dueWhere(f, today);
    return { QStringLiteral("SELECT COUNT(*) FROM CL AS C WHERE ") + w.sql, w.params };
}

QString dueKindsText(const QList<DueItem>& items)
{
    QStringList names;
    for (const DueItem& i : items)
        if (!names.contains(kindName(i.kind)))
            names << kindName(i.kind);
    return names.join(QStringLiteral("、"));
}

// Counts the due vehicles not yet contacted. A failed read and a count of zero both give an empty
// text, so startup is not held up by it.
QString startupNotice(const QDate& today, int days)
{
    DueFilter f;
    f.days = days;
    f.pendingOnly = true;
    const Statement st = dueCountStatement(f, today);
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    if (!q.prepare(st.sql))
        return QString();
    for (const QVariant& p : st.params)
        q.addBindValue(p);
    if (!q.exec() || !q.next())
        return QString();
    const qlonglong n = q.value(0).toLongLong();
    if (n <= 0)
        return QString();
    return QStringLiteral("有 %1 辆车的保养、年检或车险 %2 天内到期或已过期，尚未联系。请点“客户提醒”查看。")
        .arg(n)
        .arg(days);
}

// ---------------------------------------------------------------------------------------------

QStringList contactResults()
{
    return { QStringLiteral("已联系"), QStringLiteral("已预约"), unansweredResult(), QStringLiteral("不需要") };
}

// This text is stored in TXJL and compared in the pending conditions. If it were changed,
// unanswered calls already on record would start to count as contacts.
QString unansweredResult()
{
    return QStringLiteral("未接通");
}

// Stores null, not '', for a missing covered date or a blank note. Without a covered date the
// contact settles no due date, but its time still counts for mileage and for suggestions.
bool recordContact(const Contact& c)
{
    return ExecSql(QStringLiteral("INSERT INTO TXJL (CLBH, KHBH, LXSJ, DQRQ, NR, JG, BZ) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { c.clbh, c.khbh, DateTimeText(Clock::now()),
            c.coveredUntil.isValid() ? QVariant(DateText(c.coveredUntil)) : QVariant(QMetaType(QMetaType::QString)),
            c.content, c.result, c.note.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : c.note });
}

// ---------------------------------------------------------------------------------------------

QStringList messageFields()
{
    return { QStringLiteral("{客户}"), QStringLiteral("{车牌}"), QStringLiteral("{到期}"), QStringLiteral("{公司}"),
        QStringLiteral("{电话}") };
}

// The keys carry their braces, as in messageFields(), and must not be empty, since the position
// moves on by the key's length. A field without a value in the map stays in the text as typed, and
// so does a lone brace.
QString fillMessage(const QString& messageTemplate, const QMap<QString, QString>& fields)
{
    // One pass from left to right, so that a value holding a field name is never filled again.
    QString out;
    int i = 0;
    const int n = int(messageTemplate.size());
    while (i < n) {
        bool matched = false;
        if (messageTemplate[i] == QLatin1Char('{')) {
            for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
                if (QStringView(messageTemplate).mid(i).startsWith(it.key())) {
                    out += it.value();
                    i += int(it.key().size());
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += messageTemplate[i++];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

NextService nextService(const QDate& orderDate, double intakeKm, const Preferences& p)
{
    NextService n;
    if (orderDate.isValid() && p.serviceMonths > 0)
        n.date = orderDate.addMonths(p.serviceMonths);
    if (intakeKm > 0 && p.serviceKm > 0)
        n.km = intakeKm + p.serviceKm;
    return n;
}

bool isServiceItem(const QString& itemName)
{
    return itemName.contains(QStringLiteral("保养"));
}

namespace
{
// Holds a single replacement, in memory only: marking a second vehicle forgets the first, and so
// does ending the program.
QString g_replacedClbh;
double g_replacedKm = -1;
} // namespace

void markOdometerReplaced(const QString& clbh, double km)
{
    g_replacedClbh = clbh;
    g_replacedKm = km;
}

// Writes to the vehicle only what the order really gives. An empty or unusable value leaves its
// column as it is, and with nothing to write the result is true without touching the database.
bool applyOrderToVehicle(const QString& khbh, const QString& clbh, const QVariant& intakeKm, const QVariant& nextDate,
    const QVariant& nextKm, QString* error)
{
    if (clbh.isEmpty())
        return true;
    QStringList sets;
    QVariantList params;
    double km = 0;
    // Vehicle and reading must both match the mark exactly. With 120000 on record and 35 marked,
    // an order at 35 sets XSLC to 35; the mark is then used up, so later saves follow the branch
    // below.
    if (toNumber(intakeKm, &km) && km > 0 && clbh == g_replacedClbh && km == g_replacedKm) {
        // A new odometer: its reading replaces the old one.
        sets << QStringLiteral("XSLC = ?");
        params << km;
        g_replacedClbh.clear();
    } else if (toNumber(intakeKm, &km) && km > 0) {
        // The stored mileage only rises here: an older order saved again with 40000 leaves 52000
        // alone. The value is bound twice, for the test and for the assignment.
        sets << QStringLiteral("XSLC = CASE WHEN XSLC IS NULL OR XSLC < ? THEN ? ELSE XSLC END");
        params << km << km;
    }
    const QDate date = storedDate(nextDate);
    if (date.isValid()) {
        sets << QStringLiteral("XCBY = ?");
        params << DateText(date);
    }
    double next = 0;
    if (toNumber(nextKm, &next) && next > 0) {
        sets << QStringLiteral("XCBYLC = ?");
        params << next;
    }
    if (sets.isEmpty())
        return true;
    const QString sql
        = QStringLiteral("UPDATE CL SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE KHBH=? AND CLBH=?");
    // These come last, since the WHERE part follows all the SET parts.
    params << khbh << clbh;
    return RunSql(sql, params, error);
}

// ---------------------------------------------------------------------------------------------

Statement historyStatement(const QString& khbh, const QString& clbh)
{
    return { QStringLiteral("SELECT W.ID AS ID, W.ZDBH AS ZDBH, W.ZDSJ AS ZDSJ, W.JCLC AS JCLC, W.HJJE AS HJJE, "
                            "W.SSJE AS SSJE, W.QKJE AS QKJE, W.SKZT AS SKZT, CASE W.SKZT WHEN '1' THEN '未收' "
                            "WHEN '2' THEN '欠款' WHEN '3' THEN '已收' ELSE '' END AS SKZTC, W.BZ AS BZ "
                            "FROM WX AS W WHERE W.KHBH=? AND W.CLBH=? ORDER BY W.ZDSJ DESC, W.ID DESC"),
        { khbh, clbh } };
}

// Item and employee names come from subqueries, so a line whose item or employee is no longer
// found still appears, with an empty name.
Statement historyLinesStatement(const QString& zdbh)
{
    return { QStringLiteral("SELECT L.ID AS ID, L.XMBH AS XMBH, (SELECT XMMC FROM XM WHERE XMBH=L.XMBH) AS XMMC, "
                            "L.SL AS SL, L.DJ AS DJ, L.ZKL AS ZKL, L.JE AS JE, "
                            "(SELECT YGXM FROM YG WHERE YGBH=L.FWRY) AS YGXM, L.BZ AS BZ "
                            "FROM WXL AS L WHERE L.ZDBH=? ORDER BY L.ID"),
        { zdbh } };
}

Statement contactLogStatement(const QString& clbh)
{
    return { QStringLiteral("SELECT T.ID AS ID, T.LXSJ AS LXSJ, T.JG AS JG, T.NR AS NR, T.BZ AS BZ FROM TXJL AS T "
                            "WHERE T.CLBH=? ORDER BY T.ID DESC"),
        { clbh } };
}

// Registers the step that carries an order's figures over to its vehicle whenever an order is
// saved.
void installOrderParticipants()
{
    // The vehicle takes the mileage read at intake and the next service agreed on the order.
    Orders::Participant p;
    p.name = QStringLiteral("reminders");
    p.rank = 10;
    p.save = [](Orders::OrderSave& save, QString* why) {
        // Without a written header there are no new figures to carry over, and that counts as
        // success.
        if (!save.headerWritten)
            return true;
        const DataSet& h = save.header;
        if (applyOrderToVehicle(h.text(QStringLiteral("KHBH")), h.text(QStringLiteral("CLBH")), h.value(QStringLiteral("JCLC")),
                h.value(QStringLiteral("XCBY")), h.value(QStringLiteral("XCBYLC")), why))
            return true;
        // A failed save should carry a reason, so this text fills in when the update left none.
        // why must point to a string.
        if (why->isEmpty())
            *why = QStringLiteral("更新车辆里程失败");
        return false;
    };
    Orders::registerParticipant(p);
}

} // namespace Reminders
