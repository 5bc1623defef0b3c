/*
 * Defines the fixed list of work statuses and carries an order from one to another, leaving a
 * ledger row, an audit entry and a raised change counter behind each real move. setStatus does the
 * checking and the asking, opens the transaction and hands the writing to moveInTransaction, which
 * a caller with its own transaction may also use directly. The participant registered at the end
 * ties new and deleted orders to the same ledger and counter.
 */
#include "workshop/WorkStatus.h"

#include "orders/Estimates.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "orders/OrderLogic.h"
#include "store/Database.h"

namespace Workshop
{

const QStringList& statuses()
{
    static const QStringList all
        = { TakenIn, Dispatched, InRepair, WaitingParts, Inspection, Finished, Delivered };
    return all;
}

bool isStatus(const QString& text)
{
    return statuses().contains(text);
}

QString statusText(const QString& status, const QString& note)
{
    // Only 待料 shows its note, and a note of blanks counts as none. 待料 with " 刹车片 " reads 待料（刹车片）,
    // while 完工 with the same note stays 完工.
    if (status == WaitingParts && !note.trimmed().isEmpty())
        return QStringLiteral("%1（%2）").arg(status, note.trimmed());
    return status;
}

// Run it in the same transaction as the change it counts, so that the counter rises only if that
// change is committed.
bool countChange()
{
    return ExecSql(QStringLiteral("UPDATE BDJS SET N = N + 1"));
}

qint64 changeCount()
{
    bool ok = false;
    // MAX gives one row even for an empty table, with NULL in it. That case and a failed query
    // both become -1, so a caller can tell them from a real count.
    const QVariant n = QueryValue(QStringLiteral("SELECT MAX(N) FROM BDJS"), {}, &ok);
    return ok && n.isValid() && !n.isNull() ? n.toLongLong() : -1;
}

namespace
{

bool addLedger(const QString& zdbh, const QString& from, const QString& to, const QString& note)
{
    // An empty previous status or note is stored as NULL, not as an empty string. A new order's
    // first row therefore has NULL as its previous status.
    return ExecSql(QStringLiteral("INSERT INTO GZZTLS (ZDBH, QZT, GZZT, BDSJ, YHMC, BZ) VALUES (?, ?, ?, ?, ?, ?)"),
        { zdbh, from.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(from), to,
            DateTimeText(Clock::now()), Rights::currentUser(),
            note.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(note) });
}

} // namespace

bool moveInTransaction(const QString& zdbh, const QString& to, const QString& note, QString* why)
{
    DataSet order;
    // The row is read with the store's locking clause because the checks below and the UPDATE both
    // rest on the status found here.
    if (!order.open(QStringLiteral("SELECT GZZT, DLBZ, JCSJ FROM WX WHERE ZDBH=?") + Store::lockRowsClause(), { zdbh })) {
        *why = order.lastError();
        return false;
    }
    if (order.isEmpty()) {
        *why = QStringLiteral("维修单 %1 已不存在").arg(zdbh);
        return false;
    }
    const QString from = order.text(QStringLiteral("GZZT"));
    // The note counts as part of the status: 待料 with another note is still a change. An identical
    // pair writes no ledger row or audit entry and leaves the counter alone.
    if (from == to && order.text(QStringLiteral("DLBZ")) == note)
        return true; // nothing changes
    if (from == Delivered && to != Delivered && !Rights::can(Rights::Action::ReopenDelivered)) {
        *why = QStringLiteral("维修单已交车，只有老板可以改回之前的状态");
        return false;
    }
    const QString now = DateTimeText(Clock::now());
    // Starts from the stored delivery time, so that 交车 to 交车 keeps it. Entering 交车 stamps the
    // present moment, and any other target clears it to NULL.
    QVariant delivered = order.value(QStringLiteral("JCSJ"));
    if (to == Delivered && from != Delivered)
        delivered = now;
    else if (to != Delivered)
        delivered = QVariant(QMetaType::fromType<QString>());
    // The chain stops at the first step that fails, with earlier ones already carried out. After
    // false the caller must not commit.
    if (!ExecSql(QStringLiteral("UPDATE WX SET GZZT=?, DLBZ=?, JCSJ=? WHERE ZDBH=?"),
            { to, note.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(note), delivered, zdbh })
        || !addLedger(zdbh, from, to, note)
        || !Audit::record(QStringLiteral("工作状态"), QStringLiteral("维修单 %1").arg(zdbh),
            Audit::change(statusText(from, order.text(QStringLiteral("DLBZ"))), statusText(to, note)))
        || !countChange())
        return false;
    return true;
}

bool setStatus(const QString& zdbh, const QString& to, const QString& givenNote, QString* why)
{
    why->clear();
    if (!Rights::can(Rights::Action::WorkshopFloor)) {
        *why = Rights::refusalText(Rights::Action::WorkshopFloor);
        return false;
    }
    if (!isStatus(to)) {
        *why = QStringLiteral("没有“%1”这个工作状态").arg(to);
        return false;
    }
    // Only 待料 keeps a note. Other targets get an empty one, which also clears DLBZ when the car
    // leaves 待料.
    const QString note = to == WaitingParts ? givenNote.trimmed() : QString();
    if (to == WaitingParts && note.isEmpty()) {
        *why = QStringLiteral("请注明在等什么配件");
        return false;
    }
    if (note.size() > 255) {
        *why = QStringLiteral("待料说明不能超过255个字符");
        return false;
    }
    // Asked before anything is locked: a car leaves before it is paid for only when someone says so.
    if (to == Delivered) {
        bool ok = false;
        const QVariant skzt = QueryValue(QStringLiteral("SELECT SKZT FROM WX WHERE ZDBH=?"), { zdbh }, &ok);
        if (!ok)
            return false;
        // An order that isn't found gives no valid value and passes without a question.
        // moveInTransaction then reports that it no longer exists.
        if (skzt.isValid() && skzt.toString() != OrderStatus::Paid
            && !Messages::confirmTitled(QStringLiteral("交车"),
                QStringLiteral("维修单 %1 尚未结清，确定交车吗？").arg(zdbh)))
            return false;
    }
    // Work goes ahead on an estimate the customer signed, or after someone says so.
    if (to == Dispatched || to == InRepair) {
        // An empty question means there is nothing to confirm.
        const QString question = Orders::workQuestion(zdbh);
        if (!question.isEmpty() && !Messages::confirmTitled(QStringLiteral("报价单未确认"), question))
            return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    // Leaves before the commit, with the reason as moveInTransaction set it.
    if (!moveInTransaction(zdbh, to, note, why))
        return false;
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

void installOrderParticipants()
{
    Orders::Participant p;
    p.name = QStringLiteral("workshop");
    p.rank = 50;
    // The update touches only an order whose status is still NULL, so a status already set isn't
    // overwritten with 接车.
    p.save = [](Orders::OrderSave& save, QString*) {
        // A new order's car has just been taken in; a counter sale brings no car.
        if (save.isNew && !Orders::IsCounterSale(save.zdbh)
            && (!ExecSql(QStringLiteral("UPDATE WX SET GZZT=? WHERE ZDBH=? AND GZZT IS NULL"), { TakenIn, save.zdbh })
                || !addLedger(save.zdbh, QString(), TakenIn, QString())))
            return false;
        // Its plate, complaint or promised time may have changed: the boards read it again.
        return countChange();
    };
    // The order's ledger rows and clock records go with it, and the count makes the boards drop
    // its card.
    p.remove = [](Orders::OrderRemoval& removal, QString*) {
        return ExecSql(QStringLiteral("DELETE FROM GZZTLS WHERE ZDBH=?"), { removal.zdbh })
            && ExecSql(QStringLiteral("DELETE FROM BGJL WHERE ZDBH=?"), { removal.zdbh }) && countChange();
    };
    Orders::registerParticipant(p);
}

} // namespace Workshop
