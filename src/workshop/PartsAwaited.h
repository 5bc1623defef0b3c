#pragma once

#include <QString>
#include <QVector>

// Order lines waiting for a part on a purchase order (WXDL). Linking a line puts the car at 待料 naming
// the part and the order; when that part arrives against the order, the line no longer waits, and once
// none of the order's lines does, the car goes back to where it was before 待料 (the boards show it).
// A purchase order cancelled (作废) takes its links along the same way.
namespace Workshop
{

struct OpenPurchaseOrder {
    QString ddbh;
    QString supplier; // GYSMC
    QString date; // DDRQ
    qint64 left = 0; // hundredths of the part still to come
};
// The purchase orders still to bring part `xmbh` (已下单 or 部分到货, some of it left to come), oldest
// first. False with `why` on a failure.
bool ordersBringing(const QString& xmbh, QVector<OpenPurchaseOrder>* out, QString* why);

// Line `wxlId` of order `zdbh` waits for its part on purchase order `ddbh`: linked, and the order moved
// to 待料 with what its lines wait for, in one transaction, logged. False: `why` tells why.
bool awaitPart(const QString& zdbh, qint64 wxlId, const QString& ddbh, QString* why);

// What the order's lines still wait for: "刹车片 DD_202101290001，机油滤清器 DD_202101290002".
QString awaitedParts(const QString& zdbh);

// Registers the purchase orders' receipt hook and the order participants (a deleted order's links go).
void installPartsAwaited();

} // namespace Workshop
