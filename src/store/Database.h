#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Store
{

// The one shared connection of the program.
QSqlDatabase connection();
bool isOpen();

// Opens (creating it with the full schema when missing) the database file at `path`.
// On failure the connection is left closed and `error` names the file and the cause in Chinese.
bool openDatabase(const QString& path, QString* error);
void closeDatabase();
QString databasePath();

// How long a statement waits for a lock held by another copy of the program.
void setBusyTimeoutMs(int ms);

// Rolls back unless committed; several statements that belong together run inside one.
class Transaction
{
public:
    // On the program's connection unless another is named (the schema work on a file being opened).
    explicit Transaction(QSqlDatabase db = connection());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();
    QString lastError() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

} // namespace Store
