/*
 * Keeps work a customer declined as rows of JYXM and offers it again for the same vehicle. While
 * an order is edited, declined lines and taken suggestions are only noted as properties on its
 * header DataSet; the participant registered here writes them to the database in the order's save.
 * ZT holds a row's state: '1' open, '2' taken by the order in JRDH, '3' dropped. Updates start
 * from the state they expect, so a row that has moved on is not changed.
 */
#include "orders/Suggestions.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/ShopSettings.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "store/Database.h"

namespace Orders
{

namespace
{

// Staged on the header being edited, so the save (which is handed the header) finds them.
const char* const kDeclined = "varnelDeclinedLines";
// Holds a list of JYXM IDs, whereas the declined property holds one map of item, quantity, price
// and amount for each line.
const char* const kTaken = "varnelTakenSuggestions";
const QString kDaysSetting = QStringLiteral("JY.TS");
constexpr int kDefaultDays = 30;

// A property that was never set gives an empty list, so callers need no test for it.
QVariantList staged(const DataSet& header, const char* name)
{
    return header.property(name).toList();
}

} // namespace

// On failure `out` is empty and `why` holds the database's message. An empty vehicle number is not
// an error and gives no suggestions.
bool vehicleSuggestions(const QString& clbh, QVector<Suggestion>* out, QString* why, const QString& except)
{
    out->clear();
    if (clbh.isEmpty())
        return true;
    DataSet rows;
    // The left join keeps a suggestion whose item is no longer in XM. The loop below reads the
    // columns by position, so a change to this list must be made there as well. Rows of the same
    // day come with the highest ID first.
    if (!rows.open(QStringLiteral("SELECT J.ID, J.CLBH, J.KHBH, J.ZDBH, J.XMBH, X.XMMC, J.SL, J.DJ, J.JE, J.JYRQ "
                                  "FROM JYXM J LEFT JOIN XM X ON X.XMBH=J.XMBH WHERE J.CLBH=? AND J.ZT='1' "
                                  "AND COALESCE(J.ZDBH,'')<>? ORDER BY J.JYRQ DESC, J.ID DESC"),
            { clbh, except.isEmpty() ? QStringLiteral("") : except })) { // a null would bind NULL and match nothing
        *why = rows.lastError();
        return false;
    }
    for (int r = 0; r < rows.rowCount(); ++r) {
        Suggestion s;
        s.id = rows.value(r, 0).toLongLong();
        s.clbh = rows.value(r, 1).toString();
        s.khbh = rows.value(r, 2).toString();
        s.zdbh = rows.value(r, 3).toString();
        s.xmbh = rows.value(r, 4).toString();
        // Without a name in XM, the item's code is shown instead.
        s.xmmc = rows.value(r, 5).toString().isEmpty() ? s.xmbh : rows.value(r, 5).toString();
        s.sl = Quantity::fromVariant(rows.value(r, 6));
        s.dj = Money::fromVariant(rows.value(r, 7));
        s.je = Money::fromVariant(rows.value(r, 8));
        s.jyrq = rows.value(r, 9).toString();
        out->append(s);
    }
    return true;
}

// The two values are filled in by one arg() call, so a percent sign in an item's name is not taken
// for a placeholder.
QString suggestionNotice(const QVector<Suggestion>& suggestions)
{
    QStringList parts;
    for (const Suggestion& s : suggestions)
        parts << QStringLiteral("%1，%2").arg(s.xmmc, s.jyrq);
    return parts.isEmpty() ? QString() : QStringLiteral("上次建议：") + parts.join(QStringLiteral("；"));
}

// Copies the values now, so the line may be deleted from the order afterwards. Declining the same
// item twice stages it twice, and the save then writes two rows.
bool declineLine(DataSet& header, const DataSet& lines)
{
    const QString xmbh = lines.text(QStringLiteral("XMBH")).trimmed();
    if (xmbh.isEmpty())
        return false;
    QVariantMap line;
    line.insert(QStringLiteral("XMBH"), xmbh);
    line.insert(QStringLiteral("SL"), lines.value(QStringLiteral("SL")));
    line.insert(QStringLiteral("DJ"), lines.value(QStringLiteral("DJ")));
    line.insert(QStringLiteral("JE"), lines.value(QStringLiteral("JE")));
    QVariantList all = staged(header, kDeclined);
    all << line;
    header.setProperty(kDeclined, all);
    return true;
}

// Taking the same suggestion again does not add its ID a second time. Nothing in the database
// changes before the save.
void takeSuggestion(DataSet& header, qint64 id)
{
    QVariantList all = staged(header, kTaken);
    if (!all.contains(id))
        all << id;
    header.setProperty(kTaken, all);
}

// An invalid QVariant removes a dynamic property altogether. The save reads both lists but does
// not empty them.
void clearStaged(DataSet& header)
{
    header.setProperty(kDeclined, QVariant());
    header.setProperty(kTaken, QVariant());
}

int stagedDeclines(const DataSet& header)
{
    return int(staged(header, kDeclined).size());
}

// Only an open row is dropped; one already taken by an order keeps its state '2' and its link to
// that order.
bool dropSuggestion(qint64 id, QString* why)
{
    return RunSql(QStringLiteral("UPDATE JYXM SET ZT='3' WHERE ID=? AND ZT='1'"), { id }, why);
}

// A missing, non-numeric or negative setting gives 30. Zero is valid and makes a suggestion due on
// the day it was declined.
int suggestionDueDays()
{
    bool ok = false;
    const int days = ShopSettings::value(kDaysSetting).toInt(&ok);
    return ok && days >= 0 ? days : kDefaultDays;
}

// A negative number is stored as 0: -5 becomes "0".
bool setSuggestionDueDays(int days)
{
    return ShopSettings::store(QStringLiteral("提醒设置"), { { kDaysSetting, QString::number(qMax(0, days)) } },
        { { kDaysSetting, QStringLiteral("建议项目提醒天数") } });
}

void installSuggestionParticipant()
{
    Participant p;
    p.name = QStringLiteral("suggestions");
    p.rank = 85;
    // Runs with the order's save. The first statement that fails ends it with false and its reason
    // in `why`.
    p.save = [](OrderSave& save, QString* why) {
        const QString clbh = save.header.text(QStringLiteral("CLBH"));
        const QString khbh = save.header.text(QStringLiteral("KHBH"));
        const QVariantList declined = staged(save.header, kDeclined);
        // A line declined on an order without a vehicle has nowhere to stay: it is simply gone.
        if (!clbh.isEmpty())
            for (const QVariant& v : declined) {
                const QVariantMap line = v.toMap();
                if (!RunSql(QStringLiteral("INSERT INTO JYXM (CLBH, KHBH, ZDBH, XMBH, SL, DJ, JE, JYRQ, ZT) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1')"),
                        { clbh, khbh, save.zdbh, line.value(QStringLiteral("XMBH")), line.value(QStringLiteral("SL")),
                            line.value(QStringLiteral("DJ")), line.value(QStringLiteral("JE")),
                            DateText(Clock::today()) },
                        why))
                    return false;
            }
        // Taken only when the order still holds a line of its item.
        QStringList items;
        // The user may have deleted the line again after taking the suggestion. In that case the
        // row is skipped and stays open for the next order.
        for (int r = 0; r < save.lines.rowCount(); ++r)
            items << save.lines.value(r, QStringLiteral("XMBH")).toString();
        for (const QVariant& id : staged(save.header, kTaken)) {
            const QVariant item = QueryValue(QStringLiteral("SELECT XMBH FROM JYXM WHERE ID=?"), { id });
            if (!items.contains(item.toString()))
                continue;
            // The test on ZT leaves a suggestion alone that another order has taken or the shop
            // has dropped since it was offered.
            if (!RunSql(QStringLiteral("UPDATE JYXM SET ZT='2', JRDH=? WHERE ID=? AND ZT='1'"), { save.zdbh, id }, why))
                return false;
        }
        return true;
    };
    // The work an order took is suggested again when that order goes.
    p.remove = [](OrderRemoval& removal, QString* why) {
        // If WX_2 took a suggestion declined on WX_1, deleting WX_2 sets it back to '1' and clears
        // JRDH. Rows declined on the deleted order itself are not touched, because the match is on
        // JRDH and not on ZDBH.
        return RunSql(QStringLiteral("UPDATE JYXM SET ZT='1', JRDH=NULL WHERE JRDH=? AND ZT='2'"), { removal.zdbh }, why);
    };
    registerParticipant(p);
}

} // namespace Orders
