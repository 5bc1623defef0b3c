#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reminders: the dates a vehicle is due for service (保养), inspection (年检) and insurance (车险),
// the calls made about them, and the next service moved on by an order.
namespace Reminders
{

enum Kind { Service = 1, Inspection = 2, Insurance = 4, AllKinds = 7 };
QString kindName(Kind kind); // 保养, 年检, 车险
QString kindColumn(Kind kind); // CL.XCBY, CL.NJSJ, CL.CXDQ
const QList<Kind>& kinds();

// ---- Preferences, in KVSet.ini section [TX].
struct Preferences {
    int days = 30; // a date this many days ahead, or past, is due
    int serviceKm = 5000; // the next service after this many kilometres
    int serviceMonths = 6; // and after this many months
    QString messageTemplate;
};
QString defaultMessageTemplate();
Preferences readPreferences(); // unreadable values keep their defaults
// False when the file cannot be written; it is then left as it was.
bool writePreferences(const Preferences& prefs);

// ---- What is due.
struct DueItem {
    Kind kind = Service;
    QDate date;
    int daysLeft = 0; // negative: overdue
};
// A stored date ("yyyy-MM-dd", or with a time); null for an empty or unreadable one.
QDate storedDate(const QVariant& value);
// The items of `kinds` whose date is at most `days` ahead of today or already past, earliest first.
// Empty dates are never due.
QList<DueItem> dueItems(
    const QDate& service, const QDate& inspection, const QDate& insurance, const QDate& today, int days,
    int kinds = AllKinds);
// "保养已到期（2026-11-30）", "年检今天到期", "车险 12 天后到期".
QString describe(const DueItem& item);
// The next service mileage is reached: both known and the current one at or past it.
bool mileageDue(double currentKm, double nextServiceKm);
// describe() of each item, and "保养里程已到（50000 公里）" when the mileage is reached.
QStringList dueTexts(const QList<DueItem>& items, double currentKm = -1, double nextServiceKm = -1);
// "粤B12345 保养已到期（2026-11-30），车险 12 天后到期"; with the mileage reached,
// "保养里程已到（50000 公里）". Empty when nothing is due.
QString noticeText(const QString& plate, const QList<DueItem>& items, double currentKm = -1, double nextServiceKm = -1);
// The notice of one vehicle (CL.CLBH) as stored, with `intakeKm` (when > 0) as its current mileage.
// Empty when nothing is due or the vehicle is unknown.
QString vehicleNotice(const QString& clbh, const QDate& today, int days, double intakeKm = -1);

// ---- The due list: one row per vehicle with a due date of the chosen kinds, earliest due first; a
// service is also due when the vehicle's mileage has reached its next-service mileage.
struct DueFilter {
    int kinds = AllKinds;
    int days = 30;
    bool pendingOnly = false; // only vehicles whose due dates no contact has covered yet
    // Vehicles with work the customer declined (建议项目) at least `suggestionDays` days ago, not taken
    // since; a contact after it was declined covers it.
    bool suggestions = false;
    int suggestionDays = 30;
    QString text; // plate, or customer name, pinyin code or phone, contained
};
struct Statement {
    QString sql;
    QVariantList params;
};
// The due list's name for suggested work.
QString suggestionKindName(); // 建议项目
// Columns: ID (CL.ID), CLBH, KHBH, KHMC, DH, CPHM, QCXH, XSLC, XCBYLC, XCBY, NJSJ, CXDQ, DQXM (what is due),
// DQRQ (earliest due), SCJC (last visit), LXZT (contact state), LXSJ, LXJG, LXBZ (last contact).
Statement dueListStatement(const DueFilter& filter, const QDate& today);
Statement dueCountStatement(const DueFilter& filter, const QDate& today);
// "保养、车险" for the vehicle's due items.
QString dueKindsText(const QList<DueItem>& items);

// The start-up notice: how many vehicles are due and not contacted yet; empty when none.
QString startupNotice(const QDate& today, int days);

// ---- Contacts.
QStringList contactResults(); // 已联系, 已预约, 未接通, 不需要
// A call nobody answered leaves the vehicle waiting for a call.
QString unansweredResult();
struct Contact {
    QString clbh;
    QString khbh;
    QString result;
    QString note;
    QString content; // the due items the contact was about
    QDate coveredUntil; // the latest of them: the contact covers every due date up to it
};
// Writes one row of the contact log; false after the failure was shown.
bool recordContact(const Contact& contact);

// ---- The message to a customer: the template with {客户} {车牌} {到期} {公司} {电话} filled in.
QString fillMessage(const QString& messageTemplate, const QMap<QString, QString>& fields);
QStringList messageFields();

// ---- Next service after an order.
struct NextService {
    QDate date; // null: unknown
    double km = -1; // below 0: unknown
};
NextService nextService(const QDate& orderDate, double intakeKm, const Preferences& prefs);
// An item whose name holds "保养" makes the order a service.
bool isServiceItem(const QString& itemName);
// The odometer of vehicle `clbh` was replaced: the next save of an order of it with intake `km` sets the
// vehicle's mileage to that reading, lower as it is. Asked for by the screen, taken by the save.
void markOdometerReplaced(const QString& clbh, double km);
// After an order is written, inside the caller's transaction: the vehicle's mileage rises to the intake
// mileage (never falls), and a given next service date and mileage replace the vehicle's.
bool applyOrderToVehicle(const QString& khbh, const QString& clbh, const QVariant& intakeKm,
    const QVariant& nextDate, const QVariant& nextKm, QString* error);

// ---- A vehicle's history.
// Columns: ID, ZDBH, ZDSJ, JCLC, HJJE, SSJE, QKJE, SKZT, SKZTC (status text), BZ; newest first.
Statement historyStatement(const QString& khbh, const QString& clbh);
// Columns: ID, XMBH, XMMC, SL, DJ, ZKL, JE, YGXM, BZ.
Statement historyLinesStatement(const QString& zdbh);
// The vehicle's contact log, newest first. Columns: ID, LXSJ, JG, NR, BZ.
Statement contactLogStatement(const QString& clbh);

// Takes part in the order save: the vehicle's mileage and next service follow the order.
void installOrderParticipants();

} // namespace Reminders
