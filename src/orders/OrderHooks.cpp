#include "orders/OrderHooks.h"

#include "orders/Estimates.h"

#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/Suggestions.h"
#include "stock/StockLogic.h"

#include <algorithm>

namespace Orders
{

namespace
{

QVector<Participant>& registry()
{
    static QVector<Participant> all;
    return all;
}

CardRedemption& redemption()
{
    static CardRedemption r;
    return r;
}

const QString kShortage = QStringLiteral("stock.belowZero");

} // namespace

void registerParticipant(const Participant& participant)
{
    unregisterParticipant(participant.name);
    QVector<Participant>& all = registry();
    const auto at = std::upper_bound(all.begin(), all.end(), participant.rank,
        [](int rank, const Participant& p) { return rank < p.rank; });
    all.insert(at, participant);
}

void unregisterParticipant(const QString& name)
{
    registry().removeIf([&name](const Participant& p) { return p.name == name; });
}

QVector<Participant> participants()
{
    return registry();
}

void installParticipants()
{
    installSuggestionParticipant();
    // Parts the lines add are issued (those they drop returned); going below zero is asked about
    // before anything is locked.
    Participant stock;
    stock.name = QStringLiteral("stock");
    stock.rank = 30;
    stock.prepare = [](const DataSet& header, const DataSet& lines, QVariantHash* notes) {
        bool belowZero = false;
        if (!Stock::confirmShortages(Stock::orderShortages(header.text(QStringLiteral("ZDBH")), lines), &belowZero))
            return false;
        notes->insert(kShortage, belowZero);
        return true;
    };
    stock.save = [](OrderSave& save, QString*) {
        return Stock::issueOrder(save.zdbh, save.notes.value(kShortage).toBool());
    };
    stock.remove = [](OrderRemoval& removal, QString*) { return Stock::returnOrder(removal.zdbh); };
    registerParticipant(stock);

    // Technicians' shares of lines that are gone go with them.
    Participant shares;
    shares.name = QStringLiteral("lineTechnicians");
    shares.rank = 40;
    shares.save = [](OrderSave& save, QString*) {
        // A new order has no line that went (its number was never used before): nothing to look for,
        // which would read every share in the shop.
        if (save.isNew)
            return true;
        return ExecSql(QStringLiteral("DELETE FROM WXLJS WHERE ZDBH=? AND WXLID NOT IN (SELECT ID FROM WXL WHERE ZDBH=?)"),
            { save.zdbh, save.zdbh });
    };
    shares.remove = [](OrderRemoval& removal, QString*) {
        return ExecSql(QStringLiteral("DELETE FROM WXLJS WHERE ZDBH=?"), { removal.zdbh });
    };
    registerParticipant(shares);

    // An estimate's lines changed by the save make its next revision.
    installEstimateParticipant();
}

void setCardRedemption(const CardRedemption& r)
{
    redemption() = r;
}

const CardRedemption& cardRedemption()
{
    return redemption();
}

} // namespace Orders
