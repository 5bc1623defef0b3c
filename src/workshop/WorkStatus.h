#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Where every car is: the work status of an order (beside its collection status and independent of it),
// every change kept with who and when (GZZTLS), and the counter the boards of every PC watch. No windows.
namespace Workshop
{

inline const QString TakenIn = QStringLiteral("接车");
inline const QString Dispatched = QStringLiteral("派工");
inline const QString InRepair = QStringLiteral("维修中");
inline const QString WaitingParts = QStringLiteral("待料");
inline const QString Inspection = QStringLiteral("质检");
inline const QString Finished = QStringLiteral("完工");
inline const QString Delivered = QStringLiteral("交车");

// Every status in the order of the floor.
const QStringList& statuses();
bool isStatus(const QString& text);

// What the editor and the board show of a status: "待料（刹车片）" with the note of what is awaited.
QString statusText(const QString& status, const QString& note);

// Moves the order to `to`, with `note` (what 待料 waits for; required there), in one transaction with its
// ledger row, its audit entry and the counter. 交车 sets the delivery time (leaving 交车 clears it); 交车
// of an order not fully paid is asked about first; leaving 交车 is the owner's alone. False: `why`
// tells why, or is empty when the user declined.
bool setStatus(const QString& zdbh, const QString& to, const QString& note, QString* why);

// The move of setStatus inside the caller's transaction, asking nothing and checking no right but the
// owner's to leave 交车: for a change that follows from another one (the awaited part arrived). False: `why` tells why.
bool moveInTransaction(const QString& zdbh, const QString& to, const QString& note, QString* why);

// Inside the caller's transaction: counts the workshop's changes up by one. False after a shown failure.
bool countChange();
// The counter as stored; -1 when it cannot be read.
qint64 changeCount();

// Takes part in the order save: a new order starts as 接车 in the ledger; every save and deletion counts.
void installOrderParticipants();

} // namespace Workshop
