#pragma once

#include <QDate>
#include <QDateTime>

// The application clock: numbering and date filters read it, tests fix it.
namespace Clock
{
QDateTime now();
QDate today();
void setFixed(const QDateTime& moment); // an invalid moment returns to the system clock
} // namespace Clock
