#pragma once

#include <QString>

// The job clock (报工): technicians clock on and off orders by scanning their badge, then the order's
// dispatch sheet. A scan of the same again stops that clock; starting another stops the technician's
// open one. Clocked time is kept per technician, order and line (BGJL). No windows.
namespace Workshop
{

struct ScanState {
    QString ygbh; // the badge scanned, waiting for an order; empty: none
    QString ygxm;
};

struct ScanAnswer {
    enum Kind { Badge, Started, Stopped, Refused };
    Kind kind = Refused;
    QString text; // what the window shows, in the floor's words
};

// One scanned (or typed) code: a badge ("YG" + 员工编号) or an order number ("WX_...").
ScanAnswer scan(const QString& code, ScanState* state);

// Starts the technician's clock on the order (on line `wxlId`; 0: their own line there), stopping their
// open one elsewhere (`stoppedOn` names it), and moves the car to 维修中. Refused on a delivered order.
bool startClock(const QString& ygbh, const QString& zdbh, qint64 wxlId, QString* stoppedOn, QString* why);
// Stops the technician's open clock on the order; `stopped` false when none was running.
bool stopClock(const QString& ygbh, const QString& zdbh, bool* stopped, QString* why);

// Hours clocked on the order, the open clocks counted to now.
double clockedHours(const QString& zdbh);

} // namespace Workshop
