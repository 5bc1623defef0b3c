/*
 * Works out gross and net margin for a period, grouped by order, item type, day or month. One
 * query adds up the lines per group and order; the loop then shares each order's discount and
 * write-off over its lines with a cost and gathers the results into one output row per group.
 * Margins and their rates use only lines that have a cost, while the other lines are counted and
 * totalled apart. The sums for the closing total are built in the same pass.
 */
#include "reports/Margin.h"

#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"

#include <cstdlib>

namespace Margin
{

using K = Store::Kind;

// `out` is cleared first, so a failed call leaves it empty. A period without orders succeeds with
// no rows and a total of zeros.
bool margin(const QDate& from, const QDate& to, By by, Reports::Table* out, QString* error)
{
    *out = Reports::Table();
    if (!from.isValid() || !to.isValid() || from > to) {
        *error = QStringLiteral("开始日期不能晚于结束日期");
        return false;
    }
    // `key` is put into the SQL as text, so it may only come from the fixed expressions below.
    QString key, caption;
    switch (by) {
    case By::Order:
        key = QStringLiteral("W.ZDBH");
        caption = QStringLiteral("维修编号");
        break;
    case By::ItemType:
        key = QStringLiteral("COALESCE(X.XMLX,'')");
        caption = QStringLiteral("项目类型");
        break;
    case By::Day:
        key = QStringLiteral("W.ZDRQ");
        caption = QStringLiteral("日期");
        break;
    case By::Month:
        // The first seven characters are year and month: 2024-03-15 gives 2024-03.
        key = QStringLiteral("substr(W.ZDRQ,1,7)");
        caption = QStringLiteral("月份");
        break;
    }
    DataSet set;
    set.setFetchMode(DataSet::FetchMode::All);
    // One row per group and order: the order's discount (优惠) and write-off (坏账) are shared among its
    // lines by their amounts, so the lines with a cost carry their part of both.
    // The cost of a line is its unit cost times its quantity (hundredths), rounded to the amount's unit.
    const QString sql = QStringLiteral(
        "SELECT %1 AS K, W.ZDBH AS ZDBH, COALESCE(W.HJJE,0) AS HJJE, COALESCE(W.YHJE,0) AS YHJE, "
        "COALESCE(W.HZJE,0) AS HZJE, COUNT(*) AS N, SUM(COALESCE(L.JE,0)) AS JE, "
        "SUM(CASE WHEN L.CBJ IS NULL THEN 0 ELSE 1 END) AS CN, "
        "SUM(CASE WHEN L.CBJ IS NULL THEN 0 ELSE COALESCE(L.JE,0) END) AS CJE, "
        "SUM(CASE WHEN L.CBJ IS NULL THEN 0 ELSE (L.CBJ*COALESCE(L.SL,0)+50)/100 END) AS CB "
        "FROM WX AS W JOIN WXL AS L ON L.ZDBH=W.ZDBH LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
        "WHERE W.ZDRQ>=? AND W.ZDRQ<=? GROUP BY 1, 2, 3, 4, 5 ORDER BY 1").arg(key);
    // The loop below reads the result by column number, so a change to the select list must be
    // followed there.
    if (!set.open(sql, { DateText(from), DateText(to) })) {
        *error = sql + QLatin1Char('\n') + set.lastError();
        return false;
    }
    // The order must match the list built in `cells`, which fills the columns by position.
    out->columns = { { QStringLiteral("K"), caption, by == By::Order ? K::DocNo : K::Text },
        { QStringLiteral("HS"), QStringLiteral("明细行数"), K::Integer },
        { QStringLiteral("JE"), QStringLiteral("金额合计"), K::Money },
        { QStringLiteral("CBHS"), QStringLiteral("有成本行数"), K::Integer },
        { QStringLiteral("CBJE"), QStringLiteral("有成本金额"), K::Money },
        { QStringLiteral("CB"), QStringLiteral("成本"), K::Money },
        { QStringLiteral("ML"), QStringLiteral("毛利"), K::Money },
        { QStringLiteral("MLL"), QStringLiteral("毛利率"), K::Text },
        { QStringLiteral("YH"), QStringLiteral("优惠分摊"), K::Money },
        { QStringLiteral("HZ"), QStringLiteral("坏账分摊"), K::Money },
        { QStringLiteral("JML"), QStringLiteral("净毛利"), K::Money },
        { QStringLiteral("JMLL"), QStringLiteral("净毛利率"), K::Text },
        { QStringLiteral("WCBHS"), QStringLiteral("无成本行数"), K::Integer },
        { QStringLiteral("WCBJE"), QStringLiteral("无成本金额"), K::Money } };
    auto rate = [](Money margin, Money amount) {
        // No amount means no rate, shown as blank; this also avoids dividing by zero.
        if (amount.isZero())
            return QString();
        // Percent with one decimal, rounded half away from zero.
        const __int128 num = __int128(margin.raw()) * 1000;
        // Example: a margin of 2 on 3 gives 2000 / 3 = 666, remainder 2; twice the remainder
        // reaches 3, so it becomes 667, shown as 66.7%. The 128-bit type leaves room for the
        // factor 1000.
        const __int128 den = amount.raw();
        __int128 q = num / den;
        const __int128 r = num % den;
        if (2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den))
            q += (num < 0) != (den < 0) ? -1 : 1;
        const qint64 tenths = qint64(q);
        // The sign is written separately, because -5 tenths divided by 10 is 0 and would lose it;
        // the result is -0.5%.
        return QStringLiteral("%1%2.%3%").arg(tenths < 0 ? QStringLiteral("-") : QString())
            .arg(std::abs(tenths) / 10)
            .arg(std::abs(tenths) % 10);
    };
    // The part of an order's amount `whole` that lines worth `part` of its total carry, to the fen, half up.
    auto share = [](Money whole, Money part, Money total) {
        // An order total of zero or less gives no base to share by, so nothing is shared.
        if (total.raw() <= 0 || whole.isZero())
            return Money();
        const __int128 scaled = __int128(whole.raw()) * part.raw();
        const qint64 fen = Money::Scale / 100;
        const __int128 unit = __int128(total.raw()) * fen;
        // Adds half a unit before dividing; both sides are doubled to stay in integers. 5 fen
        // shared to half the total is 2.5, so (5 + 1) / 2 = 3 fen. A negative amount rounds away
        // from zero likewise.
        const __int128 q = (2 * scaled + (scaled < 0 ? -unit : unit)) / (2 * unit);
        return Money::fromRaw(qint64(q) * fen);
    };
    // n and je cover the group's lines, cn and cje those with a cost; cb is their cost, yh and hz
    // their shares of discount and write-off.
    struct Sum {
        qint64 n = 0, cn = 0;
        Money je, cje, cb, yh, hz;
    };
    auto cells = [&rate](const QVariant& k, const Sum& g) {
        // Example: amounts 300, of which 200 with a cost of 150, and a discount share of 10. The
        // margin is 50, or 25.0% of 200; the net margin is 40, or 21.1% of 190; 100 stands as
        // without cost.
        const Money ml = g.cje - g.cb;
        const Money net = ml - g.yh - g.hz;
        return QVector<QVariant> { k, QVariant::fromValue<qlonglong>(g.n), g.je.toVariant(),
            QVariant::fromValue<qlonglong>(g.cn), g.cje.toVariant(), g.cb.toVariant(), ml.toVariant(), rate(ml, g.cje),
            g.yh.toVariant(), g.hz.toVariant(), net.toVariant(), rate(net, g.cje - g.yh - g.hz),
            QVariant::fromValue<qlonglong>(g.n - g.cn), (g.je - g.cje).toVariant() };
    };
    Sum all, group;
    QString current;
    // Tells "no row read yet" from an empty key, which is a real group when grouping by item type.
    bool any = false;
    auto flush = [&] {
        if (!any)
            return;
        QString k = current;
        if (by == By::ItemType && k.isEmpty())
            k = QStringLiteral("（项目已删除）");
        out->rows.push_back(cells(k, group));
        group = Sum();
    };
    for (int r = 0; r < set.rowCount(); ++r) {
        const QString k = set.value(r, 0).toString();
        // Works because the query sorts by the key, so a group's rows are adjacent. flush() labels
        // the row with `current`, so it must run before that changes.
        if (any && k != current)
            flush();
        current = k;
        any = true;
        const Money total = Money::fromVariant(set.value(r, 2));
        const Money cje = Money::fromVariant(set.value(r, 8));
        Sum row;
        row.n = set.value(r, 5).toLongLong();
        row.je = Money::fromVariant(set.value(r, 6));
        row.cn = set.value(r, 7).toLongLong();
        row.cje = cje;
        row.cb = Money::fromVariant(set.value(r, 9));
        // Shared per order, before adding up: discount and total belong to one order and cannot be
        // divided from group sums.
        row.yh = share(Money::fromVariant(set.value(r, 3)), cje, total);
        row.hz = share(Money::fromVariant(set.value(r, 4)), cje, total);
        // The total's rates are later computed from these sums, not averaged from the groups'
        // rates.
        for (Sum* s : { &group, &all }) {
            s->n += row.n;
            s->cn += row.cn;
            s->je += row.je;
            s->cje += row.cje;
            s->cb += row.cb;
            s->yh += row.yh;
            s->hz += row.hz;
        }
    }
    // The last group has no change of key after it, so it is written here.
    flush();
    out->total = cells(QStringLiteral("合计"), all);
    return true;
}

} // namespace Margin
