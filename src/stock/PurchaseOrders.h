#pragma once

#include "core/Money.h"
#include "stock/StockLogic.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Purchase orders (采购订单, CGDD/CGDD L): what the shop ordered from a supplier and waits for. An order
// books no stock; each delivery received against it is a purchase (采购入库, CG with CGDD's number in
// DDBH) that books what arrived, so a line may arrive in parts.
namespace PurchaseOrders
{

inline const QString Ordered = QStringLiteral("1"); // 已下单
inline const QString PartlyReceived = QStringLiteral("2"); // 部分到货
inline const QString Received = QStringLiteral("3"); // 已到货
inline const QString Cancelled = QStringLiteral("4"); // 作废
QString stateText(const QString& zt);

struct Line {
    QString xmbh;
    qint64 quantity = 0; // hundredths, as stock
    Money unitCost;
};

// Numbers (DD_ + date + sequence) and writes the order with its lines (one per item: lines of the same
// item are added up), in one transaction, logged. False after the refusal or failure was shown.
bool createOrder(const QString& gysbh, const QVector<Line>& lines, const QString& remark, QString* number = nullptr);
// Changes an order still to come (已下单 or 部分到货): its lines, remark and, while nothing has arrived,
// its supplier. A line keeps at least what arrived of it; the state follows (已到货 once nothing is left
// to come). In one transaction, logged before → after. False after the refusal or failure was shown.
bool updateOrder(const QString& ddbh, const QString& gysbh, const QVector<Line>& lines, const QString& remark);
// 作废: only an order nothing has arrived for. Logged; the receipt hooks hear of it in its transaction.
bool cancelOrder(const QString& ddbh);

// What is still to come of each line: ordered less what the order's purchases brought.
struct Outstanding {
    QString xmbh;
    QString xmmc;
    qint64 ordered = 0;
    qint64 received = 0;
    Money unitCost;
    QString gg; // 规格
    qint64 left() const { return ordered - received; }
};
bool outstanding(const QString& ddbh, QVector<Outstanding>* out);

// Receives a delivery against the order: a purchase of what arrived (each at most what is still to come)
// booking the stock, and the order's state after it (部分到货 or 已到货), in one transaction. False after
// the refusal or failure was shown.
bool receive(const QString& ddbh, const QVector<Stock::DocLine>& arrived, QString* purchaseNumber = nullptr);

// What a feature above the stock does when an order's parts arrive or will not come, inside the
// delivery's or the cancellation's transaction (the workshop's lines waiting for those parts): the event,
// the order and its items concerned (those that arrived; on 作废 every item of the order). False fails
// the delivery or the cancellation; `why` tells why, or is empty when it was shown.
enum class Event { Received, Cancelled };
using ReceiptHook = std::function<bool(Event event, const QString& ddbh, const QStringList& items, QString* why)>;
// One hook per name: registering the name again replaces it.
void setReceiptHook(const QString& name, const ReceiptHook& hook);

// 库存预警's 生成采购单: one order per supplier for the parts under their safety stock with a suggested
// quantity, each from the supplier it was last bought from, at its cost. Parts never bought are named
// in `unplaced` and left out. False after a shown failure (nothing written then).
bool draftFromLowStock(const QDate& today, QStringList* numbers, QStringList* unplaced);

} // namespace PurchaseOrders
