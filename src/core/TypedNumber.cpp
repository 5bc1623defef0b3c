/*
 * Turns the text of an input box into the value for a field of a given kind. parse hands text for
 * a non-numeric kind straight back, gives null for blank text and otherwise tries the conversion
 * belonging to the kind. Input that fails comes back as the same text, which isKeptAsTyped later
 * recognises by the variant's type.
 */
#include "core/TypedNumber.h"

#include "core/Money.h"
#include "core/uSys.h"

#include <climits>
#include <cmath>

namespace TypedNumber
{

namespace
{

// Nothing but spaces and control characters.
bool isBlank(const QString& text)
{
    // isSpace also covers the full-width space U+3000, so a box holding only that counts as blank.
    for (const QChar c : text)
        if (c.unicode() > ' ' && !c.isSpace())
            return false;
    return true;
}

// Decimals written after the point, trailing zeros aside.
int decimalsOf(const QString& text)
{
    // HalfWidth leaves the ideographic full stop U+3002 alone, so it becomes a point here: "1。50"
    // leaves "50", then "5", which is 1 decimal.
    QString t = HalfWidth(text).replace(QChar(0x3002), QLatin1Char('.')).trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    t = t.mid(point + 1);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return int(t.size());
}

} // namespace

bool isNumericKind(Store::Kind kind)
{
    return kind == Store::Kind::Integer || kind == Store::Kind::Real || kind == Store::Kind::Money
        || kind == Store::Kind::Rate || kind == Store::Kind::Quantity;
}

QVariant parse(Store::Kind kind, const QString& text, int maxDecimals)
{
    if (!isNumericKind(kind))
        return text;
    if (isBlank(text))
        return QVariant();
    if (maxDecimals >= 0 && decimalsOf(text) > maxDecimals)
        return text; // kept as typed: never rounded away unseen
    bool ok = false;
    switch (kind) {
    case Store::Kind::Integer: {
        // Digits typed in full width by an input method count as digits.
        const qlonglong n = HalfWidth(text).trimmed().toLongLong(&ok);
        // 3000000000 parses as a 64-bit number but does not fit an int, so it stays text.
        if (ok && n >= INT_MIN && n <= INT_MAX)
            return int(n);
        break;
    }
    case Store::Kind::Real: {
        const double d = HalfWidth(text).replace(QChar(0x3002), QLatin1Char('.')).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
        break;
    }
    case Store::Kind::Money: {
        Money m;
        if (Money::parse(text, &m))
            return m.toVariant();
        break;
    }
    case Store::Kind::Rate: {
        Rate r;
        if (Rate::parse(text, &r))
            return r.toVariant();
        break;
    }
    case Store::Kind::Quantity: {
        Quantity q;
        if (Quantity::parse(text, &q))
            return q.toVariant();
        break;
    }
    default:
        break;
    }
    return text; // kept as typed
}

bool isKeptAsTyped(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

} // namespace TypedNumber
