/*
 * Surrounds the tests with a message sink that fails on what a test did not expect, a database of
 * their own, and SQL helpers that follow the open store's dialect. VARNEL_TEST_ENGINE decides
 * whether TempDatabase opens a SQLite file or creates a PostgreSQL database; the helpers then work
 * on the connection the Store holds, so a TempDatabase has to be open before them. MessageRecorder
 * replaces the refusing sink for its lifetime and puts the earlier one back. Many helpers take the
 * caller's source location, so that a failure points at the test and not at this code.
 */
#include "TestSupport.h"

#include "app/Features.h"
#include "check/Consistency.h"
#include "store/Schema.h"
#include "core/DataSet.h"
#include "stock/StockLogic.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "users/Users.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

// The default argument is evaluated at the call, so where names the calling line unless a location
// is passed in. qFail records the failure without leaving the caller, which is why the callers go
// on to return a value.
void fail(const QString& message, const std::source_location& where = std::source_location::current())
{
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
    else // between tests: nothing to fail, but say it
        qWarning("%s", qPrintable(message));
}

// Installed whenever no recorder is: a test that declared no messages expects none.
class RefusingSink final : public Messages::Sink
{
public:
    void show(const QString& title, const QString& text) override
    {
        fail(QStringLiteral("unexpected message [%1] %2").arg(title, text));
    }
    bool confirm(const QString& title, const QString& text) override
    {
        fail(QStringLiteral("unexpected question [%1] %2").arg(title, text));
        return false;
    }
};

// Static, so it outlives every recorder in a test function and can still be restored as the sink
// when they go.
RefusingSink g_refuse;

void refuseMessages()
{
    Messages::setSink(&g_refuse);
}

} // namespace

// Runs when the application object is constructed, so the refusing sink is in place before the
// first test.
Q_COREAPP_STARTUP_FUNCTION(refuseMessages)

MessageRecorder::MessageRecorder(std::source_location where)
    : m_before(Messages::sink())
    , m_where(where)
{
    // m_before was read in the initializer list, before this replaces the sink; recorders can
    // therefore be nested.
    Messages::setSink(this);
}

MessageRecorder::~MessageRecorder()
{
    // If another sink has been set since, it stays: restoring m_before here would unseat it.
    if (Messages::sink() == this)
        Messages::setSink(m_before);
    // A test that failed already has said what went wrong; a second report would only hide it.
    if (QTest::currentTestFailed())
        return;
    // Questions add to m_texts too, so even one that was answered must be taken. Unused answers
    // are reported only when no text is left over.
    if (!m_texts.isEmpty())
        fail(QStringLiteral("messages the test did not take: ") + m_texts.join(QStringLiteral(" | ")), m_where);
    else if (!m_answers.empty())
        fail(QStringLiteral("%1 queued answer(s) but no question asked").arg(m_answers.size()), m_where);
}

// The three lists grow together, one entry each, so an index means the same message in all of
// them. showKind() relies on this entry being the last when it changes the kind.
void MessageRecorder::show(const QString& title, const QString& text)
{
    m_titles << title;
    m_texts << text;
    m_kinds << QStringLiteral("warning");
}

void MessageRecorder::showKind(Messages::Kind kind, const QString& title, const QString& text)
{
    show(title, text);
    m_kinds.last() = kind == Messages::Kind::Information ? QStringLiteral("info")
        : kind == Messages::Kind::Critical            ? QStringLiteral("critical")
                                                      : QStringLiteral("warning");
}

bool MessageRecorder::confirmRisky(const QString& title, const QString& text)
{
    const bool ok = confirm(title, text);
    // confirm() has already recorded the question and used up an answer; only its kind is
    // replaced, also when no answer was queued.
    m_kinds.last() = QStringLiteral("risky question");
    return ok;
}

bool MessageRecorder::confirm(const QString& title, const QString& text)
{
    m_titles << title;
    m_texts << text;
    m_kinds << QStringLiteral("question");
    // An unplanned question is answered with no, so the code under test takes its declining path.
    // The text stays recorded.
    if (m_answers.empty()) {
        fail(QStringLiteral("unexpected question [%1] %2").arg(title, text), m_where);
        return false;
    }
    // Answers are used in the order they were queued, one a question.
    const bool ok = m_answers.front();
    m_answers.pop_front();
    return ok;
}

