/*
 * Converts money, rates and quantities between text, stored integers and scaled values, and does
 * the rounding of computed amounts. Each type holds a whole number of fixed fractions, so text
 * comes in through parseScaled and exact text goes out through plainScaled without touching
 * floating point. Products are formed in 128 bits, because raw values multiplied together can
 * exceed 64, and roundedDiv brings them to the wanted unit in a single step. Where digits are
 * rounded off, halves go away from zero.
 */
#include "core/Money.h"

#include <QLocale>
#include <cmath>

namespace
{

// Digits, point, comma and signs as an input method types them in full width ("１２．５", "１２。５").
QString halfWidthNumber(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // The full-width forms mirror printable ASCII at a distance of 0xFEE0: １ is U+FF11 and
        // becomes U+0031.
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3002) // the ideographic full stop, typed for a point in Chinese punctuation mode
            c = QLatin1Char('.');
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return text;
}

// Parses an optionally signed decimal with at most `scaleDigits` kept digits; rounds the rest half away,
// or refuses it when `strict`.
bool parseScaled(QString text, int scaleDigits, qint64* out, bool strict = false)
{
    // Widths are converted first, so a full-width comma is dropped as well. Commas go wherever
    // they stand: "1,2,3" reads as 123. `*out` is written only on success.
    text = halfWidthNumber(text).trimmed();
    text.remove(QLatin1Char(','));
    if (text.isEmpty())
        return false;
    bool negative = false;
    int i = 0;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    __int128 whole = 0;
    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return false;
            seenPoint = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        seenDigit = true;
        const int d = c.unicode() - '0';
        if (!seenPoint) {
            whole = whole * 10 + d;
            // Checked at each digit, so text of any length cannot outgrow 128 bits. With fifteen
            // decimals the largest product below is 1e17 x 1e15 = 1e32, which still fits.
            if (whole > (__int128)1e17)
                return false;
        } else if (fracDigits < scaleDigits) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (strict) {
            if (d != 0) // a trailing zero adds nothing; any other digit would be lost
                return false;
        } else if (fracDigits == scaleDigits) {
            // Only the first dropped digit decides; counting it makes the loop ignore the later
            // ones. With four decimals "2.34567" keeps 3456, sees the 7 and gives 23456 + 1 =
            // 23457.
            roundUp = d >= 5;
            ++fracDigits;
        }
    }
    if (!seenDigit)
        return false;
    // Fills up a short fraction: "1.5" at four decimals has frac 5, which becomes 5000.
    for (int k = std::min(fracDigits, scaleDigits); k < scaleDigits; ++k)
        frac *= 10;
    __int128 scale = 1;
    for (int k = 0; k < scaleDigits; ++k)
        scale *= 10;
    __int128 v = whole * scale + frac + (roundUp ? 1 : 0);
    if (v > (__int128)INT64_MAX)
        return false;
    *out = negative ? -qint64(v) : qint64(v);
    return true;
}

QString plainScaled(qint64 raw, qint64 scale, int digits)
{
    const bool negative = raw < 0;
    // Adding 1 before negating keeps the smallest qint64 from overflowing.
    const quint64 a = negative ? quint64(-(raw + 1)) + 1 : quint64(raw);
    QString s = QString::number(a / quint64(scale));
    quint64 f = a % quint64(scale);
    if (f != 0) {
        // The padding restores the fraction's leading zeros: raw 105 at scale 100 leaves 5, which
        // becomes "05" and so "1.05". Raw 150 leaves "50", cut to "1.5".
        QString fs = QString::number(f).rightJustified(digits, QLatin1Char('0'));
        while (fs.endsWith(QLatin1Char('0')))
            fs.chop(1);
        s += QLatin1Char('.') + fs;
    }
    return negative ? QLatin1Char('-') + s : s;
}

} // namespace

Money Money::fromDouble(double value)
{
    return fromRaw(qint64(std::llround(value * Scale)));
}

bool Money::parse(const QString& text, Money* out)
{
    qint64 raw = 0;
    if (!parseScaled(text, 4, &raw))
        return false;
    *out = fromRaw(raw);
    return true;
}

