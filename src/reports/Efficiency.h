#pragma once

#include "reports/Reports.h"

// Technician efficiency: the hours each technician clocked (扫码报工) against the labour hours billed on
// the lines they worked (the line's 工时, else its item's, by their share), per month.
namespace Reports
{

// One row per month and technician: 月份, 技师, 报工工时, 结算工时, 效率 (billed / clocked). False: `error`.
bool technicianEfficiency(const QDate& from, const QDate& to, Table* out, QString* error);

} // namespace Reports
