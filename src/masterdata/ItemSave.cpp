/*
 * Saves an edited charge item in one transaction and logs price changes beside it. The stored
 * price is read under a row lock before the write and compared with the new one after it, so the
 * right to change prices and the audit entry both rest on what the database held. An early return
 * before the commit leaves the transaction to roll back. The barcode lookup trims its input as
 * saving does, so both agree on what a code is.
 */
#include "masterdata/ItemSave.h"

#include "core/Audit.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/Schema.h"

namespace MasterData
{

bool saveItem(DataSet& items, bool* shown)
{
    *shown = false;
    if (!items.isEditing())
        return true;
    if (!Rights::check(Rights::Action::ChangeData)) {
        *shown = true;
        return false;
    }
    Store::Transaction tx;
    // Returns with *shown still false, as do a failed write and a failed commit, so the caller has
    // to report these.
    if (!tx.isActive())
        return false;
    QString before;
    const bool changing = items.state() == DataSet::State::Edit;
    if (changing) {
        // The price as stored now, not as read when the list opened: another desk may have changed it.
        bool ok = false;
        const QVariant stored = QueryValue(
            QStringLiteral("SELECT SJ FROM XM WHERE ID=?") + Store::lockRowsClause(), { items.value(QStringLiteral("ID")) }, &ok);
        if (!ok) {
            *shown = true;
            return false;
        }
        before = DataSetModel::displayPlain(stored, Store::Kind::Money);
    }
    // One barcode, one item: a scan that found two could not choose.
    if (items.fieldIndex(QStringLiteral("TM")) >= 0) {
        const QString tm = items.text(QStringLiteral("TM")).trimmed();
        // A blank barcode is stored as null, so items without one do not share an empty text.
        items.setValue(QStringLiteral("TM"), tm.isEmpty() ? QVariant() : QVariant(tm));
        if (!tm.isEmpty()) {
            bool ok = false;
            // A new item passes -1 as its ID: comparing with null in SQL would match no row and
            // let a duplicate through.
            const QString other = QueryValue(QStringLiteral("SELECT XMBH FROM XM WHERE TM=? AND ID<>?"),
                { tm, items.state() == DataSet::State::Insert ? QVariant(-1) : items.value(QStringLiteral("ID")) }, &ok)
                                      .toString();
            if (!ok || !other.isEmpty()) {
                if (ok)
                    Messages::show(QStringLiteral("条码 %1 已用于项目 %2，一个条码只能对应一个项目").arg(tm, other));
                *shown = true;
                return false;
            }
        }
    }
    if (items.fieldIndex(QStringLiteral("PYQT")) >= 0) {
        // Worked out from the name on each save, so it follows a renamed item.
        const QString other = PinyinOtherReadings(items.text(QStringLiteral("XMMC")), PinyinName::Thing);
        items.setValue(QStringLiteral("PYQT"), other.isEmpty() ? QVariant() : QVariant(other));
    }
    if (!items.writeRecord())
        return false;
    const QString after = DataSetModel::displayPlain(items.value(QStringLiteral("SJ")), Store::Kind::Money);
    // Only an existing item needs the price right here; the first price of a new one is neither
    // checked nor logged.
    if (changing && before != after && !Rights::check(Rights::Action::ChangePrice)) {
        *shown = true;
        return false; // rolled back by the guard
    }
    if (changing
        && !recordPriceChange(items.text(QStringLiteral("XMBH")), items.text(QStringLiteral("XMMC")), before, after)) {
        *shown = true;
        return false;
    }
    if (!tx.commit())
        return false;
    // Leaves edit state only after the commit, so a failed commit keeps the user's input.
    items.finishPost();
    return true;
}

QString itemOfBarcode(const QString& code, bool* ok)
{
    const QString tm = code.trimmed();
    *ok = true;
    // A blank code gives an empty result with *ok true, without a query.
    if (tm.isEmpty())
        return {};
    return QueryValue(QStringLiteral("SELECT XMBH FROM XM WHERE TM=?"), { tm }, ok).toString();
}

bool recordPriceChange(const QString& xmbh, const QString& xmmc, const QString& before, const QString& after)
{
    if (before == after)
        return true;
    auto shownPrice = [](const QString& p) { return p.isEmpty() ? QStringLiteral("（空）") : p; };
    const Store::Table* items = Store::table(QStringLiteral("XM"));
    return Audit::record(QString::fromUtf8(Audit::PriceChange),
        QString::fromUtf8(items->caption) + QLatin1Char(' ') + xmbh + QLatin1Char(' ') + xmmc,
        QStringLiteral("售价：%1 → %2").arg(shownPrice(before), shownPrice(after)));
}

} // namespace MasterData
