#include "receivables/Receivables.h"

#include "cards/CardLogic.h"
#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QFileInfo>
#include <QSettings>

namespace Receivables
{

namespace
{

using Names = QList<QPair<QString, QString>>;

// Each code with the name people know it by, and the name of a code that is none of them.
const Names& statusNames()
{
    // The order of the entries matters: whereClause takes filter status n as entry n-1, so 1 finds
    // 未收, 2 finds 欠款 and 3 finds 已收.
    static const Names names = { { OrderStatus::Uncollected, QStringLiteral("未收") },
        { OrderStatus::Owing, QStringLiteral("欠款") }, { OrderStatus::Paid, QStringLiteral("已收") } };
    return names;
}
const Names& kindNames()
{
    static const Names names
        = { { ReceiptKind::Collection, QStringLiteral("收款") }, { ReceiptKind::Repayment, QStringLiteral("还款") },
              { ReceiptKind::Reversal, QStringLiteral("红冲") } };
    return names;
}
const QString kUnknownStatus = QStringLiteral("收款状态异常");
const QString kUnknownKind = QStringLiteral("收款类别异常");

QString nameOf(const Names& names, const QString& code, const QString& unknown)
{
    for (const auto& [c, name] : names)
        if (c == code)
            return name;
    return unknown;
}

// The same naming in SQL, over `column`; the codes and names are the program's own, not typed input.
QString caseSql(const QString& column, const Names& names, const QString& unknown)
{
    // Names go into the SQL text unescaped, so none may contain an apostrophe. A NULL column
    // matches no WHEN and gets the ELSE name, as an empty code does in nameOf.
    QString sql = QStringLiteral("CASE ") + column;
    for (const auto& [code, name] : names)
        sql += QStringLiteral(" WHEN '%1' THEN '%2'").arg(code, name);
    return sql + QStringLiteral(" ELSE '%1' END").arg(unknown);
}

} // namespace

QString statusText(const QString& skzt)
{
    return nameOf(statusNames(), skzt, kUnknownStatus);
}

QString categoryText(const QString& sklb)
{
    return nameOf(kindNames(), sklb, kUnknownKind);
}

namespace
{

// A settled order with debt written off is shown as 坏账, not as paid.
QString statusCase()
{
    return QStringLiteral("CASE WHEN W.SKZT='%1' AND COALESCE(W.HZJE,0)>0 THEN '坏账' ELSE %2 END")
        .arg(OrderStatus::Paid, caseSql(QStringLiteral("W.SKZT"), statusNames(), kUnknownStatus));
}

// Until it is collected, what is receivable on an order is its total.
QString receivableSql()
{
    return QStringLiteral("CASE WHEN W.SKZT='%1' THEN COALESCE(W.HJJE,0) ELSE COALESCE(W.YSJE,0) END")
        .arg(OrderStatus::Uncollected);
}

// The conditions shared by the list and its totals.
QString whereClause(const Filter& f, QVariantList* params)
{
    // The always-true start lets every condition begin with AND. Parameters are appended in the
    // order of their question marks, so a new condition must add its text and its value at the
    // same place. A status outside the list, such as 0, adds no condition.
    QString where = QStringLiteral(" WHERE 1=1");
    if (f.status >= 1 && f.status <= int(statusNames().size())) {
        where += QStringLiteral(" AND W.SKZT=?");
        *params << statusNames().at(f.status - 1).first;
    }
    if (f.byDate) {
        // ZDRQ is a date without time, so both ends are whole days.
        where += QStringLiteral(" AND W.ZDRQ>=? AND W.ZDRQ<=?");
        *params << DateText(f.begin) << DateText(f.end);
    }
    // The customers come from their own small tables first, so orders are found through their index.
    // With a date range the date index is the better way in: "|| ''" keeps the customer index out.
    const QString customer = f.byDate ? QStringLiteral("W.KHBH || ''") : QStringLiteral("W.KHBH");
    // Blanks alone add no condition. totalsStatement trims in the same way to choose its table; if
    // the two tests differed, a customer condition could reach the daily totals, which are kept by
    // day and status only.
    const QString name = f.name.trimmed();
    if (!name.isEmpty()) {
        where += QStringLiteral(" AND %1 IN (SELECT KH.KHBH FROM KH WHERE KH.KHMC %2 ? ESCAPE '\\')")
                     .arg(customer, Store::likeOperator());
        *params << LikeContains(name);
    }
    const QString plate = f.plate.trimmed();
    if (!plate.isEmpty()) {
        // Any vehicle of the order's customer, not only the order's own; the customer row must exist.
        // The plates are scanned once, each match's customer looked up: not every customer's vehicles.
        where += QStringLiteral(" AND %1 IN (SELECT CL.KHBH FROM CL JOIN KH ON KH.KHBH=CL.KHBH "
                                "WHERE CL.CPHM %2 ? ESCAPE '\\')")
                     .arg(customer, Store::likeOperator());
        *params << LikeContains(plate);
    }
    return where;
}

} // namespace

Statement listStatement(const Filter& filter)
{
    Statement st;
    st.sql = QStringLiteral("SELECT W.ID AS ID, W.ZDBH AS ZDBH, W.KHBH AS KHBH, K.KHMC AS KHMC, "
                            "(SELECT CPHM FROM CL WHERE CL.KHBH=W.KHBH AND CL.CLBH=W.CLBH) AS CPHM, "
                            "W.BZ AS BZ, W.SKZT AS SKZT, %1 AS SKZTC, "
                            "COALESCE(W.HJJE,0) AS HJJE, %2 AS YSJE, COALESCE(W.YHJE,0) AS YHJE, "
                            "COALESCE(W.SSJE,0) AS SSJE, COALESCE(W.QKJE,0) AS QKJE, COALESCE(W.HZJE,0) AS HZJE, "
                            "W.ZDSJ AS ZDSJ "
                            "FROM WX AS W LEFT JOIN KH AS K ON K.KHBH=W.KHBH")
                 .arg(statusCase(), receivableSql());
    st.sql += whereClause(filter, &st.params);
    st.sql += QStringLiteral(" ORDER BY W.ID DESC");
    return st;
}

Statement totalsStatement(const Filter& filter)
{
    Statement st;
    if (filter.name.trimmed().isEmpty() && filter.plate.trimmed().isEmpty()) {
        // Status and days only: the totals kept per day and status add up to the same figures
        // without reading every order.
        st.sql = QStringLiteral("SELECT COALESCE(SUM(W.N),0) AS N, COALESCE(SUM(W.HJJE),0) AS HJJE, "
                                "COALESCE(SUM(%1),0) AS YSJE, COALESCE(SUM(W.YHJE),0) AS YHJE, "
                                "COALESCE(SUM(W.SSJE),0) AS SSJE, COALESCE(SUM(W.QKJE),0) AS QKJE, "
                                "COALESCE(SUM(W.HZJE),0) AS HZJE FROM WXTJ AS W")
                     .arg(receivableSql());
    } else {
        st.sql
            = QStringLiteral("SELECT COUNT(*) AS N, COALESCE(SUM(W.HJJE),0) AS HJJE, COALESCE(SUM(%1),0) AS YSJE, "
                             "COALESCE(SUM(W.YHJE),0) AS YHJE, COALESCE(SUM(W.SSJE),0) AS SSJE, "
                             "COALESCE(SUM(W.QKJE),0) AS QKJE, COALESCE(SUM(W.HZJE),0) AS HZJE FROM WX AS W")
                  .arg(receivableSql());
    }
    st.sql += whereClause(filter, &st.params);
    return st;
}

Statement orderSummaryStatement(const QString& zdbh)
{
    // Unlike the list, this returns the amounts as stored, so an order without collection figures
    // gives NULL rather than 0. An unknown order number gives no row.
    return { QStringLiteral(
                 "SELECT K.KHMC AS KHMC, (SELECT CPHM FROM CL WHERE CL.KHBH=W.KHBH AND CL.CLBH=W.CLBH) AS CPHM, "
                 "W.BZ AS BZ, W.ZDSJ AS ZDSJ, W.ZDBH AS ZDBH, %1 AS SKZT, "
                 "W.HJJE AS HJJE, W.YSJE AS YSJE, W.YHJE AS YHJE, W.SSJE AS SSJE, "
                 "W.QKJE AS QKJE, W.HZJE AS HZJE "
                 "FROM WX AS W LEFT JOIN KH AS K ON K.KHBH=W.KHBH WHERE W.ZDBH=?")
                 .arg(statusCase()),
        { zdbh } };
}

Statement receiptsStatement(const QString& zdbh)
{
    // In the order the receipts were recorded.
    return { QStringLiteral("SELECT S.SKBH AS SKBH, S.SK AS SK, S.QK AS QK, S.HZ AS HZ, "
                            "(SELECT FKMC FROM FKFS WHERE FKFS.FKBH=S.FKBH) AS FKMC, S.BZ AS BZ, S.SKSJ AS SKSJ, "
                            "%1 AS SKLB, S.SKRBH AS SKRBH FROM SK AS S WHERE S.YDBH=? ORDER BY S.ID")
                 .arg(caseSql(QStringLiteral("S.SKLB"), kindNames(), kUnknownKind)),
        { zdbh } };
}

QString collectionMemo(const QString& methodName, Money received, Money owed)
{
    // The method name may be empty when no payment method was chosen; the text then starts with
    // the colon.
    return methodName + QLatin1Char(':') + received.toPlain() + QStringLiteral(";欠款:") + owed.toPlain();
}

QString repaymentMemo(const QString& methodName, Money repaid, Money writtenOff)
{
    return methodName + QLatin1Char(':') + repaid.toPlain() + QStringLiteral(";坏账:") + writtenOff.toPlain();
}

namespace
{

// The payment method's name; empty when none matches. False after a shown failure.
bool methodName(const QString& fkbh, QString* name)
{
    // A null value alone cannot tell a missing method from a failed query, so ok carries the
    // failure. A missing method is no error here and gives an empty name.
    bool ok = false;
    const QVariant v = QueryValue(QStringLiteral("SELECT FKMC FROM FKFS WHERE FKBH=?"), { fkbh }, &ok);
    *name = v.isNull() ? QString() : v.toString();
    return ok;
}

// The payment method chosen must not have been deleted meanwhile; it is kept from deletion until the
// write commits. False after a message.
bool methodExists(const QString& fkbh)
{
    // No method chosen is allowed, so an empty code passes without a query.
    if (fkbh.isEmpty())
        return true;
    bool ok = false;
    const QVariant id
        = QueryValue(QStringLiteral("SELECT ID FROM FKFS WHERE FKBH=?") + Store::shareRowsClause(), { fkbh }, &ok);
    // A valid query without a row means the method is gone and gets its own message. When the
    // query itself failed, nothing more is shown here.
    if (ok && !id.isValid())
        Messages::show(QStringLiteral("付款方式“%1”已被删除，请重新选择付款方式").arg(fkbh));
    return ok && id.isValid();
}

// Who takes the money: the signed-in user; '' while the program runs without users.
QString operatorName()
{
    const QString user = Rights::currentUser();
    return user.isEmpty() ? QStringLiteral("") : user;
}

struct ReceiptRow {
    QString number;
    Money sk;
    Money qk;
    QVariant hz;
    QString fkbh;
    QString memo;
};

// One receipt of a payment, one per method, each naming the first as its group (SKPC) and the signed-in
// user who took the money; the cash tendered and the change are kept on the first. Written as soon as
// it is numbered, so that the next number follows it.
bool insertReceipt(const QString& zdbh, const QString& sklb, const ReceiptRow& r, const QString& group,
    Money tendered, Money change)
{
    const bool cash = r.number == group && tendered > Money();
    return ExecSql(QStringLiteral("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB, SKSJ, SKRBH, BZ, SKPC, "
                                  "SYJE, ZLJE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { r.number, DateText(Clock::today()), zdbh, r.sk.toVariant(), r.qk.toVariant(), r.hz, r.fkbh, sklb,
            DateTimeText(Clock::now()), operatorName(), r.memo, group, cash ? tendered.toVariant() : QVariant(),
            cash ? change.toVariant() : QVariant() });
}

} // namespace

namespace
{
// Two decimals, or as many as it takes to tell the two amounts apart.
QString amountText(Money m)
{
    return m.raw() % 100 ? m.toGrouped(4) : moneyText(m);
}
} // namespace

QList<Payment> paymentParts(const QString& fkbh, Money total, const QList<Payment>& more)
{
    Money others;
    QList<Payment> rest;
    for (const Payment& p : more)
        if (!p.amount.isZero()) {
            others += p.amount;
            rest << p;
        }
    QList<Payment> parts;
    if (!(total - others).isZero() || rest.isEmpty())
        parts << Payment { fkbh, total - others };
    return parts + rest;
}

std::optional<Problem> checkParts(const QString& fkbh, Money total, const QList<Payment>& more)
{
    const char* const ordinal[] = { "第二", "第三", "第四" };
    Money others;
    for (int i = 0; i < more.size(); ++i) {
        const Payment& p = more.at(i);
        const QString field = QStringLiteral("FKJE%1").arg(i + 2);
        if (p.amount < Money())
            return Problem { field, QStringLiteral("%1种付款方式的金额不能小于0，请检查！").arg(QString::fromUtf8(ordinal[qMin(i, 2)])) };
        if (!p.amount.isZero() && p.fkbh.isEmpty())
            return Problem { QStringLiteral("FKSBH%1").arg(i + 2),
                QStringLiteral("请选择%1种付款方式，或把它的金额改为0").arg(QString::fromUtf8(ordinal[qMin(i, 2)])) };
        others += p.amount;
    }
    if (others > total)
        return Problem { QStringLiteral("FKJE2"),
            QStringLiteral("第二、第三种付款方式的金额合计 %1 元大于 %2 元，请改小！").arg(moneyText(others), moneyText(total)) };
    const QList<Payment> parts = paymentParts(fkbh, total, more);
    for (int i = 0; i < parts.size(); ++i)
        for (int j = i + 1; j < parts.size(); ++j)
            if (parts.at(i).fkbh == parts.at(j).fkbh)
                return Problem { QStringLiteral("FKSBH2"), QStringLiteral("同一种付款方式只能选一次，请检查付款方式！") };
    return std::nullopt;
}

std::optional<Problem> checkCollection(const Collection& c)
{
    // 应收 above the total would be stored as a negative discount.
    if (c.yhje < Money())
        return Problem { QStringLiteral("YSJE"), QStringLiteral("应收金额 %1 元大于合计金额 %2 元：应收不能大于合计，请改小应收！")
                                                 .arg(amountText(c.ysje), amountText(shownTotal(c))) };
    // Nothing to take on an order of 0 (warranty rework, a full discount): it is closed with 实收 0.
    if (c.ssje < Money() || (c.ssje.isZero() && !c.ysje.isZero()))
        return Problem { QStringLiteral("SSJE"), QStringLiteral("实收金额不能等于小于0，输入错误，请检查！") };
    if (c.ssje > c.ysje)
        return Problem { QStringLiteral("SSJE"), QStringLiteral("实收金额 %1 元大于应收金额 %2 元：实收不能大于应收，请改小实收或改大应收！")
                                                 .arg(amountText(c.ssje), amountText(c.ysje)) };
    return checkParts(c.fkbh, c.ssje, c.more);
}

Money debtAfter(const Collection& c)
{
    // Not negative once checkCollection has passed: 450 due and 300 received leave 150.
    return c.ysje - c.ssje;
}

QString statusAfter(const Collection& c)
{
    // Equal amounts mean paid, which also covers an order with 0 due and 0 received: it is closed
    // at once and never owes.
    return c.ssje == c.ysje ? OrderStatus::Paid : OrderStatus::Owing;
}

std::optional<Problem> checkRepayment(const Repayment& r)
{
    const QString notPositive = QStringLiteral("本次还款必须大于0，输入错误，请检查！");
    if (r.hkje < Money())
        return Problem { QStringLiteral("HKJE"), notPositive };
    if (r.hzje < Money())
        return Problem { QStringLiteral("HZJE"), QStringLiteral("坏账金额必须大于等于0，输入错误，请检查！") };
    if (r.balance < r.hkje + r.hzje)
        return Problem { QStringLiteral("HKJE"),
            QStringLiteral("本次还款+坏账金额不能大于欠款余额,请正确输入本次还款") };
    // Nothing repaid is only a whole write-off: the debt is closed, not nibbled at.
    if (r.hkje.isZero() && r.hzje.isZero())
        return Problem { QStringLiteral("HKJE"), notPositive };
    if (r.hkje.isZero() && r.hzje != r.balance)
        return Problem { QStringLiteral("HZJE"),
            QStringLiteral("本次还款为0时只能把欠款余额%1元全部作为坏账核销，请检查坏账金额").arg(moneyText(r.balance)) };
    return checkParts(r.fkbh, r.hkje, r.more);
}

Money debtAfter(const Repayment& r)
{
    return r.balance - r.hkje - r.hzje;
}

namespace
{

// The same write committed on a try before the connection went: its receipt is told and given back, and
// nothing is written again. False when the write is still to be made (or the check failed: `*failed`).
bool doneBefore(Store::Transaction& tx, const QString& writeId, QString* receiptNo, bool* failed)
{
    bool done = false;
    QString number;
    *failed = !tx.claimWrite(writeId, QString(), &done, &number);
    if (*failed || !done)
        return false;
    if (receiptNo)
        *receiptNo = number;
    Messages::info(QStringLiteral("这笔款项在连接断开前已经记账（收据 %1），没有重复记账").arg(number));
    return true;
}

} // namespace

bool collect(const Collection& c, QString* receiptNo, const QString& cardNo)
{
    if (!Rights::check(Rights::Action::Collect))
        return false;
    if (const auto problem = checkCollection(c)) {
        Messages::show(problem->message);
        return false;
    }
    const Money qkje = debtAfter(c);
    const QString failed = QStringLiteral("收款未完成，数据未做任何修改");
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::error(failed + QLatin1Char('\n') + tx.lastError());
        return false;
    }
    bool claimFailed = false;
    if (doneBefore(tx, c.writeId, receiptNo, &claimFailed))
        return true;
    if (claimFailed) {
        Messages::error(failed + QLatin1Char('\n') + tx.lastError());
        return false;
    }
    // A second copy of the program, or a stale list, must not collect the same order twice.
    DataSet order;
    if (!OpenQuery(order,
            QStringLiteral("SELECT SKZT, COALESCE(HJJE,0) AS HJJE FROM WX WHERE ZDBH=?") + Store::lockRowsClause(),
            { c.zdbh }))
        return false;
    if (order.isEmpty()) {
        Messages::show(QStringLiteral("维修单 %1 已不存在，收款未完成").arg(c.zdbh));
        return false;
    }
    if (order.text(QStringLiteral("SKZT")) != OrderStatus::Uncollected) {
        Messages::show(QStringLiteral("维修单 %1 的收款状态已改变，不能再次收款，请重新搜索").arg(c.zdbh));
        return false;
    }
    // Nor close it at a total another copy has changed since the dialog showed it.
    const Money total = order.money(QStringLiteral("HJJE"));
    if (total != shownTotal(c)) {
        Messages::show(QStringLiteral("维修单 %1 的合计金额已由 %2 变为 %3（此单刚被修改过），收款未完成，请重新收款")
                           .arg(c.zdbh, amountText(shownTotal(c)), amountText(total)));
        return false;
    }
    const QList<Payment> parts = paymentParts(c.fkbh, c.ssje, c.more);
    bool byCard = false;
    for (const Payment& p : parts) {
        if (!methodExists(p.fkbh))
            return false;
        byCard = byCard || Cards::isCardMethod(p.fkbh);
    }
    // A discount above the shop's limit is for whoever has the right; a card's own discount is its rule.
    if (!Rights::can(Rights::Action::BigDiscount)) {
        Money allowed = Money::fromRaw(total.raw() * Rights::discountLimitPercent() / 100);
        Cards::Card card;
        Money cardDiscount;
        if (byCard && !cardNo.trimmed().isEmpty() && Cards::readCard(cardNo.trimmed(), &card)
            && Cards::orderDiscount(card, c.zdbh, &cardDiscount) && cardDiscount > allowed)
            allowed = cardDiscount;
        if (c.yhje > allowed) {
            Messages::show(QStringLiteral("优惠 %1 元超过合计的 %2%（%3 元），%4")
                               .arg(moneyText(c.yhje))
                               .arg(Rights::discountLimitPercent())
                               .arg(moneyText(allowed), Rights::refusalText(Rights::Action::BigDiscount)));
            return false;
        }
    }

