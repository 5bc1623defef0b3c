#pragma once

#include "reports/Reports.h"

// Technician efficiency: the hours each technician clocked (扫码报工) against the labour hours billed on
// the lines they worked (the line's 工时, else its item's, by their share), per month.
namespace Reports
{

// One row per month and technician: 月份, 技师, 报工工时, 结算工时, 效率 (billed / clocked). False: `error`.
bool technicianEfficiency(const QDate& from, const QDate& to, Table* out, QString* error);

// Comebacks (返修) by technician and item: the orders dated from..to marked as the comeback of an earlier
// order, charged to that order's technicians (by their lines) and items: 技师, 项目, 返修次数, 完成次数 (the
// lines of that item the technician did in the period), 返修率, 减免金额 (the comebacks' discounts).
bool comebacks(const QDate& from, const QDate& to, Table* out, QString* error);

} // namespace Reports
