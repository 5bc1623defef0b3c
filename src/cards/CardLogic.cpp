/*
 * Keeps membership cards, holding money or counted services, together with the ledger of
 * everything that happens to them. A balance changes only in post(), which writes an HYKLS row and
 * then moves YE in HYK (money) or SYCS in HYKCS (counts); the other operations check their
 * conditions and call it through postValue() or postCount(). Desk operations run inside
 * inTransaction(), which also shows the refusal. payReceipt, syncOrderRedemptions and
 * giveBackDocument open no transaction and only hand back an error text, so their caller must undo
 * everything when they return false. The rest reads the ledger for statements, takings and slips.
 */
#include "cards/CardLogic.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "orders/OrderReport.h"
#include "store/Database.h"
#include "store/Statement.h"

#include <QRegularExpression>
#include <functional>

namespace Cards
{

// An unknown code still gets a text, so a damaged status shows up in messages and on statements
// instead of printing as a blank.
QString statusText(const QString& zt)
{
    if (zt == StatusNormal)
        return QStringLiteral("正常");
    if (zt == StatusLost)
        return QStringLiteral("挂失");
    if (zt == StatusStopped)
        return QStringLiteral("停用");
    if (zt == StatusRefunded)
        return QStringLiteral("已退");
    return QStringLiteral("状态异常");
}

// The enum's number is what HYKLS.LB stores, so renumbering Move would change the meaning of rows
// already written.
QString moveCode(Move move)
{
    return QString::number(int(move));
}

QString moveText(const QString& lb)
{
    // Position is the code minus one: LB "1" reads texts[0], "9" reads texts[8]. A new Move value
    // needs its text at the matching place and a higher upper bound in the test below.
    static const char* const texts[] = { "开卡", "充值", "消费", "核销", "退卡", "过期", "转出", "转入", "退回" };
    bool isNumber = false;
    const int n = lb.toInt(&isNumber);
    if (!isNumber || n < 1 || n > 9)
        return QStringLiteral("类别异常");
    return QString::fromUtf8(texts[n - 1]);
}

// ---------------------------------------------------------------------------------------------

bool parseBonusRules(const QString& text, QVector<BonusRule>* rules, QString* error)
{
    // Starts from an empty list; empty text is valid and leaves no rules. On a refusal the rules
    // read so far stay in the list, so callers must go by the return value.
    rules->clear();
    static const QRegularExpression separators(QStringLiteral("[;；,，\\s]+"));
    // Anchored at both ends and without a sign, so a part must be one whole rule:
    // "充1000送100；充500送30" gives thresholds 1000 and 500, while "充-5送1" is refused.
    static const QRegularExpression rule(QStringLiteral("^充([0-9]+(?:\\.[0-9]+)?)送([0-9]+(?:\\.[0-9]+)?)$"));
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = rule.match(part);
        BonusRule r;
        if (!m.hasMatch() || !Money::parse(m.captured(1), &r.threshold) || !Money::parse(m.captured(2), &r.bonus)
            || r.threshold <= Money()) {
            *error = QStringLiteral("充值赠送规则“%1”无法识别，请写成“充1000送100”，多条用分号隔开").arg(part);
            return false;
        }
        // Thresholds must differ, otherwise the bonus for an amount would depend on the order in
        // which the rules were typed.
        for (const BonusRule& other : *rules)
            if (other.threshold == r.threshold) {
                *error = QStringLiteral("充值赠送规则“充%1”重复").arg(r.threshold.toPlain());
                return false;
            }
        rules->append(r);
    }
    return true;
}

// The highest threshold reached decides, whatever the order of the rules, and its bonus is given
// once. With 500→30 and 1000→100, an amount of 2500 earns 100, 700 earns 30 and 400 earns nothing.
Money bonusFor(const QVector<BonusRule>& rules, Money amount)
{
    const BonusRule* best = nullptr;
    for (const BonusRule& r : rules)
        if (amount >= r.threshold && (!best || r.threshold > best->threshold))
            best = &r;
    return best ? best->bonus : Money();
}

// Returns the refusal text, or an empty string when the rate is acceptable. A missing or empty
// rate is acceptable and means no discount.
QString checkDiscount(const QVariant& rate)
{
    if (rate.isNull() || !rate.isValid() || rate.toString().isEmpty())
        return {};
    Rate r;
    // Typed text goes through the parser so that a non-number can be reported; a value that is
    // already numeric is converted directly.
    if (rate.typeId() == QMetaType::QString) {
        if (!Rate::parse(rate.toString(), &r))
            return QStringLiteral("折扣“%1”不是数字").arg(rate.toString());
    } else {
        r = Rate::fromVariant(rate);
    }
    // Compared in raw units, where Rate::Scale stands for 1: exactly 1 is allowed, zero and
    // anything above 1 are not.
    if (r.raw() <= 0 || r.raw() > Rate::Scale)
        return QStringLiteral("折扣必须大于0且不大于1（0.9即九折）");
    return {};
}

// ---------------------------------------------------------------------------------------------

namespace
{

QString todayText()
{
    return DateText(Clock::today());
}

// Runs `work` in one transaction; a refusal or failure it reports is shown and nothing is kept.
// A card's balance as the log shows it: "120.00", with the counts left on a count card.
QString balanceOf(const QString& hykh)
{
    bool ok = false;
    const QVariant ye = QueryValue(QStringLiteral("SELECT YE FROM HYK WHERE HYKH=?"), { hykh }, &ok);
    // Adds up all services of the card: 3 left of one and 5 of another read as 8. A card without
    // HYKCS rows gives 0 through COALESCE, and the count part of the text is dropped.
    const QVariant counts
        = QueryValue(QStringLiteral("SELECT COALESCE(SUM(SYCS),0) FROM HYKCS WHERE HYKH=?"), { hykh }, &ok);
    QString text = Money::fromVariant(ye).toString();
    if (counts.toLongLong() > 0)
        text += QStringLiteral("，剩余 %1 次").arg(counts.toLongLong());
    return text;
}

// Returns true only after the commit succeeded, so callers may take true as stored. `work` refuses
// by returning false with the reason in its string; where it merely passes on a failed ExecSql the
// string stays empty and a general message takes its place.
bool inTransaction(const std::function<bool(QString*)>& work)
{
    // Cards are the desk's money: whoever may not change data may not move them either.
    if (!Rights::check(Rights::Action::ChangeData))
        return false;
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::show(QStringLiteral("会员卡操作未完成：") + tx.lastError());
        return false;
    }
    QString error;
    if (!work(&error)) {
        tx.rollback();
        Messages::show(error.isEmpty() ? QStringLiteral("会员卡操作未完成，数据未做任何修改") : error);
        return false;
    }
    if (!tx.commit()) {
        Messages::show(QStringLiteral("会员卡操作未完成，数据未做任何修改\n") + tx.lastError());
        return false;
    }
    return true;
}

// What post() needs for one ledger row. postValue() and postCount() fill it by position, so the
// order of the fields must not change without changing both.
struct Entry {
    QString hykh;
    Move move;
    QString xmbh; // empty: a value row
    qint64 delta = 0; // money (raw) on a value row, a count on a count row
    Money skje; // money taken (+) or paid out (-) at the desk
    QString fkbh;
    // The order or receipt the row belongs to, or the other card's number on a transfer.
    // syncOrderRedemptions and giveBackDocument find their rows by it.
    QString ydbh;
    QString bz;
};

const QString kReadFailed = QStringLiteral("读取会员卡失败");

