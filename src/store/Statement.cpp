#include "store/Statement.h"

#include "store/Database.h"

#include <QHash>
#include <QSqlError>

namespace Store
{

struct CachedStatement::Entry {
    QSqlQuery query;
    bool busy = false;
};

namespace
{

// Left to the end of the process on exit: the driver may already be gone by then.
QHash<QString, CachedStatement::Entry*>& kept()
{
    static QHash<QString, CachedStatement::Entry*> entries;
    return entries;
}

// A screen's statements are few; texts built with varying parts must not make the cache grow without end.
constexpr int kStatementsKept = 256;

int g_open = 0;

} // namespace

int openStatementCount()
{
    return g_open;
}

void forgetStatements()
{
    qDeleteAll(kept());
    kept().clear();
}

CachedStatement::CachedStatement(const QString& sql)
{
    ++g_open;
    auto& entries = kept();
    auto it = entries.find(sql);
    if (it != entries.end() && !(*it)->busy) {
        m_entry = *it;
    } else if (it == entries.end() && isOpen()) {
        auto entry = std::make_unique<Entry>(Entry { QSqlQuery(connection()) });
        entry->query.setForwardOnly(true);
        if (entry->query.prepare(sql)) {
            if (entries.size() >= kStatementsKept)
                forgetStatements();
            m_entry = entry.release();
            entries.insert(sql, m_entry);
        } else {
            // Not kept: the next use tries again.
            m_own = std::make_unique<QSqlQuery>(std::move(entry->query));
            m_query = m_own.get();
            return;
        }
    }
    if (m_entry) {
        m_entry->busy = true;
        m_query = &m_entry->query;
        m_prepared = true;
        return;
    }
    m_own = std::make_unique<QSqlQuery>(connection());
    m_own->setForwardOnly(true);
    m_prepared = m_own->prepare(sql);
    m_query = m_own.get();
}

CachedStatement::~CachedStatement()
{
    --g_open;
    if (!m_entry)
        return;
    m_entry->query.finish();
    m_entry->busy = false;
}

bool CachedStatement::exec(const QVariantList& params)
{
    if (!m_prepared)
        return false;
    for (int i = 0; i < params.size(); ++i)
        m_query->bindValue(i, params.at(i));
    return m_query->exec();
}

bool giveSpaceBack(QString* error)
{
    if (engine() != Engine::SQLite || !isOpen())
        return true;
    forgetStatements();
    QSqlQuery q(connection());
    // In WAL mode the rewritten file first goes to the log: the checkpoint brings it back and
    // truncates the log, so both files end small.
    for (const char* sql : { "VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)" }) {
        if (!q.exec(QString::fromLatin1(sql))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        while (q.next()) { }
    }
    return true;
}

} // namespace Store
