#pragma once

#include <QString>
#include <QVariantHash>
#include <QVector>
#include <functional>

class DataSet;
namespace Store
{
class Transaction;
}

// The order save's one hook. Features above orders (cards, reminders, the workshop, ...) take part in an
// order's save and deletion by registering a participant here, so the order code never names them.
namespace Orders
{

// What a participant is given inside the save's transaction.
struct OrderSave {
    Store::Transaction& tx;
    const DataSet& header; // as written (its number final)
    const DataSet& lines; // every line as written
    QString zdbh;
    bool headerWritten = false; // the header itself was changed (not only lines)
    bool isNew = false; // the order did not exist before this save
    QVariantHash& notes; // what the participants' prepare steps left for their save steps
};

// What a participant is given when an order is deleted, inside the deletion's transaction, before its
// lines and header go.
struct OrderRemoval {
    Store::Transaction& tx;
    const DataSet& header;
    QString zdbh;
};

struct Participant {
    QString name; // one participant per name: registering the name again replaces it
    int rank = 0; // lower ranks run first
    // Before the transaction, with nothing locked: may ask the user. False: the save does not go on
    // (the user was told or declined).
    std::function<bool(const DataSet& header, const DataSet& lines, QVariantHash* notes)> prepare;
    // After the header and lines are written. False fails the save and rolls it back: `why` tells the
    // user, or is empty when the participant told them already.
    std::function<bool(OrderSave& save, QString* why)> save;
    // As for save; when empty the participant has nothing to undo on deletion.
    std::function<bool(OrderRemoval& removal, QString* why)> remove;
};

void registerParticipant(const Participant& participant);
void unregisterParticipant(const QString& name);
// In rank order.
QVector<Participant> participants();

// Orders' own participants: the parts issued from stock, the technicians' shares of lines that are gone.
void installParticipants();

// The editor's count-card redemption, offered by the cards feature.
struct LineCard {
    QString hykh;
    QString text; // how the choice is shown
};
struct CardRedemption {
    std::function<bool()> inUse; // the shop has issued cards
    // The customer's cards that can pay for the item, best first. False: `error` tells why.
    std::function<bool(const QString& khbh, const QString& xmbh, QVector<LineCard>* out, QString* error)> cards;
};
void setCardRedemption(const CardRedemption& redemption);
// Empty functions when no feature offers it.
const CardRedemption& cardRedemption();

} // namespace Orders
