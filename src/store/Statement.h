#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

namespace Store
{

// A statement of the shared connection prepared at its first use and kept, by its text, for the next:
// the statements a screen or a save runs again and again are parsed once per connection. One handle
// uses it at a time (a nested use of the same text gets a statement of its own); the handle finishes
// it on going, so a kept statement holds no lock. Forgotten when the connection closes.
class CachedStatement
{
public:
    explicit CachedStatement(const QString& sql);
    ~CachedStatement();
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    // False when the statement could not be prepared; query().lastError() says why.
    bool isPrepared() const { return m_prepared; }
    QSqlQuery& query() { return *m_query; }
    // Binds `params` in order and runs the statement.
    bool exec(const QVariantList& params);

    struct Entry;

private:
    Entry* m_entry = nullptr;
    QSqlQuery* m_query = nullptr;
    std::unique_ptr<QSqlQuery> m_own;
    bool m_prepared = false;
};

// Statement handles alive now: the connection is not replaced under one.
int openStatementCount();

// Drops every kept statement; the connection calls it before it closes or changes.
void forgetStatements();

// After a large delete: the file is rewritten without its free pages and shrinks on the disk. Outside
// any transaction. A server gives the space of emptied tables back by itself (true, nothing done).
bool giveSpaceBack(QString* error);

} // namespace Store
