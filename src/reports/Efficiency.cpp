/*
 * Builds two workshop reports from the orders: hours billed against hours clocked by month and
 * technician, and repeat repairs by technician and item. Both credit a line to the technicians
 * with stored shares, or to the employee named on the line when there are none. The grouping is
 * done in SQL, and the results are then matched in memory by technician together with month or
 * item. Neither function keeps state between calls.
 */
#include "reports/Efficiency.h"

#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"

#include <QMap>

namespace Reports
{

namespace
{

// Puts the failed SQL in front of the database's error. The callers return at once on false, so
// *error describes the first query that failed.
bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* error)
{
    if (set.open(sql, params))
        return true;
    *error = sql + QLatin1Char('\n') + set.lastError();
    return false;
}

} // namespace

// The columns are set before any query runs, so after a failure *out has headings but no rows.
bool technicianEfficiency(const QDate& from, const QDate& to, Table* out, QString* error)
{
    *out = Table();
    out->columns = { { QStringLiteral("YF"), QStringLiteral("月份") }, { QStringLiteral("JS"), QStringLiteral("技师") },
        { QStringLiteral("BG"), QStringLiteral("报工工时"), Store::Kind::Real },
        { QStringLiteral("JSGS"), QStringLiteral("结算工时"), Store::Kind::Real },
        { QStringLiteral("XL"), QStringLiteral("效率") } };
    const QString start = DateText(from);
    const QString end = DateText(to);
    // Shares are read as whole percents so that no sum can overflow: hours x percent, in hundredths.
    const qint64 percent = Rate::Scale / 100;
    DataSet billed;
    // The first half yields a row per share, the second gives unshared lines to their employee at
    // 100 percent, and NOT EXISTS keeps a line from being counted in both. UNION ALL is needed
    // because a plain UNION would merge equal rows and lose hours. Hours come from the line, else
    // the item, else count as 0. The date range is bound twice, once for each half.
    if (!open(billed,
            QStringLiteral("SELECT M, YGBH, SUM(H) FROM ("
                           "SELECT substr(W.ZDRQ,1,7) AS M, J.YGBH AS YGBH, COALESCE(L.GS, X.GS, 0) * (J.FE / %1) AS H "
                           "FROM WX W JOIN WXL L ON L.ZDBH=W.ZDBH LEFT JOIN XM X ON X.XMBH=L.XMBH "
                           "JOIN WXLJS J ON J.WXLID=L.ID WHERE W.ZDRQ>=? AND W.ZDRQ<=? "
                           "UNION ALL SELECT substr(W.ZDRQ,1,7), L.FWRY, COALESCE(L.GS, X.GS, 0) * 100 "
                           "FROM WX W JOIN WXL L ON L.ZDBH=W.ZDBH LEFT JOIN XM X ON X.XMBH=L.XMBH "
                           "WHERE W.ZDRQ>=? AND W.ZDRQ<=? AND L.FWRY IS NOT NULL "
                           "AND NOT EXISTS (SELECT 1 FROM WXLJS J WHERE J.WXLID=L.ID)) B GROUP BY M, YGBH")
                .arg(percent),
            { start, end, start, end }, error))
        return false;
    DataSet clocked;
    // KSSJ carries a time after the date, so its text sorts after the bare date of the same day.
    // Comparing below the day after the range keeps work started on the last day. Records without
    // a duration are left out, and a record counts in the month it started.
    if (!open(clocked,
            QStringLiteral("SELECT substr(KSSJ,1,7), YGBH, SUM(SC) FROM BGJL WHERE KSSJ>=? AND KSSJ<? AND SC IS NOT NULL "
                           "GROUP BY substr(KSSJ,1,7), YGBH"),
            { start, DateText(to.addDays(1)) }, error))
        return false;
    DataSet staff;
    if (!open(staff, QStringLiteral("SELECT YGBH, YGXM FROM YG"), {}, error))
        return false;
    QHash<QString, QString> names;
    for (int r = 0; r < staff.rowCount(); ++r)
        names.insert(staff.value(r, 0).toString(), staff.value(r, 1).toString());
    // month + technician -> hours clocked, hours billed
    QMap<QPair<QString, QString>, QPair<double, double>> rows;
    // Two hours are 200 hundredths; at a share of 50 percent the query gives 200 x 50 = 10000, and
    // dividing by 10000 makes 1.00 hour. Indexing the map creates missing entries with zeros, so a
    // technician who has only billed or only clocked hours still gets a row.
    for (int r = 0; r < billed.rowCount(); ++r)
        rows[{ billed.value(r, 0).toString(), billed.value(r, 1).toString() }].second
            = billed.value(r, 2).toDouble() / 10000.0; // hundredths of an hour x percent
    // The summed durations are in seconds.
    for (int r = 0; r < clocked.rowCount(); ++r)
        rows[{ clocked.value(r, 0).toString(), clocked.value(r, 1).toString() }].first
            = clocked.value(r, 2).toDouble() / 3600.0;
    double allClocked = 0, allBilled = 0;
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        const auto [hours, billedHours] = it.value();
        // Such a row would show two zeros and no rate.
        if (hours <= 0 && billedHours <= 0)
            continue;
        allClocked += hours;
        allBilled += billedHours;
        // Efficiency is billed over clocked hours, taken before rounding: 10 billed on 8 clocked
        // is 125%. Without clocked hours there is nothing to divide by, so a dash is shown. An
        // employee code without a name appears as the code.
        out->rows.append({ it.key().first, names.value(it.key().second, it.key().second), qRound(hours * 100) / 100.0,
            qRound(billedHours * 100) / 100.0,
            hours > 0 ? QVariant(QStringLiteral("%1%").arg(qRound(billedHours / hours * 100))) : QVariant(QStringLiteral("—")) });
    }
    // The overall rate is the ratio of the summed hours, not the mean of the rows' rates, so
    // technicians with more hours weigh more.
    out->total = { QStringLiteral("合计"), QString(), qRound(allClocked * 100) / 100.0, qRound(allBilled * 100) / 100.0,
        allClocked > 0 ? QVariant(QStringLiteral("%1%").arg(qRound(allBilled / allClocked * 100))) : QVariant() };
    return true;
}

