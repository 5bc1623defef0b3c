/*
 * Turns text, table cells, QR data and pictures into one run of ESC/POS bytes, which the caller
 * takes with bytes() and sends itself. Text is measured, cut and padded as Unicode in printer
 * columns, and converted to the printer's code page last. Builder appends in call order and keeps
 * the width at the current character size, so a size change has to come before the lines it is
 * meant for. Alignment, bold and size stay in force after a call until another command changes
 * them.
 */
#include "pos/EscPos.h"

#include <QStringEncoder>

namespace EscPos
{

namespace
{

constexpr char ESC = 0x1b;
constexpr char GS = 0x1d;
constexpr char FS = 0x1c;

bool isWide(char32_t c)
{
    // East Asian wide and full-width ranges a receipt meets: CJK, kana, hangul, full-width forms.
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3)
        || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60)
        || (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x20000 && c <= 0x3fffd);
}

int widthOf(char32_t c)
{
    return isWide(c) ? 2 : 1;
}

// Characters as code points, so a rare character beyond the BMP stays whole.
QList<char32_t> codePoints(const QString& s)
{
    const QList<uint> ucs = s.toUcs4();
    QList<char32_t> out;
    out.reserve(ucs.size());
    for (uint u : ucs)
        out << char32_t(u);
    return out;
}

} // namespace

int displayWidth(const QString& text)
{
    int w = 0;
    for (char32_t c : codePoints(text))
        w += widthOf(c);
    return w;
}

