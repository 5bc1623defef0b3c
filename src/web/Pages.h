#pragma once

#include "web/Floor.h"
#include "web/Pins.h"
#include "workshop/Board.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The phone pages as HTML: one small page each, styled inline for a 360-pixel screen, with the system's
// fonts and nothing fetched from elsewhere. Every value is escaped. No script.
namespace Web::Pages
{

QByteArray login(const QVector<Technician>& technicians, const QString& chosen, const QString& preToken,
    const QString& message);
QByteArray orders(const QString& ygxm, const QVector<FloorOrder>& orders, const QString& csrf, const QString& flash);
QByteArray order(const QString& ygxm, const FloorOrder& order, const QString& csrf, const QString& flash,
    bool photos);
QByteArray board(const QVector<Workshop::Card>& cards, const QDateTime& now);
// A page that tells what went wrong and where to go from there.
QByteArray message(const QString& title, const QString& text, const QString& backTo = QStringLiteral("/"));

} // namespace Web::Pages
