/*
 * Builds the takings by period, the customers' debts by age and the data of a customer statement,
 * and turns a finished table into a printable page. takings and aging reset the caller's Table,
 * run their queries, add up amounts as 64-bit raw numbers and write the rows and a total row.
 * takings relies on keyExpr in SQL and periodKey in C++ giving the same text for a period. A
 * failed query returns false with the reason in *error, and the table may then be partly filled.
 * The order threshold and the statement template path are process-wide.
 */
#include "reports/Reports.h"

#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "orders/ReportEngine.h"
#include "store/Database.h"
#include "store/Statement.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace Reports
{

using K = Store::Kind;

namespace
{

// Ranges longer than this are refused by day: nobody reads ten years one day at a time.
constexpr int MaxDays = 3700;

// Cuts an ISO date column down to its period by text: '2024-03-15' gives '2024-03' by month and
// '2024' by year. The result must equal what periodKey returns for the same day, or takings finds
// no row for the key and drops the amount.
QString keyExpr(const QString& column, Period period)
{
    switch (period) {
    case Period::Day:
        return column;
    case Period::Month:
        return QStringLiteral("substr(%1,1,7)").arg(column);
    case Period::Year:
        return QStringLiteral("substr(%1,1,4)").arg(column);
    }
    return column;
}

// Runs a query for the builders below. On failure the error text is the SQL followed by the
// store's own message, so the failing statement can be told from the others in the same report.
bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* error)
{
    if (set.open(sql, params))
        return true;
    *error = sql + QLatin1Char('\n') + set.lastError();
    return false;
}

// A SUM over nothing but nulls is null, and a missing cell is an invalid QVariant; both count as 0
// here, so callers can add without testing.
qint64 rawOf(const QVariant& v)
{
    return v.isNull() ? 0 : v.toLongLong();
}

// The vehicles of each period: a whole month or year from the kept count (one row each), a day or the
// part of a month or year the range cuts from its orders on the (ZDRQ, CLBH) index.
template <typename Add>
bool vehiclesByPeriod(const QDate& from, const QDate& to, Period period, const Add& add, QString* error)
{
    // CLBH<>'' leaves out orders without a vehicle, null ones included, which would otherwise
    // count together as one more vehicle.
    const QString distinct = QStringLiteral("SELECT %1 AS K, COUNT(DISTINCT CLBH) FROM WX WHERE ZDRQ>=? AND ZDRQ<=? "
                                            "AND CLBH<>'' GROUP BY 1");
    auto fromOrders = [&](const QDate& a, const QDate& b) {
        DataSet set;
        if (!open(set, distinct.arg(keyExpr(QStringLiteral("ZDRQ"), period)), { DateText(a), DateText(b) }, error))
            return false;
        for (int r = 0; r < set.rowCount(); ++r)
            add(set.value(r, 0).toString(), QStringLiteral("CLS"), rawOf(set.value(r, 1)));
        return true;
    };
    if (period == Period::Day)
        return fromOrders(from, to);
    // The whole periods inside the range, and the cut ones at its ends.
    auto start = [&](const QDate& d) { return period == Period::Month ? QDate(d.year(), d.month(), 1) : QDate(d.year(), 1, 1); };
    auto next = [&](const QDate& d) { return period == Period::Month ? start(d).addMonths(1) : start(d).addYears(1); };
    // First day of the first whole period. By month, a range from 2024-01-15 gives 2024-02-01,
    // while one from 2024-01-01 keeps its own start.
    QDate wholeFrom = start(from) == from ? from : next(from);
    // By month, an end on 2024-03-31 is the last day of its period, so this becomes 2024-04-01 and
    // March is whole; an end on 2024-03-20 gives 2024-03-01 and March is cut.
    QDate wholeTo = next(to).addDays(-1) == to ? next(to) : start(to); // first day after the whole periods
    // No whole period inside, as from 2024-03-05 to 2024-04-20, where both bounds are 2024-04-01.
    // One query over the orders still groups them into their two months.
    if (wholeFrom >= wholeTo)
        return fromOrders(from, to);
    // The cut head, then the cut tail. Each period must come from one source alone, the orders or
    // the kept counts, because add sums what it gets and a period read from both would be counted
    // twice.
    if (from < wholeFrom && !fromOrders(from, wholeFrom.addDays(-1)))
        return false;
    if (wholeTo <= to && !fromOrders(wholeTo, to))
        return false;
    DataSet kept;
    const int width = period == Period::Month ? 7 : 4;
    // Month and year keys share the QJ column, and as text '2023-05' lies between '2023' and
    // '2024'. The length test keeps months out of a yearly report. The upper key is that of the
    // last whole day, since wholeTo itself is already past the whole periods.
    if (!open(kept,
            QStringLiteral("SELECT QJ, CLS FROM CLTJ WHERE QJ>=? AND QJ<=? AND length(QJ)=%1 AND CLS<>0").arg(width),
            { periodKey(wholeFrom, period), periodKey(wholeTo.addDays(-1), period) }, error))
        return false;
    for (int r = 0; r < kept.rowCount(); ++r)
        add(kept.value(r, 0).toString(), QStringLiteral("CLS"), rawOf(kept.value(r, 1)));
    return true;
}

// Up to this many orders in the range, vehiclesInRange counts distinct vehicles straight from the
// orders; above it, a range in the middle is counted from the first and last dates kept in CLFW,
// with a probe for the doubtful vehicles.
qint64 g_countedAtMost = 100000;

// The vehicles of the whole range, each once. A range that reaches the newest order (or the oldest) is one
// count of the vehicles whose last order (or first) falls inside it; a short one reads its orders' index.
bool vehiclesInRange(const QDate& from, const QDate& to, qint64 ordersInRange, qint64* out, QString* error)
{
    // The dates are compared as text below, which gives the order of time because the year comes
    // first and the parts have fixed widths.
    const QVariantList range { DateText(from), DateText(to) };
    DataSet ends;
    if (!open(ends, QStringLiteral("SELECT (SELECT MIN(SCRQ) FROM CLFW), (SELECT MAX(ZJRQ) FROM CLFW)"), {}, error))
        return false;
    const QString first = ends.value(0, 0).toString();
    const QString last = ends.value(0, 1).toString();
    QString sql;
    QVariantList params;
    // No vehicle has a last order date, so there is nothing to count. This has to come first: an
    // empty text would pass the next test as a date already reached.
    if (last.isEmpty()) {
        *out = 0;
        return true;
    } else if (range.at(1).toString() >= last) {
        // No last order lies after the range, so a vehicle whose last order is on or after the
        // start has that very order inside it. The branch below is the mirror image, with first
        // orders and the end of the range.
        sql = QStringLiteral("SELECT COUNT(*) FROM CLFW WHERE ZJRQ>=?");
        params = { range.at(0) };
    } else if (range.at(0).toString() <= first) {
        sql = QStringLiteral("SELECT COUNT(*) FROM CLFW WHERE SCRQ<=?");
        params = { range.at(1) };
    } else if (ordersInRange <= g_countedAtMost) {
        sql = QStringLiteral("SELECT COUNT(DISTINCT CLBH) FROM WX WHERE ZDRQ>=? AND ZDRQ<=? AND CLBH<>''");
        params = range;
    } else {
        // Years in the middle of the shop's life. A vehicle whose last order (or first) falls in the range is
        // counted from the kept ends; only those with orders on both sides of that end are probed on the
        // (CLBH, ZDRQ) index: the ones with an order after the range, or before it, whichever are fewer.
        DataSet sides;
        // Counts the vehicles seen after the range and those seen before it. The smaller group is
        // the one to probe, since the probe is a lookup in WX for each vehicle.
        if (!open(sides, QStringLiteral("SELECT (SELECT COUNT(*) FROM CLFW WHERE ZJRQ>?), (SELECT COUNT(*) FROM CLFW WHERE SCRQ<?)"),
                { range.at(1), range.at(0) }, error))
            return false;
        const QString probe = QStringLiteral("EXISTS (SELECT 1 FROM WX WHERE WX.CLBH=V.CLBH AND WX.ZDRQ>=? AND WX.ZDRQ<=?)");
        if (rawOf(sides.value(0, 0)) <= rawOf(sides.value(0, 1))) {
            // The first part takes vehicles whose last order is inside the range. The second takes
            // those last seen later but first seen by its end, and needs the probe: a vehicle with
            // orders in 2018 and 2023 satisfies both dates for a range of 2020 to 2021, yet never
            // came in then. The two parts cannot overlap, because ZJRQ is either within the range
            // or after it.
            sql = QStringLiteral("SELECT (SELECT COUNT(*) FROM CLFW WHERE ZJRQ>=? AND ZJRQ<=?) + (SELECT COUNT(*) FROM CLFW "
                                 "AS V WHERE V.ZJRQ>? AND V.SCRQ<=? AND %1)")
                      .arg(probe);
            // One value for each question mark, in order: the two ends for ZJRQ, the end twice for
            // the second part, then both ends for the probe.
            params = { range.at(0), range.at(1), range.at(1), range.at(1), range.at(0), range.at(1) };
        } else {
            // The same split seen from the other side: first order inside the range, or first
            // order before it and last order no earlier than its start, with the probe deciding.
            sql = QStringLiteral("SELECT (SELECT COUNT(*) FROM CLFW WHERE SCRQ>=? AND SCRQ<=?) + (SELECT COUNT(*) FROM CLFW "
                                 "AS V WHERE V.SCRQ<? AND V.ZJRQ>=? AND %1)")
                      .arg(probe);
            params = { range.at(0), range.at(1), range.at(0), range.at(0), range.at(0), range.at(1) };
        }
    }
    DataSet set;
    if (!open(set, sql, params, error))
        return false;
    *out = rawOf(set.value(0, 0));
    return true;
}

} // namespace