QStringList MessageRecorder::take()
{
    // Titles and kinds are dropped along with the texts, so a test that checks them must do so
    // before taking.
    m_titles.clear();
    m_kinds.clear();
    return std::exchange(m_texts, {});
}

QString MessageRecorder::takeOne(std::source_location where)
{
    const QStringList shown = take();
    if (shown.size() != 1)
        fail(QStringLiteral("one message expected, %1 shown: %2").arg(shown.size()).arg(shown.join(QStringLiteral(" | "))),
            where);
    // The first text, or an empty string when nothing was shown. Whatever the count, all messages
    // count as taken afterwards.
    return shown.value(0);
}

namespace
{

QHash<QString, QString> clusterEnv()
{
    // Read once per process, at the first call. If the file cannot be opened the hash stays empty
    // and server() falls back to its defaults.
    static const QHash<QString, QString> env = [] {
        QHash<QString, QString> out;
        QFile f(qEnvironmentVariable("VARNEL_PG_CLUSTER") + QStringLiteral("/env"));
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : f.readAll().split('\n')) {
                const int eq = line.indexOf('=');
                // Splits at the first equals sign, so a value may contain more of them: A=b=c
                // gives A and b=c. Lines without a sign, or with nothing before it, are skipped.
                if (eq > 0)
                    out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
            }
        // The tests log in as a shop's PC does: the password comes from the libpq password file.
        if (out.contains(QStringLiteral("PGPASSFILE")))
            qputenv("PGPASSFILE", out.value(QStringLiteral("PGPASSFILE")).toUtf8());
        return out;
    }();
    return env;
}

// A connection to the cluster's maintenance database, for creating and dropping test databases.
QSqlDatabase maintenance()
{
    const QString name = QStringLiteral("varnel-test-maintenance");
    // The connection stays registered under its name, so later calls reuse it instead of adding it
    // again.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const Store::ServerSettings s = TempDatabase::server(QStringLiteral("postgres"));
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.user);
    db.setDatabaseName(s.name);
    // A failure is not reported here; createServerDatabase() finds it through isOpen().
    db.open();
    return db;
}

} // namespace

