#include "core/Rights.h"

#include "core/Audit.h"
#include "core/Messages.h"
#include "core/ShopSettings.h"
#include "store/Database.h"

#include <QHash>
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
Role g_role = Role::Unrestricted;
// The shop's choices for the front desk and the technician, where they differ from the presets.
QHash<QString, bool> g_shop;
int g_discountLimit = 10;

const QString kPrefix = QStringLiteral("权限.");
const QString kDiscountLimit = QStringLiteral("优惠上限");

QString key(Role role, Action action)
{
    return kPrefix + roleName(role) + QLatin1Char('.') + code(action);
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
    return shop != g_shop.constEnd() ? *shop : preset(role, action);
}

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
    return QStringLiteral("仅限%1使用").arg(rolesThatMay(action));
}

void loadShopRights()
{
    g_shop.clear();
    g_discountLimit = 10;
    if (!Store::isOpen())
        return;
    const QHash<QString, QString> stored = ShopSettings::values(kPrefix);
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        g_shop.insert(it.key(), it.value() == QLatin1String("1"));
    bool number = false;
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
            values.insert(key(role, a), list.contains(a) ? QStringLiteral("1") : QStringLiteral("0"));
            captions.insert(key(role, a), roleName(role) + QStringLiteral("“") + caption(a) + QStringLiteral("”"));
        }
    }
    const QHash<QString, QString> shown = { { QStringLiteral("1"), QStringLiteral("允许") },
        { QStringLiteral("0"), QStringLiteral("不允许") } };
    if (!ShopSettings::store(QStringLiteral("角色权限"), values, captions, shown))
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

void setSession(const QString& userName, Role role)
{
    g_user = userName;
    g_role = role;
    loadShopRights();
}

void clearSession()
{
    setSession(QString(), Role::Unrestricted);
}

QString currentUser()
{
    return g_user;
}

Role currentRole()
{
    return g_role;
}

bool can(Action action)
{
    return allowed(g_role, action);
}

QString refusalText(Action action)
{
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