    const bool written
        = ExecSql(QStringLiteral("UPDATE WX SET YSJE=?, YHJE=?, SSJE=?, QKJE=?, SKZT=?, BBH=COALESCE(BBH,0)+1 WHERE ZDBH=?"),
            { c.ysje.toVariant(), c.yhje.toVariant(), c.ssje.toVariant(), qkje.toVariant(), statusAfter(c), c.zdbh });
    // One receipt per method, each leaving the debt as it stands after it; the last leaves the order's.
    QList<ReceiptRow> rows;
    bool done = written;
    Money owed = c.ysje;
    for (const Payment& p : parts) {
        QString name;
        const QString number = done
            ? CreateOrderNum(QStringLiteral("SKBH"), QStringLiteral("SK"), QStringLiteral("SKRQ"), QStringLiteral("SK"))
            : QString();
        done = !number.isEmpty() && methodName(p.fkbh, &name);
        if (!done)
            break;
        // Paid from a member card: the card is debited under its receipt's number.
        if (Cards::isCardMethod(p.fkbh) && !p.amount.isZero()) {
            QString why = cardNo.trimmed().isEmpty() ? QStringLiteral("用会员卡付款，请输入会员卡号") : QString();
            if (!why.isEmpty() || !Cards::payReceipt(cardNo, p.amount, number, &why)) {
                if (!why.isEmpty())
                    Messages::show(why);
                return false;
            }
        }
        owed -= p.amount;
        rows << ReceiptRow { number, p.amount, owed, QVariant(), p.fkbh, collectionMemo(name, p.amount, owed) };
        done = insertReceipt(c.zdbh, ReceiptKind::Collection, rows.last(), rows.first().number, c.tendered, c.change);
        if (!done)
            break;
    }
    QStringList taken;
    for (const ReceiptRow& r : rows)
        taken << r.number;
    done = done
        && Audit::record(QString::fromUtf8(Audit::Collection), c.zdbh,
            QStringLiteral("收款 %1：应收 %2，优惠 %3，实收 %4，欠款 %5；状态 未收 → %6")
                .arg(taken.join(QStringLiteral("、")), c.ysje.toString(), c.yhje.toString(), c.ssje.toString(),
                    qkje.toString(), statusAfter(c) == OrderStatus::Paid ? QStringLiteral("已收") : QStringLiteral("欠款")));
    if (!done || !tx.setWriteResult(rows.first().number) || !tx.commit()) {
        const QString why = tx.lastError();
        tx.rollback();
        Messages::error(why.isEmpty() ? failed : failed + QLatin1Char('\n') + why);
        return false;
    }
    if (receiptNo)
        *receiptNo = rows.first().number;
    return true;
}