// Changes the threshold for the whole process, so a small set of data can be made to take the
// probing branch; 0 sends any middle range with orders there.
void setRangeOrdersCountedAtMost(qint64 orders)
{
    g_countedAtMost = orders;
}

// A linear search that ignores case and returns the first match, or -1. Callers that index with
// the result must know the field is present or test for -1.
int Table::column(const QString& field) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Table::value(int row, const QString& field) const
{
    const int c = column(field);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows.at(row).value(c);
}

// An unknown field, a row out of range and a null cell all give 0, so the result does not tell a
// true zero from a missing value.
qint64 Table::raw(int row, const QString& field) const
{
    return rawOf(value(row, field));
}

qint64 Table::totalRaw(const QString& field) const
{
    const int c = column(field);
    return c < 0 ? 0 : rawOf(total.value(c));
}

// The text that names a period in report rows and in CLTJ, for example '2024-03-15', '2024-03' or
// '2024'. Its forms sort by time within one kind of period, which the range test on QJ needs.
QString periodKey(const QDate& date, Period period)
{
    switch (period) {
    case Period::Day:
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    case Period::Month:
        return date.toString(QStringLiteral("yyyy-MM"));
    case Period::Year:
        return date.toString(QStringLiteral("yyyy"));
    }
    return {};
}

