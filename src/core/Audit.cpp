/*
 * Appends rows to the audit log table RZ and builds the texts they hold. Each row stores a hash
 * made from the previous row's hash and its own values, so reading the last hash and inserting
 * must happen in one transaction: recordAs joins one that is already open or opens its own.
 * removeRecord relies on this joining to bind a deletion to its log row, taking the wording from
 * recordObject, describeRecord and change.
 */
#include "core/Audit.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/TypedNumber.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/AuditChain.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QHash>
#include <optional>
#include <QStringList>

namespace Audit
{

QString change(const QString& before, const QString& after)
{
    // A one-sided result does not show which side it came from: "" and "5" give "5", as do "5" and
    // "". Two empty sides give an empty text.
    if (before.isEmpty())
        return after;
    if (after.isEmpty())
        return before;
    return before + QStringLiteral(" → ") + after;
}

bool record(const QString& operation, const QString& object, const QString& detail)
{
    return recordAs(Rights::currentUser(), operation, object, detail);
}

bool recordAs(const QString& user, const QString& operation, const QString& object, const QString& detail)
{
    // The row links to the one before it: read and written under the writers' turn, so two PCs never
    // link two rows to the same one. A transaction already open is that turn.
    std::optional<Store::Transaction> own;
    // With a transaction already open, `own` stays empty and the commit is left to the caller, so
    // the row lasts only if the caller commits.
    if (Store::Transaction::openCount() == 0) {
        own.emplace();
        if (!own->isActive()) {
            Messages::error(QStringLiteral("操作日志未能写入：") + own->lastError());
            return false;
        }
    }
    QString previous;
    QString error;
    if (!Store::lastChainHash(Store::connection(), &previous, &error)) {
        Messages::error(QStringLiteral("操作日志未能写入：") + error);
        return false;
    }
    // The clock is read once, so the time that is hashed is the very text that is stored. The
    // order here must match the first five columns of the INSERT; the hash follows as JYM.
    const QStringList values { DateTimeText(Clock::now()), user, operation, object, detail };
    QVariantList params;
    for (const QString& v : values)
        params << v;
    params << Store::chainHash(previous, values);
    if (!ExecSql(QStringLiteral("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR, JYM) VALUES (?, ?, ?, ?, ?, ?)"), params))
        return false;
    if (own && !own->commit()) {
        Messages::error(QStringLiteral("操作日志未能写入：") + own->lastError());
        return false;
    }
    return true;
}

QString describeRecord(const DataSet& set)
{
    const Store::Table* table = Store::table(set.table());
    if (!table || set.currentRow() < 0)
        return {};
    QStringList parts;
    for (const Store::Column& c : table->columns) {
        if (c.kind == Store::Kind::Id)
            continue;
        const QString field = QString::fromLatin1(c.name);
        // The data set may hold fewer columns than the schema's table; those it lacks are skipped.
        if (set.fieldIndex(field) < 0)
            continue;
        const QVariant v = set.value(field);
        // Amounts exactly as stored, not rounded for a grid.
        const QString shown = (c.kind == Store::Kind::Money && !v.isNull() && v.isValid()
                                  && !TypedNumber::isKeptAsTyped(v))
            ? Money::fromVariant(v).toPlain()
            : DataSetModel::displayPlain(v, c.kind).trimmed();
        if (!shown.isEmpty())
            parts << QString::fromUtf8(c.caption) + QStringLiteral("：") + shown;
    }
    return parts.join(QStringLiteral("，"));
}

QString recordObject(const DataSet& set)
{
    // A record is named by its table's code column, "<table>BH" (DWBH, KHBH, GYSBH ...), save these.
    static const QHash<QString, QString> exceptions = {
        { QStringLiteral("FKFS"), QStringLiteral("FKBH") },
        { QStringLiteral("WX"), QStringLiteral("ZDBH") },
    };
    const Store::Table* table = Store::table(set.table());
    const QString caption = table ? QString::fromUtf8(table->caption) : set.table();
    // Upper case lets a set named "wx" find its exception ZDBH, while "dw" becomes DWBH.
    const QString name = set.table().toUpper();
    const QString code = exceptions.value(name, name + QStringLiteral("BH"));
    return code.isEmpty() || set.fieldIndex(code) < 0 ? caption
                                                       : caption + QLatin1Char(' ') + set.text(code);
}

bool removeRecord(DataSet& set, const std::function<bool()>& stillAllowed)
{
    const QString failed = QStringLiteral("删除失败：");
    // Opened before the question is asked, so the answer, the log row and the deletion share one
    // transaction.
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::show(failed + tx.lastError());
        return false;
    }
    if (stillAllowed && !stillAllowed())
        return false;
    // Logged before the deletion, while the record is still the current row and can be described.
    if (!record(QString::fromUtf8(Deletion), recordObject(set), change(describeRecord(set), QStringLiteral("已删除"))))
        return false;
    if (!set.remove()) {
        Messages::show(failed + set.lastError());
        return false;
    }
    if (!tx.commit()) {
        Messages::show(failed + tx.lastError());
        set.reopen(); // the row is still stored: show it again
        return false;
    }
    return true;
}

} // namespace Audit