bool repay(const Repayment& r, QString* receiptNo, bool* settled, const QString& cardNo)
{
    if (!Rights::check(Rights::Action::Repay))
        return false;
    if (const auto problem = checkRepayment(r)) {
        Messages::show(problem->message);
        return false;
    }
    if (r.hzje > Money() && !Rights::check(Rights::Action::WriteOffBadDebt))
        return false;
    const QString failed = QStringLiteral("还款未完成，数据未做任何修改");
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::error(failed + QLatin1Char('\n') + tx.lastError());
        return false;
    }
    bool claimFailed = false;
    if (doneBefore(tx, r.writeId, receiptNo, &claimFailed))
        return true;
    if (claimFailed) {
        Messages::error(failed + QLatin1Char('\n') + tx.lastError());
        return false;
    }
    // The balance the user worked from must still be the order's; otherwise money would be taken twice.
    bool ok = false;
    const QVariant balance
        = QueryValue(QStringLiteral("SELECT COALESCE(QKJE,0) FROM WX WHERE ZDBH=?") + Store::lockRowsClause(), { r.zdbh }, &ok);
    if (!ok)
        return false;
    if (!balance.isValid()) {
        Messages::show(QStringLiteral("维修单 %1 已不存在，还款未完成").arg(r.zdbh));
        return false;
    }
    if (Money::fromVariant(balance) != r.balance) {
        Messages::show(QStringLiteral("维修单 %1 的欠款余额已变化，本次还款未保存，请重新搜索后再还款").arg(r.zdbh));
        return false;
    }
    const QList<Payment> parts = paymentParts(r.fkbh, r.hkje, r.more);
    for (const Payment& p : parts)
        if (!methodExists(p.fkbh))
            return false;

    const Money left = debtAfter(r);
    bool done = ExecSql(QStringLiteral("UPDATE WX SET HZJE=COALESCE(HZJE,0)+?, SSJE=COALESCE(SSJE,0)+?, "
                                       "QKJE=COALESCE(QKJE,0)-?-?, BBH=COALESCE(BBH,0)+1 WHERE ZDBH=?"),
        { r.hzje.toVariant(), r.hkje.toVariant(), r.hkje.toVariant(), r.hzje.toVariant(), r.zdbh });
    // The write-off goes with the first receipt; each leaves the debt as it stands after it.
    QList<ReceiptRow> rows;
    Money owed = r.balance - r.hzje;
    for (const Payment& p : parts) {
        QString name;
        const QString number = done
            ? CreateOrderNum(QStringLiteral("SKBH"), QStringLiteral("SK"), QStringLiteral("SKRQ"), QStringLiteral("HK"))
            : QString();
        done = !number.isEmpty() && methodName(p.fkbh, &name);
        if (!done)
            break;
        if (Cards::isCardMethod(p.fkbh) && !p.amount.isZero()) {
            QString why = cardNo.trimmed().isEmpty() ? QStringLiteral("用会员卡付款，请输入会员卡号") : QString();
            if (!why.isEmpty() || !Cards::payReceipt(cardNo, p.amount, number, &why)) {
                if (!why.isEmpty())
                    Messages::show(why);
                return false;
            }
        }
        const bool first = rows.isEmpty();
        owed -= p.amount;
        rows << ReceiptRow { number, p.amount, owed, first ? r.hzje.toVariant() : QVariant(), p.fkbh,
            repaymentMemo(name, p.amount, first ? r.hzje : Money()) };
        done = insertReceipt(r.zdbh, ReceiptKind::Repayment, rows.last(), rows.first().number, r.tendered, r.change);
        if (!done)
            break;
    }
    const QString number = rows.isEmpty() ? QString() : rows.first().number;
    done = done
        && (r.hkje == Money()
            || Audit::record(QString::fromUtf8(Audit::Repayment), r.zdbh,
                QStringLiteral("收款 %1 还款 %2，欠款 %3 → %4")
                    .arg(number, r.hkje.toString(), r.balance.toString(), (r.balance - r.hkje).toString())))
        && (r.hzje == Money()
            || Audit::record(QString::fromUtf8(Audit::WriteOff), r.zdbh,
                QStringLiteral("收款 %1 坏账 %2，欠款 %3 → %4")
                    .arg(number, r.hzje.toPlain(), r.balance.toPlain(), left.toPlain())))
        && tx.setWriteResult(number);

    // Settled is judged on the stored amounts after the update, exactly.
    bool isDone = false;
    if (done) {
        DataSet order;
        done = OpenQuery(order, QStringLiteral("SELECT YSJE, SSJE, HZJE FROM WX WHERE ZDBH=?"), { r.zdbh })
            && !order.isEmpty();
        isDone = done
            && isSettled(order.money(QStringLiteral("YSJE")), order.money(QStringLiteral("SSJE")),
                order.money(QStringLiteral("HZJE")));
        if (isDone)
            done = ExecSql(QStringLiteral("UPDATE WX SET SKZT=? WHERE ZDBH=?"), { OrderStatus::Paid, r.zdbh });
    }
    if (!done || !tx.commit()) {
        const QString why = tx.lastError();
        tx.rollback();
        Messages::error(why.isEmpty() ? failed : failed + QLatin1Char('\n') + why);
        return false;
    }
    if (receiptNo)
        *receiptNo = number;
    if (settled)
        *settled = isDone;
    return true;
}

