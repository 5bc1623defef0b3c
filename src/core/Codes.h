#pragma once

#include <QString>

// The codes stored in WX.SKZT: how far an order's collection has gone.
namespace OrderStatus
{
inline const QString Uncollected = QStringLiteral("1"); // 未收
inline const QString Owing = QStringLiteral("2"); // 欠款
inline const QString Paid = QStringLiteral("3"); // 已收
} // namespace OrderStatus

// The codes stored in SK.SKLB: what a receipt records.
namespace ReceiptKind
{
inline const QString Collection = QStringLiteral("1"); // 收款
inline const QString Repayment = QStringLiteral("2"); // 还款
inline const QString Reversal = QStringLiteral("3"); // 红冲: takes back an earlier receipt
} // namespace ReceiptKind
