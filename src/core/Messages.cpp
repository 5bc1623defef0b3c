#include "core/Messages.h"

#include "store/Database.h"
#include "store/Link.h"
#include "store/Log.h"

#include <cstdio>

namespace
{

// Without a user interface nobody can answer: print, and refuse every question.
class StderrSink final : public Messages::Sink
{
public:
    void show(const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
    }
    // The base class routes confirmRisky() here as well, so risky questions are refused too.
    bool confirm(const QString& title, const QString& text) override
    {
        show(title, text);
        return false;
    }
};

StderrSink g_stderr;
Messages::Sink* g_sink = nullptr;

// While the connection is gone every failing statement would say so: the front desk is told once, in
// the link's own words, and the status line tells the rest.
void deliver(Messages::Kind kind, const QString& title, const QString& text)
{
    const QString lost = Store::disconnectedText();
    // Also a failure some screen put in the driver's own words: the same one message, never the statement.
    if (Store::isOpen() && Store::textSaysDisconnected(text) && Store::Link::instance().isLost()) {
        if (Store::Link::instance().takeNotice())
            Messages::sink()->showKind(Messages::Kind::Warning, title, lost);
        return;
    }
    if (Store::Link::instance().isLost() && text.contains(lost)) {
        if (Store::Link::instance().takeNotice())
            Messages::sink()->showKind(Messages::Kind::Warning, title, lost);
        return;
    }
    Messages::sink()->showKind(kind, title, text);
}

} // namespace

void Messages::setSink(Sink* sink)
{
    // The previous sink is not deleted. The caller must keep the new one alive until it is
    // replaced.
    g_sink = sink;
}

Messages::Sink* Messages::sink()
{
    return g_sink ? g_sink : &g_stderr;
}

QString Messages::appTitle()
{
    return QStringLiteral("Varnel汽车维修管理系统");
}

void Messages::show(const QString& text)
{
    deliver(Kind::Warning, appTitle(), text);
}

void Messages::showTitled(const QString& title, const QString& text)
{
    deliver(Kind::Warning, title, text);
}

void Messages::info(const QString& text)
{
    deliver(Kind::Information, appTitle(), text);
}

void Messages::infoTitled(const QString& title, const QString& text)
{
    deliver(Kind::Information, title, text);
}

void Messages::error(const QString& text)
{
    // The database or the disk failed: the helper will want to read it later.
    if (!text.contains(Store::disconnectedText()))
        Log::error(QStringLiteral("出错"), text);
    deliver(Kind::Critical, appTitle(), text);
}

bool Messages::confirmRisky(const QString& title, const QString& text)
{
    return sink()->confirmRisky(title, text);
}

bool Messages::confirmTitled(const QString& title, const QString& text)
{
    return sink()->confirm(title, text);
}
