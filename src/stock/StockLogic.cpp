/*
 * Keeps the quantity and average cost of stocked items in step with a ledger of movements, and
 * derives supplier payables from purchase and payment rows. Purchases, repair orders and
 * stocktakes are turned into signed movements that all pass through book(), which validates one,
 * updates the item and appends the ledger row. savePurchase, bookStocktake and paySupplier open
 * their own transaction; writePurchase, issueOrder and returnOrder run in one the caller has
 * opened. For purchases and orders, a caller first collects shortages, puts them to
 * confirmShortages, and hands the resulting approval to the write. What an order has taken is
 * summed back from the ledger, so saving it again books only the difference.
 */
#include "stock/StockLogic.h"

#include "core/Money.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/ShopSettings.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "store/Statement.h"

#include <QHash>
#include <QMap>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

namespace Stock
{

namespace
{

// QSettings splits the key at the slash: section KV, entry FKC.
const char* const kNegativeKey = "KV/FKC";

// A statement inside a stock write, prepared once per connection (every save of an order runs them
// again): failures go to `error` with the statement, for the caller to show.
bool exec(Store::CachedStatement& st, const QVariantList& params, QString* error)
{
    if (st.exec(params))
        return true;
    if (error) {
        const QSqlError e = st.query().lastError();
        // A lock asks the desk to wait a moment; the statement is for whoever mends anything else.
        *error = Store::errorCause(e) == Store::ErrorCause::Locked
            ? Store::causeText(Store::ErrorCause::Locked)
            : QStringLiteral("出错") + st.query().lastQuery() + QLatin1Char('\n') + e.text();
    }
    return false;
}

// For statements that return nothing the caller needs: the statement object is local, so neither
// its rows nor its last insert id can be reached after the call.
bool exec(const QString& sql, const QVariantList& params, QString* error)
{
    Store::CachedStatement st(sql);
    return exec(st, params, error);
}

// Snapshot of one item row. It goes stale as soon as a movement is booked, so book() reads its own
// instead of taking one from the caller. `onHand` is in hundredths: 450 is 4.5 units.
struct Item {
    bool found = false;
    QString name;
    QString type;
    qint64 onHand = 0;
    Money average;
    bool whole = false; // 整件
};

// True means only that the query ran. An unknown code also gives true, with `found` false and the
// other fields at their defaults, so callers test both. NULL stock, cost and whole-unit flag are
// read as 0.
bool readItem(const QString& xmbh, Item* item, QString* error)
{
    Store::CachedStatement st(QStringLiteral("SELECT XMMC, XMLX, COALESCE(KCSL,0), COALESCE(CBJ,0), COALESCE(ZJ,0) FROM XM WHERE XMBH=?"));
    if (!exec(st, { xmbh }, error))
        return false;
    QSqlQuery& q = st.query();
    *item = Item();
    if (q.next()) {
        item->found = true;
        item->name = q.value(0).toString();
        item->type = q.value(1).toString();
        item->onHand = q.value(2).toLongLong();
        item->average = Money::fromVariant(q.value(3));
        item->whole = q.value(4).toLongLong() != 0;
    }
    return true;
}

QString itemLabel(const QString& xmbh, const QString& name)
{
    return name.isEmpty() ? QStringLiteral("“%1”").arg(xmbh) : QStringLiteral("“%1 %2”").arg(xmbh, name);
}

// Shows a failure of a stock write and hands back false.
bool failed(const QString& what, const QString& why)
{
    // Callers pass an empty `why` when the message is complete by itself, which avoids a trailing
    // line break.
    Messages::show(why.isEmpty() ? what : what + QLatin1Char('\n') + why);
    return false;
}

// What an order has been issued so far, by item (positive: taken out of stock).
bool issuedForOrder(const QString& zdbh, qint64 docId, QMap<QString, qint64>* out, QString* error)
{
    // Ledger changes are signed from the stock's side, so the sum is negated. An issue of -300
    // followed by a return of +100 gives 200 still out. Codes '3' and '4' are the numbers of
    // OrderIssue and OrderReturn.
    Store::CachedStatement st(
        QStringLiteral("SELECT XMBH, -SUM(SL) FROM KCLS WHERE DJBH=? AND DJID=? AND LX IN ('3','4') GROUP BY XMBH"));
    if (!exec(st, { zdbh, docId }, error))
        return false;
    QSqlQuery& q = st.query();
    while (q.next())
        out->insert(q.value(0).toString(), q.value(1).toLongLong());
    return true;
}

// Brings the stock taken by an order to `wanted` (by item; missing items want none), in the caller's
// transaction.
bool settleOrder(const QString& zdbh, qint64 docId, const QMap<QString, qint64>& wanted, bool negativeApproved,
    QString* error)
{
    QMap<QString, qint64> issued;
    if (!issuedForOrder(zdbh, docId, &issued, error))
        return false;
    // Wanted less issued, by item. Wanted 500 with 300 issued leaves 200 to take out; an item no
    // longer wanted with 300 issued leaves -300, which goes back into stock.
    QMap<QString, qint64> delta;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        delta[it.key()] += it.value();
    for (auto it = issued.cbegin(); it != issued.cend(); ++it)
        delta[it.key()] -= it.value();
    for (auto it = delta.cbegin(); it != delta.cend(); ++it) {
        // An unchanged item must be skipped here, because book() refuses a change of zero and that
        // would fail the whole save.
        if (it.value() == 0)
            continue;
        Movement m;
        m.xmbh = it.key();
        m.move = it.value() > 0 ? Move::OrderIssue : Move::OrderReturn;
        // The delta counts what the order takes, the movement counts what the stock gains, hence
        // the opposite sign: a delta of 200 is booked as -200.
        m.change = -it.value();
        m.docNo = zdbh;
        m.docId = docId;
        // Items booked earlier in the loop stay written when a later one fails; only the caller's
        // rollback undoes them.
        if (!book(m, negativeApproved, error))
            return false;
    }
    return true;
}

// An order that does not exist is no failure here: the result is true with `id` 0, and each caller
// decides what that means.
bool orderId(const QString& zdbh, qint64* id, QString* error)
{
    Store::CachedStatement st(QStringLiteral("SELECT ID FROM WX WHERE ZDBH=?"));
    if (!exec(st, { zdbh }, error))
        return false;
    QSqlQuery& q = st.query();
    *id = q.next() ? q.value(0).toLongLong() : 0;
    return true;
}

} // namespace

QString partType()
{
    return QStringLiteral("配件");
}

QStringList qualityClasses()
{
    return { QStringLiteral("原厂"), QStringLiteral("副厂"), QStringLiteral("品牌"), QStringLiteral("修复") };
}

// The enum's numbers are stored in the ledger and repeated as literals in the SQL ('3','4') and as
// positions in moveText, so renumbering a Move would change the meaning of existing rows.
QString moveCode(Move move)
{
    return QString::number(int(move));
}

QString moveText(const QString& lx)
{
    static const char* const texts[] = { "采购入库", "采购退货", "维修领用", "维修退回", "盘点调整" };
    bool ok = false;
    const int n = lx.toInt(&ok);
    // Comparing with the number written back accepts only the exact stored form: "1" passes, while
    // "01" converts to 1 but is reported as abnormal.
    if (!ok || n < 1 || n > 5 || lx != QString::number(n))
        return QStringLiteral("类型异常");
    return QString::fromUtf8(texts[n - 1]);
}

// Gives hundredths, so "4.5" becomes 450. `out` is written only on success, and `why` must not be
// null because each refusal is written through it.
bool parseQuantity(const QString& text, qint64* out, QString* why)
{
    Quantity parsed;
    if (!Quantity::parse(text, &parsed)) {
        *why = QStringLiteral("数量必须是数字，最多两位小数");
        return false;
    }
    const qint64 n = parsed.raw();
    if (n <= 0) {
        *why = QStringLiteral("数量必须大于0");
        return false;
    }
    // MaxQuantity is itself in hundredths, so the largest accepted entry is 10,000,000 units.
    if (n > MaxQuantity) {
        *why = QStringLiteral("数量超出范围");
        return false;
    }
    *out = n;
    return true;
}

QString quantityText(qint64 hundredths)
{
    return Quantity::fromRaw(hundredths).toPlain();
}

// Works for negative changes too: -150 % 100 is -50, so not whole, while -200 % 100 is 0.
bool isWholeQuantity(qint64 hundredths)
{
    return hundredths % Quantity::Scale == 0;
}

QString wholeUnitsText(const QString& xmbh, const QString& name)
{
    return QStringLiteral("%1按整件计，数量不能有小数").arg(itemLabel(xmbh, name));
}

// Zero is accepted, for goods that cost nothing. The upper bound is INT64_MAX / MaxQuantity =
// 9,223,372,036 raw, or 922,337.2036 yuan a unit; above it the largest quantity times the cost
// would no longer fit in 64 bits.
bool parseCost(const QString& text, Money* out, QString* why)
{
    Money m;
    if (!Money::parse(text, &m)) {
        *why = QStringLiteral("单价必须是数字");
        return false;
    }
    if (m.raw() < 0) {
        *why = QStringLiteral("单价不能小于0");
        return false;
    }
    // Quantity x cost must stay an exact amount.
    if (m.raw() > INT64_MAX / MaxQuantity) {
        *why = QStringLiteral("单价超出范围");
        return false;
    }
    *out = m;
    return true;
}

bool negativeStockAllowed()
{
    QSettings settings(Store::settingsPath(), QSettings::IniFormat);
    const QVariant v = settings.value(QLatin1String(kNegativeKey));
    // With no entry stored, stock below zero is allowed, subject to the question in
    // confirmShortages.
    if (!v.isValid())
        return true;
    bool isNumber = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&isNumber);
    // Only a stored "0" forbids it; anything unreadable keeps the default.
    return !isNumber || n != 0;
}

