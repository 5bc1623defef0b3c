#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Settings the whole shop shares (table XTSZ), whichever PC or engine reads them: the rights of each
// role, the discount limit, the basis of commission. Each change is recorded in the audit log with its
// value before and after, in the transaction of the change.
namespace ShopSettings
{

// Every stored setting whose name starts with `prefix`, by name. Empty after a failure (shown) or when
// the database holds none.
QHash<QString, QString> values(const QString& prefix);
// The stored value, or `fallback` when there is none (or no database).
QString value(const QString& name, const QString& fallback = {});

// Stores the values in one transaction with one log row (操作 "设置变更", 对象 `what`) naming each
// change "caption：before → after"; values that stay as they were are neither written nor logged.
// `captions` names the settings as people know them (a name without a caption is logged by its name).
// False after the failure was shown. Owner rights are the caller's to check.
bool store(const QString& what, const QHash<QString, QString>& changed, const QHash<QString, QString>& captions = {},
    const QHash<QString, QString>& shownAs = {});

struct Change {
    QString caption;
    QString before;
    QString after;
};
// One log row (操作 "设置变更") naming the changes that change something: for settings kept elsewhere
// (KVSet.ini). True when there was nothing to record. The failure is shown.
bool recordChanges(const QString& what, const QList<Change>& changes);

} // namespace ShopSettings
