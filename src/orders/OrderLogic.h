#pragma once

#include "core/Money.h"
#include "store/Database.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

class DataSet;

// Order arithmetic, line checks and the multi-statement writes of the order editor. No windows.
namespace Orders
{

// A line amount to apply: Keep leaves JE as it is; Overflow means the product does not fit an amount.
struct Amount {
    enum Status { Keep, Set, Overflow };
    Status status = Keep;
    Money value;
    // What the user is told of an Overflow.
    static QString overflowMessage();
};

// SL or DJ changed: JE := SL x DJ when both hold an acceptable value, exact.
Amount CalcLineAmount(const QVariant& sl, const QVariant& dj);
// ZKL changed: JE := SL x DJ x ZKL, an empty SL, DJ or ZKL counting as 0; an unacceptable value leaves
// JE as it is.
Amount CalcRatedLineAmount(const QVariant& sl, const QVariant& dj, const QVariant& zkl);
// The sum of the lines' JE (empty counts as 0) as the cache holds them; nullopt beyond the amount range.
std::optional<Money> CalcOrderTotal(const DataSet& lines);

// SL, DJ, JE and ZKL: the line's numbers.
bool IsLineNumberField(const QString& field);
// A typed cell of SL, DJ, JE or ZKL as the line stores it: null when empty, a number of the column's
// kind, or the text as typed when it is not a number (so it can be corrected, and cannot be saved).
QVariant ParseLineValue(const QString& field, const QString& text);
// Why a stored value of SL, DJ, JE or ZKL is not acceptable; empty when it is (or when it is empty).
QString CheckLineValue(const QString& field, const QVariant& value);

// Whether choosing an item fills the line's 单价 from its 售价: KVSet.ini [KV] DJ, on unless "0".
bool PriceFromItem();
// The 售价 of an item of `items` (which hold XMBH and SJ); null when the item is unknown or has none.
QVariant ItemPrice(const QString& code, const DataSet& items);

// The labour rate (工时单价) of a vehicle: its class's when the shop has one, else the shop's; zero
// when the shop prices no labour by the hour.
Money LabourRate(const QString& clbh);
// A line of a service with standard hours (工时, hundredths of an hour as XM.GS) priced by the hour:
// the hours as its quantity and the rate as its price. Nothing when the item has no hours or no rate.
struct LabourPrice {
    bool byHours = false;
    Quantity hours;
    Money rate;
};
LabourPrice PriceByHours(const QVariant& itemHours, const Money& rate);

// Why a line's item code is not acceptable: not among `items` (which hold XMBH); empty when it is.
// An empty code is the caller's to judge.
QString CheckLineItem(const QString& code, const DataSet& items);

struct LineProblem {
    int row = -1; // -1: the order as a whole
    QString field;
    QString message;
};
// The first line that cannot be saved: no item or one the items table does not hold (only the order's
// own codes are looked up), an unacceptable number, an amount or total beyond range.
std::optional<LineProblem> CheckLines(const DataSet& lines);
// Why the lines may not be saved by the signed-in user: a line given a discount beyond the shop's limit
// (折扣率 below 1 − limit) by someone without the right; lines kept as stored pass. Empty when they may.
QString DiscountProblem(const QString& zdbh, const DataSet& lines);

// A counter sale is an order of its own number kind (XS_…) without customer or vehicle: parts sold
// over the counter, issued and collected as an order's, that never enter the workshop.
inline constexpr char CounterSalePrefix[] = "XS";
bool IsCounterSale(const QString& zdbh);

// How saving an order ended; true when it was written.
struct SaveResult {
    enum class Error {
        None,
        Collected, // an existing order whose collection has begun meanwhile: `message` tells the user
        Changed, // another copy saved or deleted the order since it was read: `message` tells the user
        Missing, // its customer, vehicle, an item or an employee was deleted meanwhile: `message` names it
        Busy, // another copy kept writing longer than the wait: `message` tells the user
        Failed, // the database refused or failed: `message` is its own words
        Told, // the user was told already, or declined taking parts below zero: nothing more to show
        Refused, // the signed-in user may not change orders: `message` tells the user
    };
    Error error = Error::None;
    QString message;
    // Saved, but under this number: the one shown at 新增 was taken meanwhile. `message` says so.
    QString renumbered;
    // Failed: why the store refused, and for a value refused before the write (Invalid) the header's
    // field it was in (empty for a line's).
    Store::ErrorCause cause = Store::ErrorCause::Other;
    QString field;
    // A try of the same save (the same write id) was committed before the connection went: nothing was
    // written now; the order stored is `savedNumber`, and the editor reads it again.
    bool alreadySaved = false;
    QString savedNumber;
    explicit operator bool() const { return error == Error::None; }
};

// Writes the header being edited, then every cached line change, and issues the parts that the lines
// add (returns those they drop) in one transaction. Parts that would go below zero are asked about
// first. On failure nothing is written, the header stays in edit and the cache keeps every change.
// Inside the transaction it checks that the order is as it was read (its version), that its customer,
// vehicle, items and employees still exist, and gives a new order the next number when its own was taken.
// `writeId` (Store::newWriteId) is the same on every try of one save: a try after a lost connection whose
// first try was committed is recognised (alreadySaved) and writes nothing.
SaveResult SaveOrder(DataSet& header, DataSet& lines, const QString& writeId = QString());
// Receipts booked on an order; -1 when the count failed (already shown).
int OrderReceiptCount(const QString& zdbh);
// Why the order cannot be deleted (it has receipts, or that could not be told); empty when it can.
QString CheckOrderDeletable(const QString& zdbh);
// Deletes the current order and its lines, returning its parts to stock, in one transaction; false
// (failure shown) leaves everything.
bool DeleteOrder(DataSet& header);

// The technicians of a line and their shares (WXLJS), replacing what it had, in one transaction. Shares
// must be positive and add up to 1 (100%); an empty list returns the line to its FWRY.
bool setLineTechnicians(qint64 wxlId, const QVector<QPair<QString, Rate>>& shares, QString* error);
QVector<QPair<QString, Rate>> lineTechnicians(qint64 wxlId, QString* error);

// Writes the customer and the vehicle of the quick entry (the hand-over variables gKHBH ... gCXDQ) in
// one transaction; the new vehicle's code in `clbh`. False (failure shown) writes nothing.
bool InsertQuickCustomer(QString* clbh);

} // namespace Orders
