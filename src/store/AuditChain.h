#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The audit log (RZ) as a chain: each row's JYM is a hash of the row before it and of its own contents,
// so a row changed, removed or slipped in by hand breaks the chain from there on.
namespace Store
{

// The columns of a row the chain covers, in this order.
inline QStringList chainedColumns()
{
    return { QStringLiteral("RZSJ"), QStringLiteral("YHMC"), QStringLiteral("CZ"), QStringLiteral("DX"),
        QStringLiteral("NR") };
}

// The hash a row with `values` (chainedColumns order) carries after a row whose hash is `previous`.
QString chainHash(const QString& previous, const QStringList& values);

// The hash of the last row of the log on `db`, empty for an empty log; false with `error` on a failure.
bool lastChainHash(QSqlDatabase db, QString* hash, QString* error);

struct ChainBreak {
    bool broken = false;
    qint64 id = 0; // the first row whose hash is not what the rows before it imply
    qint64 position = 0; // 1 for the oldest row
    QString time; // its RZSJ
};
// Walks the log from its first row; false with `error` when it cannot be read.
bool checkChain(QSqlDatabase db, ChainBreak* out, QString* error);

// Fills JYM for every row of the log in order (an older file's rows): the caller has lifted the log's
// guards against changes and owns the transaction.
bool fillChain(QSqlDatabase db, QString* error);

} // namespace Store
