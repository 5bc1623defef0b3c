#include "TestSupport.h"

#include "core/DataSet.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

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

RefusingSink g_refuse;

void refuseMessages()
{
    Messages::setSink(&g_refuse);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(refuseMessages)

MessageRecorder::MessageRecorder(std::source_location where)
    : m_before(Messages::sink())
    , m_where(where)
{
    Messages::setSink(this);
}

MessageRecorder::~MessageRecorder()
{
    if (Messages::sink() == this)
        Messages::setSink(m_before);
    // A test that failed already has said what went wrong; a second report would only hide it.
    if (QTest::currentTestFailed())
        return;
    if (!m_texts.isEmpty())
        fail(QStringLiteral("messages the test did not take: ") + m_texts.join(QStringLiteral(" | ")), m_where);
    else if (!m_answers.empty())
        fail(QStringLiteral("%1 queued answer(s) but no question asked").arg(m_answers.size()), m_where);
}

void MessageRecorder::show(const QString& title, const QString& text)
{
    m_titles << title;
    m_texts << text;
}

bool MessageRecorder::confirm(const QString& title, const QString& text)
{
    m_titles << title;
    m_texts << text;
    if (m_answers.empty()) {
        fail(QStringLiteral("unexpected question [%1] %2").arg(title, text), m_where);
        return false;
    }
    const bool ok = m_answers.front();
    m_answers.pop_front();
    return ok;
}

QStringList MessageRecorder::take()
{
    m_titles.clear();
    return std::exchange(m_texts, {});
}

QString MessageRecorder::takeOne(std::source_location where)
{
    const QStringList shown = take();
    if (shown.size() != 1)
        fail(QStringLiteral("one message expected, %1 shown: %2").arg(shown.size()).arg(shown.join(QStringLiteral(" | "))),
            where);
    return shown.value(0);
}

TempDatabase::TempDatabase()
{
    Store::setBusyTimeoutMs(200);
    Store::setSettingsPath(appPath() + QStringLiteral("KVSet.ini"));
    m_ok = m_dir.isValid() && Store::openDatabase(path(), &m_error);
}

TempDatabase::~TempDatabase()
{
    Store::closeDatabase();
}

QString TempDatabase::path() const
{
    return m_dir.path() + QStringLiteral("/Data/DB.db");
}

QString TempDatabase::appPath() const
{
    return m_dir.path() + QLatin1Char('/');
}

QStringList olderVersionStatements(int version)
{
    QStringList out;
    if (version < 5)
        out << QStringLiteral("DROP TRIGGER TR_RZ_NO_UPDATE") << QStringLiteral("DROP TRIGGER TR_RZ_NO_DELETE")
            << QStringLiteral("DROP TABLE RZ") << QStringLiteral("DROP TABLE YH") << QStringLiteral("DROP INDEX UX_SK_YSKBH")
            << QStringLiteral("ALTER TABLE SK DROP COLUMN YSKBH");
    if (version < 4)
        out << QStringLiteral("DROP TABLE TXJL") << QStringLiteral("DROP INDEX IX_CL_XCBY")
            << QStringLiteral("DROP INDEX IX_CL_NJSJ") << QStringLiteral("DROP INDEX IX_CL_CXDQ")
            << QStringLiteral("ALTER TABLE CL DROP COLUMN XCBYLC") << QStringLiteral("ALTER TABLE WX DROP COLUMN JCLC")
            << QStringLiteral("ALTER TABLE WX DROP COLUMN XCBY") << QStringLiteral("ALTER TABLE WX DROP COLUMN XCBYLC");
    if (version < 3)
        out << QStringLiteral("DROP TRIGGER TR_KH_SS_INSERT") << QStringLiteral("DROP TRIGGER TR_KH_SS_UPDATE")
            << QStringLiteral("DROP TRIGGER TR_KH_SS_DELETE") << QStringLiteral("DROP TRIGGER TR_CL_SS_INSERT")
            << QStringLiteral("DROP TRIGGER TR_CL_SS_UPDATE") << QStringLiteral("DROP TRIGGER TR_CL_SS_DELETE")
            << QStringLiteral("DROP TABLE KHSS") << QStringLiteral("DROP INDEX IX_CL_CPHM")
            << QStringLiteral("DROP INDEX IX_KH_KHMC");
    if (version < 2)
        out << QStringLiteral("DROP TRIGGER TR_WX_TJ_INSERT") << QStringLiteral("DROP TRIGGER TR_WX_TJ_DELETE")
            << QStringLiteral("DROP TRIGGER TR_WX_TJ_UPDATE") << QStringLiteral("DROP TABLE WXTJ");
    out << QStringLiteral("PRAGMA user_version = %1").arg(version);
    return out;
}

void sqlExec(const QString& sql, const QVariantList& params, std::source_location where)
{
    QSqlQuery q(Store::connection());
    q.prepare(sql);
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        fail(QStringLiteral("SQL failed: %1: %2").arg(sql, q.lastError().text()), where);
}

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

Money M(const char* text, std::source_location where)
{
    Money m;
    if (!Money::parse(QString::fromUtf8(text), &m))
        fail(QStringLiteral("not an amount: %1").arg(QString::fromUtf8(text)), where);
    return m;
}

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
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(30000))
        fail(QStringLiteral("pdftotext did not finish on %1").arg(path));
    return QString::fromUtf8(p.readAllStandardOutput());
}
