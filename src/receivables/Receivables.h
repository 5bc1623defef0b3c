#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

// Money work of the receivables screens that needs no window: the order list statement,
// collections and repayments with their receipts, and the print-after-collecting preference.
namespace Receivables
{

// "未收", "欠款", "已收" for "1".."3", "收款状态异常" otherwise.
QString statusText(const QString& skzt);
// "收款", "还款" for "1", "2", "收款类别异常" otherwise.
QString categoryText(const QString& sklb);

// What the browser's filter row asks for.
struct Filter {
    int status = 0; // 0 全部, 1 未收, 2 欠款, 3 已收
    bool byDate = true;
    QDate begin;
    QDate end; // both ends inclusive, on the order date
    QString name; // part of the customer's name, matched literally
    QString plate; // part of a plate of any of the customer's vehicles, matched literally
};

struct Statement {
    QString sql;
    QVariantList params;
};

// The orders of the filter, newest first, empty amounts as 0.
Statement listStatement(const Filter& filter);
// One row over the same orders: N, then the sums HJJE, YSJE, YHJE, SSJE, QKJE, HZJE.
Statement totalsStatement(const Filter& filter);

// The order and its receipts, for the details screen.
Statement orderSummaryStatement(const QString& zdbh);
Statement receiptsStatement(const QString& zdbh);

// Receipt memos: "现金:300;欠款:50" and "现金:30;坏账:20".
QString collectionMemo(const QString& methodName, Money received, Money owed);
QString repaymentMemo(const QString& methodName, Money repaid, Money writtenOff);

// An order is settled when what it owes is covered by what was paid and written off.
inline bool isSettled(Money ysje, Money ssje, Money hzje)
{
    return ysje == ssje + hzje;
}

// Why figures cannot be written: the field to correct (the order's column name) and the message.
struct Problem {
    QString field;
    QString message;
};

// A part of a payment made by a second or third method.
struct Payment {
    QString fkbh;
    Money amount;
};

struct Collection {
    QString zdbh;
    Money ysje; // receivable
    Money yhje; // discount: 应收 + 优惠 is the order's total as the dialog showed it
    Money ssje; // received
    QString fkbh; // payment method, may be empty; it takes what `more` leaves of 实收
    // The same on every try of this collection (Store::newWriteId): a try after a lost connection finds
    // the one committed before and collects nothing twice. Empty: not identified.
    QString writeId = {};
    QList<Payment> more = {}; // the second and third methods
    Money tendered = {}; // 收银: cash handed over, kept with the receipts when above 0
    Money change = {}; // 找零
};

// Each method with its amount, the first method first: what `more` leaves of `total`, then the others
// that carry an amount. A payment of nothing is one part of 0 by the first method.
QList<Payment> paymentParts(const QString& fkbh, Money total, const QList<Payment>& more);
// Why the parts cannot be taken: a second amount without its method, a method twice, amounts past the total.
std::optional<Problem> checkParts(const QString& fkbh, Money total, const QList<Payment>& more);

// 应收 at most the total (优惠 not below 0); 实收 above 0 and at most 应收; an order whose 应收 is 0 is
// collected with 实收 0; the parts as checkParts.
std::optional<Problem> checkCollection(const Collection& c);
// What is left owing (QKJE) and the order's status after the collection: "3" paid in full, else "2".
Money debtAfter(const Collection& c);
QString statusAfter(const Collection& c);

// The order's total the collection was worked out from.
inline Money shownTotal(const Collection& c)
{
    return c.ysje + c.yhje;
}

// Writes the order's amounts and status and its "SK" receipts (one per method, sharing SKPC) in one transaction. Only an order
// still uncollected and at the total the dialog showed is collected, and only figures checkCollection accepts (else its message is
// shown). On failure everything is rolled back, the cause was shown and false is returned.
// `receiptNo` receives the number of the receipt written. Paid with the member-card method, the card
// `cardNo` is debited in the same transaction; a card that cannot pay refuses the whole collection.
bool collect(const Collection& c, QString* receiptNo = nullptr, const QString& cardNo = QString());

struct Repayment {
    QString zdbh;
    Money balance; // the debt the dialog showed; the write is refused if it changed meanwhile
    Money hkje; // repaid now
    Money hzje; // written off now
    QString fkbh; // takes what `more` leaves of 还款
    QString writeId = {}; // as Collection::writeId
    QList<Payment> more = {};
    Money tendered = {};
    Money change = {};
};

// 还款 must be above 0, 坏账 not below 0, and both together at most the balance. A repayment of 0
// is taken only with the whole balance written off.
std::optional<Problem> checkRepayment(const Repayment& r);
// The balance left after the repayment and write-off.
Money debtAfter(const Repayment& r);

// Writes the "HK" receipts (one per method) and adds the repayment and write-off to the order, settling it when
// covered, in one transaction; only figures checkRepayment accepts (else its message is shown).
// On failure everything is rolled back and the cause was shown.
// Paid with the member-card method, card `cardNo` is debited in the same transaction.
bool repay(const Repayment& r, QString* receiptNo = nullptr, bool* settled = nullptr, const QString& cardNo = QString());

// Reverses (红冲) receipt `skbh` with the receipts taken together with it: writes a reversing receipt for each (prefix "HC", category "3", the amounts
// negated, `reason` as its memo, YSKBH naming the receipt) and returns the order's amounts and status
// to what they were before that receipt, in one transaction. Owner only. Refused with a message, and
// nothing written, without a reason, for a reversal, a receipt already reversed, or one that is not the
// latest receipt still in force on its order. Receipts themselves are never changed.
bool reverse(const QString& skbh, const QString& reason, QString* receiptNo = nullptr);

// ---- Print after collecting: KVSet.ini, [KV] SK = "-1" ticked / "0" not ticked.
// The file beside the executable unless a test points elsewhere (an empty path restores it).
QString printSettingsPath();
void setPrintSettingsPath(const QString& path);
// A missing or unreadable value counts as ticked.
bool readPrintPreference();
// A file that cannot be written is left as it is; the preference is then not remembered.
void writePrintPreference(bool print);
// Print a receipt slip (Rep/SK.fr3) after 收费 and 还款: [KV] SJ, the same values; missing reads as not ticked.
bool readReceiptPreference();
void writeReceiptPreference(bool print);

} // namespace Receivables