bool takings(const QDate& from, const QDate& to, Period period, Table* out, QString* error)
{
    *out = Table();
    if (!from.isValid() || !to.isValid() || from > to) {
        *error = QStringLiteral("开始日期不能晚于结束日期");
        return false;
    }
    // Only the daily report is limited, because it makes a row for each day even when nothing
    // happened.
    if (period == Period::Day && from.daysTo(to) > MaxDays) {
        *error = QStringLiteral("日期范围太长，请按月或按年统计");
        return false;
    }
    const QVariantList range { DateText(from), DateText(to) };

    // Every period of the range, quiet ones too, so a chart shows the gaps.
    QStringList keys;
    QHash<QString, int> rowOf;
    // Starts at the given day and then moves to the first of the next month or year. Adding a
    // month to the day itself could pass over the last period: from 2024-01-31 to 2024-03-05, the
    // steps here are 01-31, 02-01 and 03-01, giving three months. rowOf remembers the place of
    // each key for the sums.
    for (QDate d = from; d <= to;) {
        const QString k = periodKey(d, period);
        rowOf.insert(k, int(keys.size()));
        keys << k;
        if (period == Period::Day)
            d = d.addDays(1);
        else if (period == Period::Month)
            d = QDate(d.year(), d.month(), 1).addMonths(1);
        else
            d = QDate(d.year() + 1, 1, 1);
    }

    DataSet methods;
    if (!open(methods, QStringLiteral("SELECT FKBH, FKMC FROM FKFS ORDER BY ID"), {}, error))
        return false;
    QStringList methodCodes;
    QVector<Column> methodColumns;
    for (int r = 0; r < methods.rowCount(); ++r) {
        // The field name is built from the method's code, and the receipts further down build the
        // same name to find their column.
        const QString code = methods.value(r, 0).toString();
        methodCodes << code;
        methodColumns.push_back({ QStringLiteral("FK_") + code, methods.value(r, 1).toString(), K::Money });
    }

    DataSet receipts;
    // From the receipt totals, where a reversal already counts under the kind of the receipt it takes back.
    if (!open(receipts,
            QStringLiteral("SELECT %1 AS K, FKBH, SKLB AS LB, SUM(SK) AS SK, SUM(QK) AS QK, SUM(HZ) AS HZ FROM SKTJ "
                           "WHERE SKRQ>=? AND SKRQ<=? GROUP BY 1, 2, 3")
                .arg(keyExpr(QStringLiteral("SKRQ"), period)),
            range, error))
        return false;
    // A method no longer in the list still shows what it took.
    for (int r = 0; r < receipts.rowCount(); ++r) {
        // This pass only adds missing columns. It must run before the column list is put together
        // and its width is taken; the amounts are added in a second pass over the same receipts.
        const QString code = receipts.value(r, 1).toString();
        if (!methodCodes.contains(code)) {
            methodCodes << code;
            methodColumns.push_back({ QStringLiteral("FK_") + code,
                code.isEmpty() ? QStringLiteral("未指定") : QStringLiteral("付款方式%1").arg(code), K::Money });
        }
    }

    out->columns = { { QStringLiteral("QJ"),
                         period == Period::Day ? QStringLiteral("日期")
                                               : (period == Period::Month ? QStringLiteral("月份") : QStringLiteral("年份")),
                         K::Text },
        { QStringLiteral("DS"), QStringLiteral("单数"), K::Integer },
        { QStringLiteral("CLS"), QStringLiteral("车辆数"), K::Integer },
        { QStringLiteral("HJJE"), QStringLiteral("合计金额"), K::Money },
        { QStringLiteral("YHJE"), QStringLiteral("优惠金额"), K::Money } };
    out->columns += methodColumns;
    out->columns += QVector<Column> { { QStringLiteral("SSHJ"), QStringLiteral("实收合计"), K::Money },
        { QStringLiteral("XZQK"), QStringLiteral("新增欠款"), K::Money },
        { QStringLiteral("HKJE"), QStringLiteral("还款"), K::Money },
        { QStringLiteral("HZJE"), QStringLiteral("坏账"), K::Money },
        { QStringLiteral("CZJE"), QStringLiteral("会员卡充值"), K::Money } };
    // Taken once all columns are in place, since each row of sums, each output row and the total
    // are made this wide.
    const int width = int(out->columns.size());
    QVector<QVector<qint64>> sums(keys.size(), QVector<qint64>(width, 0));
    // Adds to one cell by period key and field name. A key or field that is not in the report is
    // passed over without an error, so a misspelt field shows up only as a column of zeros.
    auto add = [&](const QString& key, const QString& field, qint64 v) {
        const auto it = rowOf.constFind(key);
        const int c = out->column(field);
        if (it != rowOf.constEnd() && c >= 0)
            sums[*it][c] += v;
    };

    DataSet orders;
    if (!open(orders,
            QStringLiteral("SELECT %1 AS K, SUM(N), SUM(HJJE), SUM(YHJE) FROM WXTJ WHERE ZDRQ>=? AND ZDRQ<=? GROUP BY 1")
                .arg(keyExpr(QStringLiteral("ZDRQ"), period)),
            range, error))
        return false;
    // Orders counted over the whole range, used only to choose the cheaper way of counting
    // vehicles.
    qint64 ordersInRange = 0;
    for (int r = 0; r < orders.rowCount(); ++r) {
        const QString k = orders.value(r, 0).toString();
        add(k, QStringLiteral("DS"), rawOf(orders.value(r, 1)));
        add(k, QStringLiteral("HJJE"), rawOf(orders.value(r, 2)));
        add(k, QStringLiteral("YHJE"), rawOf(orders.value(r, 3)));
        ordersInRange += rawOf(orders.value(r, 1));
    }
    // A vehicle counts once in each period it came in, and once in the range's total.
    if (!vehiclesByPeriod(from, to, period, add, error))
        return false;
    qint64 rangeVehicles = 0;
    if (!vehiclesInRange(from, to, ordersInRange, &rangeVehicles, error))
        return false;

    for (int r = 0; r < receipts.rowCount(); ++r) {
        const QString k = receipts.value(r, 0).toString();
        const QString kind = receipts.value(r, 2).toString();
        const qint64 sk = rawOf(receipts.value(r, 3));
        // Each receipt goes into its method's column and into 实收合计, whatever its kind. A repayment
        // of 200 in cash therefore shows three times in its row: under cash, in 实收合计 and in 还款,
        // which is a part of that sum and not an addition to it.
        add(k, QStringLiteral("FK_") + receipts.value(r, 1).toString(), sk);
        add(k, QStringLiteral("SSHJ"), sk);
        // QK is taken from collections only and HZ from repayments only; other kinds add to the
        // money received alone.
        if (kind == ReceiptKind::Collection) {
            add(k, QStringLiteral("XZQK"), rawOf(receipts.value(r, 4)));
        } else if (kind == ReceiptKind::Repayment) {
            add(k, QStringLiteral("HKJE"), sk);
            add(k, QStringLiteral("HZJE"), rawOf(receipts.value(r, 5)));
        }
    }

    // Money taken at the desk for member cards: issues and top-ups, less what refunds paid back.
    DataSet cards;
    // Card money has its own column and is not part of 实收合计. SKJE may be negative, so a period
    // with more refunds than top-ups shows less than zero.
    if (!open(cards,
            QStringLiteral("SELECT %1 AS K, SUM(COALESCE(SKJE,0)) FROM HYKLS WHERE LSRQ>=? AND LSRQ<=? GROUP BY 1")
                .arg(keyExpr(QStringLiteral("LSRQ"), period)),
            range, error))
        return false;
    for (int r = 0; r < cards.rowCount(); ++r)
        add(cards.value(r, 0).toString(), QStringLiteral("CZJE"), rawOf(cards.value(r, 1)));

    // Column 0 holds the period's key, so the figures and their totals start at 1.
    QVector<qint64> total(width, 0);
    for (int i = 0; i < keys.size(); ++i) {
        QVector<QVariant> row(width);
        row[0] = keys.at(i);
        for (int c = 1; c < width; ++c) {
            row[c] = QVariant::fromValue<qlonglong>(sums[i][c]);
            total[c] += sums[i][c];
        }
        out->rows.push_back(row);
    }
    out->total = QVector<QVariant>(width);
    out->total[0] = QStringLiteral("合计");
    for (int c = 1; c < width; ++c)
        out->total[c] = QVariant::fromValue<qlonglong>(total[c]);
    // Replaces the added-up figure: a vehicle that came in January and in February counts 1 in
    // each row, which adds to 2, but it is one vehicle in the range. This must follow the loop
    // that fills the total.
    out->total[out->column(QStringLiteral("CLS"))] = QVariant::fromValue<qlonglong>(rangeVehicles);
    return true;
}