bool reverse(const QString& skbh, const QString& reason, QString* receiptNo)
{
    if (!Rights::check(Rights::Action::ReverseReceipt))
        return false;
    const QString why = reason.trimmed();
    if (why.isEmpty()) {
        Messages::show(QStringLiteral("红冲原因不能为空值"));
        return false;
    }
    const QString failed = QStringLiteral("红冲未完成，数据未做任何修改");
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::error(failed + QLatin1Char('\n') + tx.lastError());
        return false;
    }
    DataSet receipt;
    if (!OpenQuery(receipt,
            QStringLiteral("SELECT S.ID, S.YDBH, S.SKLB, COALESCE(S.SKPC, S.SKBH) AS PC FROM SK AS S WHERE S.SKBH=?"),
            { skbh }))
        return false;
    if (receipt.isEmpty()) {
        Messages::show(QStringLiteral("收款记录 %1 已不存在").arg(skbh));
        return false;
    }
    const QString sklb = receipt.text(QStringLiteral("SKLB"));
    const QString zdbh = receipt.text(QStringLiteral("YDBH"));
    const QString group = receipt.text(QStringLiteral("PC"));
    if (sklb == ReceiptKind::Reversal) {
        Messages::show(QStringLiteral("%1 是红冲记录，不能再红冲").arg(skbh));
        return false;
    }
    if (sklb != ReceiptKind::Collection && sklb != ReceiptKind::Repayment) {
        Messages::show(QStringLiteral("%1 的收款类别异常，不能红冲").arg(skbh));
        return false;
    }
    // The receipts of one payment (several methods) are reversed together.
    DataSet members;
    if (!OpenQuery(members,
            QStringLiteral("SELECT S.SKBH, S.SK, S.QK, S.HZ, S.FKBH, "
                           "(SELECT COUNT(*) FROM SK AS R WHERE R.YSKBH=S.SKBH) AS HCS FROM SK AS S "
                           "WHERE S.YDBH=? AND COALESCE(S.SKPC, S.SKBH)=? ORDER BY S.ID"),
            { zdbh, group }))
        return false;
    Money sk;
    Money hz;
    for (int r = 0; r < members.rowCount(); ++r) {
        if (members.value(r, QStringLiteral("HCS")).toInt() > 0) {
            Messages::show(QStringLiteral("%1 已经红冲过，不能重复红冲").arg(members.value(r, QStringLiteral("SKBH")).toString()));
            return false;
        }
        sk += Money::fromVariant(members.value(r, QStringLiteral("SK")));
        hz += Money::fromVariant(members.value(r, QStringLiteral("HZ")));
    }
    // Receipts undo in the reverse order they were made: a later one still in force comes first.
    bool ok = false;
    const qlonglong later = QueryValue(QStringLiteral("SELECT COUNT(*) FROM SK AS S WHERE S.YDBH=? AND S.ID>? "
                                                      "AND COALESCE(S.SKPC, S.SKBH)<>? AND COALESCE(S.SKLB,'')<>? "
                                                      "AND NOT EXISTS (SELECT 1 FROM SK AS R WHERE R.YSKBH=S.SKBH)"),
        { zdbh, receipt.value(QStringLiteral("ID")), group, ReceiptKind::Reversal }, &ok)
                                .toLongLong();
    if (!ok)
        return false;
    if (later > 0) {
        Messages::show(
            QStringLiteral("%1 不是维修单 %2 最近的一笔收款，请先红冲之后的收款").arg(skbh, zdbh));
        return false;
    }

    DataSet before;
    if (!OpenQuery(before, QStringLiteral("SELECT SKZT, YSJE, SSJE, QKJE, HZJE FROM WX WHERE ZDBH=?"), { zdbh }))
        return false;
    const auto figures = [](const DataSet& o) {
        return QStringLiteral("%1 实收%2 欠款%3 坏账%4")
            .arg(statusText(o.text(QStringLiteral("SKZT"))), o.money(QStringLiteral("SSJE")).toPlain(),
                o.money(QStringLiteral("QKJE")).toPlain(), o.money(QStringLiteral("HZJE")).toPlain());
    };
    const QString was = before.isEmpty() ? QString() : figures(before);

    bool done;
    if (sklb == ReceiptKind::Collection) {
        // Before its collection the order had no collection figures at all.
        done = ExecSql(QStringLiteral("UPDATE WX SET YSJE=NULL, YHJE=NULL, SSJE=NULL, QKJE=NULL, HZJE=NULL, SKZT=?, "
                                      "BBH=COALESCE(BBH,0)+1 WHERE ZDBH=?"),
            { OrderStatus::Uncollected, zdbh });
    } else {
        // A repayment is only taken on an order that owes; an empty write-off total stays empty.
        done = ExecSql(QStringLiteral("UPDATE WX SET SSJE=COALESCE(SSJE,0)-?, QKJE=COALESCE(QKJE,0)+?+?, "
                                      "HZJE=CASE WHEN COALESCE(HZJE,0)-?=0 AND NOT EXISTS (SELECT 1 FROM SK AS S "
                                      "WHERE S.YDBH=WX.ZDBH AND S.SKLB=? AND COALESCE(S.SKPC, S.SKBH)<>? AND NOT EXISTS "
                                      "(SELECT 1 FROM SK AS R WHERE R.YSKBH=S.SKBH)) THEN NULL "
                                      "ELSE COALESCE(HZJE,0)-? END, SKZT=?, BBH=COALESCE(BBH,0)+1 WHERE ZDBH=?"),
            { sk.toVariant(), sk.toVariant(), hz.toVariant(), hz.toVariant(), ReceiptKind::Repayment, group,
                hz.toVariant(), OrderStatus::Owing, zdbh });
    }
    // One reversing receipt for each, together again under the first one's number.
    QString first;
    for (int r = 0; done && r < members.rowCount(); ++r) {
        const QString number
            = CreateOrderNum(QStringLiteral("SKBH"), QStringLiteral("SK"), QStringLiteral("SKRQ"), QStringLiteral("HC"));
        if (first.isEmpty())
            first = number;
        const QVariant hzStored = members.value(r, QStringLiteral("HZ"));
        const QString original = members.value(r, QStringLiteral("SKBH")).toString();
        done = !number.isEmpty()
            && ExecSql(QStringLiteral("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB, SKSJ, SKRBH, BZ, YSKBH, "
                                      "SKPC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { number, DateText(Clock::today()), zdbh, (-Money::fromVariant(members.value(r, QStringLiteral("SK")))).toVariant(),
                    (-Money::fromVariant(members.value(r, QStringLiteral("QK")))).toVariant(),
                    hzStored.isNull() ? QVariant() : (-Money::fromVariant(hzStored)).toVariant(),
                    members.value(r, QStringLiteral("FKBH")), ReceiptKind::Reversal, DateTimeText(Clock::now()),
                    operatorName(), why, original, first });
        // What the receipt took from a member card goes back to it.
        QString cardWhy;
        if (done && !Cards::giveBackDocument(original, &cardWhy)) {
            if (!cardWhy.isEmpty())
                Messages::show(cardWhy);
            done = false;
        }
    }
    DataSet after;
    done = done && OpenQuery(after, QStringLiteral("SELECT SKZT, YSJE, SSJE, QKJE, HZJE FROM WX WHERE ZDBH=?"), { zdbh })
        && Audit::record(QString::fromUtf8(Audit::Reversal), skbh,
            QStringLiteral("%1：%2；原因：%3")
                .arg(first, Audit::change(was, after.isEmpty() ? QString() : figures(after)), why));
    if (!done || !tx.commit()) {
        const QString error = tx.lastError();
        tx.rollback();
        Messages::error(error.isEmpty() ? failed : failed + QLatin1Char('\n') + error);
        return false;
    }
    if (receiptNo)
        *receiptNo = first;
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace
{
// Empty means the default file in the program's folder.
QString g_settingsPath;
const char* const kPrintKey = "KV/SK";
const char* const kReceiptKey = "KV/SJ";

// "-1" ticked, "0" not; only a stored "0" clears a box whose default is ticked.
bool readTicked(const char* key, bool byDefault)
{
    QSettings settings(printSettingsPath(), QSettings::IniFormat);
    const QVariant v = settings.value(QLatin1String(key));
    if (!v.isValid())
        return byDefault;
    bool isNumber = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&isNumber);
    // "1" counts as ticked just as "-1" does, and text that is not a number falls back to the
    // default.
    return isNumber ? n != 0 : byDefault;
}

