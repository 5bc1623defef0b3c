#include "workshop/PartsAwaited.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "stock/PurchaseOrders.h"
#include "store/Database.h"
#include "workshop/WorkStatus.h"

#include <QMap>
#include <QSet>

namespace Workshop
{

namespace
{

const QString Waiting = QStringLiteral("1");
const QString Arrived = QStringLiteral("2");

// The note of 待料 holds at most 255 characters.
QString fitted(const QString& note)
{
    return note.size() <= 255 ? note : note.left(254) + QChar(0x2026);
}

// Where the car was before it began to wait, to go back there once nothing is awaited. A change of what
// it waits for is a move from 待料 to 待料 too: the move that began the wait is the one from elsewhere.
QString statusBeforeWaiting(const QString& zdbh)
{
    bool ok = false;
    const QString before = QueryValue(QStringLiteral("SELECT QZT FROM GZZTLS WHERE ZDBH=? AND GZZT=? "
                                                     "AND COALESCE(QZT,'')<>? ORDER BY ID DESC LIMIT 1"),
        { zdbh, WaitingParts, WaitingParts }, &ok)
                               .toString();
    return !ok || before.isEmpty() || before == WaitingParts || before == Delivered ? InRepair : before;
}

// An order whose awaited parts changed: still 待料 while a line waits (naming what is left), else back to
// where it was before. One moved on by hand meanwhile, or gone, is left as it is.
bool settle(const QString& zdbh, QString* why)
{
    bool ok = false;
    const QString now = QueryValue(QStringLiteral("SELECT GZZT FROM WX WHERE ZDBH=?"), { zdbh }, &ok).toString();
    if (!ok)
        return false;
    if (now != WaitingParts)
        return true;
    const QString still = awaitedParts(zdbh);
    return still.isEmpty() ? moveInTransaction(zdbh, statusBeforeWaiting(zdbh), QString(), why)
                           : moveInTransaction(zdbh, WaitingParts, fitted(still), why);
}

// Inside the delivery's transaction: the lines waiting for `items` on `ddbh` no longer wait.
bool partsArrived(const QString& ddbh, const QStringList& items, QString* why)
{
    QSet<QString> orders;
    for (const QString& xmbh : items) {
        DataSet waiting;
        waiting.setFetchMode(DataSet::FetchMode::All);
        if (!OpenQuery(waiting, QStringLiteral("SELECT ZDBH FROM WXDL WHERE DDBH=? AND XMBH=? AND ZT=?"), { ddbh, xmbh, Waiting }))
            return false;
        for (int r = 0; r < waiting.rowCount(); ++r)
            orders.insert(waiting.value(r, 0).toString());
        if (!waiting.isEmpty()
            && !ExecSql(QStringLiteral("UPDATE WXDL SET ZT=?, DHSJ=? WHERE DDBH=? AND XMBH=? AND ZT=?"),
                { Arrived, DateTimeText(Clock::now()), ddbh, xmbh, Waiting }))
            return false;
    }
    QStringList sorted(orders.cbegin(), orders.cend());
    sorted.sort();
    for (const QString& zdbh : sorted)
        if (!settle(zdbh, why))
            return false;
    return true;
}

// Inside the cancellation's transaction: the order will not come, so no line waits on it any more; each
// order that lost a link says so in the log, and its car leaves 待料 once nothing else is awaited.
bool orderCancelled(const QString& ddbh, QString* why)
{
    DataSet linked;
    linked.setFetchMode(DataSet::FetchMode::All);
    if (!OpenQuery(linked,
            QStringLiteral("SELECT A.ZDBH, COALESCE(X.XMMC, A.XMBH) FROM WXDL AS A LEFT JOIN XM AS X ON X.XMBH=A.XMBH "
                           "WHERE A.DDBH=? AND A.ZT=? ORDER BY A.ZDBH, A.ID"),
            { ddbh, Waiting }))
        return false;
    if (linked.isEmpty())
        return true;
    QMap<QString, QStringList> parts;
    for (int r = 0; r < linked.rowCount(); ++r)
        parts[linked.value(r, 0).toString()] << linked.value(r, 1).toString();
    if (!ExecSql(QStringLiteral("DELETE FROM WXDL WHERE DDBH=? AND ZT=?"), { ddbh, Waiting }))
        return false;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        if (!Audit::record(QStringLiteral("工作状态"), QStringLiteral("维修单 %1").arg(it.key()),
                QStringLiteral("采购订单 %1 作废，不再等：%2").arg(ddbh, it.value().join(QStringLiteral("，"))))
            || !settle(it.key(), why))
            return false;
    return true;
}

} // namespace

bool ordersBringing(const QString& xmbh, QVector<OpenPurchaseOrder>* out, QString* why)
{
    out->clear();
    DataSet set;
    set.setFetchMode(DataSet::FetchMode::All);
    if (!OpenQuery(set,
            QStringLiteral("SELECT D.DDBH, G.GYSMC, D.DDRQ, L.SL - (SELECT CAST(COALESCE(SUM(C.SL),0) AS BIGINT) "
                           "FROM CGL AS C JOIN CG AS P ON P.CGBH=C.CGBH WHERE P.DDBH=D.DDBH AND P.CGLX='1' AND C.XMBH=L.XMBH) AS WD "
                           "FROM CGDDL AS L JOIN CGDD AS D ON D.DDBH=L.DDBH LEFT JOIN GYS AS G ON G.GYSBH=D.GYSBH "
                           "WHERE L.XMBH=? AND D.ZT IN (?, ?) ORDER BY D.ID"),
            { xmbh, PurchaseOrders::Ordered, PurchaseOrders::PartlyReceived })) {
        *why = set.lastError();
        return false;
    }
    for (int r = 0; r < set.rowCount(); ++r)
        if (set.value(r, 3).toLongLong() > 0)
            out->append({ set.value(r, 0).toString(), set.value(r, 1).toString(), set.value(r, 2).toString(),
                set.value(r, 3).toLongLong() });
    return true;
}

QString awaitedParts(const QString& zdbh)
{
    DataSet set;
    set.setFetchMode(DataSet::FetchMode::All);
    if (!OpenQuery(set,
            QStringLiteral("SELECT COALESCE(X.XMMC, A.XMBH), A.DDBH FROM WXDL AS A LEFT JOIN XM AS X ON X.XMBH=A.XMBH "
                           "WHERE A.ZDBH=? AND A.ZT=? ORDER BY A.ID"),
            { zdbh, Waiting }))
        return {};
    QStringList parts;
    for (int r = 0; r < set.rowCount(); ++r)
        parts << set.value(r, 0).toString() + QLatin1Char(' ') + set.value(r, 1).toString();
    return parts.join(QStringLiteral("，"));
}

bool awaitPart(const QString& zdbh, qint64 wxlId, const QString& ddbh, QString* why)
{
    why->clear();
    if (!Rights::can(Rights::Action::WorkshopFloor)) {
        *why = Rights::refusalText(Rights::Action::WorkshopFloor);
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    DataSet line;
    if (!OpenQuery(line, QStringLiteral("SELECT XMBH FROM WXL WHERE ID=? AND ZDBH=?"), { wxlId, zdbh })) {
        *why = line.lastError();
        return false;
    }
    if (line.isEmpty()) {
        *why = QStringLiteral("这一行还没有保存，请先保存维修单");
        return false;
    }
    const QString xmbh = line.text(QStringLiteral("XMBH"));
    bool ok = false;
    const QString zt = QueryValue(QStringLiteral("SELECT ZT FROM CGDD WHERE DDBH=?") + Store::lockRowsClause(), { ddbh }, &ok).toString();
    if (!ok)
        return false;
    if (zt != PurchaseOrders::Ordered && zt != PurchaseOrders::PartlyReceived) {
        *why = zt.isEmpty() ? QStringLiteral("采购订单 %1 不存在").arg(ddbh)
                            : QStringLiteral("采购订单 %1 的状态是“%2”，不能再等它到货").arg(ddbh, PurchaseOrders::stateText(zt));
        return false;
    }
    if (QueryCount(QStringLiteral("SELECT ID FROM CGDDL WHERE DDBH=? AND XMBH=?"), { ddbh, xmbh }) < 1) {
        *why = QStringLiteral("采购订单 %1 没有订购 %2").arg(ddbh, xmbh);
        return false;
    }
    // A line waits for one order: linked again, it waits for the new one.
    if (!ExecSql(QStringLiteral("DELETE FROM WXDL WHERE WXLID=? AND ZT=?"), { wxlId, Waiting })
        || !ExecSql(QStringLiteral("INSERT INTO WXDL (ZDBH, WXLID, XMBH, DDBH, ZT, DJSJ) VALUES (?, ?, ?, ?, ?, ?)"),
            { zdbh, wxlId, xmbh, ddbh, Waiting, DateTimeText(Clock::now()) })
        || !moveInTransaction(zdbh, WaitingParts, fitted(awaitedParts(zdbh)), why))
        return false;
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

void installPartsAwaited()
{
    PurchaseOrders::setReceiptHook(QStringLiteral("workshop"),
        [](PurchaseOrders::Event event, const QString& ddbh, const QStringList& items, QString* why) {
            return event == PurchaseOrders::Event::Cancelled ? orderCancelled(ddbh, why) : partsArrived(ddbh, items, why);
        });
    Orders::Participant p;
    p.name = QStringLiteral("parts-awaited");
    p.rank = 51;
    p.save = [](Orders::OrderSave& save, QString* why) {
        if (save.isNew)
            return true;
        // A line taken out of the order waits for nothing any more.
        const QString stale = QStringLiteral(" FROM WXDL WHERE ZDBH=? AND ZT=? AND WXLID NOT IN (SELECT ID FROM WXL WHERE ZDBH=?)");
        const QVariantList params { save.zdbh, Waiting, save.zdbh };
        bool ok = false;
        const qint64 gone = QueryValue(QStringLiteral("SELECT COUNT(*)") + stale, params, &ok).toLongLong();
        if (!ok)
            return false;
        return gone == 0 || (ExecSql(QStringLiteral("DELETE") + stale, params) && settle(save.zdbh, why));
    };
    p.remove = [](Orders::OrderRemoval& removal, QString*) {
        return ExecSql(QStringLiteral("DELETE FROM WXDL WHERE ZDBH=?"), { removal.zdbh });
    };
    Orders::registerParticipant(p);
}

} // namespace Workshop
