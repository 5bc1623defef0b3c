#include "core/DataSet.h"

#include "store/Database.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using Store::Kind;

DataSet::DataSet(QObject* parent)
    : QObject(parent)
{
}

DataSet::~DataSet() = default;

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

bool DataSet::open(const QString& sql, const QVariantList& params)
{
    close();
    m_sql = sql;
    m_params = params;
    m_error.clear();

    QSqlQuery q(Store::connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QStringList fields;
    for (int i = 0; i < n; ++i)
        fields << rec.fieldName(i).toUpper();
    QVector<Row> rows;
    while (q.next()) {
        Row r;
        r.values.resize(n);
        for (int i = 0; i < n; ++i)
            r.values[i] = q.value(i);
        rows.push_back(std::move(r));
    }
    if (q.lastError().isValid()) {
        m_error = q.lastError().text();
        return false;
    }
    m_fields = fields;
    for (const auto& l : m_lookups)
        m_fields << l->name;
    m_rows = std::move(rows);
    m_snapshot = m_cached ? m_rows : QVector<Row>();
    m_deletedIds.clear();
    m_pendingIds.clear();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_state = State::Browse;
    if (m_model)
        m_model->resetAll();
    emit stateChanged();
    emit currentChanged(m_current);
    emit dataChanged();
    return true;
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
        if (f != QLatin1String("ID") && Store::hasColumn(m_table, f))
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
    QSqlQuery q(Store::connection());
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
    if (!q.prepare(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    for (const QString& c : cols)
        q.addBindValue(row.values.value(fieldIndex(c)));
    if (!insert)
        q.addBindValue(row.values.value(idColumn()));
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    if (!insert && q.numRowsAffected() != 1) {
        m_error = QStringLiteral("记录已不存在");
        return false;
    }
    return true;
}

bool DataSet::deleteRow(const Row& row)
{
    QSqlQuery q(Store::connection());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_table));
    q.addBindValue(row.values.value(idColumn()));
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

bool DataSet::post()
{
    if (!isEditing())
        return true;
    m_error.clear();
    Row& row = m_rows[m_current];
    Row written = row;
    written.values = m_buffer;
    const bool insert = m_state == State::Insert;
    if (!m_cached) {
        if (m_table.isEmpty() || idColumn() < 0) {
            m_error = QStringLiteral("不能保存：没有可写的表");
            return false;
        }
        if (!writeRow(written, insert))
            return false;
        if (insert) {
            QSqlQuery q(Store::connection());
            q.exec(QStringLiteral("SELECT last_insert_rowid()"));
            if (q.next())
                written.values[idColumn()] = q.value(0);
        }
        written.status = RowStatus::Unchanged;
    } else if (!insert && written.status == RowStatus::Unchanged) {
        written.status = RowStatus::Modified;
    }
    row = written;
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
    return true;
}

bool DataSet::writeRecord()
{
    m_error.clear();
    m_writtenId = QVariant();
    if (!isEditing() || m_cached || m_table.isEmpty() || idColumn() < 0) {
        m_error = QStringLiteral("不能保存：没有可写的表");
        return false;
    }
    Row written = m_rows[m_current];
    written.values = m_buffer;
    const bool insert = m_state == State::Insert;
    if (!writeRow(written, insert))
        return false;
    if (insert) {
        QSqlQuery q(Store::connection());
        q.exec(QStringLiteral("SELECT last_insert_rowid()"));
        if (q.next())
            m_writtenId = q.value(0);
    }
    return true;
}

void DataSet::finishPost()
{
    if (!isEditing())
        return;
    const bool insert = m_state == State::Insert;
    Row& row = m_rows[m_current];
    row.values = m_buffer;
    if (insert && m_writtenId.isValid())
        row.values[idColumn()] = m_writtenId;
    row.status = RowStatus::Unchanged;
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
    const Row& row = m_rows[m_current];
    if (!m_cached) {
        if (!deleteRow(row))
            return false;
    } else if (row.status != RowStatus::Inserted) {
        m_deletedIds << row.values.value(idColumn());
    }
    const int at = m_current;
    m_rows.removeAt(at);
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
    m_pendingIds.clear();
    for (const QVariant& id : m_deletedIds) {
        Row r;
        r.values.resize(m_fields.size());
        r.values[idColumn()] = id;
        if (!deleteRow(r))
            return false;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const int index = i == m_current && isEditing() ? -1 : i;   // a record still being edited is not sent
        if (index < 0)
            continue;
        Row& r = m_rows[i];
        if (r.status == RowStatus::Unchanged)
            continue;
        if (!writeRow(r, r.status == RowStatus::Inserted))
            return false;
        if (r.status == RowStatus::Inserted) {
            QSqlQuery q(Store::connection());
            q.exec(QStringLiteral("SELECT last_insert_rowid()"));
            if (q.next())
                m_pendingIds.append({i, q.value(0).toLongLong()});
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

void DataSet::addLookupField(const QString& name, const QString& keyField, DataSet* lookup,
                             const QString& lookupKey, const QString& resultField)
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
    if (l.dirty) {
        l.index.clear();
        const int keyCol = l.set->fieldIndex(l.lookupKey);
        for (int r = l.set->rowCount() - 1; r >= 0; --r)
            l.index.insert(l.set->value(r, keyCol).toString(), r);
        l.dirty = false;
    }
    const QVariant key = value(row, fieldIndex(l.keyField));
    if (key.isNull())
        return {};
    auto it = l.index.constFind(key.toString());
    if (it == l.index.constEnd())
        return {};
    return l.set->value(*it, l.resultField);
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
    if (v.metaType().id() == QMetaType::QString)   // text, or a number kept as typed
        return v.toString();
    switch (kind) {
    case Kind::Money:
        return Money::fromVariant(v).toGrouped();
    case Kind::Rate:
        return Rate::fromVariant(v).toPlain();
    case Kind::Real: {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    default:
        return v.toString();
    }
}

QString DataSetModel::displayPlain(const QVariant& v, Kind kind)
{
    if (kind == Kind::Money && !v.isNull() && v.isValid() && v.metaType().id() != QMetaType::QString)
        return Money::fromVariant(v).toString();
    // A value kept as typed (not a number) is shown as typed.
    if (v.metaType().id() == QMetaType::QString)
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
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            m_alignments.value(m_set->fieldNames().value(index.column()), m_defaultAlignment));
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {   // the record indicator; "*" marks the append row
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