void writeTicked(const char* key, bool ticked)
{
    // A file made read-only is left as it is; QSettings would replace it through a new file otherwise.
    const QFileInfo file(printSettingsPath());
    if (file.exists() && !file.isWritable())
        return;
    QSettings settings(printSettingsPath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return; // never rewrite a file we could not read
    settings.setValue(QLatin1String(key), ticked ? QStringLiteral("-1") : QStringLiteral("0"));
    settings.sync();
}

} // namespace

QString printSettingsPath()
{
    // Worked out on each call, so a path set later takes effect at once and an empty one brings
    // the default back.
    return g_settingsPath.isEmpty() ? GetAppPath() + QStringLiteral("KVSet.ini") : g_settingsPath;
}

void setPrintSettingsPath(const QString& path)
{
    g_settingsPath = path;
}

bool readPrintPreference()
{
    // Without a stored choice this box is ticked.
    return readTicked(kPrintKey, true);
}

void writePrintPreference(bool print)
{
    writeTicked(kPrintKey, print);
}

bool readReceiptPreference()
{
    // Without a stored choice this box is not ticked, unlike the print choice.
    return readTicked(kReceiptKey, false);
}

void writeReceiptPreference(bool print)
{
    writeTicked(kReceiptKey, print);
}

} // namespace Receivables
