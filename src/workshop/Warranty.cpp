/*
 * Finds a vehicle's earlier orders that still have an item under warranty, and records one order
 * as the comeback of another. ordersUnderWarranty only reads: it tests each order line against the
 * day and kilometre limits and gathers the covered items per order. markComeback writes the link
 * in one transaction with its audit entry and does not test the warranty itself, so the choice of
 * original rests with the caller.
 */
#include "workshop/Warranty.h"

#include "core/Audit.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "workshop/WorkStatus.h"

#include <QHash>

namespace Workshop
{

bool ordersUnderWarranty(
    const QString& clbh, const QString& except, const QDate& today, double km, QVector<WarrantyOrder>* out, QString* why)
{
    out->clear();
    if (clbh.isEmpty())
        return true;
    // The vehicle's orders along its index, with the lines whose items carry a warranty at all.
    DataSet rows;
    // The query gives one row per order line, so an order can appear several times. Newest first
    // here also sets the order of the result, as orders are appended when first met.
    const QString sql = QStringLiteral(
        "SELECT W.ZDBH, W.ZDRQ, W.JCLC, X.XMMC, X.BXTS, X.BXLC FROM WX W JOIN WXL L ON L.ZDBH=W.ZDBH "
        "JOIN XM X ON X.XMBH=L.XMBH WHERE W.CLBH=? AND W.ZDBH<>? AND (COALESCE(X.BXTS,0)>0 OR COALESCE(X.BXLC,0)>0) "
        "ORDER BY W.ZDRQ DESC, W.ZDBH DESC");
    if (!rows.open(sql, { clbh, except })) {
        *why = sql + QLatin1Char('\n') + rows.lastError();
        return false;
    }
    // Maps an order number to its index in `out`; an index stays valid when append moves the
    // vector's storage, where a pointer would not.
    QHash<QString, int> at;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QDate day = QDate::fromString(rows.value(r, 1).toString().left(10), QStringLiteral("yyyy-MM-dd"));
        const qint64 days = rows.value(r, 4).toLongLong();
        const qint64 kms = rows.value(r, 5).toLongLong();
        const double intake = rows.value(r, 2).toDouble();
        // The last day is included: 90 days from 2021-01-01 covers 2021-04-01 but not the day
        // after.
        const bool byDays = days > 0 && day.isValid() && day.addDays(days) >= today;
        // Also inclusive: 5000 km from an intake of 50000 covers a reading of 55000. If either
        // reading is unknown this is false, and an item with both limits is then judged by days
        // alone.
        const bool byKm = kms > 0 && km > 0 && intake > 0 && intake + double(kms) >= km;
        // A warranty by days and kilometres ends at whichever comes first.
        const bool covered = days > 0 && kms > 0 && km > 0 && intake > 0 ? byDays && byKm : byDays || byKm;
        if (!covered)
            continue;
        const QString zdbh = rows.value(r, 0).toString();
        auto it = at.find(zdbh);
        if (it == at.end()) {
            it = at.insert(zdbh, int(out->size()));
            out->append({ zdbh, rows.value(r, 1).toString().left(10), QString() });
        }
        WarrantyOrder& o = (*out)[*it];
        const QString item = rows.value(r, 3).toString();
        // Compares whole names, so 机油 is still added when 机油滤清器 is already listed, while the same
        // item on two lines appears once.
        if (!o.items.split(QStringLiteral("、")).contains(item))
            o.items = o.items.isEmpty() ? item : o.items + QStringLiteral("、") + item;
    }
    return true;
}

bool markComeback(const QString& zdbh, const QString& original, QString* why)
{
    why->clear();
    if (!Rights::can(Rights::Action::ChangeData)) {
        *why = Rights::refusalText(Rights::Action::ChangeData);
        return false;
    }
    if (original == zdbh) {
        *why = QStringLiteral("维修单不能是它自己的返修");
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    bool ok = false;
    // Read before the update, because the audit entry needs the old value.
    const QVariant was = QueryValue(QStringLiteral("SELECT FXDH FROM WX WHERE ZDBH=?"), { zdbh }, &ok);
    if (!ok)
        return false;
    if (!original.isEmpty()) {
        const QVariant found = QueryValue(QStringLiteral("SELECT ID FROM WX WHERE ZDBH=?"), { original }, &ok);
        if (!ok || !found.isValid()) {
            *why = ok ? QStringLiteral("维修单 %1 不存在").arg(original) : QString();
            return false;
        }
    }
    // An empty original is stored as NULL rather than as empty text. The link, its audit entry and
    // the change count are committed together or not at all.
    if (!ExecSql(QStringLiteral("UPDATE WX SET FXDH=? WHERE ZDBH=?"),
            { original.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(original), zdbh })
        || !Audit::record(QStringLiteral("返修"), QStringLiteral("维修单 %1").arg(zdbh),
            Audit::change(was.toString(), original.isEmpty() ? QStringLiteral("不是返修") : original))
        || !countChange())
        return false;
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

} // namespace Workshop
