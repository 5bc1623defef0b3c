#pragma once

// The test toolbox without windows: what logic tests need, linked against the logic library only.
// Screens' tests include UiSupport.h, which adds the widget helpers.

#include "core/Messages.h"
#include "core/Money.h"
#include "store/Database.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <source_location>

class DataSet;

// Stands in for the message boxes while it lives. Every message and question is recorded, and the test
// takes what was shown (take()) to check it: whatever is left untaken when the recorder goes fails the
// test, as does a question no answer was queued for (it is answered Cancel) or an answer never asked for.
// Without a recorder, any message at all fails the test.
class MessageRecorder final : public Messages::Sink
{
public:
    // Failures are reported at the line that made the recorder.
    explicit MessageRecorder(std::source_location where = std::source_location::current());
    ~MessageRecorder() override;

    void show(const QString& title, const QString& text) override;
    bool confirm(const QString& title, const QString& text) override;
    void showKind(Messages::Kind kind, const QString& title, const QString& text) override;
    bool confirmRisky(const QString& title, const QString& text) override;

    void answer(bool ok) { m_answers.push_back(ok); } // the answer to the next question
    QStringList take(); // the texts shown since the last take, in order; they now count as expected
    // The one text shown since the last take; none or more fails the test.
    QString takeOne(std::source_location where = std::source_location::current());
    QStringList titles() const { return m_titles; } // the titles of what take() would return
    // And their kinds: "info", "warning", "critical", "question" or "risky question" (取消 the default).
    QStringList kinds() const { return m_kinds; }
    int count() const { return int(m_texts.size()); } // for waiting on a message: QTRY_COMPARE(rec.count(), 1)

private:
    QStringList m_texts;
    QStringList m_titles;
    QStringList m_kinds;
    std::deque<bool> m_answers;
    Messages::Sink* m_before = nullptr;
    std::source_location m_where;
};

// A fresh database in a temporary folder, opened as the program's shared connection. With
// VARNEL_TEST_ENGINE=PostgreSQL (and VARNEL_PG_CLUSTER naming the folder of scripts/pgcluster.sh) it is
// a new database on that server instead, dropped afterwards.
class TempDatabase
{
public:
    TempDatabase(); // creates Data/DB.db under a new temporary folder, or a server database
    ~TempDatabase();
    bool isOpen() const { return m_ok; }
    QString path() const; // the database file (SQLite)
    QString appPath() const; // the temporary folder, with a trailing separator
    QString error() const { return m_error; }

    // From now on every TempDatabase, as it closes, runs the consistency check on what the test left
    // and fails the test on any fault (unless the test failed already): for the tests of the program's
    // writes, whose data must be what the program keeps. A test that breaks the data on purpose calls
    // skipConsistencyCheck() on its database.
    static void checkConsistencyOnClose(bool on = true);
    void skipConsistencyCheck() { m_check = false; }

    // True when this run's databases are on the server; tests of what only SQLite has skip then.
    static bool onServer();
    // The server of this run's cluster (with the database name given), for a second connection.
    static Store::ServerSettings server(const QString& name = QString());
    QString serverName() const { return m_serverName; }
    // Where this database is, as another copy of the program is told: the file, or the server database.
    QString location() const { return m_serverName.isEmpty() ? path() : m_serverName; }
    // Opens `location` as the program's shared connection, as another copy of the program on another
    // PC would (in a child process); on the run's engine.
    static bool openLocation(const QString& location, QString* error);
    // A connection of its own to `location`, named `connection`, on the calling thread; the caller
    // removes it. Stands for another copy of the program writing at the same time.
    static QSqlDatabase openSide(const QString& location, const QString& connection, int busyTimeoutMs = 5000);
    // A new empty database on the run's server; its name. Dropped by dropServerDatabase.
    static QString createServerDatabase(QString* error);
    static void dropServerDatabase(const QString& name);

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
    QString m_serverName;
    bool m_check = true;
};

// Statements that turn a new file into one as an older schema version left it, its rows kept.
QStringList olderVersionStatements(int version);

#define SKIP_ON_SERVER_ONLY()                                                                                          \
    if (!TempDatabase::onServer())                                                                                     \
    QSKIP("needs the PostgreSQL run (VARNEL_TEST_ENGINE=PostgreSQL)")

#define SKIP_ON_SERVER(why)                                                                                            \
    if (TempDatabase::onServer())                                                                                      \
    QSKIP(why)

// Runs a statement on the shared connection and fails the test when it does not succeed.
void sqlExec(const QString& sql, const QVariantList& params = {},
    std::source_location where = std::source_location::current());
// The same for a fixture's users: written past the store's rule that a user changes only with its log row.
void sqlExecUsers(const QString& sql, const QVariantList& params = {},
    std::source_location where = std::source_location::current());
QVariant sqlValue(const QString& sql, const QVariantList& params = {});
// SQL for test fixtures on either engine: a number zero-padded to `width` digits; a comma-joined list.
QString sqlPadded(const QString& expr, int width);
QString sqlGroupConcat(const QString& expr);
// A rule of the store that refuses `event` (INSERT, DELETE, ...) on `table` with `message`, when `when`
// holds (NEW.X=...), as a full disk or a broken file would; and its removal.
void sqlRefuse(const QString& name, const QString& table, const QString& event, const QString& message,
    const QString& when = QString());
void sqlDropRefusal(const QString& name, const QString& table);
// Puts `quantity` whole units of a part in stock, through the stock ledger as a stocktake would.
void stockUp(const QString& xmbh, qint64 quantity);

// An exact amount from its text ("1234.56"); text that is no amount fails the test. Stored amounts and
// report rows take M("...").raw().
Money M(const char* text, std::source_location where = std::source_location::current());

// The first row of `set` whose `field` holds `value`; -1 when none does.
int rowOf(const DataSet* set, const QString& value, const QString& field = QStringLiteral("ZDBH"));

// The text of a PDF file with its layout kept (pdftotext -layout).
QString pdfText(const QString& path);
