#pragma once

#include <QString>

// Every message box and confirmation of the program goes through here. The running program
// installs a sink showing real message boxes; tests install a recorder.
namespace Messages
{

// What a message tells, for its icon: a notice, a refusal or input to correct, or a failure.
enum class Kind { Information, Warning, Critical };

class Sink
{
public:
    virtual ~Sink() = default;
    virtual void show(const QString& title, const QString& text) = 0;
    // OK/Cancel question; true for OK.
    virtual bool confirm(const QString& title, const QString& text) = 0;
    // The same with what kind of message it is; a sink that draws no icons need not care.
    virtual void showKind(Kind kind, const QString& title, const QString& text)
    {
        (void)kind;
        show(title, text);
    }
    // A question whose OK does what cannot be undone: Enter must not answer it, Cancel is the default.
    virtual bool confirmRisky(const QString& title, const QString& text) { return confirm(title, text); }
};

void setSink(Sink* sink); // not owned; nullptr restores the default (stderr, answers Cancel)
Sink* sink();

QString appTitle();
// Title first, then the text, as the sink takes them.
// Titled with the application title. Most messages refuse something or ask for a correction: a warning.
void show(const QString& text);
void showTitled(const QString& title, const QString& text);
void info(const QString& text); // a notice that something was done
void infoTitled(const QString& title, const QString& text);
void error(const QString& text); // the database or the disk failed
bool confirmTitled(const QString& title, const QString& text); // OK/Cancel; true for OK
bool confirmRisky(const QString& title, const QString& text); // the same, 取消 being the default

} // namespace Messages
