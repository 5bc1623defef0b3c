#pragma once

#include "core/Money.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QAbstractTableModel>
#include <QSqlError>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class DataSetModel;

// The query object: SQL text with bound parameters, its rows, a current record and a state.
// Writes go to one base table keyed on ID: at once, or held back in cached-updates mode
// until ApplyUpdates sends them inside the caller's transaction.
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // The table Post and Delete write to; field kinds follow its schema.
    void setTable(const QString& table);
    QString table() const { return m_table; }
    void setFieldKind(const QString& field, Store::Kind kind);
    Store::Kind fieldKind(const QString& field) const;
    Store::Kind fieldKind(int column) const;
    // Columns shown but never written by Post or ApplyUpdates, because other logic keeps them (the stock
    // on hand of an item, the cost of an order line): a stale copy must not overwrite them.
    void setUnwrittenFields(const QStringList& fields) { m_unwritten = fields; }

    // How rows are read. A keyed statement, "SELECT * FROM T [WHERE ...] [ORDER BY ...]" or
    // "SELECT X.ID AS ID, ... FROM ... [WHERE ...] ORDER BY ..." with positional parameters (none in the
    // ORDER BY), can be read by pages: open() counts the rows, and rows are read a page at a time as they
    // are asked for, by the statement's own order (the key breaking ties), from whichever end is nearer;
    // only a few pages are held. Auto reads a join by pages, one table by pages above LazyThreshold rows;
    // cached updates never do.
    enum class FetchMode { Auto, All, Lazy };
    void setFetchMode(FetchMode mode) { m_fetchMode = mode; }
    FetchMode fetchMode() const { return m_fetchMode; }
    bool isLazy() const { return m_lazy; }
    static constexpr int LazyThreshold = 20000;
    static constexpr int EagerRows = 500; // read before the rows are counted
    static constexpr int PageSize = 128;
    static constexpr int PagesHeld = 32;
    // The next open() read by pages takes this as its number of rows instead of counting them (a list
    // whose count is kept in a totals table). Used by that one open.
    void setKnownRowCount(qint64 rows) { m_knownCount = rows; }

    // Rows ordered by this instead of the statement's own ORDER BY (a list sorted by a clicked header),
    // at every later open of any statement of the form read by pages; empty: the statement's own.
    void setOrderBy(const QString& order) { m_orderBy = order; }
    QString orderBy() const { return m_orderBy; }

    // A set read whole and open again on the same columns (the lines of the next order) changes its grid
    // row by row instead of resetting it: the view keeps its columns and state and repaints what changed.
    // It never passes through inactive, so controls that follow its state do not flicker.
    void setRefillInPlace(bool on) { m_refillInPlace = on; }

    // Runs the statement; on failure the set stays inactive and lastError() holds the database's text.
    bool open(const QString& sql, const QVariantList& params = {});
    bool reopen();
    void close();
    QString sql() const { return m_sql; }
    QVariantList params() const { return m_params; }
    QString lastError() const { return m_error; }
    // Why the last write failed, read from the driver's code (a duplicate, a lock, a full disk, ...).
    Store::ErrorCause lastErrorCause() const { return m_errorCause; }
    // The field a value was refused in (cause Invalid); lastError() then names it for the user.
    QString lastErrorField() const { return m_errorField; }

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isEmpty() const { return rowCount() == 0; }

    int rowCount() const { return m_rows.size(); }
    int currentRow() const { return m_current; }
    bool isFirst() const { return m_current <= 0; }
    bool isLast() const { return m_current >= rowCount() - 1; }

    QStringList fieldNames() const { return m_fields; }
    int lookupCount() const { return int(m_lookups.size()); }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString& field) const;

    // Values of the current record (with the changes being made) or of any row.
    QVariant value(const QString& field) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& field) const;
    QString text(const QString& field) const;
    Money money(const QString& field) const;
    // Changes a field of the current record; only while editing or inserting.
    bool setValue(const QString& field, const QVariant& value);
    bool isModified() const { return m_modified; }

    bool first();
    bool prior();
    bool next();
    bool last();
    bool moveTo(int row); // refused while editing
    // The first row whose field equals value, or -1. By ID on a lazy set it reads no rows.
    int locate(const QString& field, const QVariant& value) const;

    bool append(); // a new empty record at the end, current, state Insert
    bool edit();
    bool post(); // false with lastError() when the write fails; the record stays in edit
    // Post in two steps, for a write that is part of the caller's transaction: writeRecord() writes the
    // record being edited and keeps it in edit; finishPost() ends the edit once the transaction is
    // committed. After a rollback the record is still in edit with everything entered.
    bool writeRecord();
    void finishPost();
    void cancel();
    bool remove(); // deletes the current record

    // Looked-up fields: value(row, name) shows lookup's `resultField` of the row whose
    // `lookupKey` equals this row's `keyField`. Read-only; recomputed when the lookup set changes.
    void addLookupField(const QString& name, const QString& keyField, DataSet* lookup, const QString& lookupKey,
        const QString& resultField);

    // Cached updates: Post and Delete change the rows in memory only.
    void setCachedUpdates(bool on) { m_cached = on; }
    bool cachedUpdates() const { return m_cached; }
    bool hasPendingUpdates() const;
    // Sends every cached insert, update and delete; the caller owns the transaction.
    // Nothing is forgotten until commitUpdates(), so a rolled-back batch can be sent again.
    bool applyUpdates();
    void commitUpdates();
    // Drops every cached change: the rows are as last read or committed.
    void cancelUpdates();
    // Sets `field` in every row (and the record being edited) as an edit of each would; the order's
    // number on all its lines when the order is renumbered.
    void setAll(const QString& field, const QVariant& value);

    DataSetModel* model();

    // Every row as it stands, in order, handed over one at a time and not kept: a lazily read set reads
    // its rows again by key in long pages rather than through its page cache. `row` returns false to
    // stop. False with lastError() when a page cannot be read.
    bool forEachRow(const std::function<bool(const QVector<QVariant>& values)>& row) const;