bool TempDatabase::onServer()
{
    // Case does not matter. With the variable unset or set to anything else, the tests run on
    // SQLite.
    return qEnvironmentVariable("VARNEL_TEST_ENGINE").compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

Store::ServerSettings TempDatabase::server(const QString& name)
{
    const QHash<QString, QString> env = clusterEnv();
    Store::ServerSettings s;
    s.host = env.value(QStringLiteral("VARNEL_PG_HOST"), QStringLiteral("127.0.0.1"));
    s.port = env.value(QStringLiteral("VARNEL_PG_PORT"), QStringLiteral("5432")).toInt();
    s.user = env.value(QStringLiteral("VARNEL_PG_USER"), QStringLiteral("varnel"));
    s.name = name;
    return s;
}

QString TempDatabase::createServerDatabase(QString* error)
{
    static int serial = 0;
    // The process number keeps test programs running side by side apart, the serial the databases
    // within one: process 4711 names its second vt_4711_2.
    const QString name = QStringLiteral("vt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    QSqlDatabase db = maintenance();
    QSqlQuery q(db);
    // A database name cannot be a bound value, so it is put into the text; it holds just letters,
    // digits and underscores.
    if (!db.isOpen() || !q.exec(QStringLiteral("CREATE DATABASE %1").arg(name))) {
        *error = QStringLiteral("cannot create a test database on the server: %1 %2")
                     .arg(db.lastError().text(), q.lastError().text());
        return QString();
    }
    return name;
}

void TempDatabase::dropServerDatabase(const QString& name)
{
    QSqlQuery q(maintenance());
    // FORCE ends sessions still connected to the database, such as one from openSide(); without it
    // the drop would be refused.
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

// The location is a database name on the server and a file path on SQLite. The features are
// installed before the store opens, as in the constructor.
bool TempDatabase::openLocation(const QString& location, QString* error)
{
    App::installFeatures();
    return onServer() ? Store::openServer(server(location), error) : Store::openDatabase(location, error);
}

// The connection name must be one not in use: addDatabase() replaces an existing connection of the
// same name. The timeout applies to SQLite alone. The connection is returned even when opening
// failed, after the failure is recorded.
QSqlDatabase TempDatabase::openSide(const QString& location, const QString& connection, int busyTimeoutMs)
{
    QSqlDatabase db;
    if (onServer()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        const Store::ServerSettings s = server(location);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(s.name);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(location);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    }
    if (!db.open())
        fail(QStringLiteral("cannot open a second connection: %1").arg(db.lastError().text()));
    return db;
}

TempDatabase::TempDatabase()
{
    // Features, timeout and file paths are set before the store is opened below, so that opening
    // already finds the test's own settings.
    App::installFeatures();
    Store::setBusyTimeoutMs(200);
    Store::setSettingsPath(appPath() + QStringLiteral("KVSet.ini"));
    // This PC's count of wrong passwords is the test's own.
    Users::setPcStatePath(appPath() + QStringLiteral("signin.ini"));
    if (!m_dir.isValid())
        return;
    if (onServer()) {
        m_serverName = createServerDatabase(&m_error);
        // When creating the database failed, openServer() is not tried, and m_error keeps the
        // first reason.
        m_ok = !m_serverName.isEmpty() && Store::openServer(server(m_serverName), &m_error);
        return;
    }
    m_ok = Store::openDatabase(path(), &m_error);
}

namespace
{
// One flag for the whole process, off until checkConsistencyOnClose() turns it on; m_check lets a
// single database stay out of it.
bool g_checkOnClose = false;
}

void TempDatabase::checkConsistencyOnClose(bool on)
{
    g_checkOnClose = on;
}

TempDatabase::~TempDatabase()
{
    // The check needs the connection, so it comes before closing. A test that has already failed
    // is left out, since it may have stopped halfway through its data.
    if (g_checkOnClose && m_check && m_ok && Store::isOpen() && !QTest::currentTestFailed()) {
        const QStringList faults = Consistency::check(Store::connection());
        if (!faults.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("the test left inconsistent data:\n") + faults.join(QLatin1Char('\n'))),
                __FILE__, __LINE__);
    }
    Store::closeDatabase();
    // The store is closed first, then its database dropped. The name is empty on SQLite and when
    // the database could not be created.
    if (!m_serverName.isEmpty())
        dropServerDatabase(m_serverName);
}

QString TempDatabase::path() const
{
    return m_dir.path() + QStringLiteral("/Data/DB.db");
}

// Ends in a slash, so a file name can be appended directly.
QString TempDatabase::appPath() const
{
    return m_dir.path() + QLatin1Char('/');
}

// Lists the statements that take the current schema back to an older version; it runs none of
// them. Each block undoes one version's additions, newest first, so later blocks meet the schema
// they were written for. Version 12, for example, passes the tests against 14 and 13 and those
// above them, but not the one against 12.
QStringList olderVersionStatements(int version)
{
    QStringList out;
    if (version < Store::ShareByOrderVersion)
        out << QStringLiteral("DROP INDEX IX_WXLJS_ZDBH");
    // The index goes before its column: SQLite refuses to drop a column that an index still uses.
    if (version < Store::BarcodeVersion)
        out << QStringLiteral("DROP INDEX IX_XM_TM") << QStringLiteral("ALTER TABLE XM DROP COLUMN TM");
    if (version < Store::LoggedUsersVersion) {
        // With no store open, the SQLite form is given. There each event has its own trigger,
        // dropped by name alone; the server's form names the table and drops the function too,
        // after the trigger that uses it.
        if (Store::isOpen() && Store::isPostgres())
            out << QStringLiteral("DROP TRIGGER TR_YH_LOGGED ON YH") << QStringLiteral("DROP FUNCTION YH_LOGGED()");
        else
            for (const char* name : { "TR_YH_LOGGED_INSERT", "TR_YH_LOGGED_UPDATE", "TR_YH_LOGGED_DELETE" })
                out << QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name));
    }
    if (version < Store::FrontDeskVersion) {
        for (const char* t : { "TC", "TCL", "BJ", "BJL", "YY" })
            out << QStringLiteral("DROP TABLE %1").arg(QLatin1String(t));
        out << QStringLiteral("ALTER TABLE WXL DROP COLUMN TCBH");
        for (const char* c : { "BJBB", "QRBB", "QRR", "QRSJ", "YYBH", "DJJE" })
            out << QStringLiteral("ALTER TABLE WX DROP COLUMN %1").arg(QLatin1String(c));
    }
    if (version < Store::IntakeVersion)
        for (const char* t : { "YJ", "YJJC", "YJSS", "YJZP", "JYXM" })
            out << QStringLiteral("DROP TABLE %1").arg(QLatin1String(t));
    if (version < Store::EmployeePinyinVersion)
        out << QStringLiteral("ALTER TABLE YG DROP COLUMN PYJM");
    // IX_CG_DDBH is dropped before the column DDBH, for the same reason as the other indexed
    // columns.
    if (version < Store::PurchaseOrderVersion)
        out << QStringLiteral("DROP TABLE CGDD") << QStringLiteral("DROP TABLE CGDDL")
            << QStringLiteral("DROP INDEX IX_CG_DDBH") << QStringLiteral("ALTER TABLE CG DROP COLUMN DDBH");
    if (version < Store::SearchIndexVersion) {
        if (Store::isOpen() && Store::isPostgres())
            out << QStringLiteral("DROP TRIGGER TR_KHSS_BB ON KHSS") << QStringLiteral("DROP TRIGGER TR_KH_SC ON KH")
                << QStringLiteral("DROP FUNCTION KHSS_BB()") << QStringLiteral("DROP FUNCTION KH_SC()");
        else
            out << QStringLiteral("DROP TRIGGER TR_KHSS_BB_INSERT") << QStringLiteral("DROP TRIGGER TR_KHSS_BB_UPDATE")
                << QStringLiteral("DROP TRIGGER TR_KH_SC");
        // KHSS keeps its BB: the upgrade takes a search table that has it.
        out << QStringLiteral("DROP INDEX IX_KHSS_BB") << QStringLiteral("DROP TABLE SSBB");
    }
    if (version < Store::AuditChainVersion)
        out << QStringLiteral("ALTER TABLE RZ DROP COLUMN JYM");
    // The customers' other readings stay while the search table's triggers read them (version 3 on).
    if (version < Store::PinyinVersion)
        out << QStringLiteral("ALTER TABLE XM DROP COLUMN PYQT");
    if (version < Store::ReportTotalsVersion) {
        // On the server the triggers must go before their functions, which cannot be dropped while
        // a trigger depends on them.
        if (Store::isOpen() && Store::isPostgres())
            out << QStringLiteral("DROP TRIGGER TR_WX_CL ON WX") << QStringLiteral("DROP TRIGGER TR_WX_QK ON WX")
                << QStringLiteral("DROP FUNCTION WXCL_APPLY()") << QStringLiteral("DROP FUNCTION WXQK_APPLY()");
        else
            for (const char* name : { "TR_WX_CL_INSERT", "TR_WX_CL_DELETE", "TR_WX_CL_UPDATE", "TR_WX_QK_INSERT",
                     "TR_WX_QK_DELETE", "TR_WX_QK_UPDATE" })
                out << QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name));
        out << QStringLiteral("DROP TABLE CLQJ") << QStringLiteral("DROP TABLE CLTJ") << QStringLiteral("DROP TABLE CLFW")
            << QStringLiteral("DROP TABLE KHQK") << QStringLiteral("DROP INDEX IX_WX_SKZT_ZDRQ");
    }
    if (version < Store::ReceiptGroupVersion)
        out << QStringLiteral("ALTER TABLE SK DROP COLUMN SKPC") << QStringLiteral("ALTER TABLE SK DROP COLUMN SYJE")
            << QStringLiteral("ALTER TABLE SK DROP COLUMN ZLJE");
    if (version < Store::NumberingVersion) {
        // CASCADE takes the triggers that depend on the function along. SQLite has no such clause,
        // so the triggers are dropped by name, table by table: TR_KH_BH for KH.
        if (Store::isOpen() && Store::isPostgres())
            out << QStringLiteral("DROP TABLE BHJL CASCADE") << QStringLiteral("DROP FUNCTION BHJL_REMEMBER() CASCADE");
        else {
            for (const char* t : { "KH", "CL", "YG", "DW", "FKFS", "GYS", "KLX", "YH", "WX", "SK", "HYKLS", "CG", "PD", "GYFK" })
                out << QStringLiteral("DROP TRIGGER TR_%1_BH").arg(QLatin1String(t));
            out << QStringLiteral("DROP TABLE BHJL");
        }
    }
    if (version < Store::WorkshopVersion) {
        // Both indexes go first because GZZT and FXDH are among the columns dropped below.
        out << QStringLiteral("DROP INDEX IX_WX_GZZT") << QStringLiteral("DROP INDEX IX_WX_FXDH");
        for (const char* t : { "GZZTLS", "BGJL", "GSDJ", "BDJS" })
            out << QStringLiteral("DROP TABLE %1").arg(QLatin1String(t));
        for (const char* c : { "WX.GZZT", "WX.GZMS", "WX.YJJC", "WX.JCSJ", "WX.DLBZ", "WX.FXDH", "WXL.GS", "XM.GS",
                 "XM.BXTS", "XM.BXLC", "CL.CLLB" }) {
            // WX.GZZT splits into table WX and column GZZT, giving ALTER TABLE WX DROP COLUMN
            // GZZT.
            const QStringList tc = QString::fromLatin1(c).split(QLatin1Char('.'));
            out << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(tc.at(0), tc.at(1));
        }
    }
    if (version < 14)
        out << QStringLiteral("DROP TABLE XRJL");
    if (version < 13)
        out << QStringLiteral("ALTER TABLE XM DROP COLUMN ZJ");
    if (version < 12)
        out << QStringLiteral("DROP TABLE XTSZ") << QStringLiteral("ALTER TABLE YH DROP COLUMN XGMM");
    if (version < 11) {
        if (Store::isOpen() && Store::isPostgres()) // the open connection's own dialect
            out << QStringLiteral("DROP TRIGGER TR_SK_TJ ON SK") << QStringLiteral("DROP FUNCTION SKTJ_APPLY()");
        else
            out << QStringLiteral("DROP TRIGGER TR_SK_TJ_INSERT") << QStringLiteral("DROP TRIGGER TR_SK_TJ_DELETE")
                << QStringLiteral("DROP TRIGGER TR_SK_TJ_UPDATE");
        // IX_WX_SKZT is not just dropped but made again on (SKZT, KHBH), the shape the versions
        // before 11 have. Going below 7, the block further down drops that one as well, so it has
        // to exist by then.
        out << QStringLiteral("DROP TABLE SKTJ") << QStringLiteral("DROP INDEX IX_WX_CLBH_ZDRQ")
            << QStringLiteral("DROP INDEX IX_WX_SKZT") << QStringLiteral("CREATE INDEX IX_WX_SKZT ON WX (SKZT, KHBH)");
    }
    // The FKFS rows marked HYK=1 are deleted before the column goes; afterwards nothing would tell
    // them apart.
    if (version < 10)
        out << QStringLiteral("DROP TABLE KLX") << QStringLiteral("DROP TABLE KLXXM") << QStringLiteral("DROP TABLE HYK")
            << QStringLiteral("DROP TABLE HYKCS") << QStringLiteral("DROP TABLE HYKLS")
            << QStringLiteral("DROP INDEX IX_WXL_HYKH") << QStringLiteral("ALTER TABLE WXL DROP COLUMN HYKH")
            << QStringLiteral("DELETE FROM FKFS WHERE HYK=1") << QStringLiteral("ALTER TABLE FKFS DROP COLUMN HYK");
    if (version < 9)
        out << QStringLiteral("ALTER TABLE WX DROP COLUMN BBH");
    if (version < 7)
        out << QStringLiteral("DROP TABLE WXLJS") << QStringLiteral("DROP TABLE TCGZ")
            << QStringLiteral("DROP INDEX IX_WX_SKZT") << QStringLiteral("DROP INDEX IX_WX_ZDRQ_CLBH");
    // The trigger TR_WXL_CBJ is dropped first and the column WXL.CBJ last, with the tables in
    // between.
    if (version < 6)
        out << QStringLiteral("DROP TRIGGER TR_WXL_CBJ") << QStringLiteral("DROP TABLE GYS") << QStringLiteral("DROP TABLE CG")
            << QStringLiteral("DROP TABLE CGL") << QStringLiteral("DROP TABLE GYFK") << QStringLiteral("DROP TABLE PD")
            << QStringLiteral("DROP TABLE KCLS") << QStringLiteral("DROP INDEX IX_XM_XMLX")
            << QStringLiteral("ALTER TABLE XM DROP COLUMN CBJ") << QStringLiteral("ALTER TABLE XM DROP COLUMN KCSL")
            << QStringLiteral("ALTER TABLE XM DROP COLUMN AQKC") << QStringLiteral("ALTER TABLE XM DROP COLUMN PP")
            << QStringLiteral("ALTER TABLE XM DROP COLUMN ZLLB") << QStringLiteral("ALTER TABLE XM DROP COLUMN HW")
            << QStringLiteral("ALTER TABLE WXL DROP COLUMN CBJ");
    if (version < 5)
        out << QStringLiteral("DROP TRIGGER TR_RZ_NO_UPDATE") << QStringLiteral("DROP TRIGGER TR_RZ_NO_DELETE")
            << QStringLiteral("DROP TABLE RZ") << QStringLiteral("DROP TABLE YH") << QStringLiteral("DROP INDEX UX_SK_YSKBH")
            << QStringLiteral("ALTER TABLE SK DROP COLUMN YSKBH");
    if (version < 4)
        out << QStringLiteral("DROP TABLE TXJL") << QStringLiteral("DROP INDEX IX_CL_XCBY")
            << QStringLiteral("DROP INDEX IX_CL_NJSJ") << QStringLiteral("DROP INDEX IX_CL_CXDQ")
            << QStringLiteral("ALTER TABLE CL DROP COLUMN XCBYLC") << QStringLiteral("ALTER TABLE WX DROP COLUMN JCLC")
            << QStringLiteral("ALTER TABLE WX DROP COLUMN XCBY") << QStringLiteral("ALTER TABLE WX DROP COLUMN XCBYLC");
    // The search triggers go before KHSS and before KH.PYQT, which they read; that is why this
    // column is dropped here and not with XM.PYQT.
    if (version < 3)
        out << QStringLiteral("DROP TRIGGER TR_KH_SS_INSERT") << QStringLiteral("DROP TRIGGER TR_KH_SS_UPDATE")
            << QStringLiteral("DROP TRIGGER TR_KH_SS_DELETE") << QStringLiteral("DROP TRIGGER TR_CL_SS_INSERT")
            << QStringLiteral("DROP TRIGGER TR_CL_SS_UPDATE") << QStringLiteral("DROP TRIGGER TR_CL_SS_DELETE")
            << QStringLiteral("DROP TABLE KHSS") << QStringLiteral("DROP INDEX IX_CL_CPHM")
            << QStringLiteral("DROP INDEX IX_KH_KHMC") << QStringLiteral("ALTER TABLE KH DROP COLUMN PYQT");
    if (version < 2)
        out << QStringLiteral("DROP TRIGGER TR_WX_TJ_INSERT") << QStringLiteral("DROP TRIGGER TR_WX_TJ_DELETE")
            << QStringLiteral("DROP TRIGGER TR_WX_TJ_UPDATE") << QStringLiteral("DROP TABLE WXTJ");
    // The version number comes last, when the schema above it already matches.
    out << QStringLiteral("PRAGMA user_version = %1").arg(version);
    return out;
}

