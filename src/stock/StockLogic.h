#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVector>

class DataSet;

// Parts stock without windows: the stock ledger and every write that moves stock (purchases and their
// returns, the parts of repair orders, stocktakes), the moving-average cost, supplier payables.
// Stock on hand (XM.KCSL) changes only together with a ledger row (KCLS), in the same transaction.
namespace Stock
{

// The item type that is stocked; services ("服务") are not.
QString partType(); // "配件"
QStringList qualityClasses(); // 原厂, 副厂, 品牌, 修复

enum class Move { Purchase = 1, PurchaseReturn = 2, OrderIssue = 3, OrderReturn = 4, Stocktake = 5 };
QString moveCode(Move move); // "1" .. "5", as KCLS.LX holds it
QString moveText(const QString& lx); // "采购入库" ..., "类型异常" for anything else

// ---- Quantities. Stock, movements, purchases and stocktakes count in hundredths, as order lines do
// (Quantity: 4.5 升 is 450); costs are ten-thousandths of a yuan per whole unit.
// Typed input: a quantity above zero with at most two decimals, a cost a number not below zero.
bool parseQuantity(const QString& text, qint64* out, QString* why);
bool parseCost(const QString& text, Money* out, QString* why);
// The largest quantity (in hundredths) a line or a stock may hold; keeps every product of quantity and
// cost exact.
constexpr qint64 MaxQuantity = 1'000'000'000;
// A stored quantity as people read it: "4.5", "-2", "0.25".
QString quantityText(qint64 hundredths);
bool isWholeQuantity(qint64 hundredths);
// What a fractional quantity of a part marked 整件 is refused with.
QString wholeUnitsText(const QString& xmbh, const QString& name);

// ---- Stock below zero: KVSet.ini, [KV] FKC = "0" forbids it; otherwise it is allowed after a question.
bool negativeStockAllowed();
void setNegativeStockAllowed(bool allowed);

struct Shortage {
    QString xmbh;
    QString xmmc;
    qint64 onHand = 0;
    qint64 out = 0; // what the write takes out
};
// Goes ahead when nothing is short; otherwise refuses with a message when the preference forbids stock
// below zero, or asks. `approved` tells the write whether it may take stock below zero.
bool confirmShortages(const QVector<Shortage>& shortages, bool* approved);
QString shortageText(const QVector<Shortage>& shortages);

// Moving average after receiving `quantity` at `unitCost` into `onHand` at `average` (quantities in
// hundredths, costs per unit). With nothing on hand (or less) the purchase cost is the new average.
// Rounded half away from zero to 1/10000 of a yuan.
Money movingAverage(qint64 onHand, Money average, qint64 quantity, Money unitCost);

// One movement inside the caller's transaction: the ledger row with the quantity before and after and
// XM.KCSL (and, for a purchase, XM.CBJ). Refused (false, `error` says why) for an unknown item, a
// service, a zero change, a fraction of a part marked 整件, or stock below zero unless `negativeApproved`.
struct Movement {
    QString xmbh;
    Move move = Move::Purchase;
    qint64 change = 0; // signed
    QVariant unitCost; // Money raw; invalid: the item's average cost
    QString docNo;
    qint64 docId = 0;
};
bool book(const Movement& m, bool negativeApproved, QString* error);

// ---- Purchases and purchase returns.
struct DocLine {
    QString xmbh;
    qint64 quantity = 0;
    Money unitCost;
    QString remark;
};
struct Purchase {
    QString gysbh;
    bool isReturn = false;
    QString remark;
    QVector<DocLine> lines;
};
// The first thing that keeps the purchase from being saved (no supplier, no line, an unknown item or a
// service, a quantity or a cost out of range); empty when it can be saved.
QString checkPurchase(const Purchase& p);
// A return that takes any item below zero.
QVector<Shortage> returnShortages(const Purchase& p);
// Numbers (CG_/CT_ + date + daily sequence) and writes the document, its lines and its movements in one
// transaction; failures are shown and leave nothing written.
bool savePurchase(const Purchase& p, bool negativeApproved, QString* number = nullptr);
// The same inside the caller's transaction, for a delivery against the purchase order `ddbh` (empty:
// none). False with `error` set, or empty when the failure was shown.
bool writePurchase(const Purchase& p, bool negativeApproved, const QString& ddbh, QString* number, QString* error);

// ---- Repair orders.
// What saving the lines as the editor holds them would take below zero.
QVector<Shortage> orderShortages(const QString& zdbh, const DataSet& lines);
// Inside the order's save transaction, once its lines are written: issues (or returns) the difference
// between the order's part lines and what was issued for it before, and gives each part line without
// a cost the item's average cost. False after showing why; the caller rolls back.
bool issueOrder(const QString& zdbh, bool negativeApproved);
// Inside the order's delete transaction: returns everything issued for it.
bool returnOrder(const QString& zdbh);

// ---- Stocktake.
struct Count {
    QString xmbh;
    qint64 counted = 0;
};
// Books counted - on hand of every item counted as one stocktake "PD_…" in one transaction; items
// without a difference are not booked. `booked` receives the number of adjustments.
bool bookStocktake(const QVector<Count>& counts, const QString& remark, QString* number = nullptr,
    int* booked = nullptr);

// ---- Supplier payables.
struct Balance {
    Money purchased;
    Money returned;
    Money paid;
    Money owed() const { return purchased - returned - paid; }
};
bool supplierBalance(const QString& gysbh, Balance* out);
// One payment "FK_…" to a supplier; refused when it is not above zero, beyond what is owed, or the
// balance differs from `shownOwed` (another payment came in meanwhile). Failures shown.
bool paySupplier(
    const QString& gysbh, Money amount, Money shownOwed, const QString& fkbh, const QString& remark,
    QString* number = nullptr);

struct Statement {
    QString sql;
    QVariantList params;
};
// A supplier's purchases and returns, oldest first, each purchase with what of it is paid and still due:
// the payments and returns settle the oldest purchases first.
struct SupplierDocument {
    QString cgbh;
    QString cgrq;
    bool isReturn = false;
    Money amount;
    Money paid; // of a purchase; zero for a return
    Money due() const { return isReturn ? Money() : amount - paid; }
};
bool supplierDocuments(const QString& gysbh, QVector<SupplierDocument>* out);

// Suppliers with what was bought, returned and paid, and what is owed.
Statement payablesStatement();
// The parts under their safety stock, with the use of the last three months (issues less returns of
// orders), the average use a month and a suggested quantity.
Statement lowStockStatement(const QDate& today);
qint64 suggestedQuantity(qint64 onHand, qint64 safety, qint64 useThreeMonths);

} // namespace Stock