void setNegativeStockAllowed(bool allowed)
{
    // Read before the new value is written, since the change record needs the old setting.
    const bool before = negativeStockAllowed();
    QSettings settings(Store::settingsPath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return;
    settings.setValue(QLatin1String(kNegativeKey), allowed ? QStringLiteral("-1") : QStringLiteral("0"));
    // Forces the write now, so that the status tested below covers it and a change that did not
    // reach the file is not recorded as made.
    settings.sync();
    auto shown = [](bool on) { return on ? QStringLiteral("允许") : QStringLiteral("不允许"); };
    if (settings.status() == QSettings::NoError)
        ShopSettings::recordChanges(QStringLiteral("库存"), { { QStringLiteral("允许负库存"), shown(before), shown(allowed) } });
}

QString shortageText(const QVector<Shortage>& shortages)
{
    QStringList lines;
    for (const Shortage& s : shortages)
        lines << QStringLiteral("%1 现有 %2，需要 %3")
                     .arg(itemLabel(s.xmbh, s.xmmc), quantityText(s.onHand), quantityText(s.out));
    return lines.join(QLatin1Char('\n'));
}

bool confirmShortages(const QVector<Shortage>& shortages, bool* approved)
{
    *approved = false;
    // Nothing is short, so the write may go ahead, but `approved` stays false. If stock drops
    // between this check and the save, book() then refuses instead of going below zero without
    // anyone having been asked.
    if (shortages.isEmpty())
        return true;
    if (!negativeStockAllowed()) {
        Messages::show(QStringLiteral("库存不足，不能保存：\n") + shortageText(shortages));
        return false;
    }
    if (!Messages::confirmTitled(QStringLiteral("库存不足"), QStringLiteral("库存不足：\n") + shortageText(shortages) + QStringLiteral("\n保存后库存将小于0，确定继续吗？")))
        return false;
    *approved = true;
    return true;
}

Money movingAverage(qint64 onHand, Money average, qint64 quantity, Money unitCost)
{
    // With no positive stock there is no old value worth weighting, so a receipt sets the average
    // to its own cost. A quantity of zero or less leaves the average as it is.
    if (onHand <= 0 || quantity <= 0)
        return quantity > 0 ? unitCost : average;
    // 128 bits, because the two products are added and the sum could pass 64 bits. Example: 200 on
    // hand at raw 100000 plus 100 at 130000 is 33,000,000; over a count of 300 that gives 110000,
    // or 11.0000 yuan.
    const __int128 value = (__int128)onHand * average.raw() + (__int128)quantity * unitCost.raw();
    const __int128 count = (__int128)onHand + quantity;
    // Adding half the divisor before the integer division rounds to nearest instead of cutting
    // off.
    const __int128 q = (value + count / 2) / count; // both are positive here
    return Money::fromRaw(qint64(q));
}

// Must run inside a transaction: the stock update and the ledger insert are separate statements
// and are only valid together. The checks come first, so a refused movement has written nothing.
// `error` must not be null.
bool book(const Movement& m, bool negativeApproved, QString* error)
{
    Item item;
    if (!readItem(m.xmbh, &item, error))
        return false;
    if (!item.found) {
        *error = QStringLiteral("项目编号“%1”不存在").arg(m.xmbh);
        return false;
    }
    if (item.type != partType()) {
        *error = QStringLiteral("%1是服务项目，没有库存").arg(itemLabel(m.xmbh, item.name));
        return false;
    }
    // Bounding the change first also keeps the sum of stock and change below well within 64 bits.
    if (m.change == 0 || m.change > MaxQuantity || m.change < -MaxQuantity) {
        *error = QStringLiteral("%1的数量无效").arg(itemLabel(m.xmbh, item.name));
        return false;
    }
    // A stocktake may bring a stray fraction back to a whole count.
    if (item.whole && !isWholeQuantity(m.move == Move::Stocktake ? item.onHand + m.change : m.change)) {
        *error = wholeUnitsText(m.xmbh, item.name);
        return false;
    }
    // The result is bounded on both sides, because approved shortages may leave stock negative.
    const qint64 after = item.onHand + m.change;
    if (after > MaxQuantity || after < -MaxQuantity) {
        *error = QStringLiteral("%1的库存超出范围").arg(itemLabel(m.xmbh, item.name));
        return false;
    }
    // Only a movement that takes out can be short. Receiving 200 into a stock of -500 leaves -300
    // and still passes without approval.
    if (m.change < 0 && after < 0 && !negativeApproved) {
        *error = QStringLiteral("库存不足：") + shortageText({ { m.xmbh, item.name, item.onHand, -m.change } });
        return false;
    }
    // The cost recorded with the movement: the document's own if it has one, otherwise the item's
    // average before this movement.
    const Money unitCost = m.unitCost.isValid() ? Money::fromVariant(m.unitCost) : item.average;
    // Only a purchase moves the average. Purchase returns, order movements and stocktakes write
    // the old average back unchanged, whatever cost the ledger row carries.
    const Money average
        = m.move == Move::Purchase ? movingAverage(item.onHand, item.average, m.change, unitCost) : item.average;
    const QDateTime now = Clock::now();
    // The before-quantity is checked again by the update itself.
    Store::CachedStatement st(QStringLiteral("UPDATE XM SET KCSL=?, CBJ=? WHERE XMBH=? AND COALESCE(KCSL,0)=?"));
    // The WHERE clause matches only while the stock is still what was read above. It coalesces
    // just as readItem does, because a NULL stock was read as 0 and NULL=0 would match no row.
    if (!exec(st, { after, average.toVariant(), m.xmbh, item.onHand }, error))
        return false;
    // No row matched, so the stock is no longer the quantity that `after` was computed from;
    // writing it anyway would lose the other change.
    if (st.query().numRowsAffected() != 1) {
        *error = QStringLiteral("%1的库存已被修改，请重试").arg(itemLabel(m.xmbh, item.name));
        return false;
    }
    // The row keeps the signed change with the quantities around it, and before plus change equals
    // after: -200, 500, 300.
    return exec(QStringLiteral("INSERT INTO KCLS (XMBH, LSRQ, LSSJ, LX, DJBH, DJID, SL, QCSL, QMSL, DJ) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { m.xmbh, DateText(now.date()), DateTimeText(now), moveCode(m.move), m.docNo, m.docId, m.change, item.onHand,
            after, unitCost.toVariant() },
        error);
}

// ---------------------------------------------------------------------------------------------

QString checkPurchase(const Purchase& p)
{
    if (p.gysbh.trimmed().isEmpty())
        return QStringLiteral("供应商不能为空值");
    bool ok = false;
    if (QueryCount(QStringLiteral("SELECT ID FROM GYS WHERE GYSBH=?"), { p.gysbh }) <= 0)
        return QStringLiteral("供应商“%1”不存在").arg(p.gysbh);
    if (p.lines.isEmpty())
        return QStringLiteral("请至少录入一行明细");
    // Wider than the 64-bit amount it is checked against, so that a sum past the limit can be seen
    // instead of wrapping round.
    __int128 total = 0;
    for (int i = 0; i < p.lines.size(); ++i) {
        const DocLine& l = p.lines.at(i);
        // The position is counted from 1 for the reader, while the loop counts from 0.
        const QString at = QStringLiteral("第%1行：").arg(i + 1);
        Item item;
        QString error;
        ok = readItem(l.xmbh, &item, &error);
        if (!ok)
            return at + QStringLiteral("无法读取收费项目");
        if (!item.found)
            return at + QStringLiteral("项目编号“%1”不存在").arg(l.xmbh);
        if (item.type != partType())
            return at + QStringLiteral("“%1”是服务项目，不能采购").arg(l.xmbh);
        if (l.quantity <= 0 || l.quantity > MaxQuantity)
            return at + QStringLiteral("数量必须大于0");
        if (item.whole && !isWholeQuantity(l.quantity))
            return at + wholeUnitsText(l.xmbh, item.name);
        if (l.unitCost.raw() < 0 || l.unitCost.raw() > INT64_MAX / MaxQuantity)
            return at + QStringLiteral("单价不能小于0");
        total += costOf(Quantity::fromRaw(l.quantity), l.unitCost).raw();
        if (total > INT64_MAX)
            return at + QStringLiteral("合计金额超出范围");
    }
    return {};
}

QVector<Shortage> returnShortages(const Purchase& p)
{
    QVector<Shortage> out;
    if (!p.isReturn)
        return out;
    // Lines are added up by item first. Two return lines of 300 each against a stock of 500 pass
    // one by one, but together they take out 600.
    QMap<QString, qint64> wanted;
    for (const DocLine& l : p.lines)
        wanted[l.xmbh] += l.quantity;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        Item item;
        QString error;
        // Items that are unknown or cannot be read are left out of the shortage list;
        // checkPurchase reports them when the document is saved.
        if (readItem(it.key(), &item, &error) && item.found && item.onHand - it.value() < 0)
            out << Shortage { it.key(), item.name, item.onHand, it.value() };
    }
    return out;
}