// Stops at the first character that does not fit instead of looking for a narrower one: "机油A" at 3
// columns gives "机", since 油 would make it 4.
QString fitted(const QString& text, int columns)
{
    QList<uint> kept;
    int w = 0;
    for (uint u : text.toUcs4()) {
        if (w + widthOf(u) > columns)
            break;
        w += widthOf(u);
        kept << u;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

QStringList wrapped(const QString& text, int columns)
{
    QStringList out;
    QList<uint> piece;
    int w = 0;
    const auto flush = [&]() {
        out << QString::fromUcs4(reinterpret_cast<const char32_t*>(piece.constData()), piece.size());
        piece.clear();
        w = 0;
    };
    for (uint u : text.toUcs4()) {
        // The test on `piece` lets a character wider than the columns through on its own; without
        // it an empty piece would go out ahead of it.
        if (w + widthOf(u) > columns && !piece.isEmpty())
            flush();
        piece << u;
        w += widthOf(u);
    }
    // Empty text arrives here with `out` still empty and gives the one empty piece from which
    // line() makes a bare line feed.
    if (!piece.isEmpty() || out.isEmpty())
        flush();
    return out;
}

QString padded(const QString& text, int columns, Align align)
{
    const QString t = fitted(text, columns);
    // A wide character that would straddle the edge was dropped by fitted(), which leaves a gap of
    // 1 here; filling it keeps the next cell in its column.
    const int gap = columns - displayWidth(t);
    switch (align) {
    case Align::Left: return t + QString(gap, QLatin1Char(' '));
    case Align::Right: return QString(gap, QLatin1Char(' ')) + t;
    case Align::Center: return QString(gap / 2, QLatin1Char(' ')) + t + QString(gap - gap / 2, QLatin1Char(' '));
    }
    return t;
}

Builder::Builder(int columns, const QString& codec)
    : m_columns(columns)
    , m_width(columns)
    , m_codec(codec)
{
}

// Line feeds and tabs in the text become spaces too, so a typed line break cannot break a row that
// was already measured. An unknown code page name falls back to GB18030.
QByteArray Builder::encoded(const QString& s) const
{
    QStringEncoder enc(m_codec.toLatin1().constData());
    if (!enc.isValid())
        enc = QStringEncoder("GB18030");
    QByteArray b = enc.encode(s);
    // A control byte inside the text would be read as a command: the text can come from anyone's typing.
    for (char& c : b)
        if (uchar(c) < 0x20)
            c = ' ';
    return b;
}

Builder& Builder::init()
{
    m_out.append(ESC).append('@');
    m_out.append(FS).append('&');
    // ESC @ also returns the printer to normal size, so the tracked width has to go back with it.
    m_width = m_columns;
    return *this;
}

Builder& Builder::align(Align a)
{
    // The values of Align are the parameter bytes of the command, so they cannot be renumbered.
    m_out.append(ESC).append('a').append(char(a));
    return *this;
}

Builder& Builder::bold(bool on)
{
    m_out.append(ESC).append('E').append(char(on ? 1 : 0));
    return *this;
}

Builder& Builder::doubleSize(bool on)
{
    m_out.append(GS).append('!').append(char(on ? 0x11 : 0x00));
    // Later wrapping, pairs and rules use this width: 48 columns become 24.
    m_width = on ? m_columns / 2 : m_columns;
    return *this;
}

Builder& Builder::text(const QString& s)
{
    m_out.append(encoded(s));
    return *this;
}

Builder& Builder::line(const QString& s)
{
    for (const QString& piece : wrapped(s, m_width))
        m_out.append(encoded(piece)).append('\n');
    return *this;
}

Builder& Builder::pair(const QString& left, const QString& right)
{
    const QString r = fitted(right, m_width);
    // The 1 is the space between the two: at 48 columns "1,234.50" takes 8 and leaves 39 for the
    // label.
    const int room = m_width - displayWidth(r) - 1;
    return line(padded(left, std::max(room, 0), Align::Left) + QLatin1Char(' ') + r);
}

Builder& Builder::row(const QStringList& cells, const QVector<int>& widths, const QVector<Align>& aligns)
{
    QString s;
    // `widths` decides the number of cells: a missing cell prints as blanks, a missing alignment
    // counts as left, and a width of 0 adds nothing.
    for (int i = 0; i < widths.size(); ++i)
        s += padded(cells.value(i), widths[i], aligns.value(i, Align::Left));
    return line(s);
}

Builder& Builder::rule(QChar c)
{
    return line(QString(m_width, c));
}

Builder& Builder::qr(const QByteArray& data, int moduleDots)
{
    const auto fn = [this](char cn, const QByteArray& params) {
        // The length counts `cn` and the parameters, low byte first: "E1" gives 3, sent as 3 and
        // 0.
        const int n = int(params.size()) + 1; // pL pH count cn and what follows
        m_out.append(GS).append('(').append('k').append(char(n & 0xff)).append(char(n >> 8)).append(cn).append(params);
    };
    fn('1', QByteArray("A2") + char(0)); // model 2
    fn('1', QByteArray("C") + char(std::clamp(moduleDots, 1, 16)));
    fn('1', QByteArray("E1")); // error correction M
    fn('1', QByteArray("P0") + data.left(7000));
    fn('1', QByteArray("Q0"));
    m_out.append('\n');
    return *this;
}

Builder& Builder::raster(const Raster& image)
{
    if (image.isNull())
        return *this;
    // Rows are padded to whole bytes: 100 dots take 13 bytes, and the 4 bits left over stay white.
    const int rowBytes = (image.width + 7) / 8;
    m_out.append(GS).append('v').append('0').append(char(0));
    m_out.append(char(rowBytes & 0xff)).append(char(rowBytes >> 8));
    m_out.append(char(image.height & 0xff)).append(char(image.height >> 8));
    for (int y = 0; y < image.height; ++y)
        for (int bx = 0; bx < rowBytes; ++bx) {
            uchar b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = bx * 8 + bit;
                // The leftmost dot is the highest bit. `dots` must hold width * height entries, as
                // only x is checked here.
                if (x < image.width && image.dots[y * image.width + x])
                    b |= uchar(0x80 >> bit);
            }
            m_out.append(char(b));
        }
    return *this;
}

Builder& Builder::feed(int lines)
{
    m_out.append(ESC).append('d').append(char(std::clamp(lines, 0, 255)));
    return *this;
}

Builder& Builder::cut()
{
    m_out.append(GS).append('V').append(char(66)).append(char(0));
    return *this;
}

Builder& Builder::pulse()
{
    // Pin 2, 50 ms on, 500 ms off: what common drawers expect.
    m_out.append(ESC).append('p').append(char(0)).append(char(25)).append(char(250));
    return *this;
}

QByteArray drawerPulse()
{
    return Builder().pulse().bytes();
}

} // namespace EscPos
