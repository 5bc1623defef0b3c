/*
 * Runs the technicians' job clock on rows of BGJL, where a row without JSSJ is a clock still
 * running. A scanned badge is remembered in the caller's ScanState; the order scanned next uses it
 * up and goes through toggleClock, which tries stopClock first and calls startClock only if
 * nothing was running there. Both close running rows through stopOpen inside their own
 * transaction. clockedHours adds up the finished and running rows of an order.
 */
#include "workshop/JobClock.h"

#include "core/Clock.h"
#include "core/Code128.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "workshop/WorkStatus.h"

namespace Workshop
{

namespace
{

ScanAnswer refused(const QString& text)
{
    return { ScanAnswer::Refused, text };
}

// An unreadable start counts as 0 seconds, and so does one later than `to`: a start of 10:00:00
// against 09:59:30 gives -30, which is raised to 0, so no negative time is stored.
qint64 secondsBetween(const QString& from, const QDateTime& to)
{
    const QDateTime start = QDateTime::fromString(from, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return start.isValid() ? qMax<qint64>(0, start.secsTo(to)) : 0;
}

// Closes the technician's open clocks (on any order) at `now`. False after a shown failure.
bool stopOpen(const QString& ygbh, const QDateTime& now, QString* stoppedOn)
{
    // Runs inside the caller's transaction, which also has to commit it. The lock clause is for
    // the rows that the loop then updates.
    DataSet open;
    if (!open.open(QStringLiteral("SELECT ID, ZDBH, KSSJ FROM BGJL WHERE YGBH=? AND JSSJ IS NULL")
                + Store::lockRowsClause(),
            { ygbh }))
        return false;
    for (int r = 0; r < open.rowCount(); ++r) {
        // The duration is fixed in SC when the clock closes; clockedHours later adds SC for closed
        // rows rather than comparing the two times again.
        const qint64 seconds = secondsBetween(open.value(r, 2).toString(), now);
        if (!ExecSql(QStringLiteral("UPDATE BGJL SET JSSJ=?, SC=? WHERE ID=?"),
                { DateTimeText(now), seconds, open.value(r, 0) }))
            return false;
        // If several clocks were open, the order of the last row read is the one reported.
        if (stoppedOn)
            *stoppedOn = open.value(r, 1).toString();
    }
    return true;
}

} // namespace

bool startClock(const QString& ygbh, const QString& zdbh, qint64 wxlId, QString* stoppedOn, QString* why)
{
    // Cleared first, so that it stays empty on every refusal below.
    stoppedOn->clear();
    if (!Rights::can(Rights::Action::WorkshopFloor)) {
        *why = Rights::refusalText(Rights::Action::WorkshopFloor);
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    DataSet order;
    if (!order.open(QStringLiteral("SELECT GZZT FROM WX WHERE ZDBH=?"), { zdbh })) {
        *why = order.lastError();
        return false;
    }
    if (order.isEmpty()) {
        *why = QStringLiteral("没有维修单 %1").arg(zdbh);
        return false;
    }
    const QString status = order.text(QStringLiteral("GZZT"));
    if (status == Delivered) {
        *why = QStringLiteral("维修单 %1 已交车，不能再报工").arg(zdbh);
        return false;
    }
    // The same instant closes the old clock and opens the new one, leaving neither a gap nor an
    // overlap between the two rows.
    const QDateTime now = Clock::now();
    bool ok = false;
    // Zero and negative ids both mean that the line is to be looked up. MIN takes the lowest id
    // when several lines match, so 12 out of 12 and 15, and yields SQL NULL when none does; the
    // clock is then stored on the order without a line.
    QVariant line = wxlId > 0 ? QVariant(wxlId) : QVariant();
    if (!line.isValid()) {
        // The line is the technician's own on the order when there is one: a share, else the 服务人员.
        line = QueryValue(QStringLiteral("SELECT MIN(L.ID) FROM WXL L WHERE L.ZDBH=? AND (L.FWRY=? OR EXISTS "
                                         "(SELECT 1 FROM WXLJS J WHERE J.WXLID=L.ID AND J.YGBH=?))"),
            { zdbh, ygbh, ygbh }, &ok);
        if (!ok) {
            *why = QStringLiteral("读取维修明细失败");
            return false;
        }
    }
    QString was;
    // Closing the old clock, inserting the new one and counting the change are committed together,
    // so a failed insert does not leave the technician merely stopped.
    if (!stopOpen(ygbh, now, &was)
        || !ExecSql(QStringLiteral("INSERT INTO BGJL (YGBH, ZDBH, WXLID, KSSJ) VALUES (?, ?, ?, ?)"),
            { ygbh, zdbh, line.isValid() && !line.isNull() ? line : QVariant(QMetaType::fromType<qlonglong>()),
                DateTimeText(now) })
        || !countChange()) {
        *why = QStringLiteral("报工未完成");
        return false;
    }
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    // Restarting on the same order closes its running row and opens a new one, but is not reported
    // as a stop elsewhere.
    if (was != zdbh)
        *stoppedOn = was;
    // The car is being worked on (its own transaction: the status keeps its ledger and audit).
    if (status != InRepair) {
        // The clock is already committed here, so a refused status change is ignored and the start
        // still counts as successful.
        QString ignored;
        setStatus(zdbh, InRepair, {}, &ignored);
    }
    return true;
}

bool stopClock(const QString& ygbh, const QString& zdbh, bool* stopped, QString* why)
{
    *stopped = false;
    if (!Rights::can(Rights::Action::WorkshopFloor)) {
        *why = Rights::refusalText(Rights::Action::WorkshopFloor);
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    bool ok = false;
    const QVariant running = QueryValue(
        QStringLiteral("SELECT ID FROM BGJL WHERE YGBH=? AND ZDBH=? AND JSSJ IS NULL"), { ygbh, zdbh }, &ok);
    if (!ok) {
        *why = QStringLiteral("读取报工记录失败");
        return false;
    }
    // Nothing running is a success with `stopped` false, which toggleClock takes as its cue to
    // start a clock.
    if (!running.isValid())
        return true;
    // The query above only decides whether to stop; stopOpen then closes whatever the technician
    // has open, on any order.
    if (!stopOpen(ygbh, Clock::now(), nullptr) || !countChange()) {
        *why = QStringLiteral("报工未完成");
        return false;
    }
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    *stopped = true;
    return true;
}

namespace
{

// The scan's rule: the same order again stops its clock, else the technician's clock starts there.
bool toggleClock(const QString& ygbh, const QString& zdbh, bool* stopped, QString* was, QString* why)
{
    if (!stopClock(ygbh, zdbh, stopped, why))
        return false;
    // A stop that took effect ends here without a start. The -1 makes startClock look up the
    // technician's own line.
    return *stopped || startClock(ygbh, zdbh, -1, was, why);
}

} // namespace

ScanAnswer scan(const QString& typed, ScanState* state)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return refused(QStringLiteral("请扫描工牌或派工单"));
    if (!Rights::can(Rights::Action::WorkshopFloor))
        return refused(Rights::refusalText(Rights::Action::WorkshopFloor));
    // Badges are tested before order numbers; an empty result means that the code is not a badge.
    const QString ygbh = Code128::employeeOfBadge(code);
    if (!ygbh.isEmpty()) {
        bool ok = false;
        const QVariant name = QueryValue(QStringLiteral("SELECT YGXM FROM YG WHERE YGBH=?"), { ygbh }, &ok);
        if (!ok)
            return refused(QStringLiteral("读取员工失败"));
        if (!name.isValid())
            return refused(QStringLiteral("工牌 %1 不是本店员工").arg(code));
        // A second badge scanned before an order replaces the first, so the order goes to the last
        // badge.
        state->ygbh = ygbh;
        state->ygxm = name.toString();
        return { ScanAnswer::Badge, QStringLiteral("%1：请扫描派工单").arg(state->ygxm) };
    }
    if (!code.startsWith(QLatin1String("WX_"), Qt::CaseInsensitive))
        return refused(QStringLiteral("“%1”既不是工牌也不是派工单").arg(code));
    if (state->ygbh.isEmpty())
        return refused(QStringLiteral("请先扫描工牌"));
    const QString zdbh = code.toUpper();
    // Copied because the state is cleared before the clock is touched. An order scan therefore
    // uses up the badge even when it is refused below, while an unrecognised code leaves the badge
    // waiting.
    const QString who = state->ygbh;
    const QString name = state->ygxm;
    state->ygbh.clear(); // the next order needs the badge again
    state->ygxm.clear();

    bool stopped = false;
    QString was, why;
    if (!toggleClock(who, zdbh, &stopped, &was, &why))
        return refused(why);
    if (stopped)
        return { ScanAnswer::Stopped, QStringLiteral("%1 停止 %2").arg(name, zdbh) };
    QString text = QStringLiteral("%1 开始 %2").arg(name, zdbh);
    if (!was.isEmpty() && was != zdbh)
        text += QStringLiteral("（已停止 %1）").arg(was);
    return { ScanAnswer::Started, text };
}

// A failed read gives 0, the same as an order without any clocked time.
double clockedHours(const QString& zdbh)
{
    DataSet rows;
    if (!rows.open(QStringLiteral("SELECT SC, KSSJ, JSSJ FROM BGJL WHERE ZDBH=?"), { zdbh }))
        return 0;
    const QDateTime now = Clock::now();
    qint64 seconds = 0;
    // Running rows count from KSSJ to now, closed ones by their stored SC. A closed row of 5400
    // seconds and one running for 1800 make 7200, which is 2.0 hours.
    for (int r = 0; r < rows.rowCount(); ++r)
        seconds += rows.value(r, 2).isNull() ? secondsBetween(rows.value(r, 1).toString(), now)
                                             : rows.value(r, 0).toLongLong();
    return seconds / 3600.0;
}

} // namespace Workshop
