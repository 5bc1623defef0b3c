#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Finding customers and vehicles as the front desk types: a few rows by keyed or indexed statements,
// never the whole table. Typed text is matched literally ("%", "_" and quotes are plain characters)
// and ignoring the case of Latin letters.
namespace MasterData
{

// Longest text a search box or a text column takes.
constexpr int TextMax = 255;
// Rows a search box lists at most.
constexpr int SearchLimit = 50;

struct Vehicle {
    QString clbh;
    QString cphm;
};

struct CustomerHit {
    QString khbh;
    QString khmc;
    QString dh;
    QString lxr;
    QList<Vehicle> vehicles; // all of the customer's vehicles, in the order they were added
    QString matchedClbh; // the vehicle whose plate holds the typed text, when only a plate matched
    QString plates() const; // the plates, separated by spaces
    // The vehicle to put on an order with this customer: the matched plate, or the only vehicle.
    QString vehicleToPick() const;
};

struct VehicleHit {
    QString khbh;
    QString clbh;
    QString cphm;
    QString khmc;
};

// The message refusing a text longer than TextMax for a field; empty when the text fits.
QString TooLongMessage(const QString& caption, const QString& text);

// Customers whose name, pinyin code, phone, code, contact or one of whose plates contains `typed`:
// at most `limit`, those starting with it first, then by name. Empty text: none. False after
// showing the failed statement.
bool FindCustomers(const QString& typed, QList<CustomerHit>* hits, int limit = SearchLimit);
// From the same search held in memory, in no particular order: the codes of at most `limit` customers whose
// name, pinyin code, phone, code or contact (not other readings) contains `typed`, and of at most `limit`
// customers one of whose plates does.
bool CustomersLike(const QString& typed, int limit, QStringList* byOwnTexts, QStringList* byPlates);
// One customer with its vehicles; false when there is none (nothing shown) or the read failed (shown).
bool CustomerByCode(const QString& khbh, CustomerHit* hit);

// Vehicles whose plate contains `typed`, of one customer or (empty `khbh`) of all: plates starting
// with it first. Empty text: none.
bool FindVehicles(const QString& typed, const QString& khbh, QList<VehicleHit>* hits, int limit = SearchLimit);
// Vehicles whose plate is `plate` (ignoring case and surrounding spaces), but the one with `exceptId`.
bool VehiclesWithPlate(const QString& plate, qint64 exceptId, QList<VehicleHit>* hits);
// Customers with this name and phone (trimmed, exact), but the one with `exceptId`.
bool CustomersNamed(const QString& name, const QString& phone, qint64 exceptId, QList<CustomerHit>* hits);

// The questions asked before a duplicate is entered: 确定 takes the one that exists, 取消 goes on with
// the new one. Where the vehicle cannot be taken (`offerIt` false: another customer's, on a customer's
// vehicles screen), 确定 enters the new one anyway and 取消 goes back to the plate.
QString SameCustomerQuestion(const CustomerHit& existing);
QString SamePlateQuestion(const VehicleHit& existing, bool offerIt = true);

} // namespace MasterData
