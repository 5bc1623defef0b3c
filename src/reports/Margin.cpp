/*
 * Joins orders to their lines and lets one SQL statement group and sum them by a chosen key.
 * margin() then walks the groups once, derives profit, rate and the uncosted remainder for each,
 * and adds the sums up for the closing row. By changes the key, its caption, its column kind and
 * the label of an empty key. A refused range or a failed query returns false with *error set and
 * *out empty.
 */
#include "reports/Margin.h"

#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"

#include <cstdlib>

namespace Margin
{

using K = Store::Kind;

bool margin(const QDate& from, const QDate& to, By by, Reports::Table* out, QString* error)
{
    *out = Reports::Table();
    if (!from.isValid() || !to.isValid() || from > to) {
        *error = QStringLiteral("开始日期不能晚于结束日期");
        return false;
    }
    // The key goes into the SQL as text, so it must stay one of these fixed expressions; the dates
    // are bound as parameters.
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
        key = QStringLiteral("substr(W.ZDRQ,1,7)");
        caption = QStringLiteral("月份");
        break;
    }
    DataSet set;
    set.setFetchMode(DataSet::FetchMode::All);
    // The cost of a line is its unit cost times its quantity (hundredths), rounded to the amount's unit.
    const QString sql = QStringLiteral(
        "SELECT %1 AS K, COUNT(*) AS N, SUM(COALESCE(L.JE,0)) AS JE, "
        "SUM(CASE WHEN L.CBJ IS NULL THEN 0 ELSE 1 END) AS CN, "
        "SUM(CASE WHEN L.CBJ IS NULL THEN 0 ELSE COALESCE(L.JE,0) END) AS CJE, "
        "SUM(CASE WHEN L.CBJ IS NULL THEN 0 ELSE (L.CBJ*COALESCE(L.SL,0)+50)/100 END) AS CB "
        "FROM WX AS W JOIN WXL AS L ON L.ZDBH=W.ZDBH LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
        "WHERE W.ZDRQ>=? AND W.ZDRQ<=? GROUP BY 1 ORDER BY 1").arg(key);
    if (!set.open(sql, { DateText(from), DateText(to) })) {
        *error = sql + QLatin1Char('\n') + set.lastError();
        return false;
    }
    // These ten columns fix the order of the values pushed for each group and for the total; a
    // column added here needs a value at the same place in both.
    out->columns = { { QStringLiteral("K"), caption, by == By::Order ? K::DocNo : K::Text },
        { QStringLiteral("HS"), QStringLiteral("明细行数"), K::Integer },
        { QStringLiteral("JE"), QStringLiteral("金额合计"), K::Money },
        { QStringLiteral("CBHS"), QStringLiteral("有成本行数"), K::Integer },
        { QStringLiteral("CBJE"), QStringLiteral("有成本金额"), K::Money },
        { QStringLiteral("CB"), QStringLiteral("成本"), K::Money },
        { QStringLiteral("ML"), QStringLiteral("毛利"), K::Money },
        { QStringLiteral("MLL"), QStringLiteral("毛利率"), K::Text },
        { QStringLiteral("WCBHS"), QStringLiteral("无成本行数"), K::Integer },
        { QStringLiteral("WCBJE"), QStringLiteral("无成本金额"), K::Money } };
    // An amount of zero gives an empty text, as there is nothing to divide by. Otherwise the
    // result is in tenths of a percent: raw 20000 of 30000 gives 666 remainder 20000, twice the
    // remainder reaches 30000, so 667 prints as 66.7%. The 128-bit product keeps the factor 1000
    // from overflowing.
    auto rate = [](Money margin, Money amount) {
        if (amount.isZero())
            return QString();
        // Percent with one decimal, rounded half away from zero.
        const __int128 num = __int128(margin.raw()) * 1000;
        const __int128 den = amount.raw();
        __int128 q = num / den;
        const __int128 r = num % den;
        if (2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den))
            q += (num < 0) != (den < 0) ? -1 : 1;
        const qint64 tenths = qint64(q);
        // The sign is written apart because -5 tenths divided by 10 is 0, which would lose the
        // minus of -0.5%.
        return QStringLiteral("%1%2.%3%").arg(tenths < 0 ? QStringLiteral("-") : QString())
            .arg(std::abs(tenths) / 10)
            .arg(std::abs(tenths) % 10);
    };
    qint64 n = 0, cn = 0;
    Money je, cje, cb;
    for (int r = 0; r < set.rowCount(); ++r) {
        const qint64 rn = set.value(r, 1).toLongLong();
        const qint64 rcn = set.value(r, 3).toLongLong();
        const Money rje = Money::fromVariant(set.value(r, 2));
        const Money rcje = Money::fromVariant(set.value(r, 4));
        const Money rcb = Money::fromVariant(set.value(r, 5));
        QString k = set.value(r, 0).toString();
        if (by == By::ItemType && k.isEmpty())
            k = QStringLiteral("（项目已删除）");
        out->rows.push_back({ k, QVariant::fromValue<qlonglong>(rn), rje.toVariant(),
            QVariant::fromValue<qlonglong>(rcn), rcje.toVariant(), rcb.toVariant(), (rcje - rcb).toVariant(),
            rate(rcje - rcb, rcje), QVariant::fromValue<qlonglong>(rn - rcn), (rje - rcje).toVariant() });
        n += rn;
        cn += rcn;
        je += rje;
        cje += rcje;
        cb += rcb;
    }
    // The overall rate comes from the summed amounts, not from the groups' rates: 10% on 100 and
    // 50% on 900 make 46.0%, not 30%.
    out->total = { QStringLiteral("合计"), QVariant::fromValue<qlonglong>(n), je.toVariant(),
        QVariant::fromValue<qlonglong>(cn), cje.toVariant(), cb.toVariant(), (cje - cb).toVariant(),
        rate(cje - cb, cje), QVariant::fromValue<qlonglong>(n - cn), (je - cje).toVariant() };
    return true;
}

} // namespace Margin
