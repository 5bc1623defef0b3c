#pragma once

#include "pos/EscPos.h"

#include <QImage>
#include <QString>

class QPainter;
class QPrinter;
class QRectF;

// Code 128 symbols as pictures and on paper.
namespace Barcode
{

// The symbol of `text`, `modulePx` pixels per module and `heightPx` high, black on white; null when the
// text cannot be encoded.
QImage code128(const QString& text, int modulePx = 3, int heightPx = 90);

// The QR code of `text`, `modulePx` pixels a module, its quiet zone included; null when it cannot be encoded.
QImage qrCode(const QString& text, int modulePx = 8);

// The symbol filling `rect` (its quiet zones included), each module a whole number of device pixels where
// the rect allows, so a scanner reads clean edges.
bool paintCode128(QPainter& painter, const QRectF& rect, const QString& text);

// A picture as receipt-printer dots, at most `maxDots` wide (never enlarged), black where it is dark:
// a QR code or a logo the printer prints as a raster.
EscPos::Raster raster(const QImage& image, int maxDots);

// A staff badge (86 x 54 mm, one per page): the shop, the name, the code and the badge's symbol
// ("YG" + 员工编号) that the job clock reads. False when the printer cannot be opened.
bool printBadge(QPrinter* printer, const QString& shop, const QString& name, const QString& ygbh);
// The page of a badge on the printer.
void setBadgePage(QPrinter* printer);

} // namespace Barcode