bool writePurchase(const Purchase& p, bool negativeApproved, const QString& ddbh, QString* number, QString* error)
{
    // Checked here as well as in savePurchase, because a delivery against a purchase order enters
    // through this function directly.
    const QString problem = checkPurchase(p);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // Numbered inside the transaction, so two copies of the program cannot take the same number.
    const QString no = CreateOrderNum(QStringLiteral("CGBH"), QStringLiteral("CG"), QStringLiteral("CGRQ"),
        p.isReturn ? QStringLiteral("CT") : QStringLiteral("CG"));
    // `error` is left unset, which tells savePurchase that no further message is due. The failed
    // audit record below follows the same convention.
    if (no.isEmpty())
        return false;
    Money total;
    for (const DocLine& l : p.lines)
        total += costOf(Quantity::fromRaw(l.quantity), l.unitCost);
    const QDateTime now = Clock::now();
    Store::CachedStatement doc(
        QStringLiteral("INSERT INTO CG (CGBH, CGRQ, CGSJ, GYSBH, CGLX, HJJE, BZ, DDBH) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // CGLX is "2" for a return and "1" for a purchase. The total is stored with the same sign for
    // both, so the payables queries rely on this code to subtract returns. Without a purchase
    // order, DDBH is stored as NULL instead of an empty text.
    if (!exec(doc,
            { no, DateText(now.date()), DateTimeText(now), p.gysbh, p.isReturn ? QStringLiteral("2") : QStringLiteral("1"),
                total.toVariant(), p.remark, ddbh.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(ddbh) },
            error))
        return false;
    // The movements store this key as well as the document number.
    const qint64 docId = doc.query().lastInsertId().toLongLong();
    QStringList bought;
    // One movement per line, even when an item repeats. book() reads the item afresh, so the
    // second line builds on the first: 100 at 10 yuan and 100 at 12 into empty stock give an
    // average of 10, then 11.
    for (const DocLine& l : p.lines) {
        if (!exec(QStringLiteral("INSERT INTO CGL (CGBH, XMBH, SL, DJ, JE, BZ) VALUES (?, ?, ?, ?, ?, ?)"),
                { no, l.xmbh, l.quantity, l.unitCost.toVariant(), costOf(Quantity::fromRaw(l.quantity), l.unitCost).toVariant(),
                    l.remark },
                error))
            return false;
        Movement m;
        m.xmbh = l.xmbh;
        m.move = p.isReturn ? Move::PurchaseReturn : Move::Purchase;
        // The sign exists only in the movement; the document line above keeps a positive quantity
        // for returns too.
        m.change = p.isReturn ? -l.quantity : l.quantity;
        m.unitCost = l.unitCost.toVariant();
        m.docNo = no;
        m.docId = docId;
        if (!book(m, negativeApproved, error))
            return false;
        bought << QStringLiteral("%1 %2 × %3").arg(l.xmbh, quantityText(l.quantity), l.unitCost.toString());
    }
    if (!Audit::record(QString::fromUtf8(Audit::StockChange), no,
            QStringLiteral("%1 供应商 %2，合计 %3%4：%5")
                .arg(p.isReturn ? QStringLiteral("采购退货") : QStringLiteral("采购入库"), p.gysbh, total.toString(),
                    ddbh.isEmpty() ? QString() : QStringLiteral("，采购订单 ") + ddbh, bought.join(QStringLiteral("，")))))
        return false;
    if (number)
        *number = no;
    return true;
}

bool savePurchase(const Purchase& p, bool negativeApproved, QString* number)
{
    const QString what = p.isReturn ? QStringLiteral("退货单未保存，数据未做任何修改")
                                    : QStringLiteral("采购单未保存，数据未做任何修改");
    if (!Rights::check(Rights::Action::StockMove))
        return false;
    // Checked before a transaction is opened, so that a plain input mistake is shown by itself,
    // without the heading that the document was not saved.
    const QString problem = checkPurchase(p);
    if (!problem.isEmpty())
        return failed(problem, {});
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(what, tx.lastError());
    QString error;
    QString no;
    // The number goes into a local first, and the caller's `number` is set only after the commit,
    // so it cannot name a document that was rolled back.
    if (!writePurchase(p, negativeApproved, QString(), &no, &error))
        return error.isEmpty() ? false : failed(what, error);
    if (!tx.commit())
        return failed(what, tx.lastError());
    if (number)
        *number = no;
    return true;
}

// ---------------------------------------------------------------------------------------------

QVector<Shortage> orderShortages(const QString& zdbh, const DataSet& lines)
{
    QVector<Shortage> out;
    QMap<QString, qint64> wanted;
    const int xmbh = lines.fieldIndex(QStringLiteral("XMBH"));
    const int sl = lines.fieldIndex(QStringLiteral("SL"));
    // Without both columns nothing can be worked out, and the empty result reads as no shortage.
    if (xmbh < 0 || sl < 0)
        return out;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QVariant q = lines.value(r, sl);
        if (q.metaType().id() == QMetaType::QString) // a typed text: the save refuses it anyway
            continue;
        wanted[lines.value(r, xmbh).toString()] += q.toLongLong();
    }
    // A new order has no row yet, so its id stays 0, nothing counts as issued and its full
    // quantities are compared with the stock.
    qint64 id = 0;
    QString error;
    QMap<QString, qint64> issued;
    if (!orderId(zdbh, &id, &error) || (id > 0 && !issuedForOrder(zdbh, id, &issued, &error)))
        return out; // the save reports the failure
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        // Only the increase over what is already out matters. With 300 issued, 500 wanted and 100
        // on hand, 200 more are needed and the item is listed; measured on the full 500 the
        // shortage would be overstated.
        const qint64 more = it.value() - issued.value(it.key());
        if (more <= 0)
            continue;
        Item item;
        // Services are dropped here because they hold no stock and would otherwise look short.
        if (readItem(it.key(), &item, &error) && item.found && item.type == partType() && item.onHand - more < 0)
            out << Shortage { it.key(), item.name, item.onHand, more };
    }
    return out;
}

