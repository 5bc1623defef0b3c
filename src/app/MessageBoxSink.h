#pragma once

#include "core/Messages.h"

// Real message boxes for the running program.
class MessageBoxSink final : public Messages::Sink
{
public:
    void show(const QString& title, const QString& text) override; // as a warning
    bool confirm(const QString& title, const QString& text) override;
    void showKind(Messages::Kind kind, const QString& title, const QString& text) override;
    bool confirmRisky(const QString& title, const QString& text) override;
};
