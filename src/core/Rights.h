#pragma once

#include <QList>
#include <QString>

// Who may do what. With no users defined nobody signs in and everything is allowed, as before users
// existed; once someone is signed in, their role decides. Screens disable what the role may not use
// and name the role that may; the logic refuses it again, so no screen can forget a check.
//
// Each right is one line below: its name in the code, what the owner reads in the rights screen, and
// whether the front desk and the technician have it before the owner changes anything. The owner has
// every right. The shop's own choices are kept in the database (XTSZ), so every PC and both engines
// refuse the same.
#define VARNEL_RIGHTS(X)                                                                                               \
    X(SystemInit, "系统初始化", false, false)                                                                          \
    X(ManageUsers, "管理用户和权限", false, false)                                                                     \
    X(ViewAuditLog, "查看操作日志", false, false)                                                                      \
    X(WriteOffBadDebt, "坏账核销", false, false)                                                                       \
    X(ReverseReceipt, "红冲收款", false, false)                                                                        \
    X(RefundCard, "会员卡退卡", false, false)                                                                          \
    X(DeleteMasterData, "删除基础资料", false, false)                                                                  \
    X(RestoreBackup, "恢复备份", false, false)                                                                         \
    X(ChangeData, "开单、录入和修改资料", true, false)                                                                 \
    X(SeeMoney, "查看价格、金额和余额", true, false)                                                                   \
    X(SeeCosts, "查看成本价和毛利", false, false)                                                                      \
    X(BigDiscount, "超过上限的折扣和优惠", false, false)                                                               \
    X(DeleteOrder, "删除未收款的维修单", true, false)                                                                  \
    X(Collect, "收款和会员卡充值", true, false)                                                                        \
    X(Repay, "还款", true, false)                                                                                      \
    X(ChangePrice, "修改售价", true, false)                                                                            \
    X(StockMove, "采购入库、退货和盘点", true, false)                                                                  \
    X(PaySupplier, "供应商付款", true, false)                                                                          \
    X(SeeContacts, "查看客户电话和地址", true, false)                                                                  \
    X(Export, "导出Excel", true, false)                                                                                \
    X(MakeBackup, "数据备份", true, false)                                                                          \
    X(WorkshopFloor, "车间：工作状态、派工和报工", true, true)                                                       \
    X(ReopenDelivered, "已交车的维修单改回之前的状态", false, false)

namespace Rights
{

enum class Role {
    Unrestricted, // no users are defined: no sign-in, every action allowed
    Owner, // 老板
    FrontDesk, // 前台
    Technician, // 技师
};

enum class Action {
#define VARNEL_RIGHT_ENUM(name, caption, frontDesk, technician) name,
    VARNEL_RIGHTS(VARNEL_RIGHT_ENUM)
#undef VARNEL_RIGHT_ENUM
};

// Every right in the order of the list above.
QList<Action> actions();
// "收款和会员卡充值": the right as the owner reads it.
QString caption(Action action);
// "Collect": the right as stored.
QString code(Action action);

// The role as stored and shown: "老板", "前台", "技师"; empty for Unrestricted.
QString roleName(Role role);
// The role of a stored name; Technician for anything unknown (least rights).
Role roleFromName(const QString& name);

// What the role may do before the shop changes anything.
bool preset(Role role, Action action);
// What the role may do in this shop.
bool allowed(Role role, Action action);
// The roles that may, as shown in a tooltip: "老板" or "老板、前台".
QString rolesThatMay(Action action);
// "仅限老板使用" / "仅限老板、前台使用": the tooltip of a control the current user may not use.
QString deniedText(Action action);

// The shop's choices, read from the database (presets where it holds none); setSession reads them too.
void loadShopRights();
// Stores the front desk's and the technician's rights (the owner's stay whole), each change recorded in
// the log, in one transaction. Owner only. False after a shown refusal or failure.
bool saveShopRights(const QList<std::pair<Role, QList<Action>>>& granted);

// A user's own rights on top of the role (not for owners, who keep every right): a grant the role lacks
// or a denial of what it has, kept in the database like the roles'. What is not named follows the role.
struct UserRights {
    QList<Action> granted;
    QList<Action> denied;
};
UserRights userRights(const QString& yhbh);
// What user `yhbh` of `role` may do in this shop, their own rights first.
bool allowedForUser(const QString& yhbh, Role role, Action action);
// Stores user `yhbh`'s own rights (`name` names them in the log), each change recorded, in one
// transaction. Owner only. False after a shown refusal or failure.
bool saveUserRights(const QString& yhbh, const QString& name, const UserRights& rights);
// The stored names of a user's own rights: the users' logic removes them with the user, so that a later
// user given the same code does not inherit them.
QStringList userRightKeys(const QString& yhbh);

// The largest discount, in percent of the amount, a user without BigDiscount may give: on an order
// line (折扣率 0.9 is 10%) or at collection (优惠 of 应收). 10 unless the shop set another.
int discountLimitPercent();
bool setDiscountLimitPercent(int percent); // owner only, recorded

// The signed-in user; Unrestricted with an empty name when nobody needs to sign in. `userCode` (YHBH)
// brings the user's own rights.
void setSession(const QString& userName, Role role, const QString& userCode = QString());
void clearSession(); // back to Unrestricted
QString currentUser();
QString currentUserCode();
Role currentRole();

bool can(Action action);
// What a refusal tells the signed-in user: "当前用户（前台）无此权限：仅限老板使用".
QString refusalText(Action action);
// As can(), showing refusalText when refused: for the logic's own entry points.
bool check(Action action);

} // namespace Rights