// Values are bound to the placeholders in order. A failure is recorded at the caller's line and
// the function returns normally, so statements after it still run.
void sqlExec(const QString& sql, const QVariantList& params, std::source_location where)
{
    QSqlQuery q(Store::connection());
    bool ok;
    // The server prepares only queries and row changes: a statement without values runs as it is.
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant& p : params)
            q.addBindValue(p);
        ok = q.exec();
    }
    if (!ok)
        fail(QStringLiteral("SQL failed: %1: %2").arg(sql, q.lastError().text()), where);
}

// Lifts the guards on the users' table, runs the statement and puts the guards back. They return
// even when the statement fails, because sqlExec() reports a failure without leaving this
// function.
void sqlExecUsers(const QString& sql, const QVariantList& params, std::source_location where)
{
    for (const QString& drop : Store::dropUserGuardSql(Store::connection()))
        sqlExec(drop, {}, where);
    sqlExec(sql, params, where);
    for (const QString& make : Store::userGuardSql(Store::connection()))
        sqlExec(make, {}, where);
}

void stockUp(const QString& xmbh, qint64 quantity)
{
    Stock::Movement m;
    m.xmbh = xmbh;
    m.move = Stock::Move::Stocktake;
    // The caller counts whole units, while a movement holds scaled ones: 3 becomes 3 *
    // Quantity::Scale.
    m.change = quantity * Quantity::Scale;
    m.docNo = QStringLiteral("PD_test");
    QString error;
    if (!Stock::book(m, false, &error))
        QTest::qFail(qPrintable(QStringLiteral("stock of %1 not booked: %2").arg(xmbh, error)), __FILE__, __LINE__);
}

