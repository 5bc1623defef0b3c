#pragma once

#include <QString>
#include <QVector>

// Code 128 (code set B: printable ASCII), drawn from the symbology's published rules: start B, the characters, the
// modulo-103 check character, stop. No windows.
namespace Code128
{

// The symbol's modules from left to right, true for a bar, with a quiet zone of ten modules on each side.
// Empty when the text holds a character outside ASCII 32-126, or nothing.
QVector<bool> modules(const QString& text);

// The code of an employee's badge ("YG" + 员工编号); the employee code of a badge, empty when it is none.
QString badgeCode(const QString& ygbh);
QString employeeOfBadge(const QString& scanned);

} // namespace Code128
