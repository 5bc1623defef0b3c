#include "TestSupport.h"

#include "store/Database.h"
#include "store/Settings.h"

#include <QApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

MessageRecorder::MessageRecorder()
{
    Messages::setSink(this);
}

MessageRecorder::~MessageRecorder()
{
    if (Messages::sink() == this)
        Messages::setSink(nullptr);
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
        m_unexpected << text;
        return false;
    }
    const bool ok = m_answers.front();
    m_answers.pop_front();
    return ok;
}

void MessageRecorder::clear()
{
    m_texts.clear();
    m_titles.clear();
    m_unexpected.clear();
    m_answers.clear();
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

void sqlExec(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(Store::connection());
    q.prepare(sql);
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        QTest::qFail(
            qPrintable(QStringLiteral("SQL failed: %1: %2").arg(sql, q.lastError().text())), __FILE__, __LINE__);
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

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128 && c.unicode() >= 32)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QWidget* keyTarget(const QString& reactivate)
{
    QCoreApplication::processEvents(); // window activation arrives as an event
    if (QApplication::activePopupWidget())
        return QApplication::activePopupWidget();
    if (!QApplication::activeWindow())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == reactivate && top->isVisible()) {
                top->activateWindow();
                if (!QTest::qWaitForWindowActive(top))
                    qWarning("%s did not become active again", qPrintable(reactivate));
            }
    return QApplication::focusWidget();
}

void keys(const QString& text)
{
    for (const QChar c : text)
        typeText(keyTarget(), QString(c));
}

void enter()
{
    QTest::keyClick(keyTarget(), Qt::Key_Return);
}

QString focusName()
{
    QWidget* w = keyTarget();
    return w ? w->objectName() : QString();
}
