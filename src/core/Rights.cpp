/*
 * Answers whether a user may perform an action by asking layers in turn: owners and sessions
 * without users pass at once, then the user's own choice decides, then the shop's choice for the
 * role, then the preset in the table. Role and user choices share one in-memory hash, filled from
 * the settings by loadShopRights. The saving functions check the caller's right, write the
 * settings and reload the hash, so later answers follow what was stored. setSession must supply
 * name, role and code before can() and check() judge a particular user.
 */
#include "core/Rights.h"

#include "core/Audit.h"
#include "core/Messages.h"
#include "core/ShopSettings.h"
#include "store/Database.h"

#include <QHash>
#include <optional>
#include <QStringList>

namespace Rights
{

namespace
{

struct Entry {
    Action action;
    const char* code;
    const char* caption;
    bool frontDesk;
    bool technician;
};

// Expands the same list as the Action enum, so row n describes the enumerator with value n.
// entry() indexes by that value; a row added or moved by hand here would shift the rights of the
// actions after it.
const Entry kRights[] = {
#define VARNEL_RIGHT_ENTRY(name, caption, frontDesk, technician) { Action::name, #name, caption, frontDesk, technician },
    VARNEL_RIGHTS(VARNEL_RIGHT_ENTRY)
#undef VARNEL_RIGHT_ENTRY
};

const Entry& entry(Action action)
{
    return kRights[int(action)];
}

QString g_user;
QString g_userCode;
// Until setSession runs, every action is allowed.
Role g_role = Role::Unrestricted;
// The shop's choices for the front desk and the technician, where they differ from the presets.
QHash<QString, bool> g_shop;
int g_discountLimit = 10;

// The discount limit's name lies outside this prefix, so loadShopRights reads it separately.
const QString kPrefix = QStringLiteral("权限.");
const QString kDiscountLimit = QStringLiteral("优惠上限");

// FrontDesk and Collect give "权限.前台.Collect". Renaming a role or a right changes the key, and a
// choice stored under the old one no longer applies.
QString key(Role role, Action action)
{
    return kPrefix + roleName(role) + QLatin1Char('.') + code(action);
}

// A user's own rights sit beside the roles' ("权限.用户.00002.Collect"), so whatever carries the
// shop's rights (a restore) carries them too.
QString userPrefix(const QString& yhbh)
{
    // The closing dot keeps codes apart: the prefix for user 0002 does not match the keys of user
    // 00021.
    return kPrefix + QStringLiteral("用户.") + yhbh + QLatin1Char('.');
}

QString userKey(const QString& yhbh, Action action)
{
    return userPrefix(yhbh) + code(action);
}

// The user's own choice for `action`, if any.
std::optional<bool> ownChoice(const QString& yhbh, Action action)
{
    if (yhbh.isEmpty())
        return std::nullopt;
    // No entry means "follow the role", which differs from a stored false, hence the optional.
    const auto own = g_shop.constFind(userKey(yhbh, action));
    if (own == g_shop.constEnd())
        return std::nullopt;
    return *own;
}

} // namespace

QList<Action> actions()
{
    QList<Action> out;
    for (const Entry& e : kRights)
        out << e.action;
    return out;
}

QString caption(Action action)
{
    return QString::fromUtf8(entry(action).caption);
}

QString code(Action action)
{
    return QString::fromLatin1(entry(action).code);
}

QString roleName(Role role)
{
    switch (role) {
    case Role::Owner:
        return QStringLiteral("老板");
    case Role::FrontDesk:
        return QStringLiteral("前台");
    case Role::Technician:
        return QStringLiteral("技师");
    case Role::Unrestricted:
        break;
    }
    return {};
}

// Not a full inverse of roleName: the empty name of Unrestricted comes back as Technician, not as
// full access.
Role roleFromName(const QString& name)
{
    if (name == roleName(Role::Owner))
        return Role::Owner;
    if (name == roleName(Role::FrontDesk))
        return Role::FrontDesk;
    return Role::Technician;
}

bool preset(Role role, Action action)
{
    switch (role) {
    case Role::Unrestricted:
    case Role::Owner:
        return true;
    case Role::FrontDesk:
        return entry(action).frontDesk;
    case Role::Technician:
        return entry(action).technician;
    }
    return false;
}

bool allowed(Role role, Action action)
{
    if (role == Role::Unrestricted || role == Role::Owner)
        return true; // the owner keeps every right, so someone can always change them
    const auto shop = g_shop.constFind(key(role, action));
    // A stored choice wins both ways: false takes away a preset right, true adds one.
    return shop != g_shop.constEnd() ? *shop : preset(role, action);
}

// Judges by role alone; a single user's own grant or denial does not alter the list.
QString rolesThatMay(Action action)
{
    QStringList roles;
    for (Role r : { Role::Owner, Role::FrontDesk, Role::Technician })
        if (allowed(r, action))
            roles << roleName(r);
    return roles.join(QStringLiteral("、"));
}

QString deniedText(Action action)
{
    // Denied to the signed-in user alone, the role's list would name the user's own role.
    if (ownChoice(g_userCode, action) == false && allowed(g_role, action))
        return QStringLiteral("老板已取消%1的这项权限").arg(g_user);
    return QStringLiteral("仅限%1使用").arg(rolesThatMay(action));
}

void loadShopRights()
{
    // Resetting first means that choices from an earlier load do not linger when the database is
    // closed or no longer holds them.
    g_shop.clear();
    g_discountLimit = 10;
    if (!Store::isOpen())
        return;
    const QHash<QString, QString> stored = ShopSettings::values(kPrefix);
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        if (!it.value().isEmpty()) // a user's right set back to the role's
            g_shop.insert(it.key(), it.value() == QLatin1String("1"));
    bool number = false;
    // Missing or non-numeric text leaves `number` false and the limit at 10; so does a number out
    // of range, such as 150.
    const int limit = ShopSettings::value(kDiscountLimit).toInt(&number);
    if (number && limit >= 0 && limit <= 100)
        g_discountLimit = limit;
}

bool saveShopRights(const QList<std::pair<Role, QList<Action>>>& granted)
{
    if (!check(Action::ManageUsers))
        return false;
    QHash<QString, QString> values;
    QHash<QString, QString> captions;
    for (const auto& [role, list] : granted) {
        if (role != Role::FrontDesk && role != Role::Technician)
            continue;
        for (Action a : actions()) {
            // A right absent from the list is stored as "0", not left alone, so pass each role's
            // complete list. Choices equal to the preset are stored too, and a later change of the
            // preset will not reach them.
            values.insert(key(role, a), list.contains(a) ? QStringLiteral("1") : QStringLiteral("0"));
            captions.insert(key(role, a), roleName(role) + QStringLiteral("“") + caption(a) + QStringLiteral("”"));
        }
    }
    const QHash<QString, QString> shown = { { QStringLiteral("1"), QStringLiteral("允许") },
        { QStringLiteral("0"), QStringLiteral("不允许") } };
    if (!ShopSettings::store(QStringLiteral("角色权限"), values, captions, shown))
        return false;
    // Reached only after a successful store; on failure the rights in memory stay as they were.
    loadShopRights();
    return true;
}

UserRights userRights(const QString& yhbh)
{
    UserRights out;
    for (Action a : actions())
        if (const std::optional<bool> own = ownChoice(yhbh, a))
            (*own ? out.granted : out.denied) << a;
    return out;
}

bool allowedForUser(const QString& yhbh, Role role, Action action)
{
    // Comes before the user's own choice, so a denial stored for someone who is now an owner has
    // no effect.
    if (role == Role::Unrestricted || role == Role::Owner)
        return true;
    const std::optional<bool> own = ownChoice(yhbh, action);
    return own ? *own : allowed(role, action);
}

QStringList userRightKeys(const QString& yhbh)
{
    QStringList out;
    for (Action a : actions())
        out << userKey(yhbh, a);
    return out;
}

bool saveUserRights(const QString& yhbh, const QString& name, const UserRights& rights)
{
    if (!check(Action::ManageUsers))
        return false;
    if (yhbh.isEmpty())
        return false;
    const QHash<QString, QString> stored = ShopSettings::values(userPrefix(yhbh));
    QHash<QString, QString> values;
    QHash<QString, QString> captions;
    for (Action a : actions()) {
        const QString k = userKey(yhbh, a);
        // Three states: "1" grants, "0" denies, empty returns to the role. An action in both lists
        // counts as granted. The empty value overwrites an earlier choice, and loadShopRights
        // skips it.
        const QString now = rights.granted.contains(a) ? QStringLiteral("1")
            : rights.denied.contains(a)                 ? QStringLiteral("0")
                                                        : QString();
        // Following the role where nothing was stored is no change.
        if (now.isEmpty() && stored.value(k).isEmpty())
            continue;
        values.insert(k, now);
        captions.insert(k, QStringLiteral("“") + caption(a) + QStringLiteral("”"));
    }
    const QHash<QString, QString> shown = { { QStringLiteral("1"), QStringLiteral("允许") },
        { QStringLiteral("0"), QStringLiteral("不允许") }, { QString(), QStringLiteral("按角色") } };
    if (!ShopSettings::store(QStringLiteral("个人权限 %1（%2）").arg(name, yhbh), values, captions, shown))
        return false;
    loadShopRights();
    return true;
}

int discountLimitPercent()
{
    return g_discountLimit;
}

bool setDiscountLimitPercent(int percent)
{
    if (!check(Action::ManageUsers))
        return false;
    // The same bounds as in loadShopRights, which would ignore a stored value outside them.
    if (percent < 0 || percent > 100) {
        Messages::show(QStringLiteral("优惠上限应在0到100之间"));
        return false;
    }
    if (!ShopSettings::store(QStringLiteral("优惠上限"), { { kDiscountLimit, QString::number(percent) } },
            { { kDiscountLimit, QStringLiteral("无权限者的优惠上限（%）") } }))
        return false;
    loadShopRights();
    return true;
}

void setSession(const QString& userName, Role role, const QString& userCode)
{
    g_user = userName;
    g_userCode = userCode;
    g_role = role;
    loadShopRights();
}

void clearSession()
{
    // The user code defaults to empty, so the last user's own rights stop applying along with the
    // role.
    setSession(QString(), Role::Unrestricted);
}

QString currentUser()
{
    return g_user;
}

QString currentUserCode()
{
    return g_userCode;
}

Role currentRole()
{
    return g_role;
}

bool can(Action action)
{
    return allowedForUser(g_userCode, g_role, action);
}

QString refusalText(Action action)
{
    // Both texts go into one arg() call, so a "%2" inside a user's name is not taken for a
    // placeholder.
    return QStringLiteral("当前用户（%1）无此权限：%2").arg(roleName(g_role), deniedText(action));
}

bool check(Action action)
{
    if (can(action))
        return true;
    Messages::show(refusalText(action));
    return false;
}

} // namespace Rights
