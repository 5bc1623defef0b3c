#pragma once

#include <QString>

// Every message box and confirmation of the program goes through here. The running program
// installs a sink showing real message boxes; tests install a recorder.
namespace Messages
{

class Sink
{
public:
    virtual ~Sink() = default;
    virtual void show(const QString& title, const QString& text) = 0;
    // OK/Cancel question; true for OK.
    virtual bool confirm(const QString& title, const QString& text) = 0;
};

void setSink(Sink* sink); // not owned; nullptr restores the default (stderr, answers Cancel)
Sink* sink();

QString appTitle();
// Title first, then the text, as the sink takes them.
void show(const QString& text); // titled with the application title
void showTitled(const QString& title, const QString& text);
bool confirmTitled(const QString& title, const QString& text); // OK/Cancel; true for OK

} // namespace Messages
