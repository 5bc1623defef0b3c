/*
 * Reads a technician's share of the cars in the shop and moves the job clock and the finished
 * marks on those lines. readOrders does the reading for all of it: the orders, then the
 * technician's lines, then the clock entries, matched up in memory. The actions go through myOrder
 * first, so an order or line that isn't the technician's is turned away before anything is
 * written. Clock and status changes are left to Workshop, while the finished marks are kept here,
 * in WXLWG. Failure is a false result with its text in why, and notMine tells a refusal from a
 * failed read.
 */
#include "web/Floor.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "store/Database.h"
#include "workshop/Board.h"
#include "workshop/JobClock.h"
#include "workshop/WorkStatus.h"

#include <QHash>

namespace Web
{

namespace
{

bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* why)
{
    if (set.open(sql, params))
        return true;
    *why = set.lastError();
    return false;
}

// A line is the technician's when it names them as 服务人员 or gives them a share.
const QString kMine = QStringLiteral("(L.FWRY=? OR EXISTS (SELECT 1 FROM WXLJS J WHERE J.WXLID=L.ID AND J.YGBH=?))");

// Cars in the shop (along the status index), with a line of the technician's; one order when `zdbh` given.
bool readOrders(const QString& ygbh, const QString& zdbh, QVector<FloorOrder>* out, QString* why)
{
    out->clear();
    const QStringList shown = Workshop::boardStatuses();
    // Values are bound by position, so params has to follow the question marks: the statuses, then
    // ygbh twice for kMine, then zdbh if one is given.
    QVariantList params;
    for (const QString& s : shown)
        params << s;
    QString sql = QStringLiteral("SELECT W.ZDBH AS ZDBH, W.GZZT AS GZZT, W.DLBZ AS DLBZ, W.GZMS AS GZMS, W.YJJC AS YJJC, "
                                 "C.CPHM AS CPHM, C.QCXH AS QCXH FROM WX W LEFT JOIN CL C ON C.CLBH=W.CLBH "
                                 "WHERE W.GZZT IN (%1) AND EXISTS (SELECT 1 FROM WXL L WHERE L.ZDBH=W.ZDBH AND %2)")
                      .arg(Store::marks(shown.size()), kMine);
    params << ygbh << ygbh;
    if (!zdbh.isEmpty()) {
        sql += QStringLiteral(" AND W.ZDBH=?");
        params << zdbh;
    }
    DataSet orders;
    if (!open(orders, sql, params, why))
        return false;
    // No orders is a valid answer, not an error. It has to end here, since the IN lists of the
    // queries below would have nothing in them.
    if (orders.isEmpty())
        return true;
    QVariantList numbers;
    // Maps an order number to its place in out. An index is kept because append may move the
    // elements and leave a pointer dangling.
    QHash<QString, int> at;
    for (int r = 0; r < orders.rowCount(); ++r) {
        FloorOrder o;
        o.zdbh = orders.value(r, 0).toString();
        o.status = orders.value(r, 1).toString();
        o.awaited = orders.value(r, 2).toString();
        o.complaint = orders.value(r, 3).toString();
        // The pattern is 19 characters long, so anything after the seconds is cut off first. A
        // missing or unreadable time gives an invalid QDateTime, which has to be tested before
        // use.
        o.promised
            = QDateTime::fromString(orders.value(r, 4).toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        o.plate = orders.value(r, 5).toString();
        o.model = orders.value(r, 6).toString();
        at.insert(o.zdbh, int(out->size()));
        out->append(o);
        numbers << o.zdbh;
    }
    // The technician's lines of those orders: item, quantity and note only.
    DataSet lines;
    // Bound by position again: ygbh for BG, the order numbers, then ygbh twice for kMine. WG is
    // the line's mark whoever set it, while BG looks at this technician's open clock alone, so the
    // two flags are independent.
    if (!open(lines,
            QStringLiteral("SELECT L.ZDBH AS ZDBH, L.ID AS ID, COALESCE(X.XMMC, L.XMBH) AS XMMC, L.SL AS SL, L.BZ AS BZ, "
                           "CASE WHEN EXISTS (SELECT 1 FROM WXLWG G WHERE G.ZDBH=L.ZDBH AND G.WXLID=L.ID) THEN 1 ELSE 0 END AS WG, "
                           "CASE WHEN EXISTS (SELECT 1 FROM BGJL B WHERE B.WXLID=L.ID AND B.YGBH=? AND B.JSSJ IS NULL) "
                           "THEN 1 ELSE 0 END AS BG FROM WXL L LEFT JOIN XM X ON X.XMBH=L.XMBH "
                           "WHERE L.ZDBH IN (%1) AND %2 ORDER BY L.ZDBH, L.ID")
                .arg(Store::marks(numbers.size()), kMine),
            QVariantList { ygbh } + numbers + QVariantList { ygbh, ygbh }, why))
        return false;
    QHash<qint64, FloorLine*> byId;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const auto it = at.constFind(lines.value(r, 0).toString());
        if (it == at.constEnd())
            continue;
        FloorLine l;
        l.id = lines.value(r, 1).toLongLong();
        l.item = lines.value(r, 2).toString();
        l.quantity = Quantity::fromVariant(lines.value(r, 3)).toPlain();
        l.note = lines.value(r, 4).toString();
        l.finished = lines.value(r, 5).toInt() == 1;
        l.running = lines.value(r, 6).toInt() == 1;
        (*out)[*it].lines.append(l);
    }
    // Pointers are taken only now that every line is in place, as a further append could move the
    // lines.
    for (FloorOrder& o : *out)
        for (FloorLine& l : o.lines)
            byId.insert(l.id, &l);
    DataSet clock;
    // There is no YGBH in the condition, so everyone's time on these orders is read. Entries on
    // lines outside the technician's own find nothing in byId and are passed over.
    if (!open(clock,
            QStringLiteral("SELECT WXLID, SC, KSSJ, JSSJ FROM BGJL WHERE ZDBH IN (%1) AND WXLID IS NOT NULL")
                .arg(Store::marks(numbers.size())),
            numbers, why))
        return false;
    const QDateTime now = Clock::now();
    for (int r = 0; r < clock.rowCount(); ++r) {
        FloorLine* l = byId.value(clock.value(r, 0).toLongLong());
        if (!l)
            continue;
        // An ended entry carries its seconds in SC; an open one is counted from KSSJ to now, and
        // as zero if the start is unreadable or lies ahead. An ended entry of 5400 seconds and one
        // open for 1800 give 1.5 + 0.5 = 2.0 hours.
        qint64 seconds = clock.value(r, 1).toLongLong();
        if (clock.value(r, 3).isNull()) {
            const QDateTime start
                = QDateTime::fromString(clock.value(r, 2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            seconds = start.isValid() ? qMax<qint64>(0, start.secsTo(now)) : 0;
        }
        l->hours += seconds / 3600.0;
    }
    return true;
}

// The line `wxlId` of `zdbh`, when it is the technician's and the car is in the shop: its item's name.
bool ownLine(const QString& ygbh, const QString& zdbh, qint64 wxlId, QString* item, bool* notMine, QString* why)
{
    FloorOrder order;
    if (!myOrder(ygbh, zdbh, &order, notMine, why))
        return false;
    // The order holds only the technician's lines, so another's line of the same order isn't found
    // here and ends as notMine.
    for (const FloorLine& l : order.lines)
        if (l.id == wxlId) {
            *item = l.item;
            return true;
        }
    *notMine = true;
    *why = QStringLiteral("这不是您的维修项目");
    return false;
}

// Runs the work in one transaction, committed only when the work returns true. Work that fails
// without a text of its own gets 保存失败, which needs why to come in empty.
bool write(const std::function<bool()>& work, QString* why)
{
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    if (!work()) {
        if (why->isEmpty())
            *why = QStringLiteral("保存失败");
        return false;
    }
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

} // namespace

bool myOrders(const QString& ygbh, QVector<FloorOrder>* out, QString* why)
{
    return readOrders(ygbh, QString(), out, why);
}

bool myOrder(const QString& ygbh, const QString& zdbh, FloorOrder* out, bool* notMine, QString* why)
{
    *notMine = false;
    QVector<FloorOrder> found;
    if (!readOrders(ygbh, zdbh, &found, why))
        return false;
    // An unknown number, an order with no line of theirs and a car no longer in the shop all come
    // back empty, so they get the same answer.
    if (found.isEmpty()) {
        *notMine = true;
        *why = QStringLiteral("维修单 %1 不在您的工单中").arg(zdbh);
        return false;
    }
    *out = found.first();
    return true;
}

// Start takes its own path; Pause and Finish both stop the clock first and part after that, so no
// finished mark is written when stopClock has failed. done is filled only when the result is true.
bool actOnLine(const QString& ygbh, const QString& zdbh, qint64 wxlId, LineAction action, QString* done,
    bool* notMine, QString* why)
{
    QString item;
    if (!ownLine(ygbh, zdbh, wxlId, &item, notMine, why))
        return false;
    bool stopped = false;
    if (action == LineAction::Start) {
        // Taken up again: the line is no longer finished.
        if (!write([&] { return ExecSql(QStringLiteral("DELETE FROM WXLWG WHERE ZDBH=? AND WXLID=?"), { zdbh, wxlId }); }, why))
            return false;
        // Filled with the item whose clock was stopped to start this one, if there was one, so the
        // message can tell the technician about the switch.
        QString was;
        if (!Workshop::startClock(ygbh, zdbh, wxlId, &was, why))
            return false;
        *done = QStringLiteral("已开始：%1").arg(item);
        if (!was.isEmpty())
            *done += QStringLiteral("（已停止 %1）").arg(was);
        return true;
    }
    if (!Workshop::stopClock(ygbh, zdbh, &stopped, why))
        return false;
    if (action == LineAction::Pause) {
        *done = stopped ? QStringLiteral("已暂停：%1").arg(item) : QStringLiteral("%1 没有在计时").arg(item);
        return true;
    }
    bool last = false;
    const bool ok = write(
        [&] {
            bool read = false;
            // An invalid value can mean no row or a failed query, and read tells them apart. A
            // line already marked skips the insert, the audit entry and the change count, so
            // pressing 完工 again adds nothing.
            if (!QueryValue(QStringLiteral("SELECT ID FROM WXLWG WHERE ZDBH=? AND WXLID=?"), { zdbh, wxlId }, &read).isValid()) {
                if (!read
                    || !ExecSql(QStringLiteral("INSERT INTO WXLWG (ZDBH, WXLID, YGBH, WGSJ) VALUES (?, ?, ?, ?)"),
                        { zdbh, wxlId, ygbh, DateTimeText(Clock::now()) })
                    || !Audit::record(QStringLiteral("报工"), QStringLiteral("维修单 %1").arg(zdbh),
                        QStringLiteral("完工：%1").arg(item))
                    || !Workshop::countChange())
                    return false;
            }
            // Counts the order's unmarked lines, whoever they belong to, in the same transaction
            // so that the new mark is seen. With three lines, two of them marked before, this one
            // brings the count to 0 and last becomes true.
            const QVariant open = QueryValue(QStringLiteral("SELECT COUNT(*) FROM WXL L WHERE L.ZDBH=? AND NOT EXISTS "
                                                            "(SELECT 1 FROM WXLWG G WHERE G.ZDBH=L.ZDBH AND G.WXLID=L.ID)"),
                { zdbh }, &read);
            last = read && open.toInt() == 0;
            return read;
        },
        why);
    if (!ok)
        return false;
    *done = QStringLiteral("已完工：%1").arg(item);
    if (last) {
        // Every line of the car is done: so is the car, with its own ledger row and audit entry.
        QString statusWhy;
        // The line's mark is committed by now and stays even if the status change is refused; the
        // message then just lacks its last part.
        if (Workshop::setStatus(zdbh, Workshop::Finished, QString(), &statusWhy))
            *done += QStringLiteral("，维修单 %1 全部完工").arg(zdbh);
    }
    return true;
}

bool waitForParts(const QString& ygbh, const QString& zdbh, const QString& note, bool* notMine, QString* why)
{
    FloorOrder order;
    if (!myOrder(ygbh, zdbh, &order, notMine, why))
        return false;
    // Tested before stopClock, so a missing note leaves the clock running and the status as it
    // was.
    if (note.trimmed().isEmpty()) {
        *why = QStringLiteral("请注明在等什么配件");
        return false;
    }
    bool stopped = false;
    if (!Workshop::stopClock(ygbh, zdbh, &stopped, why))
        return false;
    return Workshop::setStatus(zdbh, Workshop::WaitingParts, note, why);
}

void installOrderParticipants()
{
    Orders::Participant p;
    p.name = QStringLiteral("web");
    p.rank = 60;
    // Goes by the order number alone, so the marks set by every technician on that order are
    // deleted.
    p.remove = [](Orders::OrderRemoval& removal, QString*) {
        return ExecSql(QStringLiteral("DELETE FROM WXLWG WHERE ZDBH=?"), { removal.zdbh });
    };
    Orders::registerParticipant(p);
}

} // namespace Web