// The date range applies to the returning order, while the technicians and items come from the
// original order it refers to in FXDH, whatever that order's date.
bool comebacks(const QDate& from, const QDate& to, Table* out, QString* error)
{
    *out = Table();
    out->columns = { { QStringLiteral("JS"), QStringLiteral("技师") }, { QStringLiteral("XM"), QStringLiteral("项目") },
        { QStringLiteral("FX"), QStringLiteral("返修次数"), Store::Kind::Integer },
        { QStringLiteral("WC"), QStringLiteral("完成次数"), Store::Kind::Integer },
        { QStringLiteral("FXL"), QStringLiteral("返修率") }, { QStringLiteral("JM"), QStringLiteral("减免金额"), Store::Kind::Money } };
    const QString start = DateText(from);
    const QString end = DateText(to);
    // Who did what on each original order: the shares of a line, else its 服务人员.
    const QString workers = QStringLiteral(
        "SELECT L.ZDBH AS ZDBH, L.XMBH AS XMBH, COALESCE(J.YGBH, L.FWRY) AS YGBH FROM WXL L "
        "LEFT JOIN WXLJS J ON J.WXLID=L.ID WHERE COALESCE(J.YGBH, L.FWRY) IS NOT NULL");
    DataSet back;
    // The join is by order number alone, so a return counts against each technician and item
    // pairing found on the original order.
    if (!open(back,
            QStringLiteral("SELECT D.YGBH, D.XMBH, COUNT(*), SUM(COALESCE(W.YHJE,0)) FROM WX W JOIN (%1) D ON D.ZDBH=W.FXDH "
                           "WHERE W.FXDH IS NOT NULL AND W.ZDRQ>=? AND W.ZDRQ<=? GROUP BY D.YGBH, D.XMBH")
                .arg(workers),
            { start, end }, error))
        return false;
    DataSet done;
    // The same worker list joined on the order's own number gives the jobs done in the range,
    // which the comebacks are measured against.
    if (!open(done,
            QStringLiteral("SELECT D.YGBH, D.XMBH, COUNT(*) FROM WX W JOIN (%1) D ON D.ZDBH=W.ZDBH "
                           "WHERE W.ZDRQ>=? AND W.ZDRQ<=? GROUP BY D.YGBH, D.XMBH")
                .arg(workers),
            { start, end }, error))
        return false;
    DataSet names;
    // One hash serves both kinds of name. The letter in front keeps an employee and an item with
    // the same code apart: 001 becomes Y001 or X001.
    if (!open(names, QStringLiteral("SELECT 'Y', YGBH, YGXM FROM YG UNION ALL SELECT 'X', XMBH, XMMC FROM XM"), {}, error))
        return false;
    QHash<QString, QString> nameOf;
    for (int r = 0; r < names.rowCount(); ++r)
        nameOf.insert(names.value(r, 0).toString() + names.value(r, 1).toString(), names.value(r, 2).toString());
    QHash<QPair<QString, QString>, qint64> jobs;
    for (int r = 0; r < done.rowCount(); ++r)
        jobs.insert({ done.value(r, 0).toString(), done.value(r, 1).toString() }, done.value(r, 2).toLongLong());
    qint64 allBack = 0;
    Money allWaived;
    for (int r = 0; r < back.rowCount(); ++r) {
        const QString ygbh = back.value(r, 0).toString();
        const QString xmbh = back.value(r, 1).toString();
        const qint64 n = back.value(r, 2).toLongLong();
        // Zero when the pairing has no job in the range, which happens when the original order is
        // older than the range. The rate is then a dash; otherwise 1 comeback on 4 jobs shows 25%.
        const qint64 total = jobs.value({ ygbh, xmbh });
        const Money waived = Money::fromRaw(back.value(r, 3).toLongLong());
        allBack += n;
        allWaived += waived;
        out->rows.append({ nameOf.value(QStringLiteral("Y") + ygbh, ygbh), nameOf.value(QStringLiteral("X") + xmbh, xmbh),
            n, total, total > 0 ? QVariant(QStringLiteral("%1%").arg(qRound(100.0 * n / total))) : QVariant(QStringLiteral("—")),
            waived.toVariant() });
    }
    // The job count and rate stay blank because the rows cover only pairings with a comeback, not
    // all the work done.
    out->total = { QStringLiteral("合计"), QString(), allBack, QVariant(), QVariant(), allWaived.toVariant() };
    return true;
}

} // namespace Reports
