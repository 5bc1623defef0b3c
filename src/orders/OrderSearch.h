#pragma once

#include "core/Money.h"

#include <QString>
#include <QVariantList>

// Finding repair orders by what the front desk knows of them. No windows.
namespace Orders
{

// Orders the finder lists at most.
constexpr int FinderLimit = 200;
// Longest text searched for: no column holds more.
constexpr int FinderTextMax = 255;

// The collection status as people say it: "未收", "欠款", "已收", and "坏账" for an order closed
// with debt written off.
QString StatusText(const QString& skzt, Money writtenOff);

struct FinderQuery {
    QString sql; // empty: nothing to search for
    QVariantList params;
};

// The statement listing the orders whose number starts with the typed text (with or without "WX_"),
// or whose customer's name, pinyin code, phone or code, or whose vehicle's plate contains it, or whose
// work status it is: newest first, at most FinderLimit, with the columns ID, ZDBH, ZDSJ, KHMC, CPHM, HJJE,
// SKZT (text), GZZT.
// False after showing a failed statement.
bool MakeFinderQuery(const QString& typed, FinderQuery* query);

} // namespace Orders
