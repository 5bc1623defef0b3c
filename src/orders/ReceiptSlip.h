#pragma once

#include "orders/OrderReport.h"
#include "pos/Receipt.h"

class DataSet;

// A receipt (a collection or a repayment, with the receipts taken together with it) as the receipt
// printer's slip, from the same data the receipt template is filled from.
namespace Report
{

// `receipt` and `order` as openReceiptData opened them.
Pos::Slip receiptSlip(const DataSet& receipt, const OrderQueries& order);

// Whether cash changed hands in the payment: cash was tendered, or a method is 现金.
bool paidInCash(const DataSet& receipt);

// Opens receipt `skbh` and prints its slip on the receipt printer. False with `error` (a shown failure
// to read the receipt leaves `error` empty).
bool printReceiptSlip(const QString& skbh, const Pos::PrinterSettings& s, QString* error);

} // namespace Report
