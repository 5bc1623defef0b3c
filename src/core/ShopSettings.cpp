/*
 * Reads and writes the name and value rows of XTSZ, SZMC holding the name and SZZ the text. A
 * lookup of one name goes through the same prefix query as a lookup of many. A write compares each
 * new value with its row, gathers a line per difference, and commits the rows together with their
 * audit entry.
 */
#include "core/ShopSettings.h"

#include "core/Audit.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QStringList>
#include <algorithm>

namespace ShopSettings
{

QHash<QString, QString> values(const QString& prefix)
{
    QHash<QString, QString> out;
    if (!Store::isOpen())
        return out;
    DataSet set;
    if (!OpenQuery(set, QStringLiteral("SELECT SZMC, SZZ FROM XTSZ WHERE substr(SZMC, 1, ?) = ?"),
            { int(prefix.size()), prefix }))
        return out;
    for (int r = 0; r < set.rowCount(); ++r)
        out.insert(set.value(r, QStringLiteral("SZMC")).toString(), set.value(r, QStringLiteral("SZZ")).toString());
    return out;
}

QString value(const QString& name, const QString& fallback)
{
    // The name serves as a prefix here, so asking for "AB" also fetches "ABC"; the exact key is
    // then picked from the hash. A name stored with empty text still wins over the fallback.
    const QHash<QString, QString> all = values(name);
    return all.contains(name) ? all.value(name) : fallback;
}

bool store(const QString& what, const QHash<QString, QString>& changed, const QHash<QString, QString>& captions,
    const QHash<QString, QString>& shownAs)
{
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::show(QStringLiteral("设置未保存：") + tx.lastError());
        return false;
    }
    // A hash has no fixed key order; sorting keeps the log lines in name order.
    QStringList names = changed.keys();
    std::sort(names.begin(), names.end());
    QStringList lines;
    // Only the log uses this wording; the table receives the raw value.
    auto shown = [&shownAs](const QString& v) { return shownAs.value(v, v); };
    for (const QString& name : names) {
        bool ok = false;
        // A failed query and a missing row both give an invalid value, so `ok` tells them apart.
        const QVariant before = QueryValue(QStringLiteral("SELECT SZZ FROM XTSZ WHERE SZMC=?"), { name }, &ok);
        if (!ok)
            return false;
        const QString now = changed.value(name);
        if (before.isValid() && before.toString() == now)
            continue;
        const bool written = before.isValid()
            ? ExecSql(QStringLiteral("UPDATE XTSZ SET SZZ=? WHERE SZMC=?"), { now, name })
            : ExecSql(QStringLiteral("INSERT INTO XTSZ (SZMC, SZZ) VALUES (?, ?)"), { name, now });
        if (!written)
            return false;
        lines << captions.value(name, name) + QStringLiteral("：")
                + Audit::change(before.isValid() ? shown(before.toString()) : QStringLiteral("（默认）"), shown(now));
    }
    if (lines.isEmpty())
        return true; // nothing changed: nothing to write or log
    // Recorded before the commit, so a change that cannot be logged is not committed.
    if (!Audit::record(QString::fromUtf8(Audit::SettingChange), what, lines.join(QStringLiteral("；"))))
        return false;
    if (!tx.commit()) {
        Messages::show(QStringLiteral("设置未保存：") + tx.lastError());
        return false;
    }
    return true;
}

bool recordChanges(const QString& what, const QList<Change>& changes)
{
    QStringList lines;
    for (const Change& c : changes)
        if (c.before != c.after)
            lines << c.caption + QStringLiteral("：") + Audit::change(c.before, c.after);
    // Without an open database nothing is logged, and that counts as success.
    if (lines.isEmpty() || !Store::isOpen())
        return true;
    return Audit::record(QString::fromUtf8(Audit::SettingChange), what, lines.join(QStringLiteral("；")));
}

} // namespace ShopSettings
