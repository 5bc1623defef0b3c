#pragma once

#include "reports/Reports.h"

#include <QDate>

// Margin from the cost each line kept when its part was issued (WXL.CBJ, a unit cost). A line without a
// cost (a service, or a part issued before stock was kept) is counted and its amount shown apart; it is
// never given a guessed cost, so 毛利 and 毛利率 are over the lines that have one. 毛利 is before what the
// orders gave away; 净毛利 takes off each order's 优惠 and written-off debt (坏账), shared among its lines
// by amount, of the lines with a cost.
namespace Margin
{

enum class By { Order, ItemType, Day, Month };

bool margin(const QDate& from, const QDate& to, By by, Reports::Table* out, QString* error);

} // namespace Margin