bool issueOrder(const QString& zdbh, bool negativeApproved)
{
    const QString what = QStringLiteral("维修单的配件出库未完成，维修单未保存");
    QString error;
    qint64 id = 0;
    if (!orderId(zdbh, &id, &error))
        return failed(what, error);
    if (id == 0)
        return failed(what, QStringLiteral("维修单 %1 不存在").arg(zdbh));
    // Reads the lines from the database, so they must be written before this call. The join leaves
    // services out, which book() would refuse, and the grouping merges repeated items into one
    // quantity.
    Store::CachedStatement st(QStringLiteral("SELECT L.XMBH, SUM(COALESCE(L.SL,0)) FROM WXL AS L JOIN XM AS X ON X.XMBH=L.XMBH "
                                             "WHERE L.ZDBH=? AND X.XMLX=? GROUP BY L.XMBH"));
    if (!exec(st, { zdbh, partType() }, &error))
        return failed(what, error);
    QSqlQuery& q = st.query();
    QMap<QString, qint64> wanted;
    while (q.next())
        wanted.insert(q.value(0).toString(), q.value(1).toLongLong());
    // Ends the read once its rows are copied, before settleOrder starts to write.
    q.finish();
    // An item removed from the order is missing from `wanted` but still in the ledger sum, so this
    // call also brings it back into stock.
    if (!settleOrder(zdbh, id, wanted, negativeApproved, &error))
        return failed(what, error);
    // The cost at issue of each part line that has none yet (new, or given another item). Each line's item is
    // looked up by its code: a list of every part would be built for every save.
    if (!exec(QStringLiteral("UPDATE WXL SET CBJ=(SELECT COALESCE(X.CBJ,0) FROM XM AS X WHERE X.XMBH=WXL.XMBH) "
                             "WHERE ZDBH=? AND CBJ IS NULL "
                             "AND EXISTS (SELECT 1 FROM XM AS X WHERE X.XMBH=WXL.XMBH AND X.XMLX=?)"),
            { zdbh, partType() }, &error))
        return failed(what, error);
    return true;
}

