#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Store
{

// The database engine of the open connection: SQLite (a file beside the program, the default) or a
// PostgreSQL server that several front-desk PCs share.
enum class Engine { SQLite, PostgreSQL };

// Where the shared database is: KVSet.ini [DB] Engine=PostgreSQL, Host, Port, Name, User. The password
// is never kept there: the server's own means supply it (the PGPASSWORD environment or the libpq
// password file, ~/.pgpass or PGPASSFILE).
struct ServerSettings {
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString name = QStringLiteral("varnel");
    QString user;
    // KVSet.ini [DB] SSLMode: prefer (encrypted when the server offers it, the default), require (never
    // in plain text), verify-full (encrypted, and the server's certificate checked against SSLRootCert,
    // the CA file, and its host name).
    QString sslMode = QStringLiteral("prefer");
    QString sslRootCert;
    // A role the connection acts as once signed in (SET ROLE): the tables' owner, taken by the server's
    // set-up to create and upgrade the schema. Empty for the program, which acts as its login.
    QString role;
};

// Whether the open server connection is encrypted (TLS); false for SQLite.
bool connectionEncrypted();

// The one shared connection of the program.
QSqlDatabase connection();
bool isOpen();
Engine engine();
inline bool isPostgres()
{
    return engine() == Engine::PostgreSQL;
}

// Opens (creating it with the full schema when missing) the database file at `path`.
// On failure the connection is left closed and `error` names the file and the cause in Chinese.
bool openDatabase(const QString& path, QString* error);
// What the last openDatabase found wrong with the file itself, so start-up can answer each case.
enum class FileProblem { None, Empty, Damaged, Truncated, Foreign, Newer, Locked, DiskFull, Access, Other };
FileProblem lastFileProblem();
// Connects to the PostgreSQL database of `server`, creating the schema on an empty one. An unreachable
// server, a refused login, a database of another program or of a newer version, a schema to create or
// upgrade that the login may not change (the server's set-up does that as the tables' owner): the
// connection is left closed, nothing is written and `error` says which in Chinese.
bool openServer(const ServerSettings& server, QString* error);
// The engine chosen in KVSet.ini [DB] Engine: true (with `server` filled in) for PostgreSQL. An engine
// name it does not know is an error, never a silent fall-back to another database.
bool configuredServer(ServerSettings* server, bool* usesServer, QString* error);
// Opens what KVSet.ini chooses: the server, or the SQLite file at `sqlitePath`.
bool openConfigured(const QString& sqlitePath, QString* error);

void closeDatabase();
// The server last opened (empty host when none): read by the backup thread, which must not touch the
// program's connection.
ServerSettings currentServer();
// The SQLite file, empty for a server (and when closed).
QString databasePath();
// Where the data is, as a person reads it: the file, or user@host:port/name.
QString databaseDescription();
// The same for a caption: "数据文件：<path>" or "服务器：<host>:<port> 数据库 <name>".
QString locationText();

// ---- The few places where the engines' SQL differs; everything else is written for both.
// The ID the last INSERT of this connection gave.
QString lastInsertIdSql();
// " FOR UPDATE" on a server, so a row checked before a write cannot change under it; SQLite locks the
// whole file for a writer and needs nothing.
QString lockRowsClause();
// " FOR SHARE" on a server: a row read as a premise of a write (the customer of an order) cannot be
// deleted before the write commits, while other writers may still read it. Nothing on SQLite.
QString shareRowsClause();
// Waits inside the current transaction until no other connection holds the same key (a server only):
// numbering of one kind is then taken one at a time. True on SQLite, which has one writer anyway.
bool lockKey(const QString& key, QString* error);
// Case-insensitive for ASCII only, as SQLite's LIKE: "LIKE" there, ILIKE under the "C" collation on the
// server.
QString likeOperator();
// A statement written for SQLite, as the server takes it: LIKE ignoring the case of Latin letters becomes
// the server's likeOperator(), and "+W." (SQLite's way to keep an index out of a plan) plain "W.". Unchanged on SQLite. The
// executors of statements (uSys, the DataSet, the searches) pass every statement through it.
QString dialect(const QString& sql);
// A list of texts bound as one value, however long: "X IN " + textListSql() with textListValue(texts)
// bound at its mark. Thousands of values bound one by one cost more than the statement that reads them.
QString textListSql();
QVariant textListValue(const QStringList& texts);
// "?,?,?": the marks of a short list of values bound one by one, for "X IN (" + marks(n) + ")".
QString marks(qsizetype n);
// True when the error is a UNIQUE violation.
bool isUniqueViolation(const QSqlError& error);

// True when the error is another connection's lock that did not end within the wait.
bool isBusy(const QSqlError& error);
// The error's text, led by a Chinese explanation when it is such a lock.
QString busyText(const QSqlError& error);

// Why a statement failed, as the front desk needs to know it: each cause asks for something else
// (change the number, wait, free the disk, shorten the text).
// Invalid: refused before the write by Store::checkValue; the message names the field.
// Disconnected: the server went away, or the drive the file is on (a network drive); the link reconnects
// by itself (store/Link.h).
// NoRight: the server's login lacks a right the write needs (a set-up that granted too little).
enum class ErrorCause { None, Duplicate, Locked, DiskFull, TooLong, ReadOnly, Damaged, Invalid, Disconnected, NoRight, Other };
// Read once from the driver's code (SQLite's extended codes, PostgreSQL's SQLSTATE).
ErrorCause errorCause(const QSqlError& error);
// The cause in the front desk's words; empty for None and Other, where only the statement can tell.
QString causeText(ErrorCause cause);
// The error as a person is told it: the cause in Chinese where the code names one, the driver's text after it.
QString errorText(const QSqlError& error);

// True when the error says the connection itself is gone: the server stopped or cannot be reached, or
// the file's drive went away. Telling it also tells the link (store/Link.h), which reconnects.
bool isDisconnected(const QSqlError& error);
// True when a message's text carries the server's words for a broken connection (a failure some code
// put in words itself): the link is told, as by isDisconnected.
bool textSaysDisconnected(const QString& text);
// What the front desk is told while the connection is gone, on every screen the same.
QString disconnectedText();
// Opens the connection again to the same server or file after it was lost: nothing is created, the
// schema must be the one this program has. The kept statements are dropped first.
bool reopenConnection(QString* error);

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
    // Told in the cause's own words (a lock, a full disk, ...) where the driver's code names one.
    QString lastError() const { return m_error; }
    ErrorCause lastErrorCause() const { return m_cause; }
    // The connection went while the COMMIT was on its way: the write may or may not be stored. Tried again
    // under the same write id once the connection is back, it is found (claimWrite) and not done twice.
    bool outcomeUnknown() const { return m_unknown; }

    // Marks this transaction as the write `writeId` (one id for every try of the same save or collection).
    // When a try before was committed already, `*done` is true, `*result` is what that try recorded, and
    // the caller does nothing more. Otherwise the id is written with the transaction: it is stored exactly
    // when the write is. `result` is what a later try is given back (the order's or receipt's number).
    bool claimWrite(const QString& writeId, const QString& result, bool* done, QString* doneResult = nullptr);
    // Changes what the write records as its result (a number given inside the transaction).
    bool setWriteResult(const QString& result);
    // Transactions open on the program's connection: the link reconnects only when there are none.
    static int openCount();

private:
    void setError(const QSqlError& error);

    QSqlDatabase m_db;
    bool m_active = false;
    bool m_unknown = false;
    bool m_counted = false;
    QString m_writeId;
    QString m_error;
    ErrorCause m_cause = ErrorCause::None;
};

// A new write id: one per save or collection being made, kept until it is done.
QString newWriteId();
// Test seam: runs after a COMMIT the server answered, as if its answer was lost when this returns true
// (the test stops the server there). Null: none.
void setAfterCommitHook(bool (*hook)());

} // namespace Store
