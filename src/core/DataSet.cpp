#include "core/DataSet.h"

#include "core/TypedNumber.h"
#include "store/Database.h"
#include "store/Statement.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>
#include <sqlite3.h>

using Store::Kind;

namespace
{

// The top-level parts of "SELECT list FROM from [WHERE where] [ORDER BY order]", with the positional
// parameters each holds. Anything else (grouping, limits, compound selects, comments, named
// parameters) is not taken apart.
struct SelectParts {
    QString list, from, where, order;
    int listParams = 0, fromParams = 0, whereParams = 0;
};

bool splitSelect(const QString& sql, SelectParts* out)
{
    enum Part { List, From, Where, Order };
    const int n = int(sql.size());
    int depth = 0;
    int part = List;
    int params[4] = { 0, 0, 0, 0 };
    int begin[4] = { -1, -1, -1, -1 };
    int end[4] = { -1, -1, -1, -1 };
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    auto wordAt = [&](int i, const char* w) {
        const int len = int(qstrlen(w));
        if (i + len > n || (i > 0 && isWord(sql[i - 1])) || (i + len < n && isWord(sql[i + len])))
            return false;
        return QStringView(sql).mid(i, len).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    int i = 0;
    while (i < n && sql[i].isSpace())
        ++i;
    if (!wordAt(i, "SELECT"))
        return false;
    i += 6;
    begin[List] = i;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n && sql[i] != close)
                ++i;
            ++i; // a doubled quote reads as two literals side by side: the same for this purpose
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-'))
            return false;
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*'))
            return false;
        if (c == QLatin1Char(';'))
            return false;
        if (c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$'))
            return false;
        if (c == QLatin1Char('?')) {
            ++params[part];
            ++i;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (depth == 0 && isWord(c) && (i == 0 || !isWord(sql[i - 1]))) {
            for (const char* w : { "DISTINCT", "ALL", "GROUP", "HAVING", "LIMIT", "OFFSET", "UNION", "EXCEPT",
                     "INTERSECT", "WINDOW", "VALUES" })
                if (wordAt(i, w))
                    return false;
            int next = -1;
            int skip = 0;
            if (part == List && wordAt(i, "FROM")) {
                next = From;
                skip = 4;
            } else if (part == From && wordAt(i, "WHERE")) {
                next = Where;
                skip = 5;
            } else if ((part == From || part == Where) && wordAt(i, "ORDER")) {
                int j = i + 5;
                while (j < n && sql[j].isSpace())
                    ++j;
                if (!wordAt(j, "BY"))
                    return false;
                next = Order;
                skip = j + 2 - i;
            }
            if (next >= 0) {
                end[part] = i;
                part = next;
                begin[part] = i + skip;
                i += skip;
                continue;
            }
        }
        ++i;
    }
    if (depth != 0 || begin[From] < 0)
        return false;
    end[part] = n;
    auto text = [&](int p) { return begin[p] < 0 ? QString() : sql.mid(begin[p], end[p] - begin[p]).trimmed(); };
    out->list = text(List);
    out->from = text(From);
    out->where = text(Where);
    out->order = text(Order);
    out->listParams = params[List];
    out->fromParams = params[From];
    out->whereParams = params[Where];
    return !out->list.isEmpty() && !out->from.isEmpty() && params[Order] == 0;
}

// The first item of a select list, up to its top-level comma.
QString firstItem(const QString& list)
{
    int depth = 0;
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            return list.left(i).trimmed();
    }
    return list.trimmed();
}

sqlite3* sqliteHandle()
{
    const QVariant h = Store::connection().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

// Binds as the Qt driver does, so both paths see the same values.
bool bindRaw(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    auto text = [&](const QString& s) {
        return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT) == SQLITE_OK;
    };
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
        return sqlite3_bind_int(stmt, index, v.toInt()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::QDateTime:
        return text(v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return text(v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return text(v.toString());
    }
}

// Reads a single integer column straight from SQLite: a million keys through QSqlQuery would
// cost more than the whole lazy open may take. False on anything unexpected, leaving the
// ordinary path to run the statement and report.
bool readKeys(const QString& sql, const QVariantList& params, QVector<qint64>* keys)
{
    sqlite3* db = sqliteHandle();
    if (!db) {
        // The server sends the keys in one go.
        QSqlQuery q(Store::connection());
        if (!q.prepare(sql))
            return false;
        for (const QVariant& p : params)
            q.addBindValue(p);
        if (!q.exec())
            return false;
        while (q.next()) {
            bool isNumber = false;
            const qint64 key = q.value(0).toLongLong(&isNumber);
            if (!isNumber)
                return false;
            keys->push_back(key);
        }
        return true;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = sqlite3_bind_parameter_count(stmt) == params.size();
    for (int i = 0; ok && i < params.size(); ++i)
        ok = bindRaw(stmt, i + 1, params.at(i));
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) != SQLITE_INTEGER) {
            ok = false;
            break;
        }
        keys->push_back(sqlite3_column_int64(stmt, 0));
    }
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

// Keys come in the order of whatever index SQLite read them from: often sorted already, else
// sorted here, by radix for the usual positive IDs (a million in a few milliseconds).
void sortKeys(QVector<qint64>& keys)
{
    if (std::is_sorted(keys.begin(), keys.end()))
        return;
    if (keys.size() < 4096 || *std::min_element(keys.begin(), keys.end()) < 0) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    const qint64 top = *std::max_element(keys.begin(), keys.end());
    QVector<qint64> other(keys.size());
    QVector<qint64>* from = &keys;
    QVector<qint64>* to = &other;
    for (int shift = 0; shift < 64 && (top >> shift) != 0; shift += 16) {
        std::vector<qsizetype> count(65537, 0);
        for (qint64 k : *from)
            ++count[size_t((k >> shift) & 0xffff) + 1];
        for (size_t i = 1; i < count.size(); ++i)
            count[i] += count[i - 1];
        for (qint64 k : *from)
            (*to)[count[size_t((k >> shift) & 0xffff)]++] = k;
        std::swap(from, to);
    }
    if (from != &keys)
        keys = std::move(*from);
}

const QRegularExpression& keyItemPattern()
{
    // "X.ID AS ID" or "ID": the row id of the base table, named ID in the result.
    static const QRegularExpression re(QStringLiteral("^((?:[A-Za-z_][A-Za-z0-9_]*\\.)?ID)(?:\\s+(?:AS\\s+)?ID)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

bool DataSet::keyedPlan(const QString& sql, const QVariantList& params, KeyedPlan* plan) const
{
    SelectParts p;
    if (!splitSelect(sql, &p) || p.listParams + p.fromParams + p.whereParams != params.size())
        return false;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QString key;
    if (p.list == QLatin1String("*")) {
        // One table with an ID column.
        if (!identifier.match(p.from).hasMatch() || !Store::hasColumn(p.from, QStringLiteral("ID")))
            return false;
        key = QStringLiteral("ID");
    } else {
        const auto m = keyItemPattern().match(firstItem(p.list));
        if (!m.hasMatch())
            return false;
        key = m.captured(1);
        if (p.order.isEmpty())
            return false; // a join without an order has none to keep
    }
    if (!p.order.isEmpty()) {
        static const QRegularExpression order(
            QStringLiteral("^(\\S+)(?:\\s+(ASC|DESC))?$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = order.match(p.order);
        const QString by = m.hasMatch() ? m.captured(1) : QString();
        if (by.compare(key, Qt::CaseInsensitive) == 0 || by.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
            plan->descending = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        } else {
            // A join ordered by its own columns (a due list by date): the keys come in that order.
            // Parameters inside the order are not supported: they could not be told apart.
            if (p.list == QLatin1String("*") || p.order.contains(QLatin1Char('?')))
                return false;
            plan->keyOrder = p.order;
        }
    }
    // No ORDER BY on the keys: SQLite may take them from any covering index; they are sorted here.
    plan->keySql = QStringLiteral("SELECT %1 FROM %2").arg(key, p.from);
    if (!p.where.isEmpty())
        plan->keySql += QStringLiteral(" WHERE ") + p.where;
    if (!plan->keyOrder.isEmpty())
        plan->keySql += QStringLiteral(" ORDER BY ") + plan->keyOrder;
    plan->keyParams = params.mid(p.listParams);
    plan->pageSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (").arg(p.list, p.from, key);
    plan->pageParams = params.mid(0, p.listParams + p.fromParams);
    if (p.list == QLatin1String("*")) {
        // "%1" is a column of the table, taken from the statement's own field names.
        plan->locateSql = QStringLiteral("SELECT ID FROM %1 WHERE ").arg(p.from);
        if (!p.where.isEmpty())
            plan->locateSql += QStringLiteral("(") + p.where + QStringLiteral(") AND ");
        plan->locateSql += QStringLiteral("%1=?");
        plan->locateParams = plan->keyParams;
    }
    return true;
}

bool DataSet::openLazy(const KeyedPlan& plan, QVector<qint64>&& keys)
{
    // The field names, from a page of no rows.
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    if (!q.prepare(plan.pageSql + QStringLiteral("NULL)")))
        return false;
    for (const QVariant& p : plan.pageParams)
        q.addBindValue(p);
    if (!q.exec())
        return false;
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i).toUpper();
    const int keyColumn = int(fields.indexOf(QStringLiteral("ID")));
    if (keyColumn < 0)
        return false;

    m_fields = fields;
    for (const auto& l : m_lookups)
        m_fields << l->name;
    m_lazy = true;
    m_keys = std::move(keys);
    m_keyColumn = keyColumn;
    m_pageSql = plan.pageSql;
    m_pageParams = plan.pageParams;
    m_locateSql = plan.locateSql;
    m_locateParams = plan.locateParams;
    m_pages.clear();
    m_rows = QVector<Row>(m_keys.size());
    m_snapshot.clear();
    enterBrowseOnFirst();
    return true;
}

void DataSet::ensureLoaded(int row) const
{
    if (!m_lazy || row < 0 || row >= m_rows.size() || !m_rows[row].values.isEmpty())
        return;
    // The page around the row: every row of it not held yet, in one statement.
    const int first = row - row % PageSize;
    const int last = std::min(first + PageSize, int(m_rows.size()));
    QVector<int> wanted;
    for (int r = first; r < last; ++r)
        if (m_rows[r].values.isEmpty() && m_keys[r] != 0)
            wanted << r;
    if (wanted.isEmpty())
        return;
    QString sql = m_pageSql;
    for (int i = 0; i < wanted.size(); ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return;
    for (const QVariant& p : m_pageParams)
        q.addBindValue(p);
    for (int r : wanted)
        q.addBindValue(m_keys[r]);
    if (!q.exec())
        return; // the rows stay unread and show empty; the next access tries again
    const int width = m_fields.size() - int(m_lookups.size());
    QHash<qint64, QVector<QVariant>> found;
    found.reserve(wanted.size());
    while (q.next()) {
        QVector<QVariant> values(width);
        for (int i = 0; i < width; ++i)
            values[i] = q.value(i);
        found.insert(values[m_keyColumn].toLongLong(), std::move(values));
    }
    for (int r : wanted) {
        auto it = found.find(m_keys[r]);
        if (it != found.end()) {
            m_rows[r].values = std::move(*it);
        } else {
            // Deleted by someone else since the keys were read: an empty row that keeps its key.
            m_rows[r].values = QVector<QVariant>(width);
            m_rows[r].values[m_keyColumn] = m_keys[r];
        }
    }

    // Hold a few pages only; the current row and a row being written stay.
    m_pages.removeAll(first);
    m_pages.append(first);
    while (m_pages.size() > PagesHeld) {
        const int old = m_pages.takeFirst();
        const int stop = std::min(old + PageSize, int(m_rows.size()));
        for (int r = old; r < stop; ++r)
            if (r != m_current && m_rows[r].status == RowStatus::Unchanged && m_keys[r] != 0)
                m_rows[r].values = QVector<QVariant>();
    }
}

DataSet::DataSet(QObject* parent)
    : QObject(parent)
{
}

DataSet::~DataSet() = default;

void DataSet::setError(const QSqlError& error) const
{
    m_error = error.text();
    m_errorField.clear();
    m_errorCause = Store::errorCause(error);
}

void DataSet::setTable(const QString& table)
{
    m_table = table.toUpper();
}

void DataSet::setFieldKind(const QString& field, Kind kind)
{
    m_kinds.insert(field.toUpper(), kind);
}

Kind DataSet::fieldKind(const QString& field) const
{
    const QString f = field.toUpper();
    auto it = m_kinds.constFind(f);
    if (it != m_kinds.constEnd())
        return *it;
    if (!m_table.isEmpty())
        return Store::columnKind(m_table, f);
    return Kind::Text;
}

Kind DataSet::fieldKind(int column) const
{
    if (column < 0 || column >= m_fields.size())
        return Kind::Text;
    return fieldKind(m_fields.at(column));
}

int DataSet::fieldIndex(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DataSet::open(const QString& statement, const QVariantList& params)
{
    const QString sql = Store::dialect(statement);
    close();
    m_sql = sql;
    m_params = params;
    m_error.clear();
    m_errorCause = Store::ErrorCause::None;
    m_errorField.clear();

    KeyedPlan plan;
    const bool keyed = !m_cached && m_fetchMode != FetchMode::All && keyedPlan(sql, params, &plan);
    // Lazily when the keys are many (and unique: a join that repeats the base row has no key per row).
    auto tryLazy = [&](bool always) {
        QVector<qint64> keys;
        if (!readKeys(plan.keySql, plan.keyParams, &keys) || (!always && keys.size() <= LazyThreshold))
            return false;
        if (plan.keyOrder.isEmpty()) {
            sortKeys(keys);
            if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
                return false;
        } else {
            QVector<qint64> sorted = keys;
            sortKeys(sorted);
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
                return false;
        }
        if (plan.descending)
            std::reverse(keys.begin(), keys.end());
        return openLazy(plan, std::move(keys));
    };
    // A join's rows cost more than its keys (sorting them costs them all before the first comes):
    // it is read by key whatever its length.
    const bool join = keyed && plan.locateSql.isEmpty();
    // The server returns unordered rows in whatever order it stores them (a changed row moves to the end);
    // by key they come in ID order, as SQLite gives them.
    const bool unordered = !sql.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive);
    if (keyed && (m_fetchMode == FetchMode::Lazy || join || (Store::isPostgres() && unordered)) && tryLazy(true))
        return true;

    QSqlQuery q(Store::connection());
    // The server's driver reads a forward-only result row by row from the connection, which the key
    // count below would then cut off: there the result comes whole with the statement.
    q.setForwardOnly(!Store::isPostgres());
    if (!q.prepare(sql)) {
        setError(q.lastError());
        return false;
    }
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec()) {
        setError(q.lastError());
        return false;
    }
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QStringList fields;
    for (int i = 0; i < n; ++i)
        fields << rec.fieldName(i).toUpper();
    QVector<Row> rows;
    // A short result is read in this one pass. A long keyed one is counted by its keys after the
    // first rows: past the threshold it is read lazily, below it this read simply goes on.
    bool counted = !keyed || join || m_fetchMode == FetchMode::Lazy;
    while (q.next()) {
        if (!counted && rows.size() == EagerRows) {
            counted = true;
            if (tryLazy(false))
                return true;
        }
        Row r;
        r.values.resize(n);
        for (int i = 0; i < n; ++i)
            r.values[i] = q.value(i);
        rows.push_back(std::move(r));
    }
    if (q.lastError().isValid()) {
        setError(q.lastError());
        return false;
    }
    m_fields = fields;
    for (const auto& l : m_lookups)
        m_fields << l->name;
    m_rows = std::move(rows);
    m_snapshot = m_cached ? m_rows : QVector<Row>();
    enterBrowseOnFirst();
    return true;
}

void DataSet::enterBrowseOnFirst()
{
    m_deletedIds.clear();
    m_pendingIds.clear();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_state = State::Browse;
    if (m_model)
        m_model->resetAll();
    emit stateChanged();
    emit currentChanged(m_current);
    emit dataChanged();
}

bool DataSet::reopen()
{
    return open(m_sql, m_params);
}

void DataSet::close()
{
    if (m_state == State::Inactive && m_rows.isEmpty())
        return;
    m_rows.clear();
    m_snapshot.clear();
    m_deletedIds.clear();
    m_buffer.clear();
    m_lazy = false;
    m_keys.clear();
    m_pages.clear();
    m_current = -1;
    m_modified = false;
    m_state = State::Inactive;
    if (m_model)
        m_model->resetAll();
    emit stateChanged();
    emit currentChanged(-1);
    emit dataChanged();
}

QVariant DataSet::value(const QString& field) const
{
    return value(m_current, field);
}

QVariant DataSet::value(int row, const QString& field) const
{
    return value(row, fieldIndex(field));
}

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size())
        return {};
    const int base = m_fields.size() - int(m_lookups.size());
    if (column >= base)
        return lookupValue(*m_lookups[column - base], row);
    if (row == m_current && isEditing())
        return m_buffer.value(column);
    ensureLoaded(row);
    return m_rows[row].values.value(column);
}

QString DataSet::text(const QString& field) const
{
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

Money DataSet::money(const QString& field) const
{
    return Money::fromVariant(value(field));
}

bool DataSet::setValue(const QString& field, const QVariant& v)
{
    const int col = fieldIndex(field);
    if (!isEditing() || col < 0 || col >= m_fields.size() - int(m_lookups.size()))
        return false;
    if (m_buffer.value(col) == v && m_buffer.value(col).isNull() == v.isNull())
        return true;
    m_buffer[col] = v;
    m_modified = true;
    if (m_model)
        m_model->rowChanged(m_current);
    emit fieldChanged(m_fields.at(col));
    emit dataChanged();
    return true;
}

int DataSet::locate(const QString& field, const QVariant& value) const
{
    const int col = fieldIndex(field);
    if (col < 0 || value.isNull())
        return -1;
    if (m_lazy && col == m_keyColumn) {
        bool ok = false;
        const qint64 key = value.toLongLong(&ok);
        if (!ok)
            return -1;
        // Rows being inserted have key 0 and hold their values.
        for (int r = 0; r < m_keys.size(); ++r)
            if (m_keys[r] == key || (m_keys[r] == 0 && this->value(r, col) == value))
                return r;
        return -1;
    }
    if (m_lazy && !m_locateSql.isEmpty()) {
        // One table: the database finds the keys of the matching rows, the first of them held here
        // is the row. Rows not written yet are looked at themselves.
        QSqlQuery q(Store::connection());
        QSet<qint64> keys;
        if (q.prepare(m_locateSql.arg(m_fields.at(col)))) {
            for (const QVariant& p : m_locateParams)
                q.addBindValue(p);
            q.addBindValue(value);
            if (q.exec())
                while (q.next())
                    keys.insert(q.value(0).toLongLong());
        }
        for (int r = 0; r < m_keys.size(); ++r)
            if (m_keys[r] == 0 ? this->value(r, col) == value : keys.contains(m_keys[r]))
                return r;
        return -1;
    }
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant v = this->value(r, col);
        if (!v.isNull() && v == value)
            return r;
    }
    return -1;
}

bool DataSet::first()
{
    return moveTo(0);
}

bool DataSet::prior()
{
    return moveTo(m_current - 1);
}

bool DataSet::next()
{
    return moveTo(m_current + 1);
}

bool DataSet::last()
{
    return moveTo(rowCount() - 1);
}

bool DataSet::moveTo(int row)
{
    if (!isActive() || isEditing() || row < 0 || row >= rowCount())
        return false;
    if (row != m_current)
        setCurrent(row);
    return true;
}

void DataSet::setCurrent(int row)
{
    m_current = row;
    emit currentChanged(row);
    emit dataChanged();
}

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
    emit dataChanged();
}

bool DataSet::append()
{
    if (!isActive() || isEditing())
        return false;
    m_beforeInsert = m_current;
    Row r;
    r.values.resize(m_fields.size() - int(m_lookups.size()));
    r.status = RowStatus::Inserted;
    const int row = rowCount();
    m_rows.push_back(r);
    if (m_lazy)
        m_keys.push_back(0);
    m_buffer = r.values;
    m_modified = false;
    m_current = row;
    m_state = State::Insert;
    if (m_model)
        m_model->rowInserted(row);
    emit currentChanged(row);
    emit stateChanged();
    emit dataChanged();
    return true;
}

bool DataSet::edit()
{
    if (!isActive() || isEditing() || m_current < 0)
        return false;
    ensureLoaded(m_current);
    if (m_rows[m_current].values.isEmpty()) {
        m_error = QStringLiteral("记录无法读取");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    m_buffer = m_rows[m_current].values;
    m_modified = false;
    setState(State::Edit);
    return true;
}

QStringList DataSet::tableColumnsInFields() const
{
    QStringList cols;
    const int base = m_fields.size() - int(m_lookups.size());
    for (int i = 0; i < base; ++i) {
        const QString& f = m_fields.at(i);
        if (f != QLatin1String("ID") && Store::hasColumn(m_table, f) && !m_unwritten.contains(f, Qt::CaseInsensitive))
            cols << f;
    }
    return cols;
}

int DataSet::idColumn() const
{
    return fieldIndex(QStringLiteral("ID"));
}

bool DataSet::writeRow(Row& row, bool insert)
{
    const QStringList cols = tableColumnsInFields();
    // Refused before any statement, naming the field, whichever screen or logic writes.
    for (const QString& c : cols) {
        const QString why = Store::checkValue(m_table, c, row.values.value(fieldIndex(c)));
        if (!why.isEmpty()) {
            m_error = why;
            m_errorCause = Store::ErrorCause::Invalid;
            m_errorField = c;
            return false;
        }
    }
    QString sql;
    if (insert) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else {
        QStringList sets;
        for (const QString& c : cols)
            sets << c + QStringLiteral("=?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(m_table, sets.join(QStringLiteral(", ")));
    }
    // The same text for every row of the table: prepared once per connection.
    Store::CachedStatement st(sql);
    QVariantList params;
    params.reserve(cols.size() + 1);
    for (const QString& c : cols)
        params << row.values.value(fieldIndex(c));
    if (!insert)
        params << row.values.value(idColumn());
    if (!st.exec(params)) {
        setError(st.query().lastError());
        return false;
    }
    if (!insert && st.query().numRowsAffected() != 1) {
        m_error = QStringLiteral("记录已不存在");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    return true;
}

bool DataSet::deleteRow(const Row& row)
{
    Store::CachedStatement st(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_table));
    if (!st.exec({ row.values.value(idColumn()) })) {
        setError(st.query().lastError());
        return false;
    }
    return true;
}

bool DataSet::post()
{
    if (!isEditing())
        return true;
    if (!m_cached) {
        if (!writeRecord())
            return false;
        finishPost();
        return true;
    }
    // Cached: the record stays in memory, marked for the next applyUpdates().
    const RowStatus status = m_rows[m_current].status;
    leaveEdit(status == RowStatus::Unchanged ? RowStatus::Modified : status);
    return true;
}

bool DataSet::writeRecord()
{
    m_error.clear();
    m_errorCause = Store::ErrorCause::None;
    m_errorField.clear();
    m_writtenId = QVariant();
    if (!isEditing() || m_cached || m_table.isEmpty() || idColumn() < 0) {
        m_error = QStringLiteral("不能保存：没有可写的表");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    Row written = m_rows[m_current];
    written.values = m_buffer;
    const bool insert = m_state == State::Insert;
    if (!writeRow(written, insert))
        return false;
    if (insert) {
        Store::CachedStatement id(Store::lastInsertIdSql());
        if (id.exec({}) && id.query().next())
            m_writtenId = id.query().value(0);
    }
    return true;
}

void DataSet::finishPost()
{
    if (isEditing())
        leaveEdit(RowStatus::Unchanged);
}

void DataSet::leaveEdit(RowStatus status)
{
    const bool insert = m_state == State::Insert;
    Row& row = m_rows[m_current];
    row.values = m_buffer;
    if (insert && m_writtenId.isValid()) {
        row.values[idColumn()] = m_writtenId;
        if (m_lazy)
            m_keys[m_current] = m_writtenId.toLongLong();
    }
    row.status = status;
    m_writtenId = QVariant();
    m_buffer.clear();
    m_modified = false;
    const bool appendRowReturns = insert && m_model && m_model->hasAppendRow();
    if (appendRowReturns)
        m_model->beginAppendRowReturn();
    m_state = State::Browse;
    if (appendRowReturns)
        m_model->endAppendRowReturn();
    if (m_model)
        m_model->rowChanged(m_current);
    emit stateChanged();
    emit dataChanged();
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    if (wasInsert) {
        const int row = m_current;
        m_rows.removeAt(row);
        if (m_lazy)
            m_keys.removeAt(row);
        if (m_model)
            m_model->insertCancelled(row);
        m_current = m_rows.isEmpty() ? -1 : qBound(0, m_beforeInsert, rowCount() - 1);
        emit currentChanged(m_current);
    } else if (m_model) {
        m_model->rowChanged(m_current);
    }
    emit stateChanged();
    emit dataChanged();
}

bool DataSet::remove()
{
    if (!isActive() || isEditing() || m_current < 0)
        return false;
    ensureLoaded(m_current);
    if (m_rows[m_current].values.isEmpty()) {
        m_error = QStringLiteral("记录无法读取");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    const Row& row = m_rows[m_current];
    if (!m_cached) {
        if (!deleteRow(row))
            return false;
    } else if (row.status != RowStatus::Inserted) {
        m_deletedIds << row.values.value(idColumn());
    }
    const int at = m_current;
    m_rows.removeAt(at);
    if (m_lazy)
        m_keys.removeAt(at);
    if (m_model)
        m_model->rowRemoved(at);
    m_current = m_rows.isEmpty() ? -1 : qMin(at, rowCount() - 1);
    emit currentChanged(m_current);
    emit dataChanged();
    return true;
}

bool DataSet::hasPendingUpdates() const
{
    if (!m_deletedIds.isEmpty())
        return true;
    for (const Row& r : m_rows)
        if (r.status != RowStatus::Unchanged)
            return true;
    return false;
}

bool DataSet::applyUpdates()
{
    m_error.clear();
    m_errorCause = Store::ErrorCause::None;
    m_errorField.clear();
    m_pendingIds.clear();
    for (const QVariant& id : m_deletedIds) {
        Row r;
        r.values.resize(m_fields.size());
        r.values[idColumn()] = id;
        if (!deleteRow(r))
            return false;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const int index = i == m_current && isEditing() ? -1 : i; // a record still being edited is not sent
        if (index < 0)
            continue;
        Row& r = m_rows[i];
        if (r.status == RowStatus::Unchanged)
            continue;
        if (!writeRow(r, r.status == RowStatus::Inserted))
            return false;
        if (r.status == RowStatus::Inserted) {
            QSqlQuery q(Store::connection());
            q.exec(Store::lastInsertIdSql());
            if (q.next())
                m_pendingIds.append({ i, q.value(0).toLongLong() });
        }
    }
    return true;
}

void DataSet::commitUpdates()
{
    for (const auto& [row, id] : m_pendingIds)
        if (row < m_rows.size())
            m_rows[row].values[idColumn()] = id;
    m_pendingIds.clear();
    for (Row& r : m_rows)
        r.status = RowStatus::Unchanged;
    m_deletedIds.clear();
    m_snapshot = m_rows;
    if (m_model)
        m_model->resetAll();
    emit dataChanged();
}

void DataSet::setAll(const QString& field, const QVariant& v)
{
    const int col = fieldIndex(field);
    if (col < 0 || col >= m_fields.size() - int(m_lookups.size()))
        return;
    for (int i = 0; i < m_rows.size(); ++i) {
        ensureLoaded(i);
        Row& r = m_rows[i];
        if (r.values.isEmpty())
            continue;
        r.values[col] = v;
        if (r.status == RowStatus::Unchanged)
            r.status = RowStatus::Modified;
    }
    if (isEditing() && col < m_buffer.size())
        m_buffer[col] = v;
    if (m_model)
        m_model->resetAll();
    emit dataChanged();
}

void DataSet::cancelUpdates()
{
    if (isEditing())
        cancel();
    m_rows = m_snapshot;
    m_deletedIds.clear();
    m_pendingIds.clear();
    m_current = m_rows.isEmpty() ? -1 : qBound(0, m_current, rowCount() - 1);
    if (m_model)
        m_model->resetAll();
    emit currentChanged(m_current);
    emit dataChanged();
}

void DataSet::addLookupField(
    const QString& name, const QString& keyField, DataSet* lookup, const QString& lookupKey, const QString& resultField)
{
    auto l = std::make_unique<Lookup>();
    l->name = name.toUpper();
    l->keyField = keyField;
    l->set = lookup;
    l->lookupKey = lookupKey;
    l->resultField = resultField;
    Lookup* raw = l.get();
    connect(lookup, &DataSet::dataChanged, this, [this, raw] {
        raw->dirty = true;
        if (m_model && rowCount() > 0)
            emit m_model->dataChanged(m_model->index(0, 0), m_model->index(rowCount() - 1, m_model->columnCount() - 1));
    });
    m_lookups.push_back(std::move(l));
    if (isActive()) {
        m_fields << name.toUpper();
        if (m_model)
            m_model->resetAll();
    }
}

QVariant DataSet::lookupValue(const Lookup& l, int row) const
{
    if (!l.set || !l.set->isActive())
        return {};
    return lookupByKey(l, value(row, fieldIndex(l.keyField)));
}

QVariant DataSet::lookupByKey(const Lookup& l, const QVariant& key) const
{
    if (!l.set || !l.set->isActive())
        return {};
    if (l.set->isLazy()) {
        // A long list is not read whole for its index: each key is located once.
        if (l.dirty) {
            l.index.clear();
            l.dirty = false;
        }
        if (key.isNull())
            return {};
        auto it = l.index.constFind(key.toString());
        if (it == l.index.constEnd())
            it = l.index.insert(key.toString(), l.set->locate(l.lookupKey, key));
        return *it < 0 ? QVariant() : l.set->value(*it, l.resultField);
    }
    if (l.dirty) {
        l.index.clear();
        const int keyCol = l.set->fieldIndex(l.lookupKey);
        for (int r = l.set->rowCount() - 1; r >= 0; --r)
            l.index.insert(l.set->value(r, keyCol).toString(), r);
        l.dirty = false;
    }
    if (key.isNull())
        return {};
    auto it = l.index.constFind(key.toString());
    if (it == l.index.constEnd())
        return {};
    return l.set->value(*it, l.resultField);
}

bool DataSet::forEachRow(const std::function<bool(const QVector<QVariant>& values)>& row) const
{
    const int width = int(m_fields.size());
    QVector<QVariant> values(width);
    if (!m_lazy) {
        for (int r = 0; r < m_rows.size(); ++r) {
            for (int c = 0; c < width; ++c)
                values[c] = value(r, c);
            if (!row(values))
                return true;
        }
        return true;
    }
    const int base = width - int(m_lookups.size());
    QVector<int> keyColumns;
    for (const auto& l : m_lookups)
        keyColumns << fieldIndex(l->keyField);
    // Long pages through one prepared statement; the last, shorter page prepares its own.
    constexpr int Page = 1000;
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    int prepared = -1;
    QHash<qint64, QVector<QVariant>> found;
    for (int first = 0; first < m_rows.size(); first += Page) {
        const int last = std::min(first + Page, int(m_rows.size()));
        QVector<qint64> keys;
        for (int r = first; r < last; ++r)
            if (m_keys[r] != 0 && m_rows[r].status == RowStatus::Unchanged && !(r == m_current && isEditing()))
                keys << m_keys[r];
        found.clear();
        if (!keys.isEmpty()) {
            if (prepared != keys.size()) {
                QString sql = m_pageSql;
                for (int i = 0; i < keys.size(); ++i)
                    sql += i ? QStringLiteral(",?") : QStringLiteral("?");
                sql += QLatin1Char(')');
                if (!q.prepare(sql)) {
                    setError(q.lastError());
                    return false;
                }
                prepared = int(keys.size());
            }
            int at = 0;
            for (const QVariant& p : m_pageParams)
                q.bindValue(at++, p);
            for (qint64 k : keys)
                q.bindValue(at++, k);
            if (!q.exec()) {
                setError(q.lastError());
                return false;
            }
            found.reserve(keys.size());
            while (q.next()) {
                QVector<QVariant> v(base);
                for (int i = 0; i < base; ++i)
                    v[i] = q.value(i);
                found.insert(v[m_keyColumn].toLongLong(), std::move(v));
            }
            q.finish();
        }
        for (int r = first; r < last; ++r) {
            auto it = found.constFind(m_keys[r]);
            if (it == found.constEnd()) {
                // Changed here, not written yet, or deleted by someone else since the keys were read.
                for (int c = 0; c < base; ++c)
                    values[c] = value(r, c);
            } else {
                for (int c = 0; c < base; ++c)
                    values[c] = it->at(c);
            }
            for (int i = 0; i < int(m_lookups.size()); ++i)
                values[base + i] = lookupByKey(*m_lookups[i], values.value(keyColumns.at(i)));
            if (!row(values))
                return true;
        }
    }
    return true;
}

DataSetModel* DataSet::model()
{
    if (!m_model)
        m_model = new DataSetModel(this);
    return m_model;
}

// ---------------------------------------------------------------------------------------------

DataSetModel::DataSetModel(DataSet* set)
    : QAbstractTableModel(set)
    , m_set(set)
{
    connect(set, &DataSet::currentChanged, this, [this] {
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    });
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_set->rowCount() + (m_appendRow && m_set->isActive() && m_set->state() != DataSet::State::Insert ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_set->fieldCount();
}

QString DataSetModel::displayText(const QVariant& v, Kind kind)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (TypedNumber::isKeptAsTyped(v)) // text, or a number kept as typed
        return v.toString();
    switch (kind) {
    case Kind::Money:
        return Money::fromVariant(v).toGrouped();
    case Kind::Rate:
        return Rate::fromVariant(v).toPlain();
    case Kind::Quantity:
        return Quantity::fromVariant(v).toPlain();
    case Kind::Real: {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    // One form for every date the program shows, whichever way the engine hands it back.
    case Kind::Date:
        if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return v.toString();
    case Kind::DateTime:
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString().replace(QLatin1Char('T'), QLatin1Char(' '));
    default:
        return v.toString();
    }
}

QString DataSetModel::displayPlain(const QVariant& v, Kind kind)
{
    if (kind == Kind::Money && !v.isNull() && v.isValid() && !TypedNumber::isKeptAsTyped(v))
        return Money::fromVariant(v).toString();
    // A value kept as typed (not a number) is shown as typed.
    if (TypedNumber::isKeptAsTyped(v))
        return v.toString();
    return displayText(v, kind);
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_set->rowCount())
        return {};
    const QVariant v = m_set->value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(v, m_set->fieldKind(index.column()));
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        const auto own = m_alignments.constFind(m_set->fieldNames().value(index.column()));
        if (own != m_alignments.cend())
            return QVariant::fromValue(*own);
        // Amounts line up on the decimal point in every grid.
        if (m_set->fieldKind(index.column()) == Kind::Money)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(m_defaultAlignment);
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) { // the record indicator; "*" marks the append row
        if (section == m_set->currentRow())
            return QStringLiteral("▶");
        return m_appendRow && section == m_set->rowCount() ? QStringLiteral("*") : QString();
    }
    if (section < 0 || section >= m_set->fieldCount())
        return {};
    const QString f = m_set->fieldNames().at(section);
    return m_captions.value(f, f);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && index.isValid()) {
        const QString field = m_set->fieldNames().value(index.column());
        const int base = m_set->fieldCount() - int(m_set->m_lookups.size());
        if (index.column() < base && !m_readOnly.contains(field))
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    DataSet* s = m_set;
    const int row = index.row();
    if (row != s->currentRow() || !s->isEditing()) {
        if (s->isEditing() && !s->post())
            return false;
        if (row >= s->rowCount()) {
            if (!s->append())
                return false;
        } else {
            if (!s->moveTo(row) || !s->edit())
                return false;
        }
    }
    return s->setValue(s->fieldNames().at(index.column()), value);
}

void DataSetModel::setCaption(const QString& field, const QString& caption)
{
    m_captions.insert(field.toUpper(), caption);
    const int c = column(field);
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void DataSetModel::setEditable(bool on)
{
    if (m_editable == on)
        return;
    m_editable = on;
    resetAll();
}

void DataSetModel::setAppendRow(bool on)
{
    if (m_appendRow == on)
        return;
    m_appendRow = on;
    resetAll();
}

void DataSetModel::setReadOnlyField(const QString& field, bool readOnly)
{
    if (readOnly)
        m_readOnly.insert(field.toUpper());
    else
        m_readOnly.remove(field.toUpper());
}

void DataSetModel::setAlignment(const QString& field, Qt::Alignment alignment)
{
    m_alignments.insert(field.toUpper(), alignment);
}

int DataSetModel::column(const QString& field) const
{
    return m_set->fieldIndex(field);
}

void DataSetModel::resetAll()
{
    beginResetModel();
    endResetModel();
}

void DataSetModel::rowInserted(int row)
{
    // The append row becomes the inserted record: same row count, and an open cell editor survives.
    if (m_appendRow) {
        rowChanged(row);
        return;
    }
    resetAll();
}

void DataSetModel::insertCancelled(int row)
{
    // The dropped record turns back into the append row.
    if (m_appendRow) {
        rowChanged(row);
        return;
    }
    resetAll();
}

void DataSetModel::beginAppendRowReturn()
{
    // Called while the set is still inserting: the append row comes back below the posted record.
    beginInsertRows({}, rowCount(), rowCount());
}

void DataSetModel::endAppendRowReturn()
{
    endInsertRows();
}

void DataSetModel::rowRemoved(int)
{
    resetAll();
}

void DataSetModel::rowChanged(int row)
{
    if (row >= 0 && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}