bool returnOrder(const QString& zdbh)
{
    QString error;
    qint64 id = 0;
    // An empty `wanted` turns everything issued into a return: 300 out becomes a movement of +300.
    // The order row must still exist at this point, since its id is looked up here to find the
    // movements.
    if (!orderId(zdbh, &id, &error) || !settleOrder(zdbh, id, {}, true, &error))
        return failed(QStringLiteral("维修单的配件退回库存未完成，维修单未删除"), error);
    return true;
}

// ---------------------------------------------------------------------------------------------

bool bookStocktake(const QVector<Count>& counts, const QString& remark, QString* number, int* booked)
{
    const QString what = QStringLiteral("盘点未入账，数据未做任何修改");
    if (!Rights::check(Rights::Action::StockMove))
        return false;
    // All counts are checked before the transaction opens, so one bad entry is reported before a
    // number is taken.
    for (const Count& c : counts)
        if (c.counted < 0 || c.counted > MaxQuantity)
            return failed(QStringLiteral("“%1”的实盘数量必须是不小于0的数字").arg(c.xmbh), {});
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(what, tx.lastError());
    const QString no
        = CreateOrderNum(QStringLiteral("PDBH"), QStringLiteral("PD"), QStringLiteral("PDRQ"), QStringLiteral("PD"));
    if (no.isEmpty())
        return false;
    const QDateTime now = Clock::now();
    QString error;
    Store::CachedStatement doc(QStringLiteral("INSERT INTO PD (PDBH, PDRQ, PDSJ, BZ) VALUES (?, ?, ?, ?)"));
    if (!exec(doc, { no, DateText(now.date()), DateTimeText(now), remark }, &error))
        return failed(what, error);
    const qint64 docId = doc.query().lastInsertId().toLongLong();
    int n = 0;
    QStringList differences;
    // If an item is listed twice, the second count is compared with the stock the first one has
    // just set, so the last count stands: 500 and then 700 end at 700.
    for (const Count& c : counts) {
        Item item;
        if (!readItem(c.xmbh, &item, &error))
            return failed(what, error);
        if (!item.found)
            return failed(what, QStringLiteral("项目编号“%1”不存在").arg(c.xmbh));
        // Counted against the stock at booking time: whatever moved meanwhile is on the shelf too.
        if (c.counted == item.onHand)
            continue;
        Movement m;
        m.xmbh = c.xmbh;
        m.move = Move::Stocktake;
        m.change = c.counted - item.onHand;
        m.docNo = no;
        m.docId = docId;
        // Approval makes no difference to the result: the stock after booking equals the count,
        // which was checked above to be zero or more.
        if (!book(m, true, &error))
            return failed(what, error);
        differences << QStringLiteral("%1 %2：%3").arg(c.xmbh, item.name,
            Audit::change(quantityText(item.onHand), quantityText(c.counted)));
        ++n;
    }
    // Recorded even when nothing differed. The stocktake document is then kept with zero
    // adjustments.
    if (!Audit::record(QString::fromUtf8(Audit::StockChange), no,
            QStringLiteral("库存盘点，%1项差异%2").arg(n).arg(n ? QStringLiteral("：") + differences.join(QStringLiteral("，")) : QString())))
        return false;
    if (!tx.commit())
        return failed(what, tx.lastError());
    if (number)
        *number = no;
    if (booked)
        *booked = n;
    return true;
}

