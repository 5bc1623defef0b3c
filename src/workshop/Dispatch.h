#pragma once

#include "orders/ReportEngine.h"

#include <QString>

// 派工: the technicians of an order's lines (WXLJS, the shares commission is split by) and the dispatch
// sheet (Rep/PGD.fr3) the technician takes to the car: the lines without prices, the customer's
// complaint and a Code 128 symbol of the order number that the job clock scans. No windows.
namespace Workshop
{

extern const QString kSheet; // 派工单: the order's head
extern const QString kSheetLines; // 派工明细: its lines with their technicians

// The data sets of the dispatch sheet of `zdbh`, with the company's. False: `why` tells.
bool setDispatchData(Report::Engine& engine, const QString& zdbh, QString* why);

// The order is dispatched: a car still at 接车 moves to 派工 (later statuses stay). False: `why` tells.
bool markDispatched(const QString& zdbh, QString* why);

} // namespace Workshop
