#pragma once

#include "pos/Receipt.h"

#include "core/Money.h"
#include "orders/ReportEngine.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// Member cards without windows: card types, cards and their ledger. A card's balance (HYK.YE) and
// its remaining counts (HYKCS.SYCS) only ever change together with a ledger row (HYKLS) that records
// the change with the figure before and after, so every balance is the sum of its ledger.
namespace Cards
{

// ---- Stored codes.
// KLX.KLB, stored as shown, like the item types.
inline const QString KindValue = QStringLiteral("储值卡");
inline const QString KindCount = QStringLiteral("次卡"); // also sold as 套餐卡

// HYK.ZT
inline const QString StatusNormal = QStringLiteral("1"); // 正常
inline const QString StatusLost = QStringLiteral("2"); // 挂失
inline const QString StatusStopped = QStringLiteral("3"); // 停用
inline const QString StatusRefunded = QStringLiteral("4"); // 已退
QString statusText(const QString& zt);

// HYKLS.LB
enum class Move { Issue = 1, TopUp, Payment, Redemption, Refund, Expiry, TransferOut, TransferIn, GiveBack };
QString moveCode(Move move);
QString moveText(const QString& lb);

// ---- Card types.
// "充1000送100;充2000送300": a top-up of at least the first figure gets the second as a bonus.
struct BonusRule {
    Money threshold;
    Money bonus;
};
// Rules separated by ";", "；", ",", "，" or blanks; an empty text is no rule. False with a message.
bool parseBonusRules(const QString& text, QVector<BonusRule>* rules, QString* error);
// The bonus of the highest rule the amount reaches; zero when none.
Money bonusFor(const QVector<BonusRule>& rules, Money amount);
// Why a discount factor typed on a card type cannot be kept (empty: it can); empty text is no discount.
QString checkDiscount(const QVariant& rate);

// ---- Cards.
struct Card {
    bool exists = false;
    QString hykh, khbh, klxbh, klb, zt;
    Money ye;
    QDate yxq; // null: never expires
    QVariant fwzk, pjzk; // discount factors of the type; empty: none
    int yxts = 0; // validity of the type in days; 0: none
};
// False after a shown failure; a card that does not exist comes back with exists false.
bool readCard(const QString& hykh, Card* card);
bool isExpired(const Card& card, const QDate& today);
// Why the card cannot pay or redeem today; empty when it can.
QString unusableReason(const Card& card, const QDate& today);
// The next free card number suggested for a new card: eight digits above the largest numeric one.
QString suggestCardNumber();

// Every operation below runs in its own transaction. A refusal (bad input, a card that may not be
// used) or a failure is shown as a message and nothing is written; true when it was written.
struct Issue {
    QString hykh; // typed card number
    QString khbh;
    QString klxbh;
    Money paid; // money taken: first top-up of a stored-value card, price of a count card
    QString fkbh;
    QString bz;
};
bool issueCard(const Issue& issue);
// Stored value: amount plus the type's bonus. Count card: the type's counts again, validity renewed.
bool topUp(const QString& hykh, Money amount, const QString& fkbh);
// The most that may be paid back: the balance of a stored-value card, what was paid into a count card.
Money refundLimit(const Card& card);
// Takes everything off the card, pays `paidBack` out and marks it 已退. Owner only: see mayRefund().
bool refund(const QString& hykh, Money paidBack, const QString& fkbh);
// Whether the current user may refund a card.
bool mayRefund();
bool reportLoss(const QString& hykh); // 正常 -> 挂失
bool cancelLoss(const QString& hykh); // 挂失 -> 正常
bool stopCard(const QString& hykh); // 正常 -> 停用
bool restartCard(const QString& hykh); // 停用 -> 正常
// A new card for a lost (or damaged) one: the balance and counts move over, the old card is stopped.
bool replaceCard(const QString& oldHykh, const QString& newHykh);
// Writes off what is left on a card past its validity and stops it.
bool expireCard(const QString& hykh);
// The cards still in use (正常, 挂失) whose validity ended before `today`.
QStringList dueForExpiry(const QDate& today, bool* ok = nullptr);
// Expires every card dueForExpiry() names, each in its own transaction; *done counts those written.
// False when one could not be (its message was shown); the ones before it stay expired.
bool expireDueCards(int* done);

// ---- Inside the caller's transaction: false with *error; the caller rolls back and shows it.
// Pays `amount` of collection receipt `skbh` from a stored-value card.
bool payReceipt(const QString& hykh, Money amount, const QString& skbh, QString* error);
// Makes the card counts used by the order's lines (WXL.HYKH) match its lines as now written: new or
// grown redemptions are taken from the cards, dropped or shrunk ones given back.
// A count card of the customer that can redeem the item today.
struct Redeemable {
    QString hykh;
    QString klxmc;
    qint64 left = 0;
    QDate yxq; // null: never expires
    QString text() const; // "10000001 洗车十次卡 剩3次 有效期至2027-06-30"
};
// Soonest-expiring first. False after a failed read (error set).
bool redeemableCards(const QString& khbh, const QString& xmbh, QVector<Redeemable>* out, QString* error);

bool syncOrderRedemptions(const QString& zdbh, QString* error);
// Gives back everything taken from any card under document `ydbh` (an order's redemptions, a
// receipt's payment).
bool giveBackDocument(const QString& ydbh, QString* error);

// Whether the payment method pays from a member card.
bool isCardMethod(const QString& fkbh);
// The card's discount on the order's lines by item type (services, parts), rounded to the fen.
// False after a shown failure.
bool orderDiscount(const Card& card, const QString& zdbh, Money* discount);

// The data sets a card statement is printed from: 公司资料, 会员卡 (one row), 剩余次数 (count cards) and
// 会员卡流水 (every movement, oldest first). False after a shown failure or when the card does not exist.
namespace StatementSet
{
inline const QString Company = QStringLiteral("公司资料");
inline const QString Card = QStringLiteral("会员卡");
inline const QString Counts = QStringLiteral("剩余次数");
inline const QString Ledger = QStringLiteral("会员卡流水");
} // namespace StatementSet
bool statementData(const QString& hykh, QVector<Report::DataSource>* sources);
// The statement of card `hykh` filled into `templateText` (HTML escaped, MoneyToCn available).
bool statementHtml(const QString& templateText, const QString& hykh, Report::Result* result);

// Money taken at the desk for cards between two days (both included), by payment method code:
// issues and top-ups add, refunds subtract. For the takings report.
QMap<QString, Money> cardTakings(const QDate& from, const QDate& to, bool* ok = nullptr);

// Takes part in the order save and deletion, and offers the order editor its count-card redemption.
void installOrderParticipants();

// The receipt printer's slip of the card's latest top-up (流水, amount paid, bonus, method, balance after);
// false when there is none to print (shown when it failed). `cash` tells whether it was paid in cash.
bool topUpSlip(const QString& hykh, Pos::Slip* slip, bool* cash);

} // namespace Cards
