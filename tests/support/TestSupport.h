#pragma once

#include "core/Messages.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <deque>

// Captures every message and confirmation in order; confirmations are answered from a queue.
// A question nobody queued an answer for is recorded as unexpected and answered Cancel.
class MessageRecorder final : public Messages::Sink
{
public:
    MessageRecorder();
    ~MessageRecorder() override;

    void show(const QString& title, const QString& text) override;
    bool confirm(const QString& title, const QString& text) override;

    void answer(bool ok) { m_answers.push_back(ok); }
    QStringList texts() const { return m_texts; }
    QStringList titles() const { return m_titles; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }
    int count() const { return int(m_texts.size()); }
    QStringList unexpected() const { return m_unexpected; }
    void clear();

private:
    QStringList m_texts;
    QStringList m_titles;
    QStringList m_unexpected;
    std::deque<bool> m_answers;
};

// A fresh database in a temporary folder, opened as the program's shared connection.
class TempDatabase
{
public:
    TempDatabase(); // creates Data/DB.db under a new temporary folder
    ~TempDatabase();
    bool isOpen() const { return m_ok; }
    QString path() const; // the database file
    QString appPath() const; // the temporary folder, with a trailing separator
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

// Runs a statement on the shared connection and fails the test when it does not succeed.
void sqlExec(const QString& sql, const QVariantList& params = {});
QVariant sqlValue(const QString& sql, const QVariantList& params = {});

// Types any text (Chinese too) into the widget as key events, one character at a time.
void typeText(QWidget* widget, const QString& text);

// Where a keyboard sends keys: an open popup list, else the focus widget. The offscreen platform makes
// a popup the active window and leaves none when it closes; a desktop gives the window back, so the
// window named `reactivate` is made active again first.
QWidget* keyTarget(const QString& reactivate = QStringLiteral("TfrmWX"));
void keys(const QString& text);   // typed where the keyboard sends keys
void enter();
QString focusName();

// A child found by objectName; the failure names what is missing.
template <typename T> T* findWidget(QObject* parent, const QString& name)
{
    T* w = parent->findChild<T*>(name);
    if (!w)
        qWarning("missing widget %s (%s) in %s", qPrintable(name), T::staticMetaObject.className(),
            qPrintable(parent->objectName()));
    return w;
}

#define FIND(Type, var, parent, name)                                                                                  \
    Type* var = findWidget<Type>(parent, QStringLiteral(name));                                                        \
    QVERIFY2(var, "missing widget " name)
