#include "core/TypedNumber.h"

#include "core/Money.h"

#include <climits>
#include <cmath>

namespace TypedNumber
{

namespace
{

// Nothing but spaces and control characters.
bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > ' ' && !c.isSpace())
            return false;
    return true;
}

} // namespace

bool isNumericKind(Store::Kind kind)
{
    return kind == Store::Kind::Integer || kind == Store::Kind::Real || kind == Store::Kind::Money
        || kind == Store::Kind::Rate;
}

QVariant parse(Store::Kind kind, const QString& text)
{
    if (!isNumericKind(kind))
        return text;
    if (isBlank(text))
        return QVariant();
    bool ok = false;
    switch (kind) {
    case Store::Kind::Integer: {
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok && n >= INT_MIN && n <= INT_MAX)
            return int(n);
        break;
    }
    case Store::Kind::Real: {
        const double d = text.trimmed().toDouble(&ok);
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
