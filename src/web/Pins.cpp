/*
 * Sets and clears the PINs stored in JSPIN and checks them when a phone signs in. setPin and
 * clearPin test the right first, then look up the employee, then change the row and write the
 * audit entry in one transaction. signIn asks the SignInGuard for a remaining wait before it reads
 * anything, verifies the PIN against the stored hash or a decoy, and reports the outcome back to
 * the guard. The counts live in the guard the caller passes in, so the same one must serve each
 * try.
 */
#include "web/Pins.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "users/Users.h"

#include <QRegularExpression>

namespace Web
{

namespace
{

const QString kWrong = QStringLiteral("PIN错误，请重新输入");

// A hash of no PIN anyone types: a technician without a PIN costs as much time as one with.
const QString& decoyHash()
{
    static const QString hash = Users::hashPassword(QStringLiteral("\x01-no-pin"));
    return hash;
}

// Tells a failed query (`ok` false) from a code with no row (an invalid value), so the owner reads
// the right reason. `name` is written only on success.
bool employeeName(const QString& ygbh, QString* name, QString* why)
{
    bool ok = false;
    const QVariant v = QueryValue(QStringLiteral("SELECT YGXM FROM YG WHERE YGBH=?"), { ygbh }, &ok);
    if (!ok) {
        *why = QStringLiteral("读取员工失败");
        return false;
    }
    if (!v.isValid()) {
        *why = QStringLiteral("没有员工 %1").arg(ygbh);
        return false;
    }
    *name = v.toString();
    return true;
}

} // namespace

QString pinProblem(const QString& pin)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
    if (!digits.match(pin).hasMatch())
        return QStringLiteral("PIN须为4到6位数字");
    return {};
}

QString phoneUser(const QString& ygxm)
{
    return QStringLiteral("%1（手机）").arg(ygxm);
}

