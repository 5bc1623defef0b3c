/*
 * Keeps purchase orders in CGDD and CGDDL and moves them through their states as they are changed,
 * cancelled or delivered. Every public operation that writes checks the right first, then does its
 * work, including the audit entry, in one transaction, and returns without committing when a step
 * fails. What has arrived is not stored on the order: outstanding sums it from the purchases that
 * carry the order's number, and both updateOrder and receive derive the new state from it. Hooks
 * run just before the commit, so a refusal from one stops the whole operation.
 */
#include "stock/PurchaseOrders.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QMap>

namespace PurchaseOrders
{

namespace
{

// Always returns false, so a caller can show the message and leave in one statement, or write
// tx.commit() || failed(...). An empty why shows the first line alone.
bool failed(const QString& what, const QString& why)
{
    Messages::show(why.isEmpty() ? what : what + QLatin1Char('\n') + why);
    return false;
}

QString qty(qint64 hundredths)
{
    return Quantity::fromRaw(hundredths).toPlain();
}

// The lines as they are kept: one per item (what is received of an item is matched to its line), in
// the order first typed. False after the refusal was shown.
bool mergeLines(const QVector<Line>& lines, QVector<Line>* merged)
{
    // Maps each item to its position in merged, which must be passed in empty. Lines A 200, B 100,
    // A 300 become A 500, B 100. The merged line keeps the unit cost of the item's first line.
    QMap<QString, int> at;
    for (const Line& l : lines) {
        if (l.quantity <= 0)
            return failed(QStringLiteral("%1 的订购数量必须大于0").arg(l.xmbh), {});
        if (l.unitCost.raw() < 0)
            return failed(QStringLiteral("%1 的单价不能小于0").arg(l.xmbh), {});
        if (!at.contains(l.xmbh)) {
            at.insert(l.xmbh, int(merged->size()));
            merged->append(l);
        } else {
            (*merged)[at.value(l.xmbh)].quantity += l.quantity;
        }
    }
    if (merged->isEmpty())
        return failed(QStringLiteral("采购订单没有明细"), {});
    return true;
}

bool checkSupplier(const QString& gysbh)
{
    if (gysbh.trimmed().isEmpty())
        return failed(QStringLiteral("请选择供应商"), {});
    // Blanks are trimmed only for the empty test above; the lookup takes gysbh exactly as given.
    if (QueryCount(QStringLiteral("SELECT ID FROM GYS WHERE GYSBH=?"), { gysbh }) != 1)
        return failed(QStringLiteral("供应商 %1 不存在").arg(gysbh), {});
    return true;
}

// Writes the order's lines; gives their total and how the log names them.
bool writeLines(const QString& no, const QVector<Line>& lines, Money* total, QString* described)
{
    // total is added to, not set, so callers pass a fresh Money. Summing the same amounts that are
    // stored in JE keeps the order's HJJE equal to the sum of its lines.
    QStringList parts;
    for (const Line& l : lines) {
        const Money je = costOf(Quantity::fromRaw(l.quantity), l.unitCost);
        *total += je;
        if (!ExecSql(QStringLiteral("INSERT INTO CGDDL (DDBH, XMBH, SL, DJ, JE, BZ) VALUES (?, ?, ?, ?, ?, '')"),
                { no, l.xmbh, l.quantity, l.unitCost.toVariant(), je.toVariant() }))
            return false;
        parts << QStringLiteral("%1 %2 × %3").arg(l.xmbh, qty(l.quantity), l.unitCost.toString());
    }
    *described = parts.join(QStringLiteral("，"));
    return true;
}

// Writes one order inside the caller's transaction.
bool writeOrder(const QString& gysbh, const QVector<Line>& lines, const QString& remark, QString* number)
{
    // The supplier and lines are checked before a number is requested, so a refused order does not
    // ask for one.
    QVector<Line> merged;
    if (!checkSupplier(gysbh) || !mergeLines(lines, &merged))
        return false;
    const QString no = CreateOrderNum(QStringLiteral("DDBH"), QStringLiteral("CGDD"), QStringLiteral("DDRQ"), QStringLiteral("DD"));
    if (no.isEmpty())
        return false;
    Money total;
    QString described;
    // The lines go in before their head row because the head needs the total they produce.
    if (!writeLines(no, merged, &total, &described))
        return false;
    // Read once, so that DDRQ and DDSJ cannot fall on different days around midnight.
    const QDateTime now = Clock::now();
    if (!ExecSql(QStringLiteral("INSERT INTO CGDD (DDBH, DDRQ, DDSJ, GYSBH, ZT, HJJE, BZ) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { no, DateText(now.date()), DateTimeText(now), gysbh, Ordered, total.toVariant(), remark })
        || !Audit::record(QString::fromUtf8(Audit::PurchaseOrder), no,
            QStringLiteral("下单：供应商 %1，合计 %2：%3").arg(gysbh, total.toString(), described)))
        return false;
    // Set before the caller commits, so the number counts only if the caller's transaction
    // succeeds.
    if (number)
        *number = no;
    return true;
}

// A static inside the function is created on first use, so a hook can be registered at any moment,
// even during static initialisation.
QMap<QString, ReceiptHook>& receiptHooks()
{
    static QMap<QString, ReceiptHook> hooks;
    return hooks;
}

// Hooks run in the order of their names, as QMap sorts its keys, and the first refusal stops the
// rest. An empty why means the hook has already shown its message, so none is added.
bool runHooks(Event event, const QString& ddbh, const QStringList& items, const QString& what)
{
    for (const ReceiptHook& hook : std::as_const(receiptHooks())) {
        QString why;
        if (!hook(event, ddbh, items, &why))
            return why.isEmpty() ? false : failed(what, why);
    }
    return true;
}

// Call it inside the transaction that will write the new state: the lock clause is there so the
// state cannot change between the check and the update. An order that does not exist gives an
// empty string.
QString stateOf(const QString& ddbh, bool* ok)
{
    return QueryValue(QStringLiteral("SELECT ZT FROM CGDD WHERE DDBH=?") + Store::lockRowsClause(), { ddbh }, ok).toString();
}

} // namespace

// An unknown state comes back as its raw code, so it stays visible in messages.
QString stateText(const QString& zt)
{
    if (zt == Ordered)
        return QStringLiteral("已下单");
    if (zt == PartlyReceived)
        return QStringLiteral("部分到货");
    if (zt == Received)
        return QStringLiteral("已到货");
    if (zt == Cancelled)
        return QStringLiteral("作废");
    return zt;
}

bool createOrder(const QString& gysbh, const QVector<Line>& lines, const QString& remark, QString* number)
{
    if (!Rights::check(Rights::Action::StockMove))
        return false;
    const QString what = QStringLiteral("采购订单未保存，数据未做任何修改");
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(what, tx.lastError());
    // writeOrder and the checks under it show their own messages, hence the plain false.
    if (!writeOrder(gysbh, lines, remark, number))
        return false;
    return tx.commit() || failed(what, tx.lastError());
}

bool cancelOrder(const QString& ddbh)
{
    if (!Rights::check(Rights::Action::StockMove))
        return false;
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(QStringLiteral("作废失败"), tx.lastError());
    bool ok = false;
    const QString zt = stateOf(ddbh, &ok);
    if (!ok)
        return false;
    // An order that does not exist has an empty state and is stopped here as well.
    if (zt != Ordered)
        return failed(QStringLiteral("采购订单 %1 的状态是“%2”，不能作废（已有到货的订单不能作废）").arg(ddbh, stateText(zt)), {});
    if (!ExecSql(QStringLiteral("UPDATE CGDD SET ZT=? WHERE DDBH=?"), { Cancelled, ddbh })
        || !Audit::record(QString::fromUtf8(Audit::PurchaseOrder), ddbh,
            Audit::change(stateText(Ordered), stateText(Cancelled))))
        return false;
    // The lines stay in CGDDL after a cancellation, which is why the hooks can still be given
    // every item of the order.
    QStringList items;
    DataSet lines;
    lines.setFetchMode(DataSet::FetchMode::All);
    if (!OpenQuery(lines, QStringLiteral("SELECT XMBH FROM CGDDL WHERE DDBH=? ORDER BY ID"), { ddbh }))
        return false;
    for (int r = 0; r < lines.rowCount(); ++r)
        items << lines.value(r, 0).toString();
    if (!runHooks(Event::Cancelled, ddbh, items, QStringLiteral("作废失败")))
        return false;
    return tx.commit() || failed(QStringLiteral("作废失败"), tx.lastError());
}

// Replaces all lines instead of patching them. The old head, lines and arrivals must therefore be
// read before the DELETE, for the checks and for the log.
bool updateOrder(const QString& ddbh, const QString& gysbh, const QVector<Line>& lines, const QString& remark)
{
    if (!Rights::check(Rights::Action::StockMove))
        return false;
    const QString what = QStringLiteral("采购订单未保存，数据未做任何修改");
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(what, tx.lastError());
    bool ok = false;
    const QString zt = stateOf(ddbh, &ok);
    if (!ok)
        return false;
    if (zt.isEmpty())
        return failed(QStringLiteral("采购订单 %1 不存在").arg(ddbh), {});
    if (zt != Ordered && zt != PartlyReceived)
        return failed(QStringLiteral("采购订单 %1 的状态是“%2”，不能修改").arg(ddbh, stateText(zt)), {});
    // Merging has to come before the comparison with arrivals: two lines of 200 and 300 for one
    // item cover 400 received only when counted as 500.
    QVector<Line> merged;
    if (!checkSupplier(gysbh) || !mergeLines(lines, &merged))
        return false;
    DataSet head;
    if (!OpenQuery(head, QStringLiteral("SELECT GYSBH, HJJE, BZ FROM CGDD WHERE DDBH=?"), { ddbh }))
        return false;
    const QString wasSupplier = head.text(QStringLiteral("GYSBH"));
    QVector<Outstanding> was;
    if (!outstanding(ddbh, &was))
        return false;
    // What has arrived stays ordered: a delivery is never left without its line.
    QMap<QString, qint64> now;
    for (const Line& l : merged)
        now.insert(l.xmbh, l.quantity);
    bool anyArrived = false;
    QStringList before;
    for (const Outstanding& o : was) {
        before << QStringLiteral("%1 %2 × %3").arg(o.xmbh, qty(o.ordered), o.unitCost.toString());
        if (o.received <= 0)
            continue;
        anyArrived = true;
        // An item dropped from the new lines reads as 0 in the map, so removing a line that has
        // arrivals is refused just like cutting it too far. With 300 received, 200 is refused and
        // 300 is accepted.
        if (now.value(o.xmbh) < o.received)
            return failed(QStringLiteral("%1 已到货 %2，订购数量不能少于已到货的数量").arg(o.xmbh, qty(o.received)), {});
    }
    if (anyArrived && gysbh != wasSupplier)
        return failed(QStringLiteral("采购订单 %1 已有到货，不能更换供应商").arg(ddbh), {});
    // Compares the new quantities with the arrivals. Cutting a line from 500 to the 300 already
    // received can complete the order, while a newly added item has 0 received and keeps it open.
    bool allArrived = true;
    for (const Line& l : merged) {
        qint64 received = 0;
        for (const Outstanding& o : was)
            if (o.xmbh == l.xmbh)
                received = o.received;
        allArrived = allArrived && received >= l.quantity;
    }
    const QString after = !anyArrived ? Ordered : allArrived ? Received : PartlyReceived;
    Money total;
    QString described;
    // The DELETE must come before writeLines, which inserts the full set, and the head is updated
    // last because it needs the new total.
    if (!ExecSql(QStringLiteral("DELETE FROM CGDDL WHERE DDBH=?"), { ddbh }) || !writeLines(ddbh, merged, &total, &described)
        || !ExecSql(QStringLiteral("UPDATE CGDD SET GYSBH=?, HJJE=?, BZ=?, ZT=? WHERE DDBH=?"),
            { gysbh, total.toVariant(), remark, after, ddbh }))
        return false;
    // head was read before the UPDATE, so it still holds the former total.
    const Money wasTotal = Money::fromVariant(head.value(QStringLiteral("HJJE")));
    QString detail = QStringLiteral("修改：")
        + Audit::change(QStringLiteral("供应商 %1，合计 %2：%3").arg(wasSupplier, wasTotal.toString(), before.join(QStringLiteral("，"))),
            QStringLiteral("供应商 %1，合计 %2：%3").arg(gysbh, total.toString(), described));
    if (after != zt)
        detail += QStringLiteral("；") + Audit::change(stateText(zt), stateText(after));
    if (!Audit::record(QString::fromUtf8(Audit::PurchaseOrder), ddbh, detail))
        return false;
    return tx.commit() || failed(what, tx.lastError());
}

// Reads, for example, 500 ordered with purchases of 200 and 100 as 300 received and 200 left.
// Arrivals are summed per item, so two lines of the same item would each show the full sum;
// mergeLines prevents that. The LEFT JOIN keeps a line whose part is no longer in XM.
bool outstanding(const QString& ddbh, QVector<Outstanding>* out)
{
    out->clear();
    DataSet set;
    set.setFetchMode(DataSet::FetchMode::All);
    // What arrived of an item is what the purchases received against this order brought of it.
    if (!OpenQuery(set,
            QStringLiteral("SELECT L.XMBH, X.XMMC, L.SL, L.DJ, X.GG, "
                           "(SELECT CAST(COALESCE(SUM(C.SL),0) AS BIGINT) FROM CGL AS C JOIN CG AS G ON G.CGBH=C.CGBH "
                           "WHERE G.DDBH=L.DDBH AND G.CGLX='1' AND C.XMBH=L.XMBH) AS DH "
                           "FROM CGDDL AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH WHERE L.DDBH=? ORDER BY L.ID"),
            { ddbh }))
        return false;
    // Columns are read by position and the braces fill Outstanding in field order: 5 is the
    // received sum, 3 the price, 4 the 规格. Changing the SELECT or the struct means changing this
    // too.
    for (int r = 0; r < set.rowCount(); ++r)
        out->append({ set.value(r, 0).toString(), set.value(r, 1).toString(), set.value(r, 2).toLongLong(),
            set.value(r, 5).toLongLong(), Money::fromVariant(set.value(r, 3)), set.value(r, 4).toString() });
    return true;
}

bool receive(const QString& ddbh, const QVector<Stock::DocLine>& arrived, QString* purchaseNumber)
{
    if (!Rights::check(Rights::Action::StockMove))
        return false;
    const QString what = QStringLiteral("到货未保存，数据未做任何修改");
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(what, tx.lastError());
    bool ok = false;
    const QString zt = stateOf(ddbh, &ok);
    if (!ok)
        return false;
    if (zt.isEmpty())
        return failed(QStringLiteral("采购订单 %1 不存在").arg(ddbh), {});
    if (zt == Cancelled || zt == Received)
        return failed(QStringLiteral("采购订单 %1 的状态是“%2”，不能再收货").arg(ddbh, stateText(zt)), {});
    QVector<Outstanding> lines;
    if (!outstanding(ddbh, &lines))
        return false;
    // Holds what may still arrive of each item and is reduced as lines are accepted. With 500
    // left, two delivered lines of 300 for one item fail at the second, since only 200 remain.
    QMap<QString, qint64> left;
    for (const Outstanding& o : lines)
        left.insert(o.xmbh, o.left());
    Stock::Purchase p;
    p.gysbh = QueryValue(QStringLiteral("SELECT GYSBH FROM CGDD WHERE DDBH=?"), { ddbh }).toString();
    p.remark = QStringLiteral("采购订单 ") + ddbh;
    for (const Stock::DocLine& l : arrived) {
        // A line with nothing delivered is skipped, so the caller may pass the whole order with
        // zeros.
        if (l.quantity == 0)
            continue;
        if (!left.contains(l.xmbh))
            return failed(QStringLiteral("%1 不在采购订单 %2 中").arg(l.xmbh, ddbh), {});
        if (l.quantity > left.value(l.xmbh))
            return failed(QStringLiteral("%1 到货 %2，超过订单未到的 %3").arg(l.xmbh, qty(l.quantity), qty(left.value(l.xmbh))), {});
        left[l.xmbh] -= l.quantity;
        p.lines << l;
    }
    if (p.lines.isEmpty())
        return failed(QStringLiteral("请输入到货数量"), {});
    QString error;
    QString no;
    // Passing ddbh ties the purchase to the order, which is how outstanding finds it later. An
    // empty error returns false without a further message.
    if (!Stock::writePurchase(p, true, ddbh, &no, &error))
        return error.isEmpty() ? false : failed(what, error);
    // left already has this delivery taken off and covers every line of the order, so one item
    // still owed is enough for 部分到货.
    bool all = true;
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        all = all && it.value() <= 0;
    const QString after = all ? Received : PartlyReceived;
    if (!ExecSql(QStringLiteral("UPDATE CGDD SET ZT=? WHERE DDBH=?"), { after, ddbh })
        || !Audit::record(QString::fromUtf8(Audit::PurchaseOrder), ddbh,
            QStringLiteral("到货 %1：%2").arg(no, Audit::change(stateText(zt), stateText(after)))))
        return false;
    // Taken from p.lines, so the hooks hear only of items that came in this delivery.
    QStringList items;
    for (const Stock::DocLine& l : p.lines)
        items << l.xmbh;
    if (!runHooks(Event::Received, ddbh, items, what))
        return false;
    if (!tx.commit())
        return failed(what, tx.lastError());
    // Handed over only after the commit, so the caller never gets the number of a purchase that
    // was not saved.
    if (purchaseNumber)
        *purchaseNumber = no;
    return true;
}

void setReceiptHook(const QString& name, const ReceiptHook& hook)
{
    receiptHooks().insert(name, hook);
}

// Plans everything first and opens the transaction only when there is something to write. True
// with empty numbers means nothing could be ordered; unplaced may still name parts.
bool draftFromLowStock(const QDate& today, QStringList* numbers, QStringList* unplaced)
{
    numbers->clear();
    unplaced->clear();
    if (!Rights::check(Rights::Action::StockMove))
        return false;
    const Stock::Statement st = Stock::lowStockStatement(today);
    DataSet low;
    low.setFetchMode(DataSet::FetchMode::All);
    if (!OpenQuery(low, st.sql, st.params))
        return false;
    // Keyed by supplier, so each key becomes one order, and the orders are created in the sort
    // order of the supplier codes.
    QMap<QString, QVector<Line>> bySupplier;
    for (int r = 0; r < low.rowCount(); ++r) {
        const qint64 quantity = low.value(r, QStringLiteral("JYSL")).toLongLong();
        if (quantity <= 0)
            continue;
        const QString xmbh = low.value(r, QStringLiteral("XMBH")).toString();
        // The supplier and price of its latest purchase.
        DataSet last;
        // Latest means the highest CG ID, that is the order of entry and not the date on the
        // purchase.
        if (!OpenQuery(last,
                QStringLiteral("SELECT G.GYSBH, C.DJ FROM CGL AS C JOIN CG AS G ON G.CGBH=C.CGBH "
                               "WHERE C.XMBH=? AND G.CGLX='1' ORDER BY G.ID DESC LIMIT 1"),
                { xmbh }))
            return false;
        if (last.isEmpty()) {
            *unplaced << xmbh + QLatin1Char(' ') + low.value(r, QStringLiteral("XMMC")).toString();
            continue;
        }
        // The price of the latest purchase is used only when the part has no CBJ.
        const QVariant cost = low.value(r, QStringLiteral("CBJ"));
        bySupplier[last.text(QStringLiteral("GYSBH"))].append(
            { xmbh, quantity, Money::fromVariant(cost.isNull() ? last.value(QStringLiteral("DJ")) : cost) });
    }
    if (bySupplier.isEmpty())
        return true;
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(QStringLiteral("采购订单未生成"), tx.lastError());
    // Numbers are collected apart and handed over after the commit. One order that fails stops
    // them all, and numbers then stays empty.
    QStringList made;
    for (auto it = bySupplier.cbegin(); it != bySupplier.cend(); ++it) {
        QString no;
        if (!writeOrder(it.key(), it.value(), QStringLiteral("库存预警生成"), &no))
            return false;
        made << no;
    }
    if (!tx.commit())
        return failed(QStringLiteral("采购订单未生成"), tx.lastError());
    *numbers = made;
    return true;
}

} // namespace PurchaseOrders