signals:
    void stateChanged();
    // Opened, closed, scrolled, state changed or a value of the current record changed.
    void dataChanged();
    void currentChanged(int row);
    void fieldChanged(const QString& field);

private:
    void setError(const QSqlError& error) const;
    enum class RowStatus { Unchanged, Inserted, Modified };
    struct Row {
        QVector<QVariant> values;
        RowStatus status = RowStatus::Unchanged;
    };
    // The rows: all of them, or for a set read by pages its number and the few rows held.
    class Rows
    {
    public:
        void setAll(QVector<Row>&& rows);
        void setPaged(int count);
        bool isPaged() const { return m_paged; }
        int size() const { return m_paged ? m_count : int(m_all.size()); }
        bool isEmpty() const { return size() == 0; }
        // Paged: a row not held is made (empty) by the writable access and is null for find().
        Row& operator[](int row) { return m_paged ? m_held[row] : m_all[row]; }
        const Row* find(int row) const;
        void drop(int row); // paged: forgets a row read from the database
        void push_back(Row&& row);
        void removeAt(int row);
        void clear();
        QList<int> heldRows() const; // paged: the rows held, in order
        // Every row: a set read whole (cached updates never read by pages).
        QVector<Row>& all() { return m_all; }
        const QVector<Row>& all() const { return m_all; }

    private:
        QVector<Row> m_all;
        QMap<int, Row> m_held;
        int m_count = 0;
        bool m_paged = false;
    };
    // A keyed statement taken apart: how it is counted, how a page is read and a row found.
    struct KeyedPlan {
        QString countSql; // the number of rows
        QVariantList countParams;
        QString pageSql; // "... ORDER BY ... LIMIT ? OFFSET ?"
        QString reverseSql; // the same in the opposite order, for the far end
        QVariantList pageParams; // bound before the limit and offset
        QString key; // the base table's key as the statement names it
        QString positionSql; // ordered by the key alone: the rows before a key
        QString firstKeySql; // one table: the first key, in order, of rows whose column "%1" equals a value
        QString keysSql; // the whole statement in order, the key breaking ties
        QVariantList whereParams;
        bool descending = false;
    };
    struct Lookup {
        QString name;
        QString keyField;
        QPointer<DataSet> set;
        QString lookupKey;
        QString resultField;
        mutable QHash<QString, int> index;
        mutable bool dirty = true;
    };

    bool openRows(const QString& sql, const QVariantList& params);
    void closeRows(bool resetViews);
    bool keyedPlan(const QString& sql, const QVariantList& params, KeyedPlan* plan) const;
    bool openLazy(const KeyedPlan& plan, qint64 count);
    void ensureLoaded(int row) const;
    // The key of a row held, 0 for a row not written yet, -1 when the row is not held.
    qint64 keyOf(int row) const;
    int locateKey(qint64 key) const;
    void setState(State s);
    // Freshly read rows: browse on the first, views told.
    void enterBrowseOnFirst();
    // Ends an edit or insert with the buffer as the record's values.
    void leaveEdit(RowStatus status);
    void setCurrent(int row);
    bool writeRow(Row& row, bool insert);
    bool deleteRow(const Row& row);
    QVariant lookupValue(const Lookup& l, int row) const;
    QVariant lookupByKey(const Lookup& l, const QVariant& key) const;
    QStringList tableColumnsInFields() const;
    int idColumn() const;

    QString m_table;
    QString m_sql;
    QVariantList m_params;
    mutable QString m_error;
    mutable Store::ErrorCause m_errorCause = Store::ErrorCause::None;
    mutable QString m_errorField;
    QStringList m_fields;
    QHash<QString, Store::Kind> m_kinds;
    QStringList m_unwritten;
    mutable Rows m_rows;
    QVector<Row> m_snapshot; // cached mode: rows as last read or committed
    QVector<QVariant> m_deletedIds; // cached mode: IDs deleted in memory
    QVector<QPair<int, qint64>> m_pendingIds; // rows inserted by applyUpdates, not yet committed
    QVector<QVariant> m_buffer; // the record being edited
    QVariant m_writtenId; // ID given to the record by writeRecord(), until finishPost()
    int m_current = -1;
    int m_beforeInsert = -1;
    State m_state = State::Inactive;
    bool m_cached = false;
    FetchMode m_fetchMode = FetchMode::Auto;
    bool m_lazy = false;
    qint64 m_knownCount = -1;
    bool m_refillInPlace = false;
    QString m_orderBy;
    KeyedPlan m_plan; // lazy: how pages are read and rows found
    int m_keyColumn = -1;
    mutable QList<int> m_pages; // lazy: first rows of the pages held, oldest first
    bool m_modified = false;
    std::vector<std::unique_ptr<Lookup>> m_lookups;
    DataSetModel* m_model = nullptr;

    friend class DataSetModel;
};

