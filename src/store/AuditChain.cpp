/*
 * Computes, checks and fills the hash chain over the rows of RZ. checkChain and fillChain both
 * walk the rows by ID, feeding each computed hash into the next call of chainHash, and share
 * selectRows and rowValues so that they hash the same columns in the same order. lastChainHash
 * gives the hash a new row has to continue from.
 */
#include "store/AuditChain.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace Store
{

QString chainHash(const QString& previous, const QStringList& values)
{
    // A separator no typed text holds, so fields cannot be shifted into one another.
    QByteArray text = previous.toUtf8();
    for (const QString& v : values)
        text += '\x1f' + v.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

namespace
{

// Column 0 is the ID, 1 the stored hash, and the chained values start at 2, the offset rowValues
// uses. The expression wraps each name, so RZSJ becomes COALESCE(RZSJ,'') and NULL hashes like
// empty text.
QString selectRows()
{
    return QStringLiteral("SELECT ID, COALESCE(JYM,''), %1 FROM RZ ORDER BY ID")
        .arg(chainedColumns().replaceInStrings(QRegularExpression(QStringLiteral("^(.*)$")), QStringLiteral("COALESCE(\\1,'')"))
                .join(QStringLiteral(", ")));
}

QStringList rowValues(const QSqlQuery& q)
{
    QStringList out;
    for (int i = 0; i < int(chainedColumns().size()); ++i)
        out << q.value(2 + i).toString();
    return out;
}

} // namespace

bool lastChainHash(QSqlDatabase db, QString* hash, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(JYM,'') FROM RZ ORDER BY ID DESC LIMIT 1"))) {
        *error = q.lastError().text();
        return false;
    }
    *hash = q.next() ? q.value(0).toString() : QString();
    return true;
}

bool checkChain(QSqlDatabase db, ChainBreak* out, QString* error)
{
    *out = ChainBreak();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(selectRows())) {
        *error = q.lastError().text();
        return false;
    }
    QString previous;
    qint64 position = 0;
    while (q.next()) {
        ++position;
        const QString expected = chainHash(previous, rowValues(q));
        // A break is a result, not a failure: the function returns true with `broken` set, and
        // stops at the first mismatch.
        if (q.value(1).toString() != expected) {
            out->broken = true;
            out->id = q.value(0).toLongLong();
            out->position = position;
            out->time = q.value(2).toString();
            return true;
        }
        previous = expected;
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool fillChain(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(selectRows())) {
        *error = q.lastError().text();
        return false;
    }
    QList<QPair<qint64, QString>> hashes;
    QString previous;
    while (q.next()) {
        previous = chainHash(previous, rowValues(q));
        hashes.append({ q.value(0).toLongLong(), previous });
    }
    // The hashes are collected first and the read is closed, so no UPDATE runs while a SELECT on
    // the same table is open.
    q.finish();
    QSqlQuery set(db);
    if (!set.prepare(QStringLiteral("UPDATE RZ SET JYM=? WHERE ID=?"))) {
        *error = set.lastError().text();
        return false;
    }
    for (const auto& [id, hash] : hashes) {
        set.addBindValue(hash);
        set.addBindValue(id);
        if (!set.exec()) {
            *error = set.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace Store
