#pragma once

#include <QString>

// Who may do what. With no users defined nobody signs in and everything is allowed, as before users
// existed; once someone is signed in, their role decides. Screens disable what the role may not use
// and name the role that may; the logic refuses it again, so no screen can forget a check.
namespace Rights
{

enum class Role {
    Unrestricted, // no users are defined: no sign-in, every action allowed
    Owner, // 老板
    FrontDesk, // 前台
    Technician, // 技师
};

enum class Action {
    SystemInit, // 系统初始化
    ManageUsers, // users and their passwords
    ViewAuditLog,
    WriteOffBadDebt,
    ReverseReceipt, // 红冲
    RefundCard, // paying back what is left on a member card
    DeleteMasterData, // employees, units, payment methods, items, customers, vehicles
    RestoreBackup,
    ChangeData, // add, change and delete orders, collect, repay, edit master data
    SeeMoney, // prices, amounts, receivables, printed orders
};

// The role as stored and shown: "老板", "前台", "技师"; empty for Unrestricted.
QString roleName(Role role);
// The role of a stored name; Technician for anything unknown (least rights).
Role roleFromName(const QString& name);

bool allowed(Role role, Action action);
// The roles that may, as shown in a tooltip: "老板" or "老板、前台".
QString rolesThatMay(Action action);
// "仅限老板使用" / "仅限老板、前台使用": the tooltip of a control the current user may not use.
QString deniedText(Action action);

// The signed-in user; Unrestricted with an empty name when nobody needs to sign in.
void setSession(const QString& userName, Role role);
void clearSession(); // back to Unrestricted
QString currentUser();
Role currentRole();

bool can(Action action);
// What a refusal tells the signed-in user: "当前用户（前台）无此权限：仅限老板使用".
QString refusalText(Action action);
// As can(), showing refusalText when refused: for the logic's own entry points.
bool check(Action action);

} // namespace Rights