// Grid model over a DataSet: one column per field (lookup fields included), display text formatted
// by kind (money as "#,##0.00"). Editable only when asked; edits go through the DataSet.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* set);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void setCaption(const QString& field, const QString& caption);
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    // An always-present empty row after the last; typing into it appends a record.
    void setAppendRow(bool on);
    bool hasAppendRow() const { return m_appendRow; }
    void setReadOnlyField(const QString& field, bool readOnly = true);
    // Cell alignment: one for every column, or for one field.
    void setDefaultAlignment(Qt::Alignment alignment) { m_defaultAlignment = alignment; }
    void setAlignment(const QString& field, Qt::Alignment alignment);
    int column(const QString& field) const;
    DataSet* dataSet() const { return m_set; }

    // Grid text: money grouped ("#,##0.00"). Editor text: money plain ("1234.50").
    static QString displayText(const QVariant& value, Store::Kind kind);
    static QString displayPlain(const QVariant& value, Store::Kind kind);

signals:
    // The rows were replaced in place (a set refilled without a reset).
    void refilled();

private:
    friend class DataSet;
    void resetAll();
    // While the set is read again: views keep the number of rows they were told of, until resetAll().
    void holdRows();
    bool isHolding() const { return m_heldRows >= 0; }
    // Rows replaced by `swap`, told as rows removed or inserted at the end and the rest changed.
    void replaceRows(int before, int after, const std::function<void()>& swap);
    void rowInserted(int row);
    void takeRow(int row, const std::function<void()>& remove);
    void insertCancelled(int row);
    void beginAppendRowReturn();
    void endAppendRowReturn();
    void rowChanged(int row);

    DataSet* m_set;
    QHash<QString, QString> m_captions;
    QSet<QString> m_readOnly;
    bool m_editable = false;
    bool m_appendRow = false;
    int m_shownRows = -1; // while rows are replaced: the rows a view has been told of
    int m_markedRow = -1; // the row the record indicator was last drawn on
    int m_heldRows = -1; // while the set is read again: the rows its views still count
    int shownRows() const { return m_shownRows >= 0 ? m_shownRows : m_set->rowCount(); }
    Qt::Alignment m_defaultAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QHash<QString, Qt::Alignment> m_alignments;
};
