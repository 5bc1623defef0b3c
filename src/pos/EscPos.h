#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// ESC/POS commands for receipt printers (58 mm: 32 columns, 80 mm: 48), built as bytes. Text goes out in
// the printer's Chinese code page with its double-width characters counted as two columns. No windows.
namespace EscPos
{

enum class Align { Left = 0, Center = 1, Right = 2 };

// Columns a text takes on the printer: two for a Chinese (wide) character, one for the rest.
int displayWidth(const QString& text);
// The longest start of `text` that fits `columns`.
QString fitted(const QString& text, int columns);
// `text` cut into pieces of at most `columns` each (never splitting a character); one empty piece for "".
QStringList wrapped(const QString& text, int columns);
// `text` padded with spaces to exactly `columns` (cut when longer), on the side `align` leaves open.
QString padded(const QString& text, int columns, Align align);

// A monochrome picture in printer dots, row by row, true for black.
struct Raster
{
    int width = 0;
    int height = 0;
    QVector<bool> dots;
    bool isNull() const { return width <= 0 || height <= 0; }
};

class Builder
{
public:
    // `codec` is the printer's Chinese code page: "GB18030" or "GBK".
    explicit Builder(int columns = 48, const QString& codec = QStringLiteral("GB18030"));

    int columns() const { return m_columns; }

    Builder& init(); // ESC @, then the Chinese character mode (FS &)
    Builder& align(Align a); // ESC a
    Builder& bold(bool on); // ESC E
    Builder& doubleSize(bool on); // GS !: twice as wide and high, half the columns
    Builder& text(const QString& s); // as is, no line feed
    Builder& line(const QString& s = {}); // the text wrapped to the columns, each piece ended by LF
    // Label on the left, value on the right, on one line (the label cut to make room).
    Builder& pair(const QString& left, const QString& right);
    // One line of cells of the given widths (summing to at most the columns), each cut and padded.
    Builder& row(const QStringList& cells, const QVector<int>& widths, const QVector<Align>& aligns);
    Builder& rule(QChar c = QLatin1Char('-'));
    // The printer's own QR symbol (GS ( k, model 2, error level M); `moduleDots` 1-16.
    Builder& qr(const QByteArray& data, int moduleDots = 6);
    Builder& raster(const Raster& image); // GS v 0
    Builder& feed(int lines); // ESC d
    Builder& cut(); // GS V 66: feed to the blade and cut, leaving a hinge
    Builder& pulse(); // ESC p 0: the cash drawer on pin 2

    QByteArray bytes() const { return m_out; }

private:
    QByteArray encoded(const QString& s) const;

    int m_columns;
    int m_width; // the columns at the current character size
    QString m_codec;
    QByteArray m_out;
};

// The drawer pulse alone, as 开钱箱 sends it.
QByteArray drawerPulse();

} // namespace EscPos