bool aging(const QDate& asOf, Table* out, QString* error)
{
    *out = Table();
    // The oldest day of each age band, itself included. For 2024-03-31 they are 2024-03-01,
    // 2024-01-31 and 2024-01-01, so an order 30 days old is in 0-30 and one 31 days old in 31-60.
    const QString d30 = DateText(asOf.addDays(-30));
    const QString d60 = DateText(asOf.addDays(-60));
    const QString d90 = DateText(asOf.addDays(-90));
    // Summed here rather than grouped by customer, which would lead the store to read every owing order
    // in customer order instead of the last days' by date.
    DataSet recent;
    if (!open(recent,
            QStringLiteral("SELECT KHBH, ZDRQ, QKJE FROM WX WHERE SKZT=? AND ZDRQ>=? AND QKJE<>0"),
            { OrderStatus::Owing, d90 }, error))
        return false;
    QHash<QString, std::array<qint64, 3>> byAge;
    for (int r = 0; r < recent.rowCount(); ++r) {
        const QString day = recent.value(r, 1).toString();
        // operator[] makes a zeroed array for a customer met for the first time, so the amount can
        // be added at once.
        std::array<qint64, 3>& age = byAge[recent.value(r, 0).toString()];
        age[day >= d30 ? 0 : day >= d60 ? 1 : 2] += rawOf(recent.value(r, 2));
    }
    out->columns = { { QStringLiteral("KHBH"), QStringLiteral("客户编号"), K::Code },
        { QStringLiteral("KHMC"), QStringLiteral("客户名称"), K::Text },
        { QStringLiteral("DH"), QStringLiteral("电话"), K::Text },
        { QStringLiteral("DS"), QStringLiteral("欠款单数"), K::Integer },
        { QStringLiteral("D30"), QStringLiteral("0-30天"), K::Money },
        { QStringLiteral("D60"), QStringLiteral("31-60天"), K::Money },
        { QStringLiteral("D90"), QStringLiteral("61-90天"), K::Money },
        { QStringLiteral("D90P"), QStringLiteral("90天以上"), K::Money },
        { QStringLiteral("QKJE"), QStringLiteral("欠款合计"), K::Money },
        { QStringLiteral("ZZRQ"), QStringLiteral("最早欠款日期"), K::Date } };
    const int width = int(out->columns.size());
    QVector<qint64> total(width, 0);
    // What each customer owes is kept as debts change (a row per customer owing); the debts of the last 90
    // days above split it by age, the rest is older. Read forward straight into the rows: every customer
    // owing is a row, and no copy of them is held on the way. They are put in order here: the store would
    // sort them all through a file first.
    const QString sql = QStringLiteral("SELECT Q.KHBH, K.KHMC, K.DH, Q.DS, Q.QKJE, Q.ZZRQ FROM KHQK AS Q LEFT JOIN KH AS K "
                                       "ON K.KHBH=Q.KHBH WHERE Q.DS<>0");
    Store::CachedStatement owed(sql);
    // This statement is run without the open helper, so the lost connection is told apart here and
    // gets its own message instead of the SQL text.
    if (!owed.exec({})) {
        *error = Store::errorCause(owed.query().lastError()) == Store::ErrorCause::Disconnected
            ? Store::disconnectedText()
            : sql + QLatin1Char('\n') + owed.query().lastError().text();
        return false;
    }
    QSqlQuery& q = owed.query();
    // What the sort needs of a row, and where the row stands. Sorting these moves small records
    // about instead of whole rows of variants.
    struct Key {
        qint64 owed;
        QString khbh;
        int row;
    };
    std::vector<Key> keys;
    while (q.next()) {
        const QVariant khbh = q.value(0);
        // A customer whose debts are all older than 90 days has no entry in byAge and gets three
        // zeros.
        const std::array<qint64, 3> age = byAge.value(khbh.toString(), { 0, 0, 0 });
        const qint64 all = rawOf(q.value(4));
        // The figures of columns 3 to 8 in column order; a change to the columns must be made here
        // too. The oldest band is what remains: with 1000 owed and 300, 0 and 200 in the first
        // three, it is 500, so the four bands add up to 欠款合计.
        const qint64 figures[] = { rawOf(q.value(3)), age[0], age[1], age[2], all - age[0] - age[1] - age[2], all };
        QVector<QVariant> row(width);
        row[0] = khbh;
        row[1] = q.value(1);
        row[2] = q.value(2);
        for (int c = 3; c < 9; ++c) {
            row[c] = QVariant::fromValue<qlonglong>(figures[c - 3]);
            total[c] += figures[c - 3];
        }
        row[9] = q.value(5);
        keys.push_back({ all, khbh.toString(), int(out->rows.size()) });
        out->rows.push_back(std::move(row));
    }
    // Largest debt first, then by customer code.
    std::sort(keys.begin(), keys.end(),
        [](const Key& a, const Key& b) { return a.owed != b.owed ? a.owed > b.owed : a.khbh < b.khbh; });
    QVector<QVector<QVariant>> sorted;
    sorted.reserve(out->rows.size());
    // Each row number occurs once in keys, so a row can be moved out without being needed again.
    for (const Key& k : keys)
        sorted.push_back(std::move(out->rows[k.row]));
    out->rows = std::move(sorted);
    out->total = QVector<QVariant>(width);
    // The label is under the name, and the code, telephone and date cells stay null, having
    // nothing to add up.
    out->total[1] = QStringLiteral("合计");
    for (int c = 3; c < width - 1; ++c)
        out->total[c] = QVariant::fromValue<qlonglong>(total[c]);
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace
{
QString g_statementTemplate;
} // namespace

QString statementTemplatePath()
{
    return g_statementTemplate.isEmpty() ? Report::templateFile(QStringLiteral("DZD.fr3")) : g_statementTemplate;
}

// An empty path brings back the standard template, as the getter above tests for it.
void setStatementTemplatePath(const QString& path)
{
    g_statementTemplate = path;
}

// Fills the engine with five data sources for one customer's statement. All four queries run
// before the first source is added, so a failed one leaves no partial set from this call. asOf
// gives the ages and the statement's date; the orders are chosen by their present owing state, not
// by date.
bool statementData(const QString& khbh, const QDate& asOf, Report::Engine* engine, QString* error)
{
    engine->clear();
    if (!engine->function(QStringLiteral("MoneyToCn")))
        engine->registerFunction(Report::moneyToCnFunction());
    if (!engine->function(QStringLiteral("QRCode")))
        engine->registerFunction(Report::qrCodeFunction());
    DataSet gs, kh, orders, receipts;
    if (!open(gs, QStringLiteral("SELECT GSMC, DH, LXR, DZ FROM GS WHERE GSBH='00001'"), {}, error)
        || !open(kh, QStringLiteral("SELECT KHBH, KHMC, LXR, DZ, DH FROM KH WHERE KHBH=?"), { khbh }, error))
        return false;
    // Kinds are given by column name before the set is opened, so these names must match the
    // aliases in the SELECT below.
    for (const char* f : { "HJJE", "YSJE", "SSJE", "HZJE", "QKJE" })
        orders.setFieldKind(QString::fromLatin1(f), K::Money);
    orders.setFieldKind(QStringLiteral("ZDRQ"), K::Date);
    if (!open(orders,
            QStringLiteral("SELECT W.ZDBH AS ZDBH, W.ZDRQ AS ZDRQ, (SELECT CPHM FROM CL WHERE KHBH=W.KHBH AND "
                           "CLBH=W.CLBH) AS CPHM, COALESCE(W.HJJE,0) AS HJJE, COALESCE(W.YSJE,0) AS YSJE, "
                           "COALESCE(W.SSJE,0) AS SSJE, COALESCE(W.HZJE,0) AS HZJE, COALESCE(W.QKJE,0) AS QKJE "
                           "FROM WX AS W WHERE W.KHBH=? AND W.SKZT=? AND W.QKJE<>0 ORDER BY W.ZDRQ, W.ID"),
            { khbh, OrderStatus::Owing }, error))
        return false;
    for (const char* f : { "SK", "HZ" })
        receipts.setFieldKind(QString::fromLatin1(f), K::Money);
    receipts.setFieldKind(QStringLiteral("SKRQ"), K::Date);
    // The inner SELECT repeats the conditions of the orders query, so that the receipts listed
    // belong to orders on the same statement; change both together. The left join keeps a receipt
    // whose payment method is gone, with an empty name.
    if (!open(receipts,
            QStringLiteral("SELECT S.SKBH AS SKBH, S.SKRQ AS SKRQ, S.YDBH AS YDBH, CASE S.SKLB WHEN '%1' THEN '收款' "
                           "WHEN '%2' THEN '还款' WHEN '%3' THEN '红冲' ELSE '收款类别异常' END AS SKLB, "
                           "F.FKMC AS FKMC, COALESCE(S.SK,0) AS SK, S.HZ AS HZ FROM SK AS S LEFT JOIN FKFS AS F ON "
                           "F.FKBH=S.FKBH WHERE S.YDBH IN (SELECT ZDBH FROM WX WHERE KHBH=? AND SKZT=? AND QKJE<>0) "
                           "ORDER BY S.SKSJ, S.ID")
                .arg(ReceiptKind::Collection, ReceiptKind::Repayment, ReceiptKind::Reversal),
            { khbh, OrderStatus::Owing }, error))
        return false;

    engine->addDataSource(Report::fromDataSet(QStringLiteral("公司资料"), gs,
        { QStringLiteral("GSMC=公司名称"), QStringLiteral("DH=电话"), QStringLiteral("LXR=联系人"),
            QStringLiteral("DZ=地址") }));
    engine->addDataSource(Report::fromDataSet(QStringLiteral("客户资料"), kh,
        { QStringLiteral("KHBH=客户编号"), QStringLiteral("KHMC=客户名称"), QStringLiteral("LXR=联系人"),
            QStringLiteral("DZ=地址"), QStringLiteral("DH=电话") }));
    Report::DataSource owed = Report::fromDataSet(QStringLiteral("未结维修单"), orders,
        { QStringLiteral("ZDBH=维修编号"), QStringLiteral("ZDRQ=维修日期"), QStringLiteral("CPHM=车牌号码"),
            QStringLiteral("HJJE=合计金额"), QStringLiteral("YSJE=应收金额"), QStringLiteral("SSJE=实收金额"),
            QStringLiteral("HZJE=坏账金额"), QStringLiteral("QKJE=欠款金额") });
    // Each order's age in days, counted here: date arithmetic differs between the engines.
    owed.fields << QStringLiteral("ZL");
    owed.aliases << QStringLiteral("账龄");
    owed.types << Report::Type::Integer;
    Money receivable, received, writtenOff, balance;
    for (int r = 0; r < owed.rows.size(); ++r) {
        // The first ten characters are the date, even if a time follows. From 2024-03-01 to
        // 2024-03-31 the age is 30; a date that cannot be read leaves the age empty, not 0.
        const QDate d = QDate::fromString(orders.value(r, 1).toString().left(10), QStringLiteral("yyyy-MM-dd"));
        owed.rows[r] << (d.isValid() ? QVariant(d.daysTo(asOf)) : QVariant());
        // The numbers are positions in the orders SELECT: 4 YSJE, 5 SSJE, 6 HZJE, 7 QKJE. Row r of
        // the source and of the data set are taken as the same order.
        receivable += Money::fromVariant(orders.value(r, 4));
        received += Money::fromVariant(orders.value(r, 5));
        writtenOff += Money::fromVariant(orders.value(r, 6));
        balance += Money::fromVariant(orders.value(r, 7));
    }
    engine->addDataSource(owed);
    engine->addDataSource(Report::fromDataSet(QStringLiteral("收款记录"), receipts,
        { QStringLiteral("SKBH=收款编号"), QStringLiteral("SKRQ=收款日期"), QStringLiteral("YDBH=维修编号"),
            QStringLiteral("SKLB=收款类别"), QStringLiteral("FKMC=付款方式"), QStringLiteral("SK=收款金额"),
            QStringLiteral("HZ=坏账金额") }));
    Report::DataSource sum;
    sum.name = QStringLiteral("对账汇总");
    sum.fields = { QStringLiteral("DZRQ"), QStringLiteral("DS"), QStringLiteral("YSJE"), QStringLiteral("SSJE"),
        QStringLiteral("HZJE"), QStringLiteral("QKJE") };
    sum.aliases = { QStringLiteral("对账日期"), QStringLiteral("单数"), QStringLiteral("应收合计"),
        QStringLiteral("已收合计"), QStringLiteral("坏账合计"), QStringLiteral("欠款合计") };
    sum.types = { Report::Type::Date, Report::Type::Integer, Report::Type::Money, Report::Type::Money,
        Report::Type::Money, Report::Type::Money };
    // A single row, also for a customer owing nothing, who gets 0 orders and zero sums. Its values
    // follow the order of sum.fields.
    sum.rows << QVector<QVariant> { DateText(asOf), orders.rowCount(), receivable.toVariant(), received.toVariant(),
        writtenOff.toVariant(), balance.toVariant() };
    engine->addDataSource(sum);
    return true;
}

// Lays out the page as text for the preview. Title, subtitle, captions and cells are escaped here,
// but beforeTable goes in as it stands, so the caller must pass finished HTML with its own text
// already escaped.
QString tableHtml(const QString& title, const QString& subtitle, const Table& table, const QString& beforeTable)
{
    using Report::escapeHtml;
    QString h = QStringLiteral("<html><head><style>body { font-size: 9pt; } th { background-color: #e4eaf2; } "
                               "td, th { white-space: nowrap; font-size: 8pt; }</style></head><body>");
    h += QStringLiteral("<p align=\"center\" style=\"font-size: 15pt; font-weight: bold;\">%1</p>").arg(escapeHtml(title));
    if (!subtitle.isEmpty())
        h += QStringLiteral("<p align=\"center\">%1</p>").arg(escapeHtml(subtitle));
    h += beforeTable;
    h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                        "style=\"border-collapse: collapse; border-color: #777777;\"><thead><tr>");
    for (const Column& c : table.columns)
        h += QStringLiteral("<th>%1</th>").arg(escapeHtml(c.caption));
    h += QStringLiteral("</tr></thead>");
    auto cells = [&](const QVector<QVariant>& row, bool bold) {
        h += QStringLiteral("<tr>");
        for (int c = 0; c < table.columns.size(); ++c) {
            const K kind = table.columns.at(c).kind;
            const bool number = kind == K::Money || kind == K::Integer;
            // The same formatter as the grid's, so a printed figure reads as it does on screen. A
            // row shorter than the column list gives empty cells.
            QString text = escapeHtml(DataSetModel::displayText(row.value(c), kind));
            if (bold)
                text = QStringLiteral("<b>%1</b>").arg(text);
            // Both values go in with one arg call: a cell text that itself contains %1 is then not
            // taken for a place to fill.
            h += QStringLiteral("<td align=\"%1\">%2</td>").arg(number ? QStringLiteral("right") : QStringLiteral("center"), text);
        }
        h += QStringLiteral("</tr>");
    };
    for (const auto& row : table.rows)
        cells(row, false);
    // The same condition as TableModel::rowCount, so grid and page agree on when the total is
    // shown.
    if (!table.total.isEmpty() && !table.rows.isEmpty())
        cells(table.total, true);
    h += QStringLiteral("</table></body></html>");
    return h;
}

} // namespace Reports
