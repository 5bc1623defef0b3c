#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class DataSet;

// Intake checks (预检单): the car as it came in, before any work, which the customer signs. The checklist
// items are the shop's own (a shared setting); the damage marks lie on a car outline of five views. No
// windows.
namespace Intake
{

// How a checklist item was found.
inline const char* const Normal = "正常";
inline const char* const Abnormal = "异常";
inline const char* const NotChecked = "未检";
QStringList checkStates();

// The views of the outline, in the order they are drawn, and the kinds of damage.
QStringList views(); // 前, 后, 左, 右, 顶
QStringList damageKinds(); // 划痕, 凹陷, 破损
// Fuel levels as the gauge reads them.
QStringList fuelLevels();

// The shop's checklist, in its order; the usual six when the shop has set none.
QStringList checklistItems();
// Stores the checklist (owner only: the caller checks), logged as a setting change. False: shown.
bool storeChecklistItems(const QStringList& items);

struct Check {
    QString item;
    QString state; // one of checkStates()
    QString note;
};
struct Mark {
    QString view; // one of views()
    double x = 0; // 0..1 across the view
    double y = 0; // 0..1 down the view
    QString kind; // one of damageKinds()
    QString note;
};

// Why a mark cannot be kept (unknown view or kind, outside its view); empty when it can.
QString checkMark(const Mark& mark);

// An intake's checklist and marks as stored.
bool readChecks(const QString& yjbh, QVector<Check>* out, QString* why);
bool readMarks(const QString& yjbh, QVector<Mark>* out, QString* why);
// The checklist of a new intake: the shop's items, each 未检.
QVector<Check> newChecklist();

// Saves the intake `header` (a DataSet on YJ in insert or edit) with its checklist and marks in one
// transaction: a new one gets its number (YJ_yyyyMMddNNNN) and 接车人. Refused with `why` when no vehicle
// is chosen, the mileage is not a number, a mark or state is unknown, or the customer signed it already.
bool saveIntake(DataSet& header, const QVector<Check>& checks, const QVector<Mark>& marks, QString* why);

// The customer signed the printed intake: when and who took it are kept and logged; from then on the
// intake is not changed. False with `why`.
bool markSigned(const QString& yjbh, QString* why);

// The intake's mileage against the vehicle's recorded one: `lower` when below it (a mistyped reading or a
// new odometer), with the recorded figure in `recorded`.
struct MileageCheck {
    bool number = true; // empty counts as a number (none given)
    bool lower = false;
    double typed = 0;
    double recorded = 0;
};
MileageCheck checkMileage(const QString& khbh, const QString& clbh, const QVariant& typed);

// The order an intake turned into; kept only when it has none yet. False with `why`.
bool linkOrder(const QString& yjbh, const QString& zdbh, QString* why);
// The intake a new order of vehicle `clbh` is being made from (转维修单): the order's save links them.
// Empty clears it.
void setPendingIntake(const QString& yjbh, const QString& clbh);
// The order-save participant that does it.
void installOrderParticipants();

// The intake an order was made from; empty when none.
QString intakeOfOrder(const QString& zdbh);

// The intakes of a vehicle, newest first: number, date, mileage, complaint, order, signed.
bool vehicleIntakes(const QString& clbh, DataSet* out);

} // namespace Intake
