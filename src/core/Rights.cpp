/*
 * Answers what the session's role may do. The rules stand in allowed() alone, and the texts naming
 * the permitted roles are built by asking it, so a changed rule changes the wording too. The
 * session is a name and a role in two globals without a lock, Unrestricted until setSession() is
 * called.
 */
#include "core/Rights.h"

#include "core/Messages.h"

#include <QStringList>

namespace Rights
{

namespace
{
QString g_user;
Role g_role = Role::Unrestricted;
} // namespace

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
    // The empty name of Unrestricted ends here too, so full access cannot come from a stored name.
    return Role::Technician;
}

bool allowed(Role role, Action action)
{
    switch (role) {
    case Role::Unrestricted:
    case Role::Owner:
        return true;
    case Role::FrontDesk:
        // An action added to the enum stays refused to this role until it is listed here.
        return action == Action::ChangeData || action == Action::SeeMoney;
    case Role::Technician:
        return false; // sees orders without money and changes nothing
    }
    return false;
}

QString rolesThatMay(Action action)
{
    QStringList roles;
    // Unrestricted is left out because its empty name would leave a gap in the list.
    for (Role r : { Role::Owner, Role::FrontDesk, Role::Technician })
        if (allowed(r, action))
            roles << roleName(r);
    return roles.join(QStringLiteral("、"));
}

QString deniedText(Action action)
{
    return QStringLiteral("仅限%1使用").arg(rolesThatMay(action));
}

void setSession(const QString& userName, Role role)
{
    g_user = userName;
    g_role = role;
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
