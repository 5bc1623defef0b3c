#pragma once

#include "store/Schema.h"

#include <QString>
#include <QVariant>

// A number typed into a box. A numeric field (integer, real, money, rate) then holds null when the box is
// blank, a number of the field's kind, or, when what was typed is no such number, the text itself:
// "kept as typed", shown as typed so it can be corrected, and refused on save.
namespace TypedNumber
{

bool isNumericKind(Store::Kind kind);
// The value a box's text gives a field of `kind`; a field that is not numeric takes the text as it is.
// With `maxDecimals` at 0 or more, a number with more decimals than that is kept as typed.
QVariant parse(Store::Kind kind, const QString& text, int maxDecimals = -1);
// A value held as text: in a numeric field, a number kept as typed.
bool isKeptAsTyped(const QVariant& value);

} // namespace TypedNumber