bool setPin(const QString& ygbh, const QString& pin, QString* why)
{
    if (!Rights::can(Rights::Action::ManageUsers)) {
        *why = Rights::refusalText(Rights::Action::ManageUsers);
        return false;
    }
    *why = pinProblem(pin);
    if (!why->isEmpty())
        return false;
    QString name;
    if (!employeeName(ygbh, &name, why))
        return false;
    // Hashed before the transaction opens, so the slow hash does not lengthen the time the
    // database is held.
    const QString hash = Users::hashPassword(pin);
    if (hash.isEmpty()) {
        *why = QStringLiteral("PIN加密失败");
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    const QString now = DateTimeText(Clock::now());
    // Deleting first makes this work for a first PIN and for a replacement alike. The audit entry
    // is part of the same chain: if it cannot be written, the function returns before the commit.
    if (!ExecSql(QStringLiteral("DELETE FROM JSPIN WHERE YGBH=?"), { ygbh })
        || !ExecSql(QStringLiteral("INSERT INTO JSPIN (YGBH, MM, SZSJ) VALUES (?, ?, ?)"), { ygbh, hash, now })
        || !Audit::record(QString::fromUtf8(Audit::UserChange), QStringLiteral("员工 %1 %2").arg(ygbh, name),
            QStringLiteral("设置手机PIN"))) {
        *why = QStringLiteral("PIN未保存");
        return false;
    }
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

bool clearPin(const QString& ygbh, QString* why)
{
    if (!Rights::can(Rights::Action::ManageUsers)) {
        *why = Rights::refusalText(Rights::Action::ManageUsers);
        return false;
    }
    QString name;
    if (!employeeName(ygbh, &name, why))
        return false;
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    if (!ExecSql(QStringLiteral("DELETE FROM JSPIN WHERE YGBH=?"), { ygbh })
        || !Audit::record(QString::fromUtf8(Audit::UserChange), QStringLiteral("员工 %1 %2").arg(ygbh, name),
            QStringLiteral("清除手机PIN"))) {
        *why = QStringLiteral("PIN未清除");
        return false;
    }
    if (!tx.commit()) {
        *why = tx.lastError();
        return false;
    }
    return true;
}

bool technicians(bool withPinOnly, QVector<Technician>* out, QString* why)
{
    out->clear();
    DataSet rows;
    // COALESCE keeps employees whose status is NULL, which a bare <> would drop. The optional
    // condition ends in a space because ORDER BY follows it directly.
    if (!rows.open(QStringLiteral("SELECT Y.YGBH, Y.YGXM, CASE WHEN P.ID IS NULL THEN 0 ELSE 1 END FROM YG Y "
                                  "LEFT JOIN JSPIN P ON P.YGBH=Y.YGBH WHERE COALESCE(Y.ZT, '')<>? %1ORDER BY Y.YGBH")
                       .arg(withPinOnly ? QStringLiteral("AND P.ID IS NOT NULL ") : QString()),
            { QStringLiteral("停用") })) {
        *why = rows.lastError();
        return false;
    }
    for (int r = 0; r < rows.rowCount(); ++r)
        out->append({ rows.value(r, 0).toString(), rows.value(r, 1).toString(), rows.value(r, 2).toInt() == 1 });
    return true;
}

int SignInGuard::left(const Tries& t)
{
    if (!t.lockedUntil.isValid())
        return 0;
    return int(qMax<qint64>(0, Clock::now().secsTo(t.lockedUntil)));
}

void SignInGuard::count(Tries& t, int limit, int seconds)
{
    // Without this reset the old count would stay at the limit, and the first wrong PIN after a
    // lock would lock again at once.
    if (t.lockedUntil.isValid() && left(t) == 0) {
        t = {}; // the lock has passed: counting starts again
    }
    // With a limit of 5, tries one to four only count; the fifth sets the lock.
    if (++t.count >= limit)
        t.lockedUntil = Clock::now().addSecs(seconds);
}

int SignInGuard::waitSeconds(const QString& ygbh, const QString& address) const
{
    // value() rather than [] so that asking adds no entry. The longer wait counts: 40 s for the
    // technician and 600 s for the address give 600.
    return qMax(left(m_technicians.value(ygbh)), left(m_addresses.value(address)));
}

void SignInGuard::failed(const QString& ygbh, const QString& address)
{
    count(m_technicians[ygbh], PinFailures, PinLockSeconds);
    count(m_addresses[address], AddressFailures, AddressLockSeconds);
}

void SignInGuard::succeeded(const QString& ygbh, const QString& address)
{
    m_technicians.remove(ygbh);
    m_addresses.remove(address);
}

PinSignIn signIn(SignInGuard& guard, const QString& ygbh, const QString& pin, const QString& address)
{
    PinSignIn result;
    const QString object = QStringLiteral("手机 %1").arg(address);
    // A try during a lock returns below without reaching failed(), so it neither checks the PIN
    // nor lengthens the lock.
    const int wait = guard.waitSeconds(ygbh, address);
    if (wait > 0) {
        result.message = wait <= 60 ? QStringLiteral("PIN输错次数过多，请%1秒后再试").arg(wait)
                                    : QStringLiteral("PIN输错次数过多，请%1分钟后再试").arg((wait + 59) / 60);
        Audit::recordAs(QString(), QString::fromUtf8(Audit::SignInFailed), object,
            QStringLiteral("技师 %1 已锁定").arg(ygbh));
        return result;
    }
    DataSet row;
    if (!row.open(QStringLiteral("SELECT Y.YGXM AS YGXM, P.MM AS MM, Y.ZT AS ZT FROM YG Y JOIN JSPIN P ON P.YGBH=Y.YGBH WHERE Y.YGBH=?"),
            { ygbh })) {
        result.message = Store::textSaysDisconnected(row.lastError()) ? Store::disconnectedText() : row.lastError();
        return result;
    }
    const bool known = !row.isEmpty() && row.text(QStringLiteral("ZT")) != QStringLiteral("停用");
    const QString stored = known ? row.text(QStringLiteral("MM")) : decoyHash();
    // verifyPassword has to stand left of the &&: with `known` first, an unknown technician would
    // skip the hash and be answered faster.
    const bool right = Users::verifyPassword(stored, pin) && known;
    if (!right) {
        guard.failed(ygbh, address);
        result.message = kWrong;
        Audit::recordAs(QString(), QString::fromUtf8(Audit::SignInFailed), object,
            QStringLiteral("技师 %1 PIN错误").arg(ygbh));
        return result;
    }
    guard.succeeded(ygbh, address);
    result.ok = true;
    result.ygxm = row.text(QStringLiteral("YGXM"));
    Audit::recordAs(phoneUser(result.ygxm), QString::fromUtf8(Audit::SignIn), object, QStringLiteral("技师 %1").arg(ygbh));
    return result;
}

} // namespace Web