Money Money::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // Text is read as a decimal amount, a number as raw units: "12" gives raw 120000, the integer
    // 12 gives raw 12. Text that does not parse becomes zero without notice.
    if (v.metaType().id() == QMetaType::QString) {
        Money m;
        return parse(v.toString(), &m) ? m : Money();
    }
    return fromRaw(v.toLongLong());
}

// Expects 0 to 4 decimals, as the raw value holds no more. Raw 12350 at two decimals gives (12350
// + 50) / 100 = 124, shown as "1.24".
QString Money::toString(int decimals) const
{
    // Round half away from zero to the shown decimals, exactly.
    qint64 div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    qint64 r = m_raw;
    if (div > 1)
        r = (r >= 0 ? (r + div / 2) : (r - div / 2)) / div;
    // The sign comes from the rounded value, so raw -49 at two decimals shows "0.00" and not
    // "-0.00".
    const bool negative = r < 0;
    const quint64 a = negative ? quint64(-r) : quint64(r);
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    QString s = QString::number(a / quint64(unit));
    if (decimals > 0)
        s += QLatin1Char('.') + QString::number(a % quint64(unit)).rightJustified(decimals, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

QString Money::toGrouped(int decimals) const
{
    QString s = toString(decimals);
    // The sign is set aside so that it does not count as a digit: "-123.00" must not become
    // "-,123.00".
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    int point = s.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = s.size();
    // Commas go in from right to left, so an insertion does not shift the places still to come:
    // 1234567 gets one at 4, then at 1.
    for (int i = point - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + s : s;
}

QString Money::toPlain() const
{
    return plainScaled(m_raw, Scale, 4);
}

bool Rate::parse(const QString& text, Rate* out)
{
    qint64 raw = 0;
    if (!parseScaled(text, 15, &raw))
        return false;
    *out = fromRaw(raw);
    return true;
}

Rate Rate::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QString) {
        Rate r;
        return parse(v.toString(), &r) ? r : Rate();
    }
    return fromRaw(v.toLongLong());
}

QString Rate::toPlain() const
{
    return plainScaled(m_raw, Scale, 15);
}

bool Quantity::parse(const QString& text, Quantity* out)
{
    qint64 raw = 0;
    if (!parseScaled(text, 2, &raw, true))
        return false;
    *out = fromRaw(raw);
    return true;
}

Quantity Quantity::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QString) {
        Quantity q;
        return parse(v.toString(), &q) ? q : Quantity();
    }
    return fromRaw(v.toLongLong());
}

QString Quantity::toPlain() const
{
    return plainScaled(m_raw, Scale, 2);
}

namespace
{

qint64 roundedDiv(__int128 p, __int128 s)
{
    // Integer division cuts toward zero, so half the divisor is added away from zero first. `s`
    // must be positive.
    return qint64(p >= 0 ? (p + s / 2) / s : (p - s / 2) / s);
}

} // namespace

Money roundToFen(Money m)
{
    return Money::fromRaw(roundedDiv(m.raw(), 100) * 100);
}

Money lineAmount(Quantity quantity, Money price)
{
    // Hundredths times ten-thousandths are millionths, and 10000 of them make one fen. 1.5 x
    // 3.3333 is 150 x 33333 = 4999950, which rounds to 500 fen, raw 50000.
    constexpr __int128 toFen = Quantity::Scale * 100;
    return Money::fromRaw(roundedDiv((__int128)quantity.raw() * price.raw(), toFen) * 100);
}

Money costOf(Quantity quantity, Money unitCost)
{
    return Money::fromRaw(qint64(roundedDiv((__int128)quantity.raw() * unitCost.raw(), Quantity::Scale)));
}

Money applyRate(Quantity quantity, Money price, Rate rate)
{
    // Rounds once, at the end. 1 x 1.005 x 0.5 is 50.25 fen and gives 0.50; rounding the price to
    // 1.01 first would give 0.51. The divisor is 1e19, beyond 64 bits, hence the cast on its first
    // factor.
    const __int128 p = (__int128)quantity.raw() * price.raw() * rate.raw();
    return Money::fromRaw(roundedDiv(p, (__int128)Rate::Scale * Quantity::Scale * 100) * 100);
}

QString moneyText(Money m)
{
    return m.toGrouped(2);
}

QString yuanText(Money m)
{
    return moneyText(m) + QStringLiteral("元");
}
