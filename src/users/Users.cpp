/*
 * Keeps the user accounts in table YH and signs people in and out. Passwords are stored only as
 * libsodium hashes, and a change to a user runs in one transaction together with its audit entry.
 * Wrong tries are counted in three places: in the user's row, in a settings file for this PC, and
 * in memory for names that do not exist; lockSeconds turns each count into a growing wait. signIn
 * goes through those locks before it opens the session in Rights, which the other functions here
 * then consult for the current user and role.
 */
#include "users/Users.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>
#include <sodium.h>

namespace Users
{

namespace
{

bool sodiumReady()
{
    // sodium_init returns 1 when it has already run and a negative value on failure. It is called
    // once per run, so after a failure hashing and verifying both refuse until the program is
    // restarted.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A hash of nothing anyone types: an unknown name costs as much time as a known one.
const QString& decoyHash()
{
    // Made by hashPassword itself, so its cost settings follow those of real hashes if they are
    // ever changed.
    static const QString hash = hashPassword(QStringLiteral("\x01-varnel-no-such-user"));
    return hash;
}

// Wrong tries of names that are no user, kept for this run only, so that an unknown name is refused
// and locked exactly as a known one and the answers tell nothing about which names exist.
struct Tries {
    int count = 0;
    QDateTime lockedUntil;
};
QHash<QString, Tries>& unknownTries()
{
    static QHash<QString, Tries> tries;
    return tries;
}

const QString kWrong = QStringLiteral("用户名或密码错误，请重新输入");

QString waitText(const QDateTime& until)
{
    // At least 1, so a lock ending this very second does not show a wait of 0. Up to 60 the wait
    // is given in seconds, above that in minutes rounded up: 61 gives (61 + 59) / 60 = 2 minutes.
    const qint64 left = qMax<qint64>(1, Clock::now().secsTo(until));
    return left <= 60 ? QStringLiteral("%1秒").arg(left) : QStringLiteral("%1分钟").arg((left + 59) / 60);
}

QString lockedText(const QDateTime& until, int failures = MaxFailures)
{
    return QStringLiteral("连续输错密码%1次，该用户已被锁定，请%2后再试").arg(failures).arg(waitText(until));
}

QString pcLockedText(const QDateTime& until)
{
    return QStringLiteral("这台电脑连续输错密码太多次，已被锁定，请%1后再试").arg(waitText(until));
}

QString g_pcStatePath;

QString pcStatePath()
{
    // A path given to setPcStatePath wins over the standard place.
    if (!g_pcStatePath.isEmpty())
        return g_pcStatePath;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/signin.ini");
}

// This PC's wrong tries in a row (any name) and its lock, kept on this PC only.
struct PcState {
    int failures = 0;
    QDateTime lockedUntil;
};
PcState readPcState()
{
    // A missing file or key reads as 0 failures and an invalid time, which signIn takes as not
    // locked.
    QSettings s(pcStatePath(), QSettings::IniFormat);
    return { s.value(QStringLiteral("SignIn/Failures")).toInt(),
        QDateTime::fromString(s.value(QStringLiteral("SignIn/LockedUntil")).toString(), Qt::ISODate) };
}
void writePcState(const PcState& st)
{
    QSettings s(pcStatePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("SignIn/Failures"), st.failures);
    // An invalid time is written as empty text and reads back as invalid. The text of a valid one
    // must stay in a form that Qt::ISODate can parse, or readPcState would lose the lock.
    s.setValue(QStringLiteral("SignIn/LockedUntil"), st.lockedUntil.isValid() ? DateTimeText(st.lockedUntil) : QString());
}

// One more wrong try at this PC; locks it at every MaxPcFailures-th, and then says until when.
QDateTime countPcFailure(const QDateTime& now)
{
    // The count is not reset by a lock, so each further lock is longer: the first at MaxPcFailures
    // tries lasts 1 minute, the second at twice that number 5 minutes. The returned time is
    // invalid when this try set no lock.
    PcState st = readPcState();
    ++st.failures;
    QDateTime locked;
    if (st.failures % MaxPcFailures == 0)
        locked = st.lockedUntil = now.addSecs(lockSeconds(st.failures / MaxPcFailures));
    writePcState(st);
    return locked;
}

// Both the key of the setting in XTSZ and the subject of its audit entry. A PC already marked
// would no longer be recognised if this text changed.
const QString kOwnersPc = QStringLiteral("老板电脑");

} // namespace

// An empty result means failure and must not be stored as a password; storePassword checks for it.
QString hashPassword(const QString& password)
{
    if (!sodiumReady())
        return {};
    // A copy of its own, so that the plain bytes can be wiped once they are hashed.
    QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The resulting text carries its salt and cost settings, so no further column is needed, and
    // the same password gives a different hash each time. Two hashes therefore cannot be compared
    // as text; use verifyPassword.
    const int rc = crypto_pwhash_str(out, plain.constData(), quint64(plain.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
        crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

// Salt and cost are read from the stored text, so hashes made under earlier limits still verify
// after the limits in hashPassword change. A user without a stored hash matches no password.
bool verifyPassword(const QString& stored, const QString& password)
{
    if (!sodiumReady() || stored.isEmpty())
        return false;
    const QByteArray hash = stored.toLatin1();
    QByteArray plain = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), plain.constData(), quint64(plain.size())) == 0;
    sodium_memzero(plain.data(), size_t(plain.size()));
    return ok;
}

// Gives the first rule broken, or an empty text when the password is acceptable. "abc" is refused
// for its length before the repetition is compared. saveUser and changeOwnPassword do not ask it
// themselves, so the rules hold only where their caller does.
QString passwordProblem(const QString& password, const QString& repeated)
{
    if (password.isEmpty())
        return QStringLiteral("密码不能为空值");
    if (password.size() < 4)
        return QStringLiteral("密码至少要有4位");
    if (password != repeated)
        return QStringLiteral("两次输入的密码不一致，请重新输入");
    return {};
}

bool anyUsers()
{
    bool ok = false;
    const QVariant v = QueryValue(QStringLiteral("SELECT COUNT(*) FROM YH"), {}, &ok);
    return ok && v.toLongLong() > 0;
}

// Judges the table as it would be after the planned change, by counting the other users and the
// other enabled owners. Removing the very last user is allowed: no others, nobody left to manage.
// Removing the only owner while one other user remains is refused, and so is a first user who is
// not an enabled owner.
QString ownerProblem(const QString& yhbh, Rights::Role role, bool enabled, bool removing)
{
    bool ok = false;
    // COALESCE is there for a new user, whose null code is bound as NULL: a comparison with NULL
    // is never true, and the count would be 0 however many users there are.
    const qlonglong others
        = QueryValue(QStringLiteral("SELECT COUNT(*) FROM YH WHERE YHBH<>COALESCE(?, '')"), { yhbh }, &ok).toLongLong();
    if (!ok)
        return QStringLiteral("无法读取用户资料");
    const qlonglong otherOwners = QueryValue(QStringLiteral("SELECT COUNT(*) FROM YH WHERE YHBH<>COALESCE(?, '') AND JS=? AND ZT=?"),
        { yhbh, Rights::roleName(Rights::Role::Owner), QStringLiteral("启用") }, &ok)
                                      .toLongLong();
    if (!ok)
        return QStringLiteral("无法读取用户资料");
    // The planned role and state count only if the user stays, so with `removing` set they have no
    // effect.
    const bool thisOwner = !removing && role == Rights::Role::Owner && enabled;
    const bool usersLeft = others > 0 || !removing;
    if (usersLeft && otherOwners == 0 && !thisOwner)
        return QStringLiteral("必须保留至少一个启用的老板用户，否则无人能管理用户");
    return {};
}

// Also clears the wrong tries and the lock, so setting a new password unlocks the name. It opens
// no transaction: both callers run it inside theirs, after the audit entry.
bool storePassword(const QString& yhbh, const QString& password)
{
    const QString hash = hashPassword(password);
    if (hash.isEmpty()) {
        Messages::show(QStringLiteral("无法生成密码散列，密码未保存"));
        return false;
    }
    return ExecSql(QStringLiteral("UPDATE YH SET MM=?, CWCS=0, SDSJ=NULL WHERE YHBH=?"), { hash, yhbh });
}

// The name that stands in the audit log and the session while no user exists yet. saveUser refuses
// it as a user name, so those entries cannot be mistaken for a person's.
QString setupName()
{
    return QStringLiteral("初始设置");
}

namespace
{
QString describe(const QString& role, bool enabled)
{
    return role + (enabled ? QStringLiteral("，启用") : QStringLiteral("，停用"));
}
} // namespace

// An empty `yhbh` adds a user, any other edits that one; an empty `password` is allowed only when
// editing and leaves the old one in force. The rules are checked before the transaction starts,
// and `newCode` is written only after the commit.
bool saveUser(const QString& yhbh, const QString& name, Rights::Role role, bool enabled, const QString& password,
    QString* newCode)
{
    if (!Rights::check(Rights::Action::ManageUsers))
        return false;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        Messages::show(QStringLiteral("用户名不能为空值"));
        return false;
    }
    if (trimmed == setupName()) {
        Messages::show(QStringLiteral("“%1”不能用作用户名").arg(setupName()));
        return false;
    }
    const bool adding = yhbh.isEmpty();
    if (adding && password.isEmpty()) {
        Messages::show(QStringLiteral("密码不能为空值"));
        return false;
    }
    // The session knows a name, not a code, so the code is looked up. During the initial setup the
    // session's name is not in YH, and nobody counts as self.
    const bool self
        = !adding && yhbh == QueryValue(QStringLiteral("SELECT YHBH FROM YH WHERE YHMC=?"), { Rights::currentUser() }).toString();
    if (self && (role != Rights::currentRole() || !enabled)) {
        Messages::show(QStringLiteral("不能停用当前登录的用户或改变其角色"));
        return false;
    }
    const QString problem = ownerProblem(yhbh, role, enabled);
    if (!problem.isEmpty()) {
        Messages::show(problem);
        return false;
    }
    // Must be read before the insert, after which the answer would be different. It decides the
    // name in the audit entry, whether the password is a reset, and the session afterwards.
    const bool first = !anyUsers();
    Store::Transaction tx;
    DataSet before;
    bool ok = tx.isActive()
        && OpenQuery(before, QStringLiteral("SELECT YHMC, JS, ZT FROM YH WHERE YHBH=?"), { yhbh });
    QString code = yhbh;
    QString was;
    if (ok && adding) {
        // An empty code means none could be made, and the save then fails like any other step.
        code = CreateCode(QStringLiteral("YH"), QStringLiteral("YHBH"));
        ok = !code.isEmpty();
    } else if (ok) {
        if (before.isEmpty()) {
            Messages::show(QStringLiteral("该用户已不存在"));
            return false;
        }
        was = before.text(QStringLiteral("YHMC")) + QStringLiteral("：")
            + describe(before.text(QStringLiteral("JS")), before.text(QStringLiteral("ZT")) == QStringLiteral("启用"));
    }
    QString now = trimmed + QStringLiteral("：") + describe(Rights::roleName(role), enabled);
    // Someone else's password typed by the owner is a reset: only its owner should know it from then on.
    const bool reset = !password.isEmpty() && !self && !first;
    // An owner typing a password for someone else gets `reset`, which sets XGMM to 1 below and
    // makes signIn ask for a new password. The user's own password, or that of the first user,
    // sets it to 0.
    if (reset)
        now += adding ? QStringLiteral("，设置了密码（下次登录须修改）") : QStringLiteral("，重置了密码（下次登录须修改）");
    else if (!password.isEmpty())
        now += QStringLiteral("，设置了新密码");
    // Logged first: the store refuses a change of a user that its transaction has not logged.
    ok = ok
        && Audit::recordAs(first ? setupName() : Rights::currentUser(), QString::fromUtf8(Audit::UserChange), code,
            Audit::change(was, now));
    // The new row has no password yet; it follows in the same transaction, so a user is never
    // committed without one.
    if (ok && adding)
        ok = ExecSql(QStringLiteral("INSERT INTO YH (YHBH, YHMC, JS, ZT, CWCS) VALUES (?, ?, ?, ?, 0)"),
            { code, trimmed, Rights::roleName(role), enabled ? QStringLiteral("启用") : QStringLiteral("停用") });
    else if (ok)
        ok = ExecSql(QStringLiteral("UPDATE YH SET YHMC=?, JS=?, ZT=? WHERE YHBH=?"),
            { trimmed, Rights::roleName(role), enabled ? QStringLiteral("启用") : QStringLiteral("停用"), yhbh });
    // Each && stops at the first failure, so the commit is reached only when every step succeeded.
    // Without a password both updates are skipped and XGMM keeps its value.
    ok = ok && (password.isEmpty() || storePassword(code, password))
        && (password.isEmpty()
            || ExecSql(QStringLiteral("UPDATE YH SET XGMM=? WHERE YHBH=?"), { reset ? 1 : 0, code }))
        && tx.commit();
    if (!ok) {
        const QString why = tx.lastError();
        tx.rollback();
        Messages::show(QStringLiteral("用户资料未保存（用户名可能重复）") + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        return false;
    }
    if (first)
        Rights::setSession(setupName(), Rights::Role::Owner); // setting up goes on until someone signs in
    if (newCode)
        *newCode = code;
    return true;
}

// Refusals come before the transaction; the user's row, the rights stored under the code and the
// audit entry then go in together or not at all.
bool removeUser(const QString& yhbh)
{
    if (!Rights::check(Rights::Action::ManageUsers))
        return false;
    bool ok = false;
    const QString name = QueryValue(QStringLiteral("SELECT YHMC FROM YH WHERE YHBH=?"), { yhbh }, &ok).toString();
    if (!ok)
        return false;
    const qlonglong users = QueryValue(QStringLiteral("SELECT COUNT(*) FROM YH"), {}, &ok).toLongLong();
    // Whoever is signed in can be deleted only as the last user, and the session is then cleared
    // below.
    if (name == Rights::currentUser() && users > 1) {
        Messages::show(QStringLiteral("不能删除当前登录的用户"));
        return false;
    }
    const QString problem = ownerProblem(yhbh, Rights::Role::Owner, true, true);
    if (!problem.isEmpty()) {
        Messages::show(problem);
        return false;
    }
    Store::Transaction tx;
    // Logged first: the store refuses a change of a user that its transaction has not logged.
    ok = tx.isActive()
        && Audit::record(QString::fromUtf8(Audit::UserChange), yhbh, Audit::change(name, QStringLiteral("已删除")))
        && ExecSql(QStringLiteral("DELETE FROM YH WHERE YHBH=?"), { yhbh });
    // The user's own rights go too: a later user given the same code starts from the role.
    for (const QString& key : Rights::userRightKeys(yhbh))
        ok = ok && ExecSql(QStringLiteral("DELETE FROM XTSZ WHERE SZMC=?"), { key });
    ok = ok && tx.commit();
    if (!ok)
        return false;
    // The session is touched only after the commit, so a failed deletion leaves it as it was.
    if (users == 1)
        Rights::clearSession(); // no users left: no sign-in, as before users existed
    else
        Rights::loadShopRights();
    return true;
}

// The user is found through the session's name, so it is refused during the initial setup, when
// that name has no row. XGMM goes back to 0, which ends the demand for a new password that a reset
// had made.
bool changeOwnPassword(const QString& password)
{
    bool ok = false;
    const QString yhbh
        = QueryValue(QStringLiteral("SELECT YHBH FROM YH WHERE YHMC=?"), { Rights::currentUser() }, &ok).toString();
    if (!ok || yhbh.isEmpty()) {
        Messages::show(QStringLiteral("当前没有登录的用户"));
        return false;
    }
    Store::Transaction tx;
    ok = tx.isActive()
        && Audit::record(QString::fromUtf8(Audit::UserChange), yhbh,
            Rights::currentUser() + QStringLiteral("：修改了自己的密码"))
        && storePassword(yhbh, password) && ExecSql(QStringLiteral("UPDATE YH SET XGMM=0 WHERE YHBH=?"), { yhbh })
        && tx.commit();
    if (!ok)
        Messages::show(QStringLiteral("密码未保存") + (tx.lastError().isEmpty() ? QString() : QLatin1Char('\n') + tx.lastError()));
    return ok;
}

// Level 1 gives 60 seconds, 2 gives 300, 3 gives 900, and 4 or more gives 3600. The clamp keeps
// the index inside the table and treats 0 or less as 1.
int lockSeconds(int level)
{
    static const int minutes[] = { 1, 5, 15, 60 };
    return 60 * minutes[std::clamp(level, 1, int(std::size(minutes))) - 1];
}

// An empty path brings back the standard place. Counts already written to another file are not
// carried over.
void setPcStatePath(const QString& path)
{
    g_pcStatePath = path;
}

// At most 32 hex digits, that is the first 16 bytes of the machine's id. Where the system gives no
// id the host name is used, and renaming such a PC makes it a different one here.
QString thisPcId()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    return (id.isEmpty() ? QSysInfo::machineHostName().toUtf8() : id).toHex().left(32);
}

// False when the setting is absent or cannot be read; the owner is then held by the lock on the
// name like everybody else.
bool isOwnersPc()
{
    bool ok = false;
    const QVariant v = QueryValue(QStringLiteral("SELECT SZZ FROM XTSZ WHERE SZMC=?"), { kOwnersPc }, &ok);
    return ok && v.isValid() && v.toString() == thisPcId();
}

// The old mark is deleted and the new one inserted in one transaction, so marking a second PC
// moves the mark and a failure keeps the former one.
bool markOwnersPc()
{
    if (Rights::currentRole() != Rights::Role::Owner) {
        Messages::show(QStringLiteral("只有老板登录后才能把这台电脑设为老板电脑"));
        return false;
    }
    Store::Transaction tx;
    const bool ok = tx.isActive()
        && ExecSql(QStringLiteral("DELETE FROM XTSZ WHERE SZMC=?"), { kOwnersPc })
        && ExecSql(QStringLiteral("INSERT INTO XTSZ (SZMC, SZZ) VALUES (?, ?)"), { kOwnersPc, thisPcId() })
        && Audit::record(QString::fromUtf8(Audit::SettingChange), kOwnersPc,
            QStringLiteral("设为 %1 这台电脑").arg(QSysInfo::machineHostName()))
        && tx.commit();
    if (!ok)
        Messages::show(QStringLiteral("未能设为老板电脑") + (tx.lastError().isEmpty() ? QString() : QLatin1Char('\n') + tx.lastError()));
    return ok;
}

// Refusals are tried in a fixed order: this PC's lock, an unknown name, the name's lock, the
// password, a disabled user. All of them are written to the audit log except a failure to read the
// table. The session is opened only once every check has passed.
SignInResult signIn(const QString& name, const QString& password)
{
    SignInResult result;
    const QString failed = QString::fromUtf8(Audit::SignInFailed);
    DataSet user;
    // A failed read is answered here, so that an empty result below can only mean that the name
    // does not exist.
    if (!OpenQuery(user, QStringLiteral("SELECT YHBH, YHMC, JS, ZT, MM, CWCS, SDSJ, XGMM FROM YH WHERE YHMC=?"), { name })) {
        result.message = QStringLiteral("无法读取用户资料，请检查数据库");
        return result;
    }
    const QDateTime now = Clock::now();
    // This PC's own lock comes first: many names tried at one PC are slowed down as one name is.
    const PcState pc = readPcState();
    // While the lock runs the password is not looked at, so even the right one is refused, and the
    // try is not counted, so it does not lengthen the wait.
    if (pc.lockedUntil.isValid() && now < pc.lockedUntil) {
        Audit::recordAs(QString(), failed, QStringLiteral("（本机）"), QStringLiteral("本机已锁定"));
        result.message = pcLockedText(pc.lockedUntil);
        return result;
    }

    if (user.isEmpty()) {
        // Never log the typed name: it may be a password typed into the wrong box.
        const QString unknown = QStringLiteral("（未知用户）");
        Tries& t = unknownTries()[name];
        if (t.lockedUntil.isValid() && now < t.lockedUntil) {
            Audit::recordAs(QString(), failed, unknown, QStringLiteral("已锁定"));
            result.message = lockedText(t.lockedUntil);
            return result;
        }
        // The answer is not used; the call is made for the work it takes.
        verifyPassword(decoyHash(), password);
        const QDateTime pcLocked = countPcFailure(now);
        // The try is counted first and then tested, so the lock falls on the MaxFailures-th try
        // itself. If this PC is locked by the same try, the message about the name goes first.
        if (++t.count % MaxFailures == 0) {
            t.lockedUntil = now.addSecs(lockSeconds(t.count / MaxFailures));
            Audit::recordAs(QString(), failed, unknown,
                QStringLiteral("用户名或密码错误，锁定%1秒").arg(lockSeconds(t.count / MaxFailures)));
            result.message = lockedText(t.lockedUntil, t.count);
            return result;
        }
        Audit::recordAs(QString(), failed, unknown, QStringLiteral("用户名或密码错误"));
        result.message = pcLocked.isValid() ? pcLockedText(pcLocked) : kWrong;
        return result;
    }

    const QString yhbh = user.text(QStringLiteral("YHBH"));
    // A null SDSJ gives an empty text and so an invalid time, meaning no lock.
    const QDateTime lockedUntil = QDateTime::fromString(user.text(QStringLiteral("SDSJ")), Qt::ISODate);
    // The owner at the owner's PC is held only by this PC's own count: wrong passwords typed at other
    // PCs cannot lock the owner out of the shop.
    const bool ownerAtOwnersPc
        = Rights::roleFromName(user.text(QStringLiteral("JS"))) == Rights::Role::Owner && isOwnersPc();
    // The exception lifts only the wait: wrong tries by the owner at this PC are still added to
    // CWCS and still set SDSJ, which holds at the other PCs.
    if (lockedUntil.isValid() && now < lockedUntil && !ownerAtOwnersPc) {
        Audit::recordAs(name, failed, name, QStringLiteral("已锁定"));
        result.message = lockedText(lockedUntil, user.value(QStringLiteral("CWCS")).toInt());
        return result;
    }

    if (!verifyPassword(user.text(QStringLiteral("MM")), password)) {
        // One wrong password counts twice, once for this PC and once for the name.
        const QDateTime pcLocked = countPcFailure(now);
        // Counted until the next right password: each lock of the name lasts longer than the one before.
        const int count = user.value(QStringLiteral("CWCS")).toInt() + 1;
        if (count % MaxFailures == 0) {
            const int seconds = lockSeconds(count / MaxFailures);
            const QDateTime until = now.addSecs(seconds);
            ExecSql(QStringLiteral("UPDATE YH SET CWCS=?, SDSJ=? WHERE YHBH=?"), { count, DateTimeText(until), yhbh });
            Audit::recordAs(name, failed, name, QStringLiteral("密码错误，锁定%1秒").arg(seconds));
            // The owner at the owner's PC is not told of a lock on the name, because it does not
            // apply there.
            result.message = ownerAtOwnersPc ? kWrong : lockedText(until, count);
        } else {
            ExecSql(QStringLiteral("UPDATE YH SET CWCS=? WHERE YHBH=?"), { count, yhbh });
            Audit::recordAs(name, failed, name, QStringLiteral("密码错误（连续第%1次）").arg(count));
            result.message = pcLocked.isValid() ? pcLockedText(pcLocked) : kWrong;
        }
        return result;
    }

    // Only the right password ends both rows of wrong tries, the name's and this PC's, and the
    // next lock starts again at 1 minute.
    ExecSql(QStringLiteral("UPDATE YH SET CWCS=0, SDSJ=NULL WHERE YHBH=?"), { yhbh });
    writePcState({});
    // Checked after the password, so only someone who knows it learns that the user is disabled; a
    // wrong one gets the usual answer.
    if (user.text(QStringLiteral("ZT")) != QStringLiteral("启用")) {
        Audit::recordAs(name, failed, name, QStringLiteral("用户已停用"));
        result.message = QStringLiteral("该用户已停用，请与老板联系");
        return result;
    }
    const Rights::Role role = Rights::roleFromName(user.text(QStringLiteral("JS")));
    // Set before the entry below, because Audit::record, unlike recordAs, is given no user name.
    Rights::setSession(name, role, yhbh);
    Audit::record(QString::fromUtf8(Audit::SignIn), name, Rights::roleName(role));
    result.ok = true;
    // The session is already open at this point, so asking for the new password is left to the
    // caller.
    result.mustChangePassword = user.value(QStringLiteral("XGMM")).toInt() != 0;
    return result;
}

void signOut()
{
    // Logged while the session still has its user; without one there is nothing to log, and the
    // session is cleared all the same.
    if (!Rights::currentUser().isEmpty())
        Audit::record(QString::fromUtf8(Audit::SignOut), Rights::currentUser(), QString());
    Rights::clearSession();
}

} // namespace Users
