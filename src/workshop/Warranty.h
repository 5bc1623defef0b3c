#pragma once

#include <QDate>
#include <QString>
#include <QVector>

// Warranty and comebacks: items carry a warranty in days and/or kilometres (XM.BXTS, BXLC); a new order of
// a vehicle may be marked as the comeback (返修) of an earlier order still under warranty (WX.FXDH).
namespace Workshop
{

struct WarrantyOrder {
    QString zdbh;
    QString zdrq;
    QString items; // the items still under warranty, "、"-joined
};

// The vehicle's earlier orders with an item still under warranty on `today` (days) or at `km` (kilometres,
// 0 when not known), newest first; `except` (the order being marked) is left out. False: `why`.
bool ordersUnderWarranty(
    const QString& clbh, const QString& except, const QDate& today, double km, QVector<WarrantyOrder>* out, QString* why);

// Marks `zdbh` as the comeback of `original` (empty: not a comeback), audited and counted. False: `why`.
bool markComeback(const QString& zdbh, const QString& original, QString* why);

} // namespace Workshop
