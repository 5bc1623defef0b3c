#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

// Technicians sign in on their phones by a PIN the owner gives them (4 to 6 digits), kept only as a
// salted slow hash as the users' passwords are (JSPIN). Wrong PINs lock the technician for a minute and
// the address they came from for longer. No windows.
namespace Web
{

constexpr int PinFailures = 5; // wrong PINs in a row before the technician is locked
constexpr int PinLockSeconds = 60;
constexpr int AddressFailures = 10; // wrong PINs in a row from one address, whoever they were for
constexpr int AddressLockSeconds = 15 * 60;

// Empty when `pin` may be used; otherwise what to tell the owner.
QString pinProblem(const QString& pin);

// Stores a new PIN for the employee (owner only, logged without the PIN). False: `why` tells.
bool setPin(const QString& ygbh, const QString& pin, QString* why);
// Removes the employee's PIN: they can no longer sign in on a phone. Owner only, logged.
bool clearPin(const QString& ygbh, QString* why);

struct Technician {
    QString ygbh;
    QString ygxm;
    bool hasPin = false;
};
// The shop's employees in service, by code; `withPinOnly`: those who may sign in on a phone.
bool technicians(bool withPinOnly, QVector<Technician>* out, QString* why);

// Wrong tries of this run, by technician and by address (kept in memory: the service is one process).
class SignInGuard
{
public:
    // Seconds the technician or the address must still wait; 0 when they may try.
    int waitSeconds(const QString& ygbh, const QString& address) const;
    void failed(const QString& ygbh, const QString& address);
    void succeeded(const QString& ygbh, const QString& address);

private:
    struct Tries {
        int count = 0;
        QDateTime lockedUntil;
    };
    static int left(const Tries& t);
    static void count(Tries& t, int limit, int seconds);
    QHash<QString, Tries> m_technicians;
    QHash<QString, Tries> m_addresses;
};

struct PinSignIn {
    bool ok = false;
    QString ygxm;
    QString message; // why refused, in the floor's words
};
// Checks the PIN of technician `ygbh` coming from `address`; every try is logged. An unknown technician
// or one without a PIN costs the same time and answers the same as a wrong PIN.
PinSignIn signIn(SignInGuard& guard, const QString& ygbh, const QString& pin, const QString& address);

// What the log and the work status ledger name a technician by when they act from a phone.
QString phoneUser(const QString& ygxm);

} // namespace Web
