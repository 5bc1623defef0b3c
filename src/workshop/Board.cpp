/*
 * Reads the cars now in the shop into cards, in the order the board shows them. readBoard() makes
 * three queries: the orders, which create the cards, then the technicians' names and the clocked
 * time, both looked up by the order numbers from the first. The results are merged in memory and
 * sorted last.
 */
#include "workshop/Board.h"

#include "core/DataSet.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "workshop/WorkStatus.h"

#include <QHash>
#include <algorithm>

namespace Workshop
{

QStringList boardStatuses()
{
    QStringList all = statuses();
    all.removeAll(Delivered);
    return all;
}

namespace
{

// On failure the SQL and the database's error go into `why`, which must not be null; on success it
// is left alone.
bool open(DataSet& set, const QString& sql, const QVariantList& params, QString* why)
{
    if (set.open(sql, params))
        return true;
    *why = sql + QLatin1Char('\n') + set.lastError();
    return false;
}

} // namespace

// Returns true with no cards when no car is in the shop. After false, `cards` may hold cars
// without names or hours, so it should not be shown.
bool readBoard(const QDateTime& now, QVector<Card>* cards, QString* why)
{
    cards->clear();
    const QStringList shown = boardStatuses();
    QVariantList params;
    for (const QString& s : shown)
        params << s;
    // Along the status index: only the cars in the shop are read.
    DataSet cars;
    if (!open(cars,
            QStringLiteral("SELECT W.ZDBH AS ZDBH, W.GZZT AS GZZT, W.DLBZ AS DLBZ, W.YJJC AS YJJC, C.CPHM AS CPHM, "
                           "C.QCXH AS QCXH FROM WX W LEFT JOIN CL C ON C.CLBH=W.CLBH WHERE W.GZZT IN (%1)")
                .arg(Store::marks(shown.size())),
            params, why))
        return false;
    // Without this the later queries would get an IN list with no marks.
    if (cars.isEmpty())
        return true;
    QVariantList numbers;
    QHash<QString, int> at;
    for (int r = 0; r < cars.rowCount(); ++r) {
        Card c;
        c.zdbh = cars.value(r, 0).toString();
        c.status = cars.value(r, 1).toString();
        c.awaited = cars.value(r, 2).toString();
        // Only the first 19 characters, date and time to the second, are parsed; an empty or
        // unreadable value gives an invalid time, and such a car is never late.
        c.promised = QDateTime::fromString(cars.value(r, 3).toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        c.plate = cars.value(r, 4).toString();
        c.model = cars.value(r, 5).toString();
        c.late = c.promised.isValid() && c.promised < now && c.status != Finished;
        // Indexes survive the vector's growth, where pointers would not; they hold only until the
        // sort.
        at.insert(c.zdbh, int(cards->size()));
        cards->append(c);
        numbers << c.zdbh;
    }
    // Technicians: the shares of the lines, else the lines' 服务人员; each name once.
    DataSet techs;
    // COALESCE falls from the share's employee name to its code, then to the name for the line's
    // FWRY, then to FWRY as written.
    if (!open(techs,
            // Through the lines of the cars (their order index), then each line's shares (by line).
            QStringLiteral("SELECT L.ZDBH AS ZDBH, COALESCE(Y.YGXM, J.YGBH, Y2.YGXM, L.FWRY) AS N FROM WXL L "
                           "LEFT JOIN WXLJS J ON J.WXLID=L.ID LEFT JOIN YG Y ON Y.YGBH=J.YGBH "
                           "LEFT JOIN YG Y2 ON Y2.YGBH=L.FWRY WHERE L.ZDBH IN (%1)")
                .arg(Store::marks(numbers.size())),
            numbers, why))
        return false;
    QHash<QString, QStringList> names;
    for (int r = 0; r < techs.rowCount(); ++r) {
        QStringList& list = names[techs.value(r, 0).toString()];
        const QString n = techs.value(r, 1).toString();
        if (!n.isEmpty() && !list.contains(n))
            list << n;
    }
    DataSet clock;
    if (!open(clock,
            QStringLiteral("SELECT ZDBH, SC, KSSJ, JSSJ FROM BGJL WHERE ZDBH IN (%1)").arg(Store::marks(numbers.size())),
            numbers, why))
        return false;
    for (int r = 0; r < clock.rowCount(); ++r) {
        const auto it = at.constFind(clock.value(r, 0).toString());
        if (it == at.constEnd())
            continue;
        qint64 seconds = clock.value(r, 1).toLongLong();
        // A record without an end is still running, so its time is counted from the start to
        // `now`: 08:00 to 09:30 adds 5400 s, or 1.5 hours. A start in the future or an unreadable
        // one adds 0.
        if (clock.value(r, 3).isNull()) {
            const QDateTime start
                = QDateTime::fromString(clock.value(r, 2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            seconds = start.isValid() ? qMax<qint64>(0, start.secsTo(now)) : 0;
        }
        (*cards)[*it].clockedHours += seconds / 3600.0;
    }
    for (Card& c : *cards) {
        QStringList n = names.value(c.zdbh);
        n.sort();
        c.technicians = n.join(QStringLiteral("、"));
    }
    // Late cars first, then those with a promised time, earliest first; the order number breaks
    // ties.
    std::stable_sort(cards->begin(), cards->end(), [](const Card& a, const Card& b) {
        if (a.late != b.late)
            return a.late;
        if (a.promised.isValid() != b.promised.isValid())
            return a.promised.isValid();
        return a.promised != b.promised ? a.promised < b.promised : a.zdbh < b.zdbh;
    });
    return true;
}

} // namespace Workshop