// Gives the first column of the first row. A failed statement and an empty result both give an
// invalid QVariant and record no failure, so toInt() on either is 0.
QVariant sqlValue(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(Store::connection());
    q.prepare(sql);
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// Short form for amounts in tests. Text that does not parse fails the test at the caller's line,
// and the value returned should not be relied on then.
Money M(const char* text, std::source_location where)
{
    Money m;
    if (!Money::parse(QString::fromUtf8(text), &m))
        fail(QStringLiteral("not an amount: %1").arg(QString::fromUtf8(text)), where);
    return m;
}

// Compares as text and returns the first matching row, or -1 when there is none.
int rowOf(const DataSet* set, const QString& value, const QString& field)
{
    for (int row = 0; row < set->rowCount(); ++row)
        if (set->value(row, field).toString() == value)
            return row;
    return -1;
}

QString pdfText(const QString& path)
{
    QProcess p;
    // The last argument sends the text to standard output, where it is read below; -layout keeps
    // columns side by side as on the page. The program has to be on the PATH; if it cannot be
    // started, the wait fails as well.
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(30000))
        fail(QStringLiteral("pdftotext did not finish on %1").arg(path));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds an SQL expression that pads a number with zeros: at width 4, 7 becomes 0007 and 12345
// stays whole, where a bare lpad would return 1234. The expression is inserted as SQL, not as a
// value.
QString sqlPadded(const QString& expr, int width)
{
    // lpad cuts a longer text: only a shorter one is padded, as printf does.
    return Store::isPostgres() ? QStringLiteral("CASE WHEN length(CAST(%1 AS TEXT)) < %2 THEN lpad(CAST(%1 AS TEXT), "
                                                "%2, '0') ELSE CAST(%1 AS TEXT) END")
                                     .arg(expr)
                                     .arg(width)
                               : QStringLiteral("printf('%0") + QString::number(width) + QStringLiteral("d', ")
            + expr + QLatin1Char(')');
}

// string_agg accepts text, so on the server a numeric expression must be cast by the caller.
// Neither form fixes the order of the joined values.
QString sqlGroupConcat(const QString& expr)
{
    return Store::isPostgres() ? QStringLiteral("string_agg(%1, ',')").arg(expr)
                               : QStringLiteral("group_concat(%1, ',')").arg(expr);
}

// Makes the database refuse a kind of write, so a test can see how the program copes. The
// condition is passed without WHEN and may use NEW and OLD as the event allows. The message is
// placed between single quotes as it is, so it must not contain one; on the server a percent sign
// would also be read as a placeholder.
void sqlRefuse(const QString& name, const QString& table, const QString& event, const QString& message,
    const QString& when)
{
    if (Store::isPostgres()) {
        // The server's trigger needs a function to call; both get the same name, which is how
        // sqlDropRefusal() finds them.
        sqlExec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
                               "'%2'; END $$")
                    .arg(name, message));
        sqlExec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1()")
                    .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
        return;
    }
    // ABORT undoes the refused statement but leaves the transaction open, whereas on the server
    // the exception makes the transaction fail until it is rolled back.
    sqlExec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when), message));
}

void sqlDropRefusal(const QString& name, const QString& table)
{
    if (Store::isPostgres()) {
        // The trigger goes first, as the function cannot be dropped while it is in use. SQLite
        // needs no table name here.
        sqlExec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
        sqlExec(QStringLiteral("DROP FUNCTION %1()").arg(name));
        return;
    }
    sqlExec(QStringLiteral("DROP TRIGGER %1").arg(name));
}
