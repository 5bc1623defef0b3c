/*
 * Runs a SELECT and serves its rows as a navigable, editable record set, which DataSetModel shows
 * to Qt views. open() either reads the result whole or, for statements keyedPlan() can take apart,
 * keeps a row count and loads pages as value() asks for rows. Edits go through a buffer: append()
 * or edit() fills it, setValue() changes it, and post() writes it to the table or, in a cached
 * set, marks the row for applyUpdates() and commitUpdates(). The model computes its row count from
 * the set's rows and state, so changes to these must keep step with the model calls.
 */
#include "core/DataSet.h"

#include "core/TypedNumber.h"
#include "store/Database.h"
#include "store/Log.h"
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

using Store::Kind;

namespace
{

// The top-level parts of "SELECT list FROM from [WHERE where] [ORDER BY order]", with the positional
// parameters each holds. Anything else (grouping, limits, compound selects, comments, named
// parameters) is not taken apart.
struct SelectParts {
    QString list, from, where, order;
    // Counted per part because the parameters are positional: those of the list come first in the
    // text, so a statement that leaves out the list can drop exactly the first listParams values.
    int listParams = 0, fromParams = 0, whereParams = 0;
};

// Scans the text once, tracking parentheses, and cuts it where a clause keyword stands outside
// them. "SELECT * FROM T WHERE A=? ORDER BY ID DESC" gives "*", "T", "A=?" and "ID DESC", with one
// WHERE parameter. When it returns false the parts must not be used, as some may be filled
// already.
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
    // Matches whole words: the characters on either side must not belong to a word, so FROM is not
    // found inside "FROM_X" or "XFROM".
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
        // Quoted text and quoted names are skipped whole, so that a keyword, parenthesis or
        // question mark inside them is not taken for part of the statement.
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
        // Counted whatever the depth, so a parameter inside a subquery belongs to the clause that
        // contains the subquery.
        if (c == QLatin1Char('?')) {
            ++params[part];
            ++i;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // Words are tested at their first letter and outside parentheses, so a subquery's own FROM
        // or LIMIT leaves the outer clauses alone.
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
                // ORDER and BY may stand any white space apart: with two spaces between them j is
                // i + 7 and skip is 9, which lands right after BY.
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
    // An unclosed parenthesis may have hidden a clause keyword from the scan, so the parts found
    // would not be reliable.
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
    // A parameter in ORDER BY is refused: that clause is rewritten and reversed for the plans,
    // whose parameter lists cover the list, FROM and WHERE.
    return !out->list.isEmpty() && !out->from.isEmpty() && params[Order] == 0;
}

// The first item of a select list, up to its top-level comma.
QString firstItem(const QString& list)
{
    // Commas inside parentheses do not end the item: "F(A, B), C" gives "F(A, B)".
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

// The terms of an ORDER BY, split at its top-level commas.
QStringList orderTerms(const QString& order)
{
    QStringList terms;
    int depth = 0, start = 0;
    for (int i = 0; i < order.size(); ++i) {
        const QChar c = order[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            terms << order.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // The last term has no comma after it. A blank clause gives an empty list rather than one
    // empty term.
    if (!order.trimmed().isEmpty())
        terms << order.mid(start).trimmed();
    return terms;
}

// A term's expression and whether it is descending.
QString termExpression(const QString& term, bool* descending)
{
    static const QRegularExpression re(
        QStringLiteral("^(.*\\S)\\s+(ASC|DESC)$"), QRegularExpression::CaseInsensitiveOption);
    // Without a direction word the term ascends, as SQL has it: "A.X desc" gives "A.X" and true,
    // "A.X" gives "A.X" and false.
    const auto m = re.match(term);
    *descending = m.hasMatch() && m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    return m.hasMatch() ? m.captured(1).trimmed() : term.trimmed();
}

const QRegularExpression& keyItemPattern()
{
    // "X.ID AS ID" or "ID": the row id of the base table, named ID in the result.
    static const QRegularExpression re(QStringLiteral("^((?:[A-Za-z_][A-Za-z0-9_]*\\.)?ID)(?:\\s+(?:AS\\s+)?ID)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

// Builds the statements for reading by pages: the count, pages from either end, where possible a
// key's position and, for a single table, the first match in a column. It needs an ID to tell rows
// apart and a definite order. The plan is filled only on success; on false the statement has to be
// read whole.
bool DataSet::keyedPlan(const QString& sql, const QVariantList& params, KeyedPlan* plan) const
{
    SelectParts p;
    // The question marks found must match the values given, because the plan deals the values out
    // by clause.
    if (!splitSelect(sql, &p) || p.listParams + p.fromParams + p.whereParams != params.size())
        return false;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const bool oneTable = p.list == QLatin1String("*");
    QString key;
    if (oneTable) {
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
    auto isKey = [&](const QString& e) {
        return e.compare(key, Qt::CaseInsensitive) == 0 || e.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
    };
    // The key breaks ties, so that a row has one place and pages neither repeat nor skip rows; without an
    // order the rows come by key, as SQLite gives the rows of one table.
    QStringList order = orderTerms(p.order);
    bool hasKey = false;
    for (const QString& t : std::as_const(order)) {
        bool desc = false;
        hasKey = hasKey || isKey(termExpression(t, &desc));
    }
    if (!hasKey)
        order << key;
    // The mirror of the order, term by term, so that the last rows can be read without passing
    // over those before them: "A DESC, ID" becomes "A ASC, ID DESC".
    QStringList reversed;
    for (const QString& t : std::as_const(order)) {
        bool desc = false;
        const QString expression = termExpression(t, &desc);
        reversed << expression + (desc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    const QString where = p.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + p.where;
    // The parentheses keep a condition with OR in one piece: in "A=1 OR B=2 AND ID<?" the key test
    // would apply to B=2 alone.
    const QString andWhere = p.where.isEmpty() ? QString() : QStringLiteral("(") + p.where + QStringLiteral(") AND ");
    plan->key = key;
    // The values of FROM and WHERE, for statements that select something other than the list: with
    // one parameter in the list and two in WHERE, the last two remain.
    plan->whereParams = params.mid(p.listParams);
    plan->countSql = QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(p.from, where);
    plan->countParams = plan->whereParams;
    const QString select = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY ").arg(p.list, p.from, where);
    plan->keysSql = select + order.join(QStringLiteral(", "));
    plan->pageSql = plan->keysSql + QStringLiteral(" LIMIT ? OFFSET ?");
    plan->reverseSql = select + reversed.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT ? OFFSET ?");
    plan->pageParams = params;
    // With IDs 3, 7 and 9 ascending, two rows lie below 9, so 9 is row 2. Descending, the test
    // turns to ">" and 9 is row 0.
    if (order.size() == 1) {
        // By the key alone: a row's place is the number of rows before its key.
        termExpression(order.first(), &plan->descending);
        plan->positionSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2%3%4?")
                                .arg(p.from, andWhere, key, plan->descending ? QStringLiteral(">") : QStringLiteral("<"));
    }
    if (oneTable) {
        // "%1" is a column of the table, taken from the statement's own field names.
        plan->firstKeySql = QStringLiteral("SELECT ID FROM %1 WHERE %2").arg(p.from, andWhere)
            + QStringLiteral("%1=? ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT 1");
    }
    return true;
}

// Switches the set to reading by pages and keeps the first page. Nothing of the set changes until
// that page has been read, so on false openRows() can go on and read the result whole.
bool DataSet::openLazy(const KeyedPlan& plan, qint64 count)
{
    // The first page, which also names the fields.
    Store::CachedStatement st(plan.pageSql);
    if (!st.exec(plan.pageParams + QVariantList { PageSize, 0 }))
        return false;
    QSqlQuery& q = st.query();
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i).toUpper();
    // keyOf() and locateKey() read a row's ID from this column, so a result without it cannot be
    // paged.
    const int keyColumn = int(fields.indexOf(QStringLiteral("ID")));
    if (keyColumn < 0)
        return false;
    QVector<Row> first;
    while (first.size() < PageSize && q.next()) {
        Row r;
        r.values.resize(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            r.values[i] = q.value(i);
        first.push_back(std::move(r));
    }

    // The lookup names come after the statement's columns, and the rest of the set relies on that:
    // a column index at or above the field count less the lookup count is a lookup.
    m_fields = fields;
    for (const auto& l : m_lookups)
        m_fields << l->name;
    m_lazy = true;
    m_plan = plan;
    m_keyColumn = keyColumn;
    m_pages.clear();
    // The count may be behind a row added since: the rows read stand.
    m_rows.setPaged(int(std::max<qint64>(count, first.size())));
    for (int i = 0; i < first.size(); ++i)
        m_rows[i] = std::move(first[i]);
    // m_pages lists the loaded pages by their first row, in the order they were read;
    // ensureLoaded() gives up the oldest first.
    if (!first.isEmpty())
        m_pages.append(0);
    m_snapshot.clear();
    enterBrowseOnFirst();
    return true;
}

// Reads the page around a row whose values are not there yet. Suppose pages of 100 and 950 rows:
// row 930 lies in the page 900 to 949, nearer the end, so the reversed statement runs with LIMIT
// 50 OFFSET 0 and its first row is 949, the next 948. It is const because value() calls it; what
// the set contains stays the same.
void DataSet::ensureLoaded(int row) const
{
    if (!m_lazy || row < 0 || row >= m_rows.size())
        return;
    if (const Row* held = m_rows.find(row); held && !held->values.isEmpty())
        return;
    // The page around the row, read from the nearer end: every row of it not held yet.
    const int n = m_rows.size();
    const int first = row - row % PageSize;
    const int last = std::min(first + PageSize, n);
    const bool fromEnd = first > n - last;
    // Lookup values are computed on demand and not stored, so a row holds just the statement's
    // columns.
    const int width = m_fields.size() - int(m_lookups.size());
    {
        Store::CachedStatement st(fromEnd ? m_plan.reverseSql : m_plan.pageSql);
        if (!st.exec(m_plan.pageParams + QVariantList { last - first, fromEnd ? n - last : first }))
            return; // the rows stay unread and show empty; the next access tries again
        QSqlQuery& q = st.query();
        for (int i = 0; q.next(); ++i) {
            const int r = fromEnd ? last - 1 - i : first + i;
            if (r < first || r >= last)
                break;
            if (const Row* held = m_rows.find(r); held && !held->values.isEmpty())
                continue; // written or being written here
            Row& target = m_rows[r];
            target.values.resize(width);
            for (int c = 0; c < width; ++c)
                target.values[c] = q.value(c);
            target.status = RowStatus::Unchanged;
        }
    }
    // Rows gone since the count (deleted elsewhere) show empty.
    for (int r = first; r < last; ++r)
        if (const Row* held = m_rows.find(r); !held || held->values.isEmpty())
            m_rows[r].values = QVector<QVariant>(width);

    // Hold a few pages only; the current row and a row being written stay.
    m_pages.removeAll(first);
    m_pages.append(first);
    while (m_pages.size() > PagesHeld) {
        const int old = m_pages.takeFirst();
        const int stop = std::min(old + PageSize, m_rows.size());
        // Rows with a null or zero key stay as well: a record added here and not yet written
        // exists nowhere else. A dropped row still counts in the total and is read again when next
        // asked for.
        for (int r = old; r < stop; ++r) {
            const Row* held = m_rows.find(r);
            if (held && r != m_current && held->status == RowStatus::Unchanged && keyOf(r) != 0)
                m_rows.drop(r);
        }
    }
}

// Callers rely on three answers: -1 for a row whose values are not loaded, 0 for one without an
// ID, otherwise the ID. It does not load the row itself.
qint64 DataSet::keyOf(int row) const
{
    const Row* r = m_rows.find(row);
    if (!r || r->values.isEmpty())
        return -1;
    const QVariant v = r->values.value(m_keyColumn);
    return v.isNull() ? 0 : v.toLongLong();
}

// Finds a key's row number by the cheapest way first: the held rows, then a count of the rows
// before it, and, when the order has other columns, a walk through the ordered result. Returns -1
// when the key is not found or a statement fails.
int DataSet::locateKey(qint64 key) const
{
    for (int r : m_rows.heldRows())
        if (keyOf(r) == key)
            return r;
    if (!m_plan.positionSql.isEmpty()) {
        int at = -1;
        {
            Store::CachedStatement st(m_plan.positionSql);
            if (!st.exec(m_plan.whereParams + QVariantList { key }) || !st.query().next())
                return -1;
            at = int(st.query().value(0).toLongLong());
        }
        if (at >= m_rows.size())
            return -1;
        // The count yields a place for a missing key too: with IDs 7 and 9, looking for 8 leads to
        // the row of 9. So the row is read and its key compared.
        ensureLoaded(at);
        return keyOf(at) == key ? at : -1;
    }
    // Ordered by other columns: the rows in order until this key.
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    if (!q.prepare(m_plan.keysSql))
        return -1;
    for (int i = 0; i < m_plan.pageParams.size(); ++i)
        q.bindValue(i, m_plan.pageParams.at(i));
    if (!q.exec())
        return -1;
    // Row numbers of a paged set are positions in this same order, so the counter is the answer.
    for (int r = 0; q.next() && r < m_rows.size(); ++r)
        if (q.value(m_keyColumn).toLongLong() == key)
            return r;
    return -1;
}

// ---- Rows -------------------------------------------------------------------------------------

void DataSet::Rows::setAll(QVector<Row>&& rows)
{
    // The rows are stored in one of two forms: here a plain vector of complete rows, in setPaged()
    // a map of loaded rows beside a total count. m_paged tells which one is in use.
    m_paged = false;
    m_all = std::move(rows);
    m_held.clear();
    m_count = 0;
}

void DataSet::Rows::setPaged(int count)
{
    m_paged = true;
    m_all.clear();
    m_held.clear();
    // From here on the rows exist by number while none is loaded; find() returns null for them
    // until they are read.
    m_count = count;
}

const DataSet::Row* DataSet::Rows::find(int row) const
{
    // Null means out of range in a full set; in a paged one it can also mean not loaded. Changing
    // the rows may invalidate the pointer returned.
    if (!m_paged)
        return row >= 0 && row < m_all.size() ? &m_all[row] : nullptr;
    auto it = m_held.constFind(row);
    return it == m_held.constEnd() ? nullptr : &*it;
}

void DataSet::Rows::drop(int row)
{
    // Forgets the values but not the row: the count stays, so the row can be read again. In a full
    // set nothing could bring it back, so nothing is done.
    if (m_paged)
        m_held.remove(row);
}

void DataSet::Rows::push_back(Row&& row)
{
    // The new row takes the number m_count, after the existing rows even when those are not
    // loaded.
    if (m_paged)
        m_held.insert(m_count++, std::move(row));
    else
        m_all.push_back(std::move(row));
}

void DataSet::Rows::removeAt(int row)
{
    if (!m_paged) {
        m_all.removeAt(row);
        return;
    }
    // The rows after it move up one.
    QMap<int, Row> moved;
    // The keys are row numbers, so the map is rebuilt: removing row 4 from 2, 4 and 7 leaves 2 and
    // 6.
    for (auto it = m_held.begin(); it != m_held.end(); ++it)
        if (it.key() != row)
            moved.insert(it.key() < row ? it.key() : it.key() - 1, std::move(it.value()));
    m_held = std::move(moved);
    --m_count;
}

void DataSet::Rows::clear()
{
    m_all.clear();
    m_held.clear();
    m_count = 0;
    m_paged = false;
}

QList<int> DataSet::Rows::heldRows() const
{
    // In a full set each row counts as held. The list is a copy, so the rows may change while a
    // caller goes through it.
    if (!m_paged) {
        QList<int> all;
        for (int i = 0; i < m_all.size(); ++i)
            all << i;
        return all;
    }
    return m_held.keys();
}

DataSet::DataSet(QObject* parent)
    : QObject(parent)
{
}

DataSet::~DataSet() = default;

void DataSet::setError(const QSqlError& error) const
{
    // A lost connection gets the common text and no log entry here; other errors keep the
    // database's own words and are logged with the table name. The field is cleared, because a
    // database error is not tied to one.
    m_errorCause = Store::errorCause(error);
    m_error = m_errorCause == Store::ErrorCause::Disconnected ? Store::disconnectedText() : error.text();
    if (m_errorCause != Store::ErrorCause::Disconnected)
        Log::warning(QStringLiteral("语句失败"), m_table + QLatin1Char(' ') + error.text());
    m_errorField.clear();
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
    // A kind set through setFieldKind() goes before the table's column type. Without a table, a
    // field with no kind of its own is text.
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
    // A successful read has already reset a holding model in enterBrowseOnFirst(), so the test
    // below catches the failures.
    const bool ok = openRows(statement, params);
    // Not opened: the views that kept the old rows learn that there are none.
    if (m_model && m_model->isHolding())
        m_model->resetAll();
    return ok;
}

// Tries the ways of reading in turn: by pages at once, a plain read that may turn to pages after
// its first rows, or else the plain read to its end. A failure sets the error and leaves the set
// closed, even when a refill in place was meant to keep the old rows.
bool DataSet::openRows(const QString& statement, const QVariantList& params)
{
    QString sql = Store::dialect(statement);
    // m_orderBy replaces the statement's own order or adds one. A statement that splitSelect()
    // cannot take apart is run as it stands.
    if (!m_orderBy.isEmpty()) {
        SelectParts p;
        if (splitSelect(sql, &p))
            sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                      .arg(p.list, p.from, p.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + p.where, m_orderBy);
    }
    // Refilled in place: the rows stay until the new ones are there.
    const bool inPlace = m_refillInPlace && m_state == State::Browse && !m_lazy;
    if (!inPlace) {
        // A list read again is told to its views once, when its new rows are there: in between they keep as
        // many rows as they had (read as empty), so a list of millions is not emptied and counted again.
        const bool hold = m_model && isActive();
        if (hold)
            m_model->holdRows();
        closeRows(!hold);
    }
    m_sql = sql;
    m_params = params;
    m_error.clear();
    m_errorCause = Store::ErrorCause::None;
    m_errorField.clear();

    KeyedPlan plan;
    // A cached set is not paged, since commitUpdates() and cancelUpdates() work on the complete
    // rows and a snapshot of them.
    const bool keyed = !inPlace && !m_cached && m_fetchMode != FetchMode::All && keyedPlan(sql, params, &plan);
    // A count given by the caller serves this one opening; the member goes back to -1, which
    // stands for unknown.
    const qint64 known = std::exchange(m_knownCount, -1);
    // By pages when the rows are many: counted by the database (or as the caller knows), never read.
    auto tryLazy = [&](bool always) {
        // The total is needed even when always is set, because it fixes the row numbers; always
        // skips just the threshold test. A count that fails is not reported here, as the plain
        // read can still follow.
        qint64 count = known;
        if (count < 0) {
            Store::CachedStatement st(plan.countSql);
            if (!st.exec(plan.countParams) || !st.query().next())
                return false;
            count = st.query().value(0).toLongLong();
        }
        if (!always && count <= LazyThreshold)
            return false;
        return openLazy(plan, count);
    };
    // A join's rows cost more than a page of them (sorting them costs them all before the first comes):
    // it is read by pages whatever its length.
    const bool join = keyed && plan.firstKeySql.isEmpty();
    // The server returns unordered rows in whatever order it stores them (a changed row moves to the end);
    // by pages they come in ID order, as SQLite gives them.
    const bool unordered = !sql.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive);
    // When paging does not work out, the plain read below still runs, and it reports the error if
    // the statement itself is at fault.
    if (keyed && (m_fetchMode == FetchMode::Lazy || join || (Store::isPostgres() && unordered)) && tryLazy(true))
        return true;

    QSqlQuery q(Store::connection());
    // The server's driver reads a forward-only result row by row from the connection, which the key
    // count below would then cut off: there the result comes whole with the statement.
    q.setForwardOnly(!Store::isPostgres());
    if (!q.prepare(sql)) {
        setError(q.lastError());
        if (inPlace)
            close();
        return false;
    }
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec()) {
        setError(q.lastError());
        if (inPlace)
            close();
        return false;
    }
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QStringList fields;
    for (int i = 0; i < n; ++i)
        fields << rec.fieldName(i).toUpper();
    QVector<Row> rows;
    // A short result is read in this one pass. A long keyed one is counted after the first rows: past
    // the threshold it is read by pages, below it this read simply goes on.
    bool counted = !keyed || join || m_fetchMode == FetchMode::Lazy;
    while (q.next()) {
        // A result that ends within EagerRows costs no count at all. When tryLazy() succeeds, the
        // rows gathered so far are dropped, as openLazy() has read its own first page.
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
    // next() also returns false when reading breaks off; without this test a partial result would
    // pass for the complete list.
    if (q.lastError().isValid()) {
        setError(q.lastError());
        if (inPlace)
            close();
        return false;
    }
    for (const auto& l : m_lookups)
        fields << l->name;
    // The views can keep their columns only if the field names are the same. Otherwise the set is
    // closed and filled afresh below.
    if (inPlace && fields == m_fields) {
        m_deletedIds.clear();
        m_pendingIds.clear();
        // Handed to the model, which runs it at the point that suits its row signals; with no
        // model it runs directly.
        const auto replace = [&] {
            m_rows.setAll(std::move(rows));
            m_snapshot = m_cached ? m_rows.all() : QVector<Row>();
            m_current = m_rows.isEmpty() ? -1 : 0;
        };
        if (m_model)
            m_model->replaceRows(rowCount(), int(rows.size()), replace);
        else
            replace();
        emit stateChanged();
        emit currentChanged(m_current);
        emit dataChanged();
        if (m_model)
            emit m_model->refilled();
        return true;
    }
    if (inPlace)
        close();
    m_sql = sql;
    m_params = params;
    m_fields = fields;
    m_rows.setAll(std::move(rows));
    // The state cancelUpdates() goes back to. An uncached set writes each record as it is posted
    // and needs none.
    m_snapshot = m_cached ? m_rows.all() : QVector<Row>();
    enterBrowseOnFirst();
    return true;
}

void DataSet::enterBrowseOnFirst()
{
    m_deletedIds.clear();
    m_pendingIds.clear();
    // Row and state are set before anything is announced, because the model and the receivers read
    // them at once. The views are reset before currentChanged, so that they know the new rows by
    // the time a current one is named.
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
    closeRows(true);
}

// Empties the set but leaves the field names, statement and parameters, so that reopen() still
// works. resetViews is false while the model holds its old row count; open() then sees to it that
// the views are told.
void DataSet::closeRows(bool resetViews)
{
    if (m_state == State::Inactive && m_rows.isEmpty())
        return;
    m_rows.clear();
    m_snapshot.clear();
    m_deletedIds.clear();
    m_buffer.clear();
    m_lazy = false;
    m_plan = KeyedPlan();
    m_pages.clear();
    m_current = -1;
    m_modified = false;
    m_state = State::Inactive;
    if (m_model && resetViews)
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

// Picks the source of a value: lookups are computed, the record being edited comes from the
// buffer, and other cells come from the row, which is loaded if need be. A position out of range
// and a row that could not be read both give an empty variant.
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
    const Row* r = m_rows.find(row);
    return r ? r->values.value(column) : QVariant();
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
    // Refused outside an edit, for unknown fields and for lookup fields, whose values belong to
    // another set.
    if (!isEditing() || col < 0 || col >= m_fields.size() - int(m_lookups.size()))
        return false;
    // Null is compared separately, so that a change between null and a value that compares equal
    // to it still counts. An equal value returns true without marking the record modified.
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

// Searches by the cheapest way the column allows: the ID of a paged set through locateKey(), other
// columns of a paged single table through the database, and the rest row by row. For a paged join
// the last way loads page after page. A null value matches nothing.
int DataSet::locate(const QString& field, const QVariant& value) const
{
    const int col = fieldIndex(field);
    if (col < 0 || value.isNull())
        return -1;
    if (m_lazy && col == m_keyColumn) {
        bool ok = false;
        const qint64 key = value.toLongLong(&ok);
        return ok ? locateKey(key) : -1;
    }
    if (m_lazy && !m_plan.firstKeySql.isEmpty()) {
        // One table: the database finds the first matching row in order, then its place. Rows not
        // written yet are looked at themselves.
        QVariant key;
        {
            Store::CachedStatement st(m_plan.firstKeySql.arg(m_fields.at(col)));
            if (st.exec(m_plan.whereParams + QVariantList { value }) && st.query().next())
                key = st.query().value(0);
        }
        if (key.isValid()) {
            const int row = locateKey(key.toLongLong());
            if (row >= 0)
                return row;
        }
        for (int r : m_rows.heldRows())
            if (keyOf(r) == 0 && this->value(r, col) == value)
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
    // An open edit blocks the move, so callers have to post() or cancel() first. Moving to the
    // same row succeeds without signals; on an empty set first() and last() both end here with
    // false.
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
    // cancel() returns to this row when the new record is given up.
    m_beforeInsert = m_current;
    Row r;
    r.values.resize(m_fields.size() - int(m_lookups.size()));
    r.status = RowStatus::Inserted;
    const int row = rowCount();
    m_buffer = r.values;
    m_rows.push_back(std::move(r));
    m_modified = false;
    m_current = row;
    // The state has to be Insert before the model hears of the row, because its row count and the
    // way it treats the append row depend on it.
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
    // Values still missing after ensureLoaded() mean that the read failed. An edit begun on an
    // empty buffer would later overwrite the record with blanks.
    const Row* current = m_rows.find(m_current);
    if (!current || current->values.isEmpty()) {
        m_error = QStringLiteral("记录无法读取");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    // A copy: the row keeps its old values, so cancel() has nothing to restore and just drops the
    // buffer.
    m_buffer = current->values;
    m_modified = false;
    setState(State::Edit);
    return true;
}

QStringList DataSet::tableColumnsInFields() const
{
    // These are the columns writeRow() sends. Lookups, joined columns the table lacks and the
    // fields in m_unwritten stay out. So does ID: an insert leaves it to the database, and an
    // update finds the row by it.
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
    // Sends each writable column, not just the changed ones, and leaves the row object as it is:
    // setting the status and a new ID is the caller's part.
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
    // The values follow the order of cols, as both statements do. The ID comes last, for the WHERE
    // of "UPDATE T SET A=?, B=? WHERE ID=?".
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
    // An UPDATE that matches no row is no error to the database, so the count is checked;
    // otherwise an edit of a record deleted elsewhere would be lost without a word.
    if (!insert && st.query().numRowsAffected() != 1) {
        m_error = QStringLiteral("记录已不存在");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    return true;
}

bool DataSet::deleteRow(const Row& row)
{
    // A record that is already gone counts as deleted, since the number of rows affected is not
    // looked at.
    Store::CachedStatement st(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_table));
    if (!st.exec({ row.values.value(idColumn()) })) {
        setError(st.query().lastError());
        return false;
    }
    return true;
}

bool DataSet::post()
{
    // With nothing being edited this counts as success, so callers may post before moving on
    // without asking. When a write fails, the set stays in editing and keeps its buffer.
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
    // An added row stays Inserted however often it is edited, so that applyUpdates() sends an
    // INSERT for it. An Unchanged row turns Modified.
    leaveEdit(status == RowStatus::Unchanged ? RowStatus::Modified : status);
    return true;
}

bool DataSet::writeRecord()
{
    // This is the database half of post(): it sends the buffer but leaves the set in editing. A
    // caller can thus write first and call finishPost() later, with m_writtenId keeping the new ID
    // in between.
    m_error.clear();
    m_errorCause = Store::ErrorCause::None;
    m_errorField.clear();
    // Cleared first, so that the ID of an earlier insert cannot end up in this row.
    m_writtenId = QVariant();
    if (!isEditing() || m_cached || m_table.isEmpty() || idColumn() < 0) {
        m_error = QStringLiteral("不能保存：没有可写的表");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    // Written from a copy: the held row keeps its old values until leaveEdit(), so a refused write
    // leaves nothing to undo.
    Row written = m_rows[m_current];
    written.values = m_buffer;
    const bool insert = m_state == State::Insert;
    if (!writeRow(written, insert))
        return false;
    if (insert) {
        // Asked right after the insert, before another one on the same connection can change the
        // answer.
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
    // Moves the buffer into the row and returns to browsing, where cancel() would discard it. The
    // ID the database gave also goes in here, so that later updates and deletes of the row find
    // it.
    const bool insert = m_state == State::Insert;
    Row& row = m_rows[m_current];
    row.values = m_buffer;
    if (insert && m_writtenId.isValid())
        row.values[idColumn()] = m_writtenId;
    row.status = status;
    m_writtenId = QVariant();
    m_buffer.clear();
    m_modified = false;
    const bool appendRowReturns = insert && m_model && m_model->hasAppendRow();
    // The model announces the append row around the change of state, since its row count depends
    // on that state: with 5 records it counts 5 while inserting and 6 afterwards.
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
    // The set is back in Browse before the model is told, so the model counts the append row again
    // in place of the dropped record.
    if (wasInsert) {
        const int row = m_current;
        m_rows.removeAt(row);
        if (m_model)
            m_model->insertCancelled(row);
        // Returns to the row that was current before append(); the bound keeps it within the rows
        // that are left.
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
    // A row of a paged set may not be loaded, and without its ID there is nothing to delete by.
    ensureLoaded(m_current);
    const Row* held = m_rows.find(m_current);
    if (!held || held->values.isEmpty()) {
        m_error = QStringLiteral("记录无法读取");
        m_errorCause = Store::ErrorCause::Other;
        return false;
    }
    const Row& row = *held;
    // The database goes first, so that the row stays in the set if the delete is refused. A cached
    // set just notes the ID for applyUpdates(); a row still marked Inserted needs no DELETE.
    if (!m_cached) {
        if (!deleteRow(row))
            return false;
    } else if (row.status != RowStatus::Inserted) {
        m_deletedIds << row.values.value(idColumn());
    }
    // From here on row must not be used: it refers into the store that removeAt() changes.
    const int at = m_current;
    if (m_model)
        m_model->takeRow(at, [&] { m_rows.removeAt(at); });
    else
        m_rows.removeAt(at);
    // The following row moves up into the same number, and after the last row the new last one
    // becomes current: with 5 rows, removing row 2 leaves 2 current and removing row 4 leaves 3.
    m_current = m_rows.isEmpty() ? -1 : qMin(at, rowCount() - 1);
    emit currentChanged(m_current);
    emit dataChanged();
    return true;
}

bool DataSet::hasPendingUpdates() const
{
    if (!m_deletedIds.isEmpty())
        return true;
    // Looking at the held rows is enough, because ensureLoaded() drops a row only while it is
    // Unchanged.
    for (int r : m_rows.heldRows())
        if (m_rows.find(r)->status != RowStatus::Unchanged)
            return true;
    return false;
}

// Sends the deletions, then the new and changed rows, and stops at the first failure. Nothing is
// marked as done: the statuses and the deleted IDs stay until commitUpdates(), so after a rollback
// by the caller the same updates can be sent again.
bool DataSet::applyUpdates()
{
    m_error.clear();
    m_errorCause = Store::ErrorCause::None;
    m_errorField.clear();
    m_pendingIds.clear();
    for (const QVariant& id : m_deletedIds) {
        Row r;
        // deleteRow() reads just the ID, so the other values may stay empty.
        r.values.resize(m_fields.size());
        r.values[idColumn()] = id;
        if (!deleteRow(r))
            return false;
    }
    for (int i : m_rows.heldRows()) {
        const int index = i == m_current && isEditing() ? -1 : i; // a record still being edited is not sent
        if (index < 0)
            continue;
        Row& r = m_rows[i];
        if (r.status == RowStatus::Unchanged)
            continue;
        if (!writeRow(r, r.status == RowStatus::Inserted))
            return false;
        if (r.status == RowStatus::Inserted) {
            Store::CachedStatement id(Store::lastInsertIdSql());
            // The new IDs wait in m_pendingIds by row number and are not entered yet. No row may
            // be removed before commitUpdates(), or an ID would land in the wrong record.
            if (id.exec({}) && id.query().next())
                m_pendingIds.append({ i, id.query().value(0).toLongLong() });
        }
    }
    return true;
}

// To be called once the updates sent by applyUpdates() are final: it enters the new IDs, marks the
// rows Unchanged and makes them the state that cancelUpdates() returns to.
void DataSet::commitUpdates()
{
    for (const auto& [row, id] : m_pendingIds)
        if (row < m_rows.size())
            m_rows[row].values[idColumn()] = id;
    m_pendingIds.clear();
    // Only the rows written change on screen (their IDs); the grid is not reset.
    QList<int> written;
    for (int i = 0; i < m_rows.all().size(); ++i) {
        Row& r = m_rows.all()[i];
        if (r.status != RowStatus::Unchanged)
            written << i;
        r.status = RowStatus::Unchanged;
    }
    m_deletedIds.clear();
    m_snapshot = m_rows.all();
    if (m_model)
        for (int row : std::as_const(written))
            m_model->rowChanged(row);
    emit dataChanged();
}

void DataSet::setAll(const QString& field, const QVariant& v)
{
    const int col = fieldIndex(field);
    if (col < 0 || col >= m_fields.size() - int(m_lookups.size()))
        return;
    // Rows of a set read by pages that are not held are the database's to keep.
    for (int i : m_rows.heldRows()) {
        Row& r = m_rows[i];
        if (r.values.isEmpty())
            continue;
        r.values[col] = v;
        if (r.status == RowStatus::Unchanged)
            r.status = RowStatus::Modified;
    }
    // leaveEdit() replaces the row's values with the buffer, which would otherwise bring the old
    // value back.
    if (isEditing() && col < m_buffer.size())
        m_buffer[col] = v;
    // One column changes in every row: the grid repaints it and keeps its rows and cursor.
    if (m_model && rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, col), m_model->index(rowCount() - 1, col));
    emit dataChanged();
}

void DataSet::cancelUpdates()
{
    if (!m_cached)
        return;
    // An open edit ends first, so that its buffer and state do not outlive the row they belong to.
    if (isEditing())
        cancel();
    // A copy is passed, because setAll() takes over what it is given and the snapshot has to serve
    // again.
    m_rows.setAll(QVector<Row>(m_snapshot));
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
    // Adds a computed column: the value of keyField in this set is looked for in lookupKey of the
    // other set, and resultField of the row found is the result. Neither set has to be open yet.
    auto l = std::make_unique<Lookup>();
    l->name = name.toUpper();
    l->keyField = keyField;
    l->set = lookup;
    l->lookupKey = lookupKey;
    l->resultField = resultField;
    // The pointer stays good while m_lookups grows, because the vector moves the unique_ptr and
    // not the Lookup it owns.
    Lookup* raw = l.get();
    // Any dataChanged from the other set, even for a move of its current row, makes the index
    // stale. It is built again when next needed, and the cells here are announced as changed.
    connect(lookup, &DataSet::dataChanged, this, [this, raw] {
        raw->dirty = true;
        if (m_model && rowCount() > 0)
            emit m_model->dataChanged(m_model->index(0, 0), m_model->index(rowCount() - 1, m_model->columnCount() - 1));
    });
    m_lookups.push_back(std::move(l));
    // An open set gets the column at once, at the end; a closed one gets it when its fields are
    // listed on opening.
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
    // The key is read through value(), so during an edit the lookup follows what stands in the
    // buffer.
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
        // A key that was not found is remembered as -1, so it is not searched for again until the
        // index goes stale.
        auto it = l.index.constFind(key.toString());
        if (it == l.index.constEnd())
            it = l.index.insert(key.toString(), l.set->locate(l.lookupKey, key));
        return *it < 0 ? QVariant() : l.set->value(*it, l.resultField);
    }
    // The index is filled from the last row up, so a repeated key ends at its first row: with the
    // same key in rows 1 and 4, 4 is inserted and then replaced by 1. Keys are compared as text,
    // so the number 12 finds "12".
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

// Hands the rows, lookups included, to the callback in order, without moving the current row; a
// paged set is read by one statement, not through its pages. The callback returns false to stop,
// which still counts as success: false from here means a database error. The vector is reused, so
// a callback that keeps the values must copy them.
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
    // The whole statement once, in order; a row held with changes (or being edited) is given as it
    // stands here, rows added here after the rest.
    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    if (!q.prepare(m_plan.keysSql)) {
        setError(q.lastError());
        return false;
    }
    for (int i = 0; i < m_plan.pageParams.size(); ++i)
        q.bindValue(i, m_plan.pageParams.at(i));
    if (!q.exec()) {
        setError(q.lastError());
        return false;
    }
    auto changedHere = [&](int r) {
        const Row* held = m_rows.find(r);
        return (r == m_current && isEditing()) || (held && held->status != RowStatus::Unchanged);
    };
    auto give = [&](int r, const QSqlQuery* from) {
        for (int c = 0; c < base; ++c)
            values[c] = from ? from->value(c) : value(r, c);
        // Lookups come second, since each takes its key from the values just filled in.
        for (int i = 0; i < int(m_lookups.size()); ++i)
            values[base + i] = lookupByKey(*m_lookups[i], values.value(keyColumns.at(i)));
        return row(values);
    };
    // r advances with the query, so row numbers and positions in the result stay in step. A row
    // that is not held has the key -1 and is given from the query.
    int r = 0;
    for (; r < m_rows.size() && q.next(); ++r) {
        if (keyOf(r) == 0)
            break; // the rows added here come last
        if (!give(r, changedHere(r) ? nullptr : &q))
            return true;
    }
    for (; r < m_rows.size(); ++r)
        if (keyOf(r) == 0 && !give(r, nullptr))
            return true;
    return true;
}

DataSetModel* DataSet::model()
{
    // Made on first use and owned by the set as its QObject parent; later calls return the same
    // model.
    if (!m_model)
        m_model = new DataSetModel(this);
    return m_model;
}

// ---------------------------------------------------------------------------------------------

DataSetModel::DataSetModel(DataSet* set)
    : QAbstractTableModel(set)
    , m_set(set)
    , m_markedRow(set->currentRow())
{
    // The record indicator moves: only the row it leaves and the row it comes to are drawn again, however
    // many rows the list has.
    connect(set, &DataSet::currentChanged, this, [this](int row) {
        // A row of -1 stands for no current record and is skipped, as is a marked row that no
        // longer exists.
        const int rows = rowCount();
        for (const int r : { m_markedRow, row })
            if (r >= 0 && r < rows)
                emit headerDataChanged(Qt::Vertical, r, r);
        m_markedRow = row;
    });
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // While holding, the old count stands although the set has already been emptied, so the views
    // see no change until resetAll().
    if (m_heldRows >= 0)
        return m_heldRows;
    // The append row adds one to the records except during an insert, when the new record takes
    // its place: 4 records count as 5 rows, and starting an insert leaves it at 5.
    return shownRows() + (m_appendRow && m_set->isActive() && m_set->state() != DataSet::State::Insert ? 1 : 0);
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
        return moneyText(Money::fromVariant(v));
    case Kind::Rate:
        return Rate::fromVariant(v).toPlain();
    case Kind::Quantity:
        return Quantity::fromVariant(v).toPlain();
    case Kind::Real: {
        // Fifteen significant digits hide the binary remainder: 0.1 + 0.2 shows as 0.3.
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
        // A date-time that comes as ISO text has a T before the time; with a space it looks like
        // the form above.
        return v.toString().replace(QLatin1Char('T'), QLatin1Char(' '));
    default:
        return v.toString();
    }
}

QString DataSetModel::displayPlain(const QVariant& v, Kind kind)
{
    // Money goes through its own toString() here instead of moneyText(); the other kinds come out
    // as in displayText().
    if (kind == Kind::Money && !v.isNull() && v.isValid() && !TypedNumber::isKeptAsTyped(v))
        return Money::fromVariant(v).toString();
    // A value kept as typed (not a number) is shown as typed.
    if (TypedNumber::isKeptAsTyped(v))
        return v.toString();
    return displayText(v, kind);
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // The append row lies past the records and has no values to ask the set for.
    if (!index.isValid() || index.row() >= shownRows())
        return {};
    const QVariant v = m_set->value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(v, m_set->fieldKind(index.column()));
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        // An alignment set for the field comes first, then the rule for money, and last the
        // default. The names are upper case on both sides.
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
        return m_appendRow && section == shownRows() ? QStringLiteral("*") : QString();
    }
    if (section < 0 || section >= m_set->fieldCount())
        return {};
    const QString f = m_set->fieldNames().at(section);
    // A column without a caption is headed by its field name.
    return m_captions.value(f, f);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && index.isValid()) {
        const QString field = m_set->fieldNames().value(index.column());
        // Lookup columns are left out because setValue() refuses them; an editor opened there
        // could not store its value.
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
    // Changing a cell of another row starts an edit there. The open record is posted first, as
    // moveTo() and append() refuse during an edit; if that post fails, the new value is refused
    // and the old record stays open.
    if (row != s->currentRow() || !s->isEditing()) {
        if (s->isEditing() && !s->post())
            return false;
        // The row just past the records is the append row, and writing into it creates the record.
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
    // The set keeps its field names in upper case, so the caption must be stored in that form for
    // headerData() to find it.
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
    // Only the cells' flags change: views ask for them as they need them, and keep their rows and cursor.
    const int rows = rowCount();
    if (rows > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

void DataSetModel::setAppendRow(bool on)
{
    if (m_appendRow == on)
        return;
    m_appendRow = on;
    // The number of rows changes by one, which the views learn through the reset.
    resetAll();
}

void DataSetModel::setReadOnlyField(const QString& field, bool readOnly)
{
    // No signal is sent: flags() consults these names whenever a view asks.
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

void DataSetModel::replaceRows(int before, int after, const std::function<void()>& swap)
{
    // The rows both fills have change in place; only the difference is inserted or removed, each step
    // with every other row as it stands, as views and proxies expect.
    const int common = std::min(before, after);
    // From 10 rows to 7, rows 7 to 9 are removed first and the other 7 then change. From 7 to 10,
    // the 7 change first and rows 7 to 9 are inserted. m_shownRows fixes the number reported while
    // the set and the views differ, and -1 lifts it.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_shownRows = after; // the tail goes while the rows before it still read as they were
        endRemoveRows();
        swap();
        m_shownRows = -1;
    } else if (after > before) {
        m_shownRows = before; // the new rows are read; the view still sees as many as before
        swap();
        if (common > 0)
            emit dataChanged(index(0, 0), index(common - 1, columnCount() - 1));
        beginInsertRows({}, before, after - 1);
        m_shownRows = -1;
        endInsertRows();
        return;
    } else {
        swap();
    }
    if (common > 0)
        emit dataChanged(index(0, 0), index(common - 1, columnCount() - 1));
}

void DataSetModel::resetAll()
{
    beginResetModel();
    // Holding ends inside the reset, so that views asking for the count afterwards get the real
    // one.
    m_heldRows = -1;
    endResetModel();
}

void DataSetModel::holdRows()
{
    // Must be taken before the rows are closed; the number includes the append row.
    m_heldRows = rowCount();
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
    // The set has to be back in Browse by now, or rowCount() would lack the row that was
    // announced.
    endInsertRows();
}

void DataSetModel::takeRow(int row, const std::function<void()>& remove)
{
    // Only that row goes: the view keeps its columns, scroll position and the cell it is on.
    beginRemoveRows({}, row, row);
    // The removal has to lie between the two calls: views and proxies may still read the old row
    // at the first and expect it gone at the second.
    remove();
    endRemoveRows();
}

void DataSetModel::rowChanged(int row)
{
    // The whole row is announced rather than one cell, since a changed key field also changes the
    // lookup columns that depend on it.
    if (row >= 0 && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}
