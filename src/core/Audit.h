#pragma once

#include <functional>

#include <QString>

class DataSet;

// The audit log (table RZ): who did what, when, and what it was before and after. Rows are only
// ever added; the store refuses to change or delete them. Written on the shared connection, so an
// entry made inside a transaction stands or falls with the change it records.
namespace Audit
{

// Names of the recorded operations, as the log shows them.
inline const char* const SignIn = "登录";
inline const char* const SignInFailed = "登录失败";
inline const char* const SignOut = "退出登录";
inline const char* const Reversal = "红冲";
inline const char* const WriteOff = "坏账核销";
inline const char* const Deletion = "删除";
inline const char* const PriceChange = "改价";
inline const char* const SystemInit = "系统初始化";
inline const char* const BackupRestore = "恢复备份";
inline const char* const UserChange = "用户变更";
inline const char* const RightsChange = "权限变更";
inline const char* const SettingChange = "设置变更";
inline const char* const Collection = "收款";
inline const char* const Repayment = "还款";
inline const char* const Discount = "优惠";
inline const char* const StockChange = "库存变动";
inline const char* const PurchaseOrder = "采购订单";
inline const char* const SupplierPayment = "供应商付款";
inline const char* const Import = "数据导入";
inline const char* const CommissionRule = "提成规则";
inline const char* const CardChange = "会员卡";
inline const char* const BackupMade = "数据备份";
inline const char* const Package = "服务套餐";
inline const char* const Estimate = "报价";
inline const char* const EstimateSigned = "报价确认";
inline const char* const Booking = "预约";
inline const char* const Deposit = "定金";
inline const char* const DrawerOpened = "开钱箱";

// "before → after", with an empty side left out.
QString change(const QString& before, const QString& after);

// Adds one row for the signed-in user (Rights::currentUser) at the application clock's time.
// False after the failure was shown.
bool record(const QString& operation, const QString& object, const QString& detail);
// The same for a named user: a sign-in is recorded before anyone is signed in.
bool recordAs(const QString& user, const QString& operation, const QString& object, const QString& detail);

// The stored columns of the current record with the names people know them by, empty ones left out:
// "单位编号：00003，单位名称：箱". Amounts as plain figures.
QString describeRecord(const DataSet& set);
// The current record as the log names it: what it is and its code ("单位 00003").
QString recordObject(const DataSet& set);

// Deletes the current record of `set` (not in cached mode) and records what it was, in one
// transaction: neither happens without the other. False after the failure was shown.
// `stillAllowed`, when given, is asked first inside the transaction (after showing why, false deletes
// nothing): a condition another copy of the program may have changed since it was asked.
bool removeRecord(DataSet& set, const std::function<bool()>& stillAllowed = {});

} // namespace Audit