// One ledger row and the balance it changes; a balance never goes below zero.
bool post(const Entry& e, QString* error)
{
    // The empty service number is what selects the money balance; with one set, everything below
    // works on that service's count instead.
    const bool isValue = e.xmbh.isEmpty();
    bool ok = false;
    const QVariant stored = isValue
        ? QueryValue(QStringLiteral("SELECT YE FROM HYK WHERE HYKH=?"), { e.hykh }, &ok)
        : QueryValue(QStringLiteral("SELECT SYCS FROM HYKCS WHERE HYKH=? AND XMBH=?"), { e.hykh, e.xmbh }, &ok);
    // `ok` tells a failed read from a row that is not there: only the second may go on to create a
    // count row.
    if (!ok) {
        *error = kReadFailed;
        return false;
    }
    if (!stored.isValid()) {
        // A count row may be created when counts are added, which is how a newly issued card gets
        // its services. A missing card, or counts taken from a service the card does not have, is
        // refused.
        if (isValue || e.delta < 0) {
            *error = isValue ? QStringLiteral("会员卡 %1 不存在").arg(e.hykh)
                             : QStringLiteral("会员卡 %1 不含项目 %2").arg(e.hykh, e.xmbh);
            return false;
        }
        // Created at zero so that the UPDATE further down finds a row whose SYCS equals `before`.
        if (!ExecSql(QStringLiteral("INSERT INTO HYKCS (HYKH, XMBH, SYCS) VALUES (?, ?, 0)"), { e.hykh, e.xmbh }))
            return false;
    }
    // Both columns hold whole numbers, raw money or counts, so one calculation serves both kinds
    // of row.
    const qint64 before = stored.isValid() ? stored.toLongLong() : 0;
    const qint64 after = before + e.delta;
    // Reaching exactly zero is allowed. From 5 counts, a delta of -5 leaves 0 and passes, while -6
    // would leave -1 and is refused before the ledger row is written.
    if (after < 0) {
        *error = isValue ? QStringLiteral("会员卡 %1 余额不足").arg(e.hykh)
                         : QStringLiteral("会员卡 %1 的项目 %2 剩余次数不足").arg(e.hykh, e.xmbh);
        return false;
    }
    const QString number
        = CreateOrderNum(QStringLiteral("LSBH"), QStringLiteral("HYKLS"), QStringLiteral("LSRQ"), QStringLiteral("HY"));
    if (number.isEmpty())
        return false;
    // The half of the columns that does not apply is stored as NULL, not 0. That keeps "no money
    // balance on this row" apart from "balance of zero", and topUpSlip tests HYE and HCS for null.
    const QVariant none(QMetaType::fromType<qlonglong>());
    const QVariantList amounts = isValue ? QVariantList { e.delta, before, after, none, none, none }
                                         : QVariantList { none, none, none, e.delta, before, after };
    // Six values here, six in `amounts` and four after them must follow the order of the sixteen
    // columns in the INSERT.
    QVariantList params { number, e.hykh, moveCode(e.move), todayText(), DateTimeText(Clock::now()), e.xmbh };
    params << amounts << e.skje.toVariant() << e.fkbh << e.ydbh << e.bz;
    if (!ExecSql(QStringLiteral("INSERT INTO HYKLS (LSBH, HYKH, LB, LSRQ, LSSJ, XMBH, JE, QYE, HYE, CS, QCS, HCS, "
                                "SKJE, FKBH, YDBH, BZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            params))
        return false;
    // The balance moves only from the one its ledger row starts at: a write that went round the
    // program's turn-taking cannot be overwritten unseen.
    Store::CachedStatement st(isValue ? QStringLiteral("UPDATE HYK SET YE=? WHERE HYKH=? AND YE=?")
                                      : QStringLiteral("UPDATE HYKCS SET SYCS=? WHERE HYKH=? AND XMBH=? AND SYCS=?"));
    const QVariantList set = isValue ? QVariantList { after, e.hykh, before } : QVariantList { after, e.hykh, e.xmbh, before };
    if (!st.exec(set)) {
        *error = Store::errorText(st.query().lastError());
        return false;
    }
    // No row changed means the balance is no longer the one read above: read as 5000, meanwhile
    // written as 4000, the condition YE=5000 matches nothing. The ledger row is already inserted
    // by then, so the caller has to roll back on false.
    if (st.query().numRowsAffected() != 1) {
        *error = QStringLiteral("会员卡 %1 的余额刚被另一台电脑改动，本次操作未完成，请重试").arg(e.hykh);
        return false;
    }
    return true;
}

// `delta` is what the card's balance moves by and `skje` what changes hands at the desk, and the
// two often differ. A top-up of 1000 with a bonus of 100 has a delta of 1100 and a skje of 1000.
bool postValue(const QString& hykh, Move move, Money delta, Money skje, const QString& fkbh, const QString& ydbh,
    const QString& bz, QString* error)
{
    return post({ hykh, move, QString(), delta.raw(), skje, fkbh, ydbh, bz }, error);
}

// Count rows carry no desk money and no payment method. The price of a count card goes on a
// separate value row, so a card with three services still counts once in the takings.
bool postCount(const QString& hykh, Move move, const QString& xmbh, qint64 delta, const QString& ydbh,
    const QString& bz, QString* error)
{
    return post({ hykh, move, xmbh, delta, Money(), QString(), ydbh, bz }, error);
}

// In typeItems() `cs` is the number of counts the type grants, in cardCounts() the number still
// left on a card.
struct TypeItem {
    QString xmbh;
    qint64 cs = 0;
};

// The services and counts of a count card's type.
bool typeItems(const QString& klxbh, QVector<TypeItem>* items, QString* error)
{
    DataSet ds;
    if (!OpenQuery(ds, QStringLiteral("SELECT XMBH, CS FROM KLXXM WHERE KLXBH=? ORDER BY ID"), { klxbh })) {
        *error = kReadFailed;
        return false;
    }
    // Cleared only after the query succeeded; on a failed read the caller's list keeps its old
    // content.
    items->clear();
    for (int row = 0; row < ds.rowCount(); ++row)
        items->append({ ds.value(row, 0).toString(), ds.value(row, 1).toLongLong() });
    return true;
}

// What is left of each service on a card.
bool cardCounts(const QString& hykh, QVector<TypeItem>* items, QString* error)
{
    // Services with nothing left are included. replaceCard needs them to carry the card's full
    // list of services over, so the callers that post counts skip zeros themselves.
    DataSet ds;
    if (!OpenQuery(ds, QStringLiteral("SELECT XMBH, SYCS FROM HYKCS WHERE HYKH=? ORDER BY ID"), { hykh })) {
        *error = kReadFailed;
        return false;
    }
    items->clear();
    for (int row = 0; row < ds.rowCount(); ++row)
        items->append({ ds.value(row, 0).toString(), ds.value(row, 1).toLongLong() });
    return true;
}

// readCard() succeeds for a number that does not exist, leaving `exists` false. This turns that
// case into a refusal, so callers can use the fields of `card` without a further test.
bool readOrRefuse(const QString& hykh, Card* card, QString* error)
{
    if (!readCard(hykh, card)) {
        *error = kReadFailed;
        return false;
    }
    if (!card->exists) {
        *error = QStringLiteral("会员卡 %1 不存在").arg(hykh);
        return false;
    }
    return true;
}

QString itemName(const QString& xmbh)
{
    bool ok = false;
    const QVariant v = QueryValue(QStringLiteral("SELECT XMMC FROM XM WHERE XMBH=?"), { xmbh }, &ok);
    // Falls back to the service number, so a message still names something when the service has no
    // name or is gone.
    return v.isValid() && !v.toString().isEmpty() ? v.toString() : xmbh;
}

// Works on a trimmed copy, so the caller has to store the trimmed number too. Otherwise the number
// tested and the number inserted could differ.
bool cardNumberFree(const QString& hykh, QString* error)
{
    const QString number = hykh.trimmed();
    if (number.isEmpty()) {
        *error = QStringLiteral("卡号不能为空值");
        return false;
    }
    if (number.size() > 30) {
        *error = QStringLiteral("卡号不能超过30个字符");
        return false;
    }
    const int n = QueryCount(QStringLiteral("SELECT ID FROM HYK WHERE HYKH=?"), { number });
    // A negative count stands for a failed read and is reported as such, not as a number already
    // taken.
    if (n != 0) {
        *error = n < 0 ? kReadFailed : QStringLiteral("卡号 %1 已存在").arg(number);
        return false;
    }
    return true;
}

// SKJE records money taken or paid at the desk, and a card method brings none there. Leaving the
// method empty is accepted.
bool checkDeskMethod(const QString& fkbh, QString* error)
{
    if (!fkbh.isEmpty() && isCardMethod(fkbh)) {
        *error = QStringLiteral("会员卡的收付款不能选择“会员卡”付款方式");
        return false;
    }
    return true;
}

// `from` lists the statuses the change may start at; in `refusal`, %1 becomes the card number and
// %2 its current status text. The status is read and tested in the same transaction that replaces
// it.
bool changeStatus(const QString& hykh, const QStringList& from, const QString& to, const QString& refusal)
{
    return inTransaction([&](QString* error) {
        Card card;
        if (!readOrRefuse(hykh, &card, error))
            return false;
        if (!from.contains(card.zt)) {
            *error = refusal.arg(hykh, statusText(card.zt));
            return false;
        }
        return ExecSql(QStringLiteral("UPDATE HYK SET ZT=? WHERE HYKH=?"), { to, hykh });
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool readCard(const QString& hykh, Card* card)
{
    *card = Card();
    DataSet ds;
    // The type is joined with LEFT JOIN, so a card whose type no longer exists is still read, only
    // without kind, rates and validity. Code that depends on the kind then refuses it.
    if (!OpenQuery(ds,
            QStringLiteral("SELECT H.HYKH, H.KHBH, H.KLXBH, H.YE, H.YXQ, H.ZT, T.KLB, T.FWZK, T.PJZK, T.YXTS "
                           "FROM HYK AS H LEFT JOIN KLX AS T ON T.KLXBH=H.KLXBH WHERE H.HYKH=?"),
            { hykh }))
        return false;
    // An unknown number is no failure: the result is true with `exists` false and the other fields
    // at their defaults, hykh included.
    if (ds.isEmpty())
        return true;
    card->exists = true;
    card->hykh = ds.text(QStringLiteral("HYKH"));
    card->khbh = ds.text(QStringLiteral("KHBH"));
    card->klxbh = ds.text(QStringLiteral("KLXBH"));
    card->ye = Money::fromVariant(ds.value(QStringLiteral("YE")));
    // An absent or unreadable date becomes an invalid QDate, which isExpired() takes as a card
    // that does not run out.
    card->yxq = QDate::fromString(ds.text(QStringLiteral("YXQ")), QStringLiteral("yyyy-MM-dd"));
    card->zt = ds.text(QStringLiteral("ZT"));
    card->klb = ds.text(QStringLiteral("KLB"));
    card->fwzk = ds.value(QStringLiteral("FWZK"));
    card->pjzk = ds.value(QStringLiteral("PJZK"));
    card->yxts = ds.value(QStringLiteral("YXTS")).toInt();
    return true;
}

// The last day still counts: a card valid to the 31st is usable on the 31st and expired on the
// 1st. The queries in dueForExpiry and redeemableCards draw the line at the same day and must
// change together with this.
bool isExpired(const Card& card, const QDate& today)
{
    return card.yxq.isValid() && today > card.yxq;
}

// An empty result means the card may be used. Status is tested before expiry, and a status not
// known here is refused, so a new status code blocks the card until it is handled.
QString unusableReason(const Card& card, const QDate& today)
{
    if (!card.exists)
        return QStringLiteral("会员卡 %1 不存在").arg(card.hykh);
    if (card.zt == StatusLost)
        return QStringLiteral("会员卡 %1 已挂失，不能使用").arg(card.hykh);
    if (card.zt == StatusStopped)
        return QStringLiteral("会员卡 %1 已停用，不能使用").arg(card.hykh);
    if (card.zt == StatusRefunded)
        return QStringLiteral("会员卡 %1 已退卡，不能使用").arg(card.hykh);
    if (card.zt != StatusNormal)
        return QStringLiteral("会员卡 %1 状态异常，不能使用").arg(card.hykh);
    if (isExpired(card, today))
        return QStringLiteral("会员卡 %1 已于 %2 过期，不能使用").arg(card.hykh, DateText(card.yxq));
    return {};
}

QString suggestCardNumber()
{
    DataSet ds;
    // At a fixed length of eight, text order equals numeric order, so the first all-digit number
    // is the largest. The range still lets through mixed numbers such as "1234AB78", which is why
    // several rows are fetched and the loop skips those that do not parse.
    if (!OpenQuery(ds,
            QStringLiteral("SELECT HYKH FROM HYK WHERE length(HYKH)=8 AND HYKH>='00000000' AND HYKH<='99999999' "
                           "ORDER BY HYKH DESC LIMIT 50")))
        return {};
    qint64 largest = 0;
    for (int row = 0; row < ds.rowCount(); ++row) {
        bool isNumber = false;
        const qint64 n = ds.value(row, 0).toString().toLongLong(&isNumber);
        // toLongLong also accepts a leading sign, so the first character is tested on its own.
        if (isNumber && ds.value(row, 0).toString().at(0).isDigit()) {
            largest = n;
            break;
        }
    }
    // Padded to eight digits: after 41 comes "00000042", and with no such cards yet "00000001".
    // After 99999999 nothing is suggested, since nine digits would fall outside the pattern
    // searched above.
    return largest >= 99999999 ? QString() : QStringLiteral("%1").arg(largest + 1, 8, 10, QLatin1Char('0'));
}

bool issueCard(const Issue& issue)
{
    // Issuing needs two rights: this one, and the right to change data, which inTransaction()
    // tests.
    if (!Rights::check(Rights::Action::Collect)) // a card is sold for money
        return false;
    const auto work = [&](QString* error) {
        const QString hykh = issue.hykh.trimmed();
        if (!cardNumberFree(hykh, error))
            return false;
        if (issue.khbh.isEmpty()) {
            *error = QStringLiteral("客户名称不能为空值");
            return false;
        }
        if (QueryCount(QStringLiteral("SELECT ID FROM KH WHERE KHBH=?"), { issue.khbh }) != 1) {
            *error = QStringLiteral("客户 %1 不存在").arg(issue.khbh);
            return false;
        }
        // Zero is allowed, so a card can be issued without payment.
        if (issue.paid < Money()) {
            *error = QStringLiteral("收款金额不能小于0");
            return false;
        }
        if (!checkDeskMethod(issue.fkbh, error))
            return false;
        DataSet type;
        if (!OpenQuery(type, QStringLiteral("SELECT KLB, CZGZ, YXTS FROM KLX WHERE KLXBH=?"), { issue.klxbh })) {
            *error = kReadFailed;
            return false;
        }
        if (type.isEmpty()) {
            *error = QStringLiteral("卡类型不能为空值");
            return false;
        }
        const QString klb = type.text(QStringLiteral("KLB"));
        // A type without a positive number of days stores NULL, which means the card never expires
        // and dueForExpiry leaves it out.
        const int days = type.value(QStringLiteral("YXTS")).toInt();
        const QVariant yxq
            = days > 0 ? QVariant(DateText(Clock::today().addDays(days))) : QVariant(QMetaType::fromType<QString>());
        // The card starts at zero and gets its opening balance through post(), so its first ledger
        // row runs from 0 to that amount. The row must exist before then, because post() reads and
        // updates it.
        if (!ExecSql(QStringLiteral("INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, YXQ, ZT, FKRQ, YKH, BZ) "
                                    "VALUES (?, ?, ?, 0, ?, ?, ?, '', ?)"),
                { hykh, issue.khbh, issue.klxbh, yxq, StatusNormal, todayText(), issue.bz }))
            return false;
        if (klb == KindValue) {
            QVector<BonusRule> rules;
            if (!parseBonusRules(type.text(QStringLiteral("CZGZ")), &rules, error))
                return false;
            const Money bonus = issue.paid > Money() ? bonusFor(rules, issue.paid) : Money();
            const QString memo
                = bonus.isZero() ? QString() : QStringLiteral("充%1送%2").arg(issue.paid.toPlain(), bonus.toPlain());
            return postValue(hykh, Move::Issue, issue.paid + bonus, issue.paid, issue.fkbh, QString(), memo, error);
        }
        // The card row is already inserted at this point; the refusal relies on the rollback in
        // inTransaction() to remove it.
        if (klb != KindCount) {
            *error = QStringLiteral("卡类型的类别异常，不能发卡");
            return false;
        }
        QVector<TypeItem> items;
        if (!typeItems(issue.klxbh, &items, error))
            return false;
        if (items.isEmpty()) {
            *error = QStringLiteral("此次卡类型还没有服务项目，不能发卡");
            return false;
        }
        // This row moves no balance. It is there to record the money taken and its payment method,
        // which the count rows below leave empty.
        if (!postValue(hykh, Move::Issue, Money(), issue.paid, issue.fkbh, QString(), QString(), error))
            return false;
        for (const TypeItem& it : items)
            if (!postCount(hykh, Move::Issue, it.xmbh, it.cs, QString(), QString(), error))
                return false;
        return true;
    };
    // The audit entry is written inside the same transaction, so card and entry are kept or
    // dropped together. It comes after `work` because balanceOf() has to read the new balance for
    // the text.
    return inTransaction([&](QString* error) {
        return work(error)
            && Audit::record(QString::fromUtf8(Audit::CardChange), issue.hykh.trimmed(),
                QStringLiteral("开卡：客户 %1，卡类型 %2，收款 %3，余额 → %4")
                    .arg(issue.khbh, issue.klxbh, issue.paid.toString(), balanceOf(issue.hykh.trimmed())));
    });
}

bool topUp(const QString& hykh, Money amount, const QString& fkbh)
{
    if (!Rights::check(Rights::Action::Collect))
        return false;
    // Taken before the transaction and used only for the audit text; post() reads the balance it
    // calculates with itself.
    const QString before = balanceOf(hykh);
    const auto work = [&](QString* error) {
        if (amount <= Money()) {
            *error = QStringLiteral("充值金额必须大于0");
            return false;
        }
        Card card;
        if (!readOrRefuse(hykh, &card, error))
            return false;
        // unusableReason() tests the status before the expiry date, so for a card that is not
        // normal it returns the matching text and never an empty one.
        if (card.zt != StatusNormal) {
            // An expired card may be renewed; a lost, stopped or refunded one may not take money.
            *error = unusableReason(card, Clock::today());
            return false;
        }
        if (!checkDeskMethod(fkbh, error))
            return false;
        // The rules are read from the card's type at each top-up, so a change to the type's rules
        // applies to cards already issued.
        if (card.klb == KindValue) {
            bool ok = false;
            const QVariant text = QueryValue(QStringLiteral("SELECT CZGZ FROM KLX WHERE KLXBH=?"), { card.klxbh }, &ok);
            QVector<BonusRule> rules;
            if (!ok || !parseBonusRules(text.toString(), &rules, error)) {
                // A failed parse has already put its own text in `error`; only the failed read
                // still needs one.
                if (!ok)
                    *error = kReadFailed;
                return false;
            }
            const Money bonus = bonusFor(rules, amount);
            const QString memo
                = bonus.isZero() ? QString() : QStringLiteral("充%1送%2").arg(amount.toPlain(), bonus.toPlain());
            return postValue(hykh, Move::TopUp, amount + bonus, amount, fkbh, QString(), memo, error);
        }
        if (card.klb != KindCount) {
            *error = QStringLiteral("会员卡 %1 的卡类型不存在，不能充值").arg(hykh);
            return false;
        }
        // The type's present list of services is added to what is left: 3 left plus 10 granted
        // makes 13. A service added to the type after the card was issued gets its HYKCS row from
        // post().
        QVector<TypeItem> items;
        if (!typeItems(card.klxbh, &items, error))
            return false;
        if (items.isEmpty()) {
            *error = QStringLiteral("此次卡类型还没有服务项目，不能充值");
            return false;
        }
        if (!postValue(hykh, Move::TopUp, Money(), amount, fkbh, QString(), QString(), error))
            return false;
        for (const TypeItem& it : items)
            if (!postCount(hykh, Move::TopUp, it.xmbh, it.cs, QString(), QString(), error))
                return false;
        // With a validity of 365 days, a card that has 10 days left is extended to 375 days from
        // today, an expired one to 365. For a type without a validity the date stays as it is.
        if (card.yxts > 0) {
            // Renewed from today, or from the end of a validity not yet used up.
            const QDate from = card.yxq.isValid() && card.yxq > Clock::today() ? card.yxq : Clock::today();
            return ExecSql(
                QStringLiteral("UPDATE HYK SET YXQ=? WHERE HYKH=?"), { DateText(from.addDays(card.yxts)), hykh });
        }
        return true;
    };
    return inTransaction([&](QString* error) {
        return work(error)
            && Audit::record(QString::fromUtf8(Audit::CardChange), hykh,
                QStringLiteral("充值：收款 %1，余额 %2 → %3").arg(amount.toString(), before, balanceOf(hykh)));
    });
}

Money refundLimit(const Card& card)
{
    // A value card can return at most its present balance, which includes bonuses credited to it.
    if (card.klb == KindValue)
        return card.ye;
    // What was paid into this card and the cards it replaced.
    Money paid;
    QString number = card.hykh;
    // Follows YKH, which replaceCard sets to the number of the card replaced: 500 paid into the
    // old card and 100 into the new one give 600. Transfer rows have no SKJE, so nothing is
    // counted twice. The bound on hops ends the loop should the numbers ever form a circle.
    for (int hop = 0; hop < 50 && !number.isEmpty(); ++hop) {
        bool ok = false;
        paid += Money::fromVariant(
            QueryValue(QStringLiteral("SELECT COALESCE(SUM(SKJE),0) FROM HYKLS WHERE HYKH=?"), { number }, &ok));
        // On a failed read the limit becomes zero, so a partial sum is never offered as
        // refundable.
        if (!ok)
            return Money();
        number = QueryValue(QStringLiteral("SELECT YKH FROM HYK WHERE HYKH=?"), { number }, &ok).toString();
    }
    // Earlier payouts are negative SKJE and lower the sum; the limit itself never goes below zero.
    return paid > Money() ? paid : Money();
}

bool mayRefund()
{
    return Rights::can(Rights::Action::RefundCard);
}

bool refund(const QString& hykh, Money paidBack, const QString& fkbh)
{
    if (!Rights::check(Rights::Action::RefundCard))
        return false;
    const QString before = balanceOf(hykh);
    const auto work = [&](QString* error) {
        Card card;
        if (!readOrRefuse(hykh, &card, error))
            return false;
        // Only a card already refunded is turned away. Lost, stopped and expired cards can still
        // be refunded.
        if (card.zt == StatusRefunded) {
            *error = QStringLiteral("会员卡 %1 已退卡").arg(hykh);
            return false;
        }
        if (paidBack < Money()) {
            *error = QStringLiteral("退款金额不能小于0");
            return false;
        }
        // The limit is worked out before any posting, while the card still has its balance and the
        // ledger does not yet hold this payout.
        const Money limit = refundLimit(card);
        if (paidBack > limit) {
            *error = QStringLiteral("退款金额不能大于 %1 元").arg(moneyText(limit));
            return false;
        }
        if (!checkDeskMethod(fkbh, error))
            return false;
        // The whole balance leaves the card even when less is paid out: with 500 on it and 450
        // returned, the row has JE -500 and SKJE -450. It is posted for a zero balance too, since
        // on a count card it is the row that records the payout.
        if (!postValue(hykh, Move::Refund, -card.ye, -paidBack, fkbh, QString(), QString(), error))
            return false;
        QVector<TypeItem> left;
        if (!cardCounts(hykh, &left, error))
            return false;
        for (const TypeItem& it : left)
            if (it.cs > 0 && !postCount(hykh, Move::Refund, it.xmbh, -it.cs, QString(), QString(), error))
                return false;
        // Set last, after balance and counts are at zero. The new status is what makes a second
        // refund fail at the test above.
        return ExecSql(QStringLiteral("UPDATE HYK SET ZT=? WHERE HYKH=?"), { StatusRefunded, hykh });
    };
    return inTransaction([&](QString* error) {
        return work(error)
            && Audit::record(QString::fromUtf8(Audit::CardChange), hykh,
                QStringLiteral("退卡：退款 %1，余额 %2 → %3").arg(paidBack.toString(), before, balanceOf(hykh)));
    });
}

// This and the three functions below form two pairs, normal to lost and normal to stopped, each
// with its way back. A lost card must be cleared before it can be stopped, and none of them
// accepts a refunded card.
bool reportLoss(const QString& hykh)
{
    return changeStatus(hykh, { StatusNormal }, StatusLost, QStringLiteral("会员卡 %1 的状态是“%2”，不能挂失"));
}

bool cancelLoss(const QString& hykh)
{
    return changeStatus(hykh, { StatusLost }, StatusNormal, QStringLiteral("会员卡 %1 的状态是“%2”，不能解挂"));
}

bool stopCard(const QString& hykh)
{
    return changeStatus(hykh, { StatusNormal }, StatusStopped, QStringLiteral("会员卡 %1 的状态是“%2”，不能停用"));
}

bool restartCard(const QString& hykh)
{
    return changeStatus(hykh, { StatusStopped }, StatusNormal, QStringLiteral("会员卡 %1 的状态是“%2”，不能启用"));
}

bool replaceCard(const QString& oldHykh, const QString& newHykh)
{
    return inTransaction([&](QString* error) {
        Card old;
        if (!readOrRefuse(oldHykh, &old, error))
            return false;
        // A lost card may be replaced without clearing the loss first; the new card starts as
        // normal.
        if (old.zt != StatusNormal && old.zt != StatusLost) {
            *error = QStringLiteral("会员卡 %1 的状态是“%2”，不能补卡").arg(oldHykh, statusText(old.zt));
            return false;
        }
        const QString number = newHykh.trimmed();
        if (!cardNumberFree(number, error))
            return false;
        // Customer, type, expiry date and note are copied from the old row, so the replacement
        // does not extend the validity. The balance starts at zero for the transfer below, and YKH
        // receives the old number, which refundLimit follows.
        if (!ExecSql(QStringLiteral("INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, YXQ, ZT, FKRQ, YKH, BZ) "
                                    "SELECT ?, KHBH, KLXBH, 0, YXQ, ?, ?, HYKH, BZ FROM HYK WHERE HYKH=?"),
                { number, StatusNormal, todayText(), oldHykh }))
            return false;
        // Two rows that cancel out, for example -120 on the old card and +120 on the new, each
        // naming the other card in YDBH. SKJE is zero because no money passes the desk.
        if (!postValue(oldHykh, Move::TransferOut, -old.ye, Money(), QString(), number, QString(), error)
            || !postValue(number, Move::TransferIn, old.ye, Money(), QString(), oldHykh, QString(), error))
            return false;
        QVector<TypeItem> left;
        if (!cardCounts(oldHykh, &left, error))
            return false;
        for (const TypeItem& it : left) {
            // The new card covers the same services even where nothing is left.
            if (!ExecSql(QStringLiteral("INSERT INTO HYKCS (HYKH, XMBH, SYCS) VALUES (?, ?, 0)"), { number, it.xmbh }))
                return false;
            // Services with nothing left need no ledger rows; their zero row on the new card is
            // already in place.
            if (it.cs > 0
                && (!postCount(oldHykh, Move::TransferOut, it.xmbh, -it.cs, number, QString(), error)
                    || !postCount(number, Move::TransferIn, it.xmbh, it.cs, oldHykh, QString(), error)))
                return false;
        }
        // The old card ends as stopped with nothing on it, whether it was normal or lost before.
        return ExecSql(QStringLiteral("UPDATE HYK SET ZT=? WHERE HYKH=?"), { StatusStopped, oldHykh });
    });
}

bool expireCard(const QString& hykh)
{
    return inTransaction([&](QString* error) {
        Card card;
        if (!readOrRefuse(hykh, &card, error))
            return false;
        // A lost card can expire like a normal one. The texts are chosen in the same order as the
        // tests, so the last one is reached only by a card that has not run out yet.
        if (card.zt == StatusRefunded || card.zt == StatusStopped || !isExpired(card, Clock::today())) {
            *error = card.zt == StatusRefunded ? QStringLiteral("会员卡 %1 已退卡").arg(hykh)
                : card.zt == StatusStopped     ? QStringLiteral("会员卡 %1 已停用").arg(hykh)
                                               : QStringLiteral("会员卡 %1 尚未过期").arg(hykh);
            return false;
        }
        // An expiry has no desk money to record, so a zero balance needs no row here, unlike in
        // refund().
        if (!card.ye.isZero()
            && !postValue(hykh, Move::Expiry, -card.ye, Money(), QString(), QString(), QString(), error))
            return false;
        QVector<TypeItem> left;
        if (!cardCounts(hykh, &left, error))
            return false;
        for (const TypeItem& it : left)
            if (it.cs > 0 && !postCount(hykh, Move::Expiry, it.xmbh, -it.cs, QString(), QString(), error))
                return false;
        return ExecSql(QStringLiteral("UPDATE HYK SET ZT=? WHERE HYKH=?"), { StatusStopped, hykh });
    });
}

// Dates are stored as yyyy-MM-dd text, so comparing them as text follows the calendar. A failed
// read also gives an empty list; pass `ok` to tell it from a day with nothing due.
QStringList dueForExpiry(const QDate& today, bool* ok)
{
    DataSet ds;
    const bool opened = OpenQuery(ds,
        QStringLiteral("SELECT HYKH FROM HYK WHERE YXQ IS NOT NULL AND YXQ<>'' AND YXQ<? AND ZT IN (?, ?) ORDER BY YXQ, HYKH"),
        { DateText(today), StatusNormal, StatusLost });
    if (ok)
        *ok = opened;
    QStringList out;
    for (int row = 0; opened && row < ds.rowCount(); ++row)
        out << ds.value(row, 0).toString();
    return out;
}

bool expireDueCards(int* done)
{
    *done = 0;
    bool ok = false;
    const QStringList due = dueForExpiry(Clock::today(), &ok);
    if (!ok)
        return false;
    // Each card has its own transaction. If the third one fails, the first two stay expired and
    // *done is 2; a later run takes up the rest, because expired cards are stopped by then and no
    // longer listed.
    for (const QString& hykh : due) {
        if (!expireCard(hykh))
            return false;
        ++*done;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

bool payReceipt(const QString& hykh, Money amount, const QString& skbh, QString* error)
{
    // Runs in the caller's transaction and tests no right of its own. The receipt number goes into
    // YDBH, so giveBackDocument can find the payment again by it.
    Card card;
    if (!readOrRefuse(hykh.trimmed(), &card, error))
        return false;
    const QString reason = unusableReason(card, Clock::today());
    if (!reason.isEmpty()) {
        *error = reason;
        return false;
    }
    if (card.klb != KindValue) {
        *error = QStringLiteral("会员卡 %1 不是储值卡，不能用于付款").arg(card.hykh);
        return false;
    }
    if (amount <= Money()) {
        *error = QStringLiteral("会员卡付款金额必须大于0");
        return false;
    }
    // post() would refuse this as well, but only here can the message name both the balance and
    // the amount due.
    if (card.ye < amount) {
        *error = QStringLiteral("会员卡 %1 余额不足：余额 %2 元，本次需付 %3 元")
                     .arg(card.hykh, moneyText(card.ye), moneyText(amount));
        return false;
    }
    // Posted under the number as stored, not as typed. SKJE is zero because the money was already
    // recorded when it was paid into the card; entering it again would count it twice in
    // cardTakings.
    return postValue(card.hykh, Move::Payment, -amount, Money(), QString(), skbh, QString(), error);
}

QString Redeemable::text() const
{
    QString t = QStringLiteral("%1 %2 剩%3次").arg(hykh, klxmc).arg(left);
    if (yxq.isValid())
        t += QStringLiteral(" 有效期至") + yxq.toString(Qt::ISODate);
    return t;
}

bool redeemableCards(const QString& khbh, const QString& xmbh, QVector<Redeemable>* out, QString* error)
{
    out->clear();
    DataSet ds;
    // Lists the cards that unusableReason would let through for this service with at least one
    // count left. Cards that run out soonest come first and those without an end date last, so the
    // counts about to lapse are offered first.
    if (!OpenQuery(ds,
            QStringLiteral("SELECT H.HYKH, T.KLXMC, C.SYCS, H.YXQ FROM HYK AS H "
                           "JOIN HYKCS AS C ON C.HYKH=H.HYKH LEFT JOIN KLX AS T ON T.KLXBH=H.KLXBH "
                           "WHERE H.KHBH=? AND C.XMBH=? AND C.SYCS>0 AND H.ZT=? AND T.KLB=? "
                           "AND (H.YXQ IS NULL OR H.YXQ='' OR H.YXQ>=?) "
                           "ORDER BY CASE WHEN H.YXQ IS NULL OR H.YXQ='' THEN 1 ELSE 0 END, H.YXQ, H.HYKH"),
            { khbh, xmbh, StatusNormal, KindCount, DateText(Clock::today()) })) {
        *error = kReadFailed;
        return false;
    }
    for (int r = 0; r < ds.rowCount(); ++r)
        out->append({ ds.value(r, 0).toString(), ds.value(r, 1).toString(), ds.value(r, 2).toLongLong(),
            QDate::fromString(ds.value(r, 3).toString().left(10), Qt::ISODate) });
    return true;
}

bool syncOrderRedemptions(const QString& zdbh, QString* error)
{
    // Compares what the order's lines ask for with what the ledger shows as already used for it,
    // and posts only the difference. Saving an unchanged order therefore posts nothing, and
    // lowering a line from 3 to 2 gives 1 back.
    DataSet wanted;
    DataSet taken;
    // A few grouped rows each: read whole, without looking for a way to read them by pages.
    wanted.setFetchMode(DataSet::FetchMode::All);
    taken.setFetchMode(DataSet::FetchMode::All);
    // LEAST and PART look at single lines because a sum can hide them: quantities 3 and -1 add up
    // to 2, and 1.5 twice adds up to 3, yet both are refused. PRICED counts lines that still have
    // an amount, as a service paid with a count must not be charged too.
    if (!OpenQuery(wanted,
            // Quantities are held in hundredths; a line without one is a single service.
            QStringLiteral("SELECT HYKH, XMBH, SUM(COALESCE(SL,%1)) AS N, MIN(COALESCE(SL,%1)) AS LEAST, "
                           "SUM(CASE WHEN COALESCE(JE,0)<>0 THEN 1 ELSE 0 END) AS PRICED, "
                           "SUM(CASE WHEN COALESCE(SL,%1) % %1 <> 0 THEN 1 ELSE 0 END) AS PART "
                           "FROM WXL WHERE ZDBH=? AND COALESCE(HYKH,'')<>'' GROUP BY HYKH, XMBH")
                .arg(Quantity::Scale),
            { zdbh })
        || !OpenQuery(taken,
            QStringLiteral("SELECT HYKH, XMBH, -SUM(CS) AS N FROM HYKLS WHERE YDBH=? AND LB IN (?, ?) "
                           "AND COALESCE(XMBH,'')<>'' GROUP BY HYKH, XMBH"),
            { zdbh, moveCode(Move::Redemption), moveCode(Move::GiveBack) })) {
        *error = kReadFailed;
        return false;
    }
    using Key = QPair<QString, QString>;
    // Keyed by card and service, wanted minus taken. A line that was removed appears only in
    // `taken` and ends up negative, which gives its counts back.
    QMap<Key, qint64> diff;
    for (int row = 0; row < wanted.rowCount(); ++row) {
        const Key key { wanted.value(row, 0).toString(), wanted.value(row, 1).toString() };
        if (wanted.value(row, QStringLiteral("PRICED")).toLongLong() > 0) {
            *error = QStringLiteral("用会员卡 %1 抵扣的项目金额必须为0").arg(key.first);
            return false;
        }
        if (wanted.value(row, QStringLiteral("LEAST")).toLongLong() <= 0) {
            *error = QStringLiteral("用会员卡 %1 抵扣的项目数量必须大于0").arg(key.first);
            return false;
        }
        if (wanted.value(row, QStringLiteral("PART")).toLongLong() > 0) {
            *error = QStringLiteral("用会员卡 %1 抵扣的项目数量必须是整数").arg(key.first);
            return false;
        }
        // The division leaves no remainder, since every line was found to be a whole quantity: 200
        // hundredths are 2 counts.
        diff[key] += wanted.value(row, QStringLiteral("N")).toLongLong() / Quantity::Scale;
    }
    // Redemptions are stored as negative counts and returns as positive ones, so the query turns
    // the sign: -3 and +1 read as 2 still used.
    for (int row = 0; row < taken.rowCount(); ++row)
        diff[{ taken.value(row, 0).toString(), taken.value(row, 1).toString() }] -= taken.value(row, 2).toLongLong();

    // Give back first, so moving a line from one card to another never needs both at once.
    for (auto it = diff.cbegin(); it != diff.cend(); ++it)
        if (it.value() < 0
            && !postCount(it.key().first, Move::GiveBack, it.key().second, -it.value(), zdbh, QString(), error))
            return false;
    // Only cards that need more counts than before are tested. An order whose redemption stays the
    // same or shrinks can thus be saved even after its card has expired or been reported lost.
    for (auto it = diff.cbegin(); it != diff.cend(); ++it) {
        if (it.value() <= 0)
            continue;
        const QString& hykh = it.key().first;
        const QString& xmbh = it.key().second;
        Card card;
        if (!readOrRefuse(hykh, &card, error))
            return false;
        const QString reason = unusableReason(card, Clock::today());
        if (!reason.isEmpty()) {
            *error = reason;
            return false;
        }
        if (card.klb != KindCount) {
            *error = QStringLiteral("会员卡 %1 不是次卡，不能抵扣项目").arg(hykh);
            return false;
        }
        bool ok = false;
        // Read ahead of post() so that the refusal can give the service's name and both numbers;
        // the balance is still tested again there.
        const QVariant left
            = QueryValue(QStringLiteral("SELECT SYCS FROM HYKCS WHERE HYKH=? AND XMBH=?"), { hykh, xmbh }, &ok);
        if (!ok) {
            *error = kReadFailed;
            return false;
        }
        if (!left.isValid()) {
            *error = QStringLiteral("会员卡 %1 不含项目“%2”").arg(hykh, itemName(xmbh));
            return false;
        }
        if (left.toLongLong() < it.value()) {
            *error = QStringLiteral("会员卡 %1 的项目“%2”只剩 %3 次，本单要用 %4 次")
                         .arg(hykh, itemName(xmbh))
                         .arg(left.toLongLong())
                         .arg(it.value());
            return false;
        }
        if (!postCount(hykh, Move::Redemption, xmbh, -it.value(), zdbh, QString(), error))
            return false;
    }
    return true;
}

bool giveBackDocument(const QString& ydbh, QString* error)
{
    // Reverses the net effect of a receipt or an order by adding rows, never by deleting any. Card
    // transfers also fill YDBH, but the LB conditions leave them out.
    DataSet value;
    DataSet counts;
    const QVariantList params { ydbh, moveCode(Move::Payment), moveCode(Move::GiveBack) };
    if (!OpenQuery(value,
            QStringLiteral("SELECT HYKH, SUM(JE) FROM HYKLS WHERE YDBH=? AND LB IN (?, ?) AND COALESCE(XMBH,'')='' "
                           "GROUP BY HYKH"),
            params)
        || !OpenQuery(counts,
            QStringLiteral("SELECT HYKH, XMBH, SUM(CS) FROM HYKLS WHERE YDBH=? AND LB IN (?, ?) "
                           "AND COALESCE(XMBH,'')<>'' GROUP BY HYKH, XMBH"),
            { ydbh, moveCode(Move::Redemption), moveCode(Move::GiveBack) })) {
        *error = kReadFailed;
        return false;
    }
    for (int row = 0; row < value.rowCount(); ++row) {
        const Money net = Money::fromVariant(value.value(row, 1));
        // Only what is still out is returned: a payment of -200 with 50 already given back nets to
        // -150, so 150 goes back. Afterwards the net is 0, and a second call posts nothing.
        if (net < Money()
            && !postValue(
                value.value(row, 0).toString(), Move::GiveBack, -net, Money(), QString(), ydbh, QString(), error))
            return false;
    }
    for (int row = 0; row < counts.rowCount(); ++row) {
        const qint64 net = counts.value(row, 2).toLongLong();
        if (net < 0
            && !postCount(counts.value(row, 0).toString(), Move::GiveBack, counts.value(row, 1).toString(), -net, ydbh,
                QString(), error))
            return false;
    }
    return true;
}

// A method number not found in FKFS counts as not being a card method.
bool isCardMethod(const QString& fkbh)
{
    bool ok = false;
    const QVariant v = QueryValue(QStringLiteral("SELECT COALESCE(HYK,0) FROM FKFS WHERE FKBH=?"), { fkbh }, &ok);
    return ok && v.toInt() == 1;
}

bool orderDiscount(const Card& card, const QString& zdbh, Money* discount)
{
    *discount = Money();
    DataSet ds;
    // Grouped by the kind of item because a card type has one rate for services and another for
    // parts. Lines of any other kind get no discount.
    if (!OpenQuery(ds,
            QStringLiteral("SELECT X.XMLX, COALESCE(SUM(L.JE),0) FROM WXL AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
                           "WHERE L.ZDBH=? GROUP BY X.XMLX"),
            { zdbh }))
        return false;
    for (int row = 0; row < ds.rowCount(); ++row) {
        const QString type = ds.value(row, 0).toString();
        const QVariant rate = type == QStringLiteral("服务") ? card.fwzk
            : type == QStringLiteral("配件")                 ? card.pjzk
                                                             : QVariant();
        // A rate that is missing or out of range gives no discount for that group, and the rest of
        // the order is still calculated.
        if (rate.isNull() || !rate.isValid() || !checkDiscount(rate).isEmpty())
            continue;
        // The discount is the sum less the rounded reduced price: 200 at 0.9 becomes 180, so 20 is
        // added. Rounding happens once per group, not per line. Lines redeemed with a count card
        // have an amount of zero and add nothing.
        const Money sum = Money::fromVariant(ds.value(row, 1));
        *discount += sum - roundToFen(applyRate(Quantity::fromUnits(1), sum, Rate::fromVariant(rate)));
    }
    return true;
}

bool statementData(const QString& hykh, QVector<Report::DataSource>* sources)
{
    using K = Store::Kind;
    sources->clear();
    DataSet gs;
    DataSet card;
    DataSet counts;
    DataSet ledger;
    // The field kinds are named before the queries run, so that amounts are treated as money and
    // not as bare integers.
    card.setFieldKind(QStringLiteral("YE"), K::Money);
    counts.setFieldKind(QStringLiteral("SYCS"), K::Integer);
    for (const char* f : { "JE", "QYE", "HYE", "SKJE" })
        ledger.setFieldKind(QString::fromLatin1(f), K::Money);
    for (const char* f : { "CS", "QCS", "HCS" })
        ledger.setFieldKind(QString::fromLatin1(f), K::Integer);
    // The queries run in turn and stop at the first that fails; no source is added unless all four
    // were read.
    const bool opened = OpenQuery(gs, QStringLiteral("SELECT GSMC, DH, LXR, DZ FROM GS WHERE GSBH = '00001'"))
        && OpenQuery(card,
            QStringLiteral("SELECT H.HYKH, K.KHMC, K.DH, T.KLXMC, T.KLB, H.YE, H.YXQ, H.ZT, H.FKRQ, H.YKH, H.BZ "
                           "FROM HYK AS H LEFT JOIN KH AS K ON K.KHBH=H.KHBH LEFT JOIN KLX AS T ON T.KLXBH=H.KLXBH "
                           "WHERE H.HYKH=?"),
            { hykh })
        && OpenQuery(counts,
            QStringLiteral("SELECT C.XMBH, X.XMMC, C.SYCS FROM HYKCS AS C LEFT JOIN XM AS X ON X.XMBH=C.XMBH "
                           "WHERE C.HYKH=? ORDER BY C.ID"),
            { hykh })
        && OpenQuery(ledger,
            QStringLiteral("SELECT L.LSBH, L.LSRQ, L.LSSJ, L.LB, L.XMBH, X.XMMC, L.JE, L.QYE, L.HYE, L.CS, L.QCS, L.HCS, "
                           "L.SKJE, F.FKMC, L.YDBH, L.BZ FROM HYKLS AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
                           "LEFT JOIN FKFS AS F ON F.FKBH=L.FKBH WHERE L.HYKH=? ORDER BY L.ID"),
            { hykh });
    if (!opened)
        return false;
    // An unknown card is not a query failure, so it needs its own message.
    if (card.isEmpty()) {
        Messages::show(QStringLiteral("会员卡 %1 不存在").arg(hykh));
        return false;
    }
    using namespace StatementSet;
    sources->append(Report::fromDataSet(Company, gs,
        { QStringLiteral("GSMC=公司名称"), QStringLiteral("DH=电话"), QStringLiteral("LXR=联系人"),
            QStringLiteral("DZ=地址") }));
    Report::DataSource c = Report::fromDataSet(StatementSet::Card, card,
        { QStringLiteral("HYKH=卡号"), QStringLiteral("KHMC=客户名称"), QStringLiteral("DH=电话"),
            QStringLiteral("KLXMC=卡类型"), QStringLiteral("KLB=卡类别"), QStringLiteral("YE=余额"),
            QStringLiteral("YXQ=有效期至"), QStringLiteral("ZT=状态"), QStringLiteral("FKRQ=发卡日期"),
            QStringLiteral("YKH=原卡号"), QStringLiteral("BZ=备注") });
    // Codes print as the desk reads them.
    const int zt = c.column(QStringLiteral("ZT"));
    for (auto& row : c.rows)
        row[zt] = statusText(row[zt].toString());
    // Appending copies the source, so the status texts have to be in its rows before this point.
    // The same holds for the ledger's move texts below.
    sources->append(c);
    sources->append(Report::fromDataSet(Counts, counts,
        { QStringLiteral("XMBH=项目编号"), QStringLiteral("XMMC=项目名称"), QStringLiteral("SYCS=剩余次数") }));
    Report::DataSource l = Report::fromDataSet(Ledger, ledger,
        { QStringLiteral("LSBH=流水号"), QStringLiteral("LSRQ=日期"), QStringLiteral("LSSJ=时间"),
            QStringLiteral("LB=类别"), QStringLiteral("XMBH=项目编号"), QStringLiteral("XMMC=项目名称"),
            QStringLiteral("JE=金额"), QStringLiteral("QYE=变动前余额"), QStringLiteral("HYE=变动后余额"),
            QStringLiteral("CS=次数"), QStringLiteral("QCS=变动前次数"), QStringLiteral("HCS=变动后次数"),
            QStringLiteral("SKJE=收付金额"), QStringLiteral("FKMC=付款方式"), QStringLiteral("YDBH=单号"),
            QStringLiteral("BZ=备注") });
    const int lb = l.column(QStringLiteral("LB"));
    for (auto& row : l.rows)
        row[lb] = moveText(row[lb].toString());
    sources->append(l);
    return true;
}

bool statementHtml(const QString& templateText, const QString& hykh, Report::Result* result)
{
    // When the card cannot be read, *result is left untouched.
    QVector<Report::DataSource> sources;
    if (!statementData(hykh, &sources))
        return false;
    Report::Engine engine = Report::orderEngine();
    for (const Report::DataSource& s : sources)
        engine.addDataSource(s);
    *result = engine.render(templateText);
    return true;
}

QMap<QString, Money> cardTakings(const QDate& from, const QDate& to, bool* ok)
{
    QMap<QString, Money> out;
    DataSet ds;
    // Sums desk money by payment method, both end days included: 1000 taken and 300 refunded in
    // cash give 700. Card payments, transfers and expiries have a SKJE of zero and drop out, while
    // rows without a method are gathered under the empty key.
    const bool opened = OpenQuery(ds,
        QStringLiteral("SELECT COALESCE(FKBH,''), SUM(SKJE) FROM HYKLS WHERE LSRQ>=? AND LSRQ<=? "
                       "AND COALESCE(SKJE,0)<>0 GROUP BY COALESCE(FKBH,'')"),
        { DateText(from), DateText(to) });
    if (ok)
        *ok = opened;
    for (int row = 0; opened && row < ds.rowCount(); ++row)
        out.insert(ds.value(row, 0).toString(), Money::fromVariant(ds.value(row, 1)));
    return out;
}

void installOrderParticipants()
{
    // Count cards named on the lines are used, or given back, with the order; and all of it when the
    // order goes.
    Orders::Participant p;
    p.name = QStringLiteral("cards");
    p.rank = 20;
    // The reason may come back empty when only a database write failed inside post(), so a general
    // one is filled in for the order's own message.
    p.save = [](Orders::OrderSave& save, QString* why) {
        if (syncOrderRedemptions(save.zdbh, why))
            return true;
        if (why->isEmpty())
            *why = QStringLiteral("会员卡抵扣未完成");
        return false;
    };
    // The order's number is the YDBH its redemptions were posted under, so this returns exactly
    // what the order still holds.
    p.remove = [](Orders::OrderRemoval& removal, QString* why) { return giveBackDocument(removal.zdbh, why); };
    Orders::registerParticipant(p);

    Orders::CardRedemption r;
    // True as soon as one card exists, whatever its status.
    r.inUse = [] { return QueryValue(QStringLiteral("SELECT 1 FROM HYK LIMIT 1")).isValid(); };
    r.cards = [](const QString& khbh, const QString& xmbh, QVector<Orders::LineCard>* out, QString* error) {
        QVector<Redeemable> cards;
        if (!redeemableCards(khbh, xmbh, &cards, error))
            return false;
        // Cleared only once the cards were read, so a failure leaves the list as it was.
        out->clear();
        for (const Redeemable& c : cards)
            out->append({ c.hykh, c.text() });
        return true;
    };
    Orders::setCardRedemption(r);
}

bool topUpSlip(const QString& hykh, Pos::Slip* slip, bool* cash)
{
    DataSet q;
    for (const char* f : { "JE", "SKJE", "HYE" })
        q.setFieldKind(QString::fromLatin1(f), Store::Kind::Money);
    // Takes the newest top-up row by ID, so the slip has to be made before another top-up of the
    // same card is posted.
    if (!OpenQuery(q,
            QStringLiteral("SELECT L.LSBH, L.LSSJ, L.JE, L.SKJE, L.HYE, L.HCS, (SELECT FKMC FROM FKFS WHERE FKBH=L.FKBH) AS FKMC,"
                           " (SELECT K.KHMC FROM HYK AS C JOIN KH AS K ON K.KHBH=C.KHBH WHERE C.HYKH=L.HYKH) AS KHMC,"
                           " (SELECT GSMC FROM GS WHERE GSBH='00001') AS GSMC, (SELECT DH FROM GS WHERE GSBH='00001') AS DH"
                           " FROM HYKLS AS L WHERE L.HYKH=? AND L.LB=? ORDER BY L.ID DESC LIMIT 1"),
            { hykh, moveCode(Move::TopUp) })
        || q.isEmpty())
        return false;
    const auto v = [&](const char* f) { return q.value(0, QString::fromLatin1(f)); };
    const Money paid = Money::fromVariant(v("SKJE"));
    const Money credited = Money::fromVariant(v("JE"));
    slip->shop = v("GSMC").toString();
    slip->phone = v("DH").toString();
    slip->title = QStringLiteral("会员卡充值收据");
    // The first 16 characters of an ISO time stop at the minutes; the T between date and time
    // becomes a blank.
    slip->info = { { QStringLiteral("流水号"), v("LSBH").toString() },
        { QStringLiteral("时间"), v("LSSJ").toString().left(16).replace(QLatin1Char('T'), QLatin1Char(' ')) },
        { QStringLiteral("卡号"), hykh } };
    if (!v("KHMC").toString().isEmpty())
        slip->info << Pos::Field { QStringLiteral("持卡人"), v("KHMC").toString() };
    slip->totals = { { QStringLiteral("充值金额"), paid.toGrouped(2) } };
    // The part credited beyond what was paid is the bonus: 1100 credited for 1000 paid prints 100.
    // Without a bonus the line is left out.
    if (credited > paid)
        slip->totals << Pos::Field { QStringLiteral("赠送金额"), (credited - paid).toGrouped(2) };
    const QString method = v("FKMC").toString();
    // A general word stands in when the row has no payment method or its method is gone from FKFS.
    slip->payment = { { method.isEmpty() ? QStringLiteral("付款") : method, paid.toGrouped(2) } };
    if (!v("HYE").isNull())
        slip->payment << Pos::Field { QStringLiteral("卡内余额"), Money::fromVariant(v("HYE")).toGrouped(2) };
    if (!v("HCS").isNull() && v("HCS").toInt() > 0)
        slip->payment << Pos::Field { QStringLiteral("剩余次数"), v("HCS").toString() };
    slip->operatorName = Rights::currentUser();
    // *cash below goes by the method's name, so renaming a cash method to something without “现金”
    // changes the result.
    slip->qr = hykh;
    *cash = method.contains(QStringLiteral("现金"));
    return true;
}

} // namespace Cards
