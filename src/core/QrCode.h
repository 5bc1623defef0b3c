#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// QR codes through libqrencode: the symbol as a square matrix of modules, for whoever draws it (a page, a
// receipt printer's raster, a screen). No windows.
namespace QrCode
{

// Error correction: M suits printed slips; H survives a smudged or partly covered code.
enum class Level { L, M, Q, H };

// The modules a reader wants clear around the symbol on every side.
constexpr int kQuietZone = 4;

struct Symbol
{
    int size = 0;           // modules on a side, 0 when encoding failed
    QVector<bool> modules;  // row by row, true for a dark module
    bool isNull() const { return size == 0; }
    bool dark(int x, int y) const { return x >= 0 && y >= 0 && x < size && y < size && modules[y * size + x]; }
};

// The text as UTF-8 in byte mode (order numbers, addresses, payment links), the smallest version that
// holds it. A null symbol for empty text or text beyond the largest version.
Symbol encode(const QString& text, Level level = Level::M);
Symbol encodeBytes(const QByteArray& data, Level level = Level::M);

} // namespace QrCode
