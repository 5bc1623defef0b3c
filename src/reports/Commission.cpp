/*
 * Works out technicians' commission on the repair orders dated within a range and turns it into
 * report tables. parts() does the reading: it loads the rules, the stored shares and the order
 * lines, then emits a Part for each technician on a line. summaryOf() adds such parts up by
 * technician and statementOf() picks out one technician's, while summary() and statement() run
 * parts() first and pass its result on. Which orders count depends on a shop setting that basis()
 * reads anew for each run of parts() and setBasis() writes.
 */
#include "reports/Commission.h"

#include "core/DataSet.h"
#include "core/Codes.h"
#include "core/Rights.h"
#include "core/ShopSettings.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QHash>
#include <QMap>

namespace Commission
{

using K = Store::Kind;

namespace
{

// On failure the message is the SQL followed by the database's error; on success *error is left as
// it was. error must not be null.
bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* error)
{
    if (set.open(sql, params))
        return true;
    *error = sql + QLatin1Char('\n') + set.lastError();
    return false;
}

// A default Rule has an empty fs, which matches none of the three ways of paying, so it stands for
// "no rule" and yields no commission.
struct Rule {
    QString fs;
    // Read for ByRate only; PerUnit and ByHours use de instead.
    Rate bl;
    Money de;
};

// The percentage is cut by integer division, not rounded, so the text can show fewer digits than
// the rate the commission is computed with.
QString ruleText(const Rule& r)
{
    if (r.fs == ByRate)
        return QStringLiteral("比例 %1%").arg(Money::fromRaw(r.bl.raw() / 1'000'000'000LL).toPlain());
    if (r.fs == PerUnit)
        return QStringLiteral("定额 %1/单位").arg(moneyText(r.de));
    if (r.fs == ByHours)
        return QStringLiteral("工时 %1/工时").arg(moneyText(r.de));
    return QStringLiteral("无规则");
}

} // namespace

Money times(Money amount, Rate rate)
{
    // The product of two 64-bit raw values can exceed 64 bits, so it is formed in 128 bits and
    // brought back to money's scale before narrowing.
    const __int128 p = __int128(amount.raw()) * rate.raw();
    const __int128 half = Rate::Scale / 2;
    // Integer division drops the fraction, so half is added first. A negative product is negated,
    // rounded and negated back to mirror the positive case: a quotient of 2.5 becomes 3 and -2.5
    // becomes -3.
    const __int128 q = p >= 0 ? (p + half) / Rate::Scale : -((-p + half) / Rate::Scale);
    return Money::fromRaw(qint64(q));
}

// All three queries run before the first part is added, so a false return leaves *out empty.
bool parts(const QDate& from, const QDate& to, QVector<Part>* out, QString* error)
{
    out->clear();
    DataSet rules;
    if (!open(rules, QStringLiteral("SELECT XMLX, XMBH, FS, BL, DE FROM TCGZ ORDER BY ID"), {}, error))
        return false;
    QHash<QString, Rule> byItem, byType;
    for (int r = 0; r < rules.rowCount(); ++r) {
        const Rule rule { rules.value(r, 2).toString().trimmed(), Rate::fromVariant(rules.value(r, 3)),
            Money::fromVariant(rules.value(r, 4)) };
        // A rule that names both an item and a type is filed under the item alone and does not
        // reach other items of that type. One that names neither is ignored.
        const QString item = rules.value(r, 1).toString().trimmed();
        const QString type = rules.value(r, 0).toString().trimmed();
        // The first rule written for an item or type holds.
        if (!item.isEmpty())
            byItem.insert(item, byItem.value(item, rule));
        else if (!type.isEmpty())
            byType.insert(type, byType.value(type, rule));
    }
    // Only the orders collected in full, when the shop pays on those.
    const QVariantList range { DateText(from), DateText(to), basis() == Basis::Collected ? 1 : 0, OrderStatus::Paid };
    // The flag switches the condition off in SQL: with 0 any order passes, with 1 the order's SKZT
    // must equal the paid status. Both queries below append this text and bind the same four
    // values, so the placeholders must stay in the order from, to, flag, status.
    const QString collected = QStringLiteral(" AND (?=0 OR W.SKZT=?)");
    DataSet shares;
    if (!open(shares,
            QStringLiteral("SELECT J.WXLID, J.YGBH, J.FE FROM WXLJS AS J JOIN WX AS W ON W.ZDBH=J.ZDBH "
                           "WHERE W.ZDRQ>=? AND W.ZDRQ<=?") + collected + QStringLiteral(" ORDER BY J.WXLID, J.ID"),
            range, error))
        return false;
    // Order line ID to its technicians and their shares, in the order the shares were stored.
    QHash<qint64, QVector<QPair<QString, Rate>>> lineShares;
    for (int r = 0; r < shares.rowCount(); ++r)
        lineShares[shares.value(r, 0).toLongLong()].append(
            { shares.value(r, 1).toString(), Rate::fromVariant(shares.value(r, 2)) });
    DataSet lines;
    lines.setFetchMode(DataSet::FetchMode::All);
    if (!open(lines,
            QStringLiteral("SELECT L.ID, W.ZDBH, W.ZDRQ, L.XMBH, X.XMMC, X.XMLX, L.SL, L.JE, L.FWRY, COALESCE(L.GS, X.GS) AS GS FROM WX AS W "
                           "JOIN WXL AS L ON L.ZDBH=W.ZDBH LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
                           "WHERE W.ZDRQ>=? AND W.ZDRQ<=?") + collected + QStringLiteral(" ORDER BY W.ZDRQ, W.ID, L.ID"),
            range, error))
        return false;
    // A share of exactly 1, for a line that falls to one employee.
    const Rate whole = Rate::fromRaw(Rate::Scale);
    for (int r = 0; r < lines.rowCount(); ++r) {
        Part base;
        base.zdbh = lines.value(r, 1).toString();
        base.zdrq = lines.value(r, 2).toString();
        base.xmbh = lines.value(r, 3).toString();
        base.xmmc = lines.value(r, 4).toString();
        base.xmlx = lines.value(r, 5).toString();
        base.sl = lines.value(r, 6).toLongLong();
        base.je = Money::fromVariant(lines.value(r, 7));
        Rule rule;
        // An item's rule replaces its type's completely; the two are never combined. When neither
        // exists, rule stays at its default and the line is still listed, with no commission.
        if (auto it = byItem.constFind(base.xmbh); it != byItem.constEnd())
            rule = *it;
        else if (auto t = byType.constFind(base.xmlx); t != byType.constEnd())
            rule = *t;
        base.rule = ruleText(rule);
        Money lineCommission;
        // The commission is worked out for the whole line first and divided afterwards, so fixed
        // sums are shared out just as percentages are. At 5.00 per unit, 2 units give 10.00, and
        // shares of 60% and 40% then receive 6.00 and 4.00.
        if (rule.fs == ByRate)
            lineCommission = times(base.je, rule.bl);
        else if (rule.fs == PerUnit)
            lineCommission = lineAmount(Quantity::fromRaw(base.sl), rule.de);
        else if (rule.fs == ByHours)
            lineCommission = lineAmount(Quantity::fromRaw(lines.value(r, 9).toLongLong()), rule.de);
        // A line without stored shares gives an empty list here, which leads to the employee named
        // on the line itself.
        QVector<QPair<QString, Rate>> who = lineShares.value(lines.value(r, 0).toLongLong());
        if (who.isEmpty()) {
            const QString fwry = lines.value(r, 8).toString();
            if (fwry.isEmpty())
                continue; // nobody did the work: no one's commission
            who = { { fwry, whole } };
        }
        for (const auto& [ygbh, share] : who) {
            Part p = base;
            p.ygbh = ygbh;
            p.share = share;
            p.amount = times(base.je, share);
            p.commission = times(lineCommission, share);
            out->push_back(p);
        }
    }
    return true;
}

bool summary(const QDate& from, const QDate& to, Reports::Table* out, QString* error)
{
    *out = Reports::Table();
    // summaryOf() is not reached when the reading fails, so *out stays an empty table and error
    // keeps the message from parts().
    QVector<Part> all;
    return parts(from, to, &all, error) && summaryOf(all, out, error);
}

bool summaryOf(const QVector<Part>& all, Reports::Table* out, QString* error)
{
    *out = Reports::Table();
    DataSet staff;
    if (!open(staff, QStringLiteral("SELECT YGBH, YGXM FROM YG ORDER BY ID"), {}, error))
        return false;
    struct Sum {
        qint64 lines = 0;
        Money amount, commission;
    };
    // Keyed by employee code and therefore sorted by it, which sets the order of the codes that
    // are no longer on the staff list.
    QMap<QString, Sum> sums;
    for (const Part& p : all) {
        Sum& s = sums[p.ygbh];
        ++s.lines;
        s.amount += p.amount;
        s.commission += p.commission;
    }
    out->columns = { { QStringLiteral("YGBH"), QStringLiteral("员工编号"), K::Code },
        { QStringLiteral("YGXM"), QStringLiteral("技师"), K::Text },
        { QStringLiteral("TS"), QStringLiteral("项目数"), K::Integer },
        { QStringLiteral("JE"), QStringLiteral("项目金额"), K::Money },
        { QStringLiteral("TC"), QStringLiteral("提成"), K::Money } };
    qint64 lines = 0;
    Money amount, commission;
    auto row = [&](const QString& ygbh, const QString& name) {
        // take() removes the entry as it is written out. What remains after the staff loop is
        // exactly the codes without an employee record, and a code listed twice in the staff table
        // still gets a single row.
        const Sum s = sums.take(ygbh);
        out->rows.push_back({ ygbh, name, QVariant::fromValue<qlonglong>(s.lines), s.amount.toVariant(),
            s.commission.toVariant() });
        lines += s.lines;
        amount += s.amount;
        commission += s.commission;
    };
    // In the order the employees were entered; codes no longer in the list after them.
    for (int r = 0; r < staff.rowCount(); ++r)
        if (sums.contains(staff.value(r, 0).toString()))
            row(staff.value(r, 0).toString(), staff.value(r, 1).toString());
    // keys() returns a separate list, so row() may remove entries from sums while this loop runs.
    for (const QString& ygbh : sums.keys())
        row(ygbh, QString());
    out->total = { QVariant(), QStringLiteral("合计"), QVariant::fromValue<qlonglong>(lines), amount.toVariant(),
        commission.toVariant() };
    return true;
}

bool statement(const QDate& from, const QDate& to, const QString& ygbh, Reports::Table* out, QString* error)
{
    *out = Reports::Table();
    QVector<Part> all;
    if (!parts(from, to, &all, error))
        return false;
    *out = statementOf(all, ygbh);
    return true;
}

// Needs no database access and cannot fail; a code without parts gives a table with just the
// columns and a zero total.
Reports::Table statementOf(const QVector<Part>& all, const QString& ygbh)
{
    Reports::Table table;
    Reports::Table* out = &table;
    out->columns = { { QStringLiteral("ZDBH"), QStringLiteral("维修编号"), K::DocNo },
        { QStringLiteral("ZDRQ"), QStringLiteral("维修日期"), K::Date },
        { QStringLiteral("XMMC"), QStringLiteral("项目名称"), K::Text },
        { QStringLiteral("XMLX"), QStringLiteral("项目类型"), K::Text },
        { QStringLiteral("SL"), QStringLiteral("数量"), K::Quantity },
        { QStringLiteral("JE"), QStringLiteral("金额"), K::Money },
        { QStringLiteral("FE"), QStringLiteral("份额"), K::Text },
        { QStringLiteral("GZ"), QStringLiteral("提成规则"), K::Text },
        { QStringLiteral("TC"), QStringLiteral("提成"), K::Money } };
    Money amount, commission;
    for (const Part& p : all) {
        if (p.ygbh != ygbh)
            continue;
        const QString share = QStringLiteral("%1%").arg(Money::fromRaw(p.share.raw() / 1'000'000'000LL).toPlain());
        out->rows.push_back({ p.zdbh, p.zdrq, p.xmmc.isEmpty() ? p.xmbh : p.xmmc, p.xmlx,
            QVariant::fromValue<qlonglong>(p.sl), p.je.toVariant(), share, p.rule, p.commission.toVariant() });
        // This column and its total hold whole line amounts, unlike the summary, which adds up the
        // technician's part. Half of a 100.00 line shows as 100.00 here and as 50.00 there.
        amount += p.je;
        commission += p.commission;
    }
    // Cells not set below stay empty. The indexes 5 and 8 are the positions of JE and TC in the
    // column list above and must move with them.
    out->total = QVector<QVariant>(out->columns.size());
    out->total[0] = QStringLiteral("合计");
    out->total[5] = amount.toVariant();
    out->total[8] = commission.toVariant();
    return table;
}

namespace
{
// The key and the two words are what is kept in the settings. Changing one of them would stop
// values already stored from being recognised.
const QString kBasisKey = QStringLiteral("提成基数");
const QString kCollected = QStringLiteral("已收");
const QString kAll = QStringLiteral("全部");
} // namespace

Basis basis()
{
    // A setting that is absent or holds any other word counts as all orders.
    return ShopSettings::value(kBasisKey, kAll) == kCollected ? Basis::Collected : Basis::AllOrders;
}

QString basisText(Basis b)
{
    return b == Basis::Collected ? QStringLiteral("已收款的维修单") : QStringLiteral("全部维修单（含未收款）");
}

bool setBasis(Basis b)
{
    // The right is checked before anything is written, so a refusal leaves the setting unchanged.
    if (!Rights::check(Rights::Action::ChangeData))
        return false;
    return ShopSettings::store(QStringLiteral("技师提成"), { { kBasisKey, b == Basis::Collected ? kCollected : kAll } },
        { { kBasisKey, QStringLiteral("提成基数") } },
        { { kCollected, basisText(Basis::Collected) }, { kAll, basisText(Basis::AllOrders) } });
}

} // namespace Commission
