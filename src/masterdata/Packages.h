#pragma once

#include "core/Money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Service packages (套餐): charge items with quantities sold together, optionally for some car models
// only, at a package price or a package discount. No windows.
namespace MasterData
{

// TC.JGFS, stored as shown.
inline const QString PackageByPrice = QStringLiteral("套餐价");
inline const QString PackageByDiscount = QStringLiteral("折扣");

struct PackageLine {
    QString xmbh;
    QString xmmc;
    Quantity sl;
};

struct Package {
    bool exists = false;
    QString tcbh, tcmc, sycx, jgfs;
    Money tcj;
    QVariant zkl; // the package discount; empty: none
    QVector<PackageLine> lines; // in the order they were added
};

// The package whose code, or else whose name, is exactly `typed` (trimmed). False after a failed read
// (error set); a package that does not exist comes back with exists false.
bool findPackage(const QString& typed, Package* out, QString* error);
bool readPackage(const QString& tcbh, Package* out, QString* error);

// The car models the package is limited to, from 适用车型 ("卡罗拉；思域"); empty: any car.
QStringList packageModels(const QString& sycx);
// Whether a vehicle of model `qcxh` may have the package: its model contains one of the package's.
bool packageFits(const Package& package, const QString& qcxh);

// What each line of the package is charged, given each line's quantity and unit price: a rate and an
// amount, the amount as the order line computes it (SL x DJ x ZKL, to the fen). By price, one rate
// brings the lines to the package price, the last line taking the fen of rounding; by discount, every
// line gets the package's rate. A package price above the list total charges the list (rate 1).
struct ListLine {
    Quantity sl;
    Money dj;
};
struct PricedLine {
    Rate zkl;
    Money je;
};
QVector<PricedLine> pricePackage(const Package& package, const QVector<ListLine>& lines);

// The rate the package gives the lines of one order that carry it: its discount, or its price over
// their list total; 1 when it gives nothing off. Below it a line's discount is the desk's, not the package's.
Rate packageRateFloor(const Package& package, const QVector<ListLine>& lines);

// Why the package's own fields cannot be kept (price below zero, a discount outside 0–1, no pricing
// chosen); empty when they can.
QString checkPackage(const QString& jgfs, const QVariant& tcj, const QVariant& zkl);

// Adds the item to the package, or sets its quantity when it is there already; removes a line. Each
// one statement; false after the failure was shown.
bool setPackageItem(const QString& tcbh, const QString& xmbh, Quantity sl);
bool removePackageItem(qint64 lineId);

} // namespace MasterData
