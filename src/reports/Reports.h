#pragma once

#include "orders/ReportEngine.h"
#include "store/Schema.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

// What the owner reads: takings, receivables aging, technician commission and margin. Each report is
// computed by a few grouped statements into a small table; money stays exact (raw ten-thousandths).
namespace Reports
{

struct Column {
    QString field;
    QString caption;
    Store::Kind kind = Store::Kind::Text;
};

struct Table {
    QVector<Column> columns;
    QVector<QVector<QVariant>> rows;
    QVector<QVariant> total; // the 合计 row; empty when the report has none

    int column(const QString& field) const;
    QVariant value(int row, const QString& field) const;
    qint64 raw(int row, const QString& field) const; // a money or count cell as a whole number
    qint64 totalRaw(const QString& field) const;
};

enum class Period { Day, Month, Year };

// Takings of the days from..to, one row per day, month or year of the range (quiet ones included):
// orders and vehicles by order date; total and discount of those orders; by receipt date the money
// received by each payment method and in all, the debt left at collection, repaid, written off; card
// top-ups. A reversal counts, negative, on its own date under the kind of receipt it takes back.
bool takings(const QDate& from, const QDate& to, Period period, Table* out, QString* error);
// Up to this many orders (100,000) a range's vehicles are counted from its orders; beyond, from each
// vehicle's first and last order. Tests lower it to take the other way on a small shop.
void setRangeOrdersCountedAtMost(qint64 orders);
// "2021-01-29", "2021-01", "2021" for the period holding the date.
QString periodKey(const QDate& date, Period period);

// Debt per customer as of `asOf`, by the age of the order it is owed on: 0-30, 31-60, 61-90 and over
// 90 days since the order date. Largest debt first.
bool aging(const QDate& asOf, Table* out, QString* error);

// A customer's statement as the data sets of the template Rep/DZD.fr3: 公司资料, 客户资料, 未结维修单 (the
// orders still owed on, oldest first, with their age in days), 收款记录 (the receipts of those orders) and
// 对账汇总 (one row: date, count, receivable, received, written off, balance). MoneyToCn is registered.
bool statementData(const QString& khbh, const QDate& asOf, Report::Engine* engine, QString* error);
// Where the statement template lies: Rep/DZD.fr3 beside the program; tests name another.
QString statementTemplatePath();
void setStatementTemplatePath(const QString& path);

// The table as an HTML page for printing: title, a line under it, the grid with its total row.
// `beforeTable` (a chart as an image, say) is placed as it is between the subtitle and the grid.
QString tableHtml(const QString& title, const QString& subtitle, const Table& table, const QString& beforeTable = {});

} // namespace Reports
