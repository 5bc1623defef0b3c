#include "orders/OrderSearch.h"

#include "masterdata/CustomerSearch.h"

#include "core/Codes.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace Orders
{

namespace
{

// Beyond this many matching customers or vehicles the orders are read newest first and tested one by
// one (matches are then frequent, the newest few are soon found); below it they are read through the
// customer index and sorted.
constexpr int kIndexedAtMost = 500;
// Beyond this many the matching customers are not listed in the statement: each order's customer or
// vehicle is looked up by its key instead.
constexpr int kListedAtMost = 5000;

bool readCodes(const QString& sql, const QVariantList& params, QVariantList* first, QVariantList* second)
{
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    bool ok = q.prepare(Store::dialect(sql));
    if (ok) {
        for (const QVariant& p : params)
            q.addBindValue(p);
        ok = q.exec();
    }
    if (!ok) {
        Messages::show(sql + QLatin1Char('\n') + q.lastError().text());
        return false;
    }
    while (q.next()) {
        *first << q.value(0);
        if (second)
            *second << q.value(1);
    }
    return true;
}

QStringList texts(const QVariantList& values)
{
    QStringList out;
    out.reserve(values.size());
    for (const QVariant& v : values)
        out << v.toString();
    return out;
}

// The order number prefix the typed text stands for: "WX_2024", "wx2024" and "2024" all mean "WX_2024".
QString numberPrefix(const QString& t)
{
    QString u = t.toUpper();
    if (u.startsWith(QLatin1String("WX_")))
        return u;
    if (u.startsWith(QLatin1String("WX")))
        u = u.mid(2);
    if (u.isEmpty())
        return QStringLiteral("WX_");
    for (const QChar c : u)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return {};
    return QStringLiteral("WX_") + u;
}

} // namespace

QString StatusText(const QString& skzt, Money writtenOff)
{
    if (skzt == OrderStatus::Uncollected)
        return QStringLiteral("未收");
    if (skzt == OrderStatus::Owing)
        return QStringLiteral("欠款");
    if (skzt == OrderStatus::Paid)
        return writtenOff.raw() > 0 ? QStringLiteral("坏账") : QStringLiteral("已收");
    return QStringLiteral("收款状态异常");
}

bool MakeFinderQuery(const QString& typed, FinderQuery* query)
{
    *query = FinderQuery();
    const QString t = SearchText(typed);
    if (t.isEmpty() || t.size() > FinderTextMax)
        return true;
    const QString like = LikeContains(t);

    // The customers matching by their own texts and those matching by a plate, from the search held in
    // memory, as the customer box finds them: no keystroke scans the customers or vehicles in the store.
    QStringList named, plated;
    if (!MasterData::CustomersLike(t, kListedAtMost + 1, &named, &plated))
        return false;

    QStringList terms;
    QVariantList termParams;
    if (named.size() > kListedAtMost) {
        // The newest orders are tested one by one, each customer's search row read by its key.
        terms << QStringLiteral("EXISTS (SELECT 1 FROM KHSS S WHERE S.KHBH=W.KHBH AND S.KHNR LIKE ? ESCAPE '\\')");
        termParams << like;
    } else if (!named.isEmpty()) {
        // "+" keeps the customer index out when many match: the newest orders are soon found among them.
        terms << QStringLiteral("%1W.KHBH IN %2")
                     .arg(named.size() > kIndexedAtMost ? QStringLiteral("+") : QString(), Store::textListSql());
        termParams << Store::textListValue(named);
    }
    if (plated.size() > kIndexedAtMost) {
        terms << QStringLiteral("EXISTS (SELECT 1 FROM CL V WHERE V.CLBH=W.CLBH AND V.CPHM LIKE ? ESCAPE '\\')");
        termParams << like;
    } else if (!plated.isEmpty()) {
        // The plated customers' vehicles through the owner index; vehicle codes are unique over all
        // customers, and the owners let the customer index find their orders.
        QVariantList owners, vehicles;
        if (!readCodes(QStringLiteral("SELECT KHBH, CLBH FROM CL WHERE KHBH IN %1 AND CPHM LIKE ? ESCAPE '\\'")
                           .arg(Store::textListSql()),
                { Store::textListValue(plated), like }, &owners, &vehicles))
            return false;
        if (!vehicles.isEmpty()) {
            terms << QStringLiteral("(W.KHBH IN %1 AND W.CLBH IN %1)").arg(Store::textListSql());
            termParams << Store::textListValue(texts(owners)) << Store::textListValue(texts(vehicles));
        }
    }

    // Each branch reads its newest FinderLimit orders on its own: a short number prefix matches nearly
    // every order, and mixed into one OR with the customers it would make the store sort them all.
    QStringList branches;
    QVariantList params;
    const QString prefix = numberPrefix(t);
    if (!prefix.isEmpty()) {
        // Backwards along the number index: numbers grow with the day and its sequence.
        branches << QStringLiteral("SELECT ID FROM (SELECT W.ID AS ID FROM WX W WHERE W.ZDBH >= ? AND W.ZDBH < ? "
                                   "ORDER BY W.ZDBH DESC LIMIT %1) N")
                        .arg(FinderLimit);
        params << prefix << prefix + QChar(0xFFFF);
    }
    // A work status typed whole ("待料", "维修中") lists the orders in it, newest first, along its index.
    branches << QStringLiteral("SELECT ID FROM (SELECT W.ID AS ID FROM WX W WHERE W.GZZT = ? ORDER BY W.ID DESC "
                               "LIMIT %1) S")
                    .arg(FinderLimit);
    params << t;
    if (!terms.isEmpty()) {
        branches << QStringLiteral("SELECT ID FROM (SELECT W.ID AS ID FROM WX W WHERE %1 ORDER BY W.ID DESC LIMIT %2) C")
                        .arg(terms.join(QStringLiteral(" OR ")))
                        .arg(FinderLimit);
        params << termParams;
    }
    const QString where = branches.isEmpty()
        ? QStringLiteral("1=0")
        : QStringLiteral("W.ID IN (%1)").arg(branches.join(QStringLiteral(" UNION ")));

    const QString status = QStringLiteral("CASE W.SKZT WHEN '%1' THEN '未收' WHEN '%2' THEN '欠款' WHEN '%3' THEN CASE "
                                          "WHEN COALESCE(W.HZJE,0)>0 THEN '坏账' ELSE '已收' END ELSE '收款状态异常' END")
                               .arg(OrderStatus::Uncollected, OrderStatus::Owing, OrderStatus::Paid);
    query->sql = QStringLiteral(
        "SELECT W.ID AS ID, W.ZDBH AS ZDBH, W.ZDSJ AS ZDSJ, K.KHMC AS KHMC, C.CPHM AS CPHM, W.HJJE AS HJJE, "
        "%1 AS SKZT, W.GZZT AS GZZT FROM WX W LEFT JOIN KH K ON K.KHBH=W.KHBH LEFT JOIN CL C ON C.CLBH=W.CLBH "
        "WHERE %2 ORDER BY W.ID DESC LIMIT %3")
                     .arg(status, where)
                     .arg(FinderLimit);
    query->params = params;
    return true;
}

} // namespace Orders
