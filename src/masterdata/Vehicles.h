#pragma once

#include <QString>
#include <QVariant>

// Rules of a vehicle's own figures, shared by the vehicles screen, the order editor and the reminders.
namespace Vehicles
{

// A mileage as the shop reads it: whole kilometres without decimals, else one decimal.
QString kmText(double km);
// A stored or typed mileage as a number; false when it is empty or not a number.
bool toNumber(const QVariant& v, double* out);
// Why a next-service mileage cannot be kept beside the current one (not a number, or not above it);
// empty when it can, or when there is none.
QString checkNextServiceKm(const QVariant& nextKm, const QVariant& currentKm);

// An intake mileage below the one the vehicle has shown (a mistyped reading, or a new odometer): a
// technician is told to type it again, anyone else is asked whether the odometer was replaced. True when
// the mileage is to be kept.
bool confirmLowerMileage(double typed, double recorded);

} // namespace Vehicles