// ---------------------------------------------------------------------------------------------

bool supplierBalance(const QString& gysbh, Balance* out)
{
    // Three separate sums returned as one row, so purchases and payments are not joined and cannot
    // multiply each other. A supplier without documents gets zeros, and so does an unknown code.
    // `out` is filled only on success.
    Store::CachedStatement st(
        QStringLiteral("SELECT (SELECT CAST(COALESCE(SUM(HJJE),0) AS BIGINT) FROM CG WHERE GYSBH=? AND CGLX='1'), "
                       "(SELECT CAST(COALESCE(SUM(HJJE),0) AS BIGINT) FROM CG WHERE GYSBH=? AND CGLX='2'), "
                       "(SELECT CAST(COALESCE(SUM(FKJE),0) AS BIGINT) FROM GYFK WHERE GYSBH=?)"));
    QString error;
    QSqlQuery& q = st.query();
    if (!exec(st, { gysbh, gysbh, gysbh }, &error) || !q.next())
        return failed(QStringLiteral("无法读取供应商的应付款"), error);
    out->purchased = Money::fromVariant(q.value(0));
    out->returned = Money::fromVariant(q.value(1));
    out->paid = Money::fromVariant(q.value(2));
    return true;
}

bool paySupplier(
    const QString& gysbh, Money amount, Money shownOwed, const QString& fkbh, const QString& remark, QString* number)
{
    const QString what = QStringLiteral("付款未完成，数据未做任何修改");
    if (!Rights::check(Rights::Action::PaySupplier))
        return false;
    if (amount.raw() <= 0)
        return failed(QStringLiteral("付款金额必须大于0"), {});
    Store::Transaction tx;
    if (!tx.isActive())
        return failed(what, tx.lastError());
    // The balance is read after the transaction has begun, so that the checks and the payment row
    // belong to the same unit of work.
    Balance b;
    if (!supplierBalance(gysbh, &b))
        return false;
    // Any difference refuses the payment, not just a lower balance. If 1000 was shown and 400 has
    // been paid since, 600 is owed, and even a payment of 500 must wait for a refresh.
    if (b.owed() != shownOwed)
        return failed(QStringLiteral("该供应商的应付余额已变化，本次付款未保存，请刷新后再付款"), {});
    // This also refuses every payment when nothing is owed or returns have pushed the balance
    // below zero, since the amount is positive here.
    if (amount > b.owed())
        return failed(QStringLiteral("付款金额不能大于应付余额 %1").arg(moneyText(b.owed())), {});
    const QString no
        = CreateOrderNum(QStringLiteral("FKDH"), QStringLiteral("GYFK"), QStringLiteral("FKRQ"), QStringLiteral("FK"));
    if (no.isEmpty())
        return false;
    const QDateTime now = Clock::now();
    QString error;
    // The chain stops at the first step that fails, so the commit is reached only once both the
    // payment row and its audit record are written.
    if (!exec(QStringLiteral("INSERT INTO GYFK (FKDH, FKRQ, FKSJ, GYSBH, FKJE, FKBH, BZ) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { no, DateText(now.date()), DateTimeText(now), gysbh, amount.toVariant(), fkbh, remark }, &error)
        || !Audit::record(QString::fromUtf8(Audit::SupplierPayment), no,
            QStringLiteral("供应商 %1 付款 %2，应付 %3 → %4").arg(gysbh, amount.toString(), b.owed().toString(),
                (b.owed() - amount).toString()))
        || !tx.commit())
        return failed(what, error.isEmpty() ? tx.lastError() : error);
    if (number)
        *number = no;
    return true;
}

bool supplierDocuments(const QString& gysbh, QVector<SupplierDocument>* out)
{
    // Cleared first, so a failed read leaves an empty list and not the previous supplier's
    // documents.
    out->clear();
    DataSet docs;
    docs.setFetchMode(DataSet::FetchMode::All);
    if (!OpenQuery(docs, QStringLiteral("SELECT CGBH, CGRQ, CGLX, COALESCE(HJJE,0) FROM CG WHERE GYSBH=? ORDER BY ID"), { gysbh }))
        return false;
    bool ok = false;
    Money credit = Money::fromVariant(
        QueryValue(QStringLiteral("SELECT CAST(COALESCE(SUM(FKJE),0) AS BIGINT) FROM GYFK WHERE GYSBH=?"), { gysbh }, &ok));
    if (!ok)
        return false;
    // All returns join the payments as credit before any purchase is settled, so a return also
    // covers purchases listed ahead of it. This needs a pass of its own.
    for (int r = 0; r < docs.rowCount(); ++r)
        if (docs.value(r, 2).toString() == QLatin1String("2"))
            credit += Money::fromVariant(docs.value(r, 3));
    for (int r = 0; r < docs.rowCount(); ++r) {
        SupplierDocument d;
        d.cgbh = docs.value(r, 0).toString();
        d.cgrq = docs.value(r, 1).toString();
        d.isReturn = docs.value(r, 2).toString() == QLatin1String("2");
        d.amount = Money::fromVariant(docs.value(r, 3));
        if (!d.isReturn) {
            // A purchase takes what it needs or whatever credit is left, and never less than zero.
            // Payments of 500 and a return of 100 make 600: a purchase of 400 is fully paid, and
            // the next one of 300 gets 200 and still owes 100.
            d.paid = credit > d.amount ? d.amount : (credit > Money() ? credit : Money());
            credit -= d.paid;
        }
        out->append(d);
    }
    return true;
}

// Each side is summed by supplier before it is joined. Joined row by row, two purchases and three
// payments would make six rows and inflate both sums. The left joins keep suppliers without
// documents, with zeros.
Statement payablesStatement()
{
    // One pass over the purchases and one over the payments, grouped by supplier: cheaper than summing
    // each supplier's documents apart, and a shop has few suppliers.
    return { QStringLiteral(
                 "SELECT G.ID AS ID, G.GYSBH AS GYSBH, G.GYSMC AS GYSMC, G.LXR AS LXR, G.DH AS DH, "
                 "COALESCE(C.CGJE,0) AS CGJE, COALESCE(C.THJE,0) AS THJE, COALESCE(F.FKJE,0) AS FKJE, "
                 "COALESCE(C.CGJE,0) - COALESCE(C.THJE,0) - COALESCE(F.FKJE,0) AS YFJE FROM GYS AS G "
                 "LEFT JOIN (SELECT GYSBH, CAST(SUM(CASE WHEN CGLX='1' THEN HJJE ELSE 0 END) AS BIGINT) AS CGJE, "
                 "CAST(SUM(CASE WHEN CGLX='2' THEN HJJE ELSE 0 END) AS BIGINT) AS THJE FROM CG GROUP BY GYSBH) AS C "
                 "ON C.GYSBH=G.GYSBH "
                 "LEFT JOIN (SELECT GYSBH, CAST(SUM(FKJE) AS BIGINT) AS FKJE FROM GYFK GROUP BY GYSBH) AS F "
                 "ON F.GYSBH=G.GYSBH ORDER BY G.ID"),
        {} };
}

// The innermost query gets the use, the middle one the monthly average and the need, the outer one
// rounds whole parts. Safety 1000, stock 350 and use 700 give 234 a month and a need of 884, or
// 900 for a whole part. The date is bound first because its placeholder sits in the select list,
// ahead of the item type.
Statement lowStockStatement(const QDate& today)
{
    // Use: what orders took out less what they brought back, over the last three months. Quantities in
    // hundredths; a part sold whole is suggested in whole units, rounded up.
    return { QStringLiteral(
                 "SELECT ID, XMBH, XMMC, GG, PP, HW, KCSL, AQKC, CBJ, YL3, YJYL, "
                 "CASE WHEN ZJ<>0 AND JY>0 THEN (JY+99)/100*100 ELSE JY END AS JYSL FROM ("
                 "SELECT ID, XMBH, XMMC, GG, PP, HW, KCSL, AQKC, CBJ, YL3, ZJ, "
                 "CASE WHEN YL3>0 THEN (YL3+2)/3 ELSE 0 END AS YJYL, "
                 "AQKC-KCSL+CASE WHEN YL3>0 THEN (YL3+2)/3 ELSE 0 END AS JY FROM ("
                 "SELECT X.ID AS ID, X.XMBH AS XMBH, X.XMMC AS XMMC, X.GG AS GG, X.PP AS PP, X.HW AS HW, "
                 "COALESCE(X.KCSL,0) AS KCSL, X.AQKC AS AQKC, X.CBJ AS CBJ, COALESCE(X.ZJ,0) AS ZJ, "
                 "(SELECT CAST(COALESCE(-SUM(L.SL),0) AS BIGINT) FROM KCLS AS L WHERE L.XMBH=X.XMBH AND "
                 "L.LX IN ('3','4') AND L.LSRQ>=?) AS YL3 FROM XM AS X WHERE X.XMLX=? AND COALESCE(X.KCSL,0)<X.AQKC) AS T) AS U "
                 "ORDER BY ID"),
        { DateText(today.addMonths(-3)), partType() } };
}

// The same formula as in lowStockStatement, so the two must change together, but without its
// rounding to whole units. The +2 rounds the monthly use up: 700 gives 234. Ample stock is cut off
// at zero: safety 500, stock 900 and use 300 come to -300, so 0 is suggested.
qint64 suggestedQuantity(qint64 onHand, qint64 safety, qint64 useThreeMonths)
{
    const qint64 monthly = useThreeMonths > 0 ? (useThreeMonths + 2) / 3 : 0;
    return qMax<qint64>(0, safety - onHand + monthly);
}

} // namespace Stock
