#pragma once

#include "core/SheetImport.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Bringing an old program's lists in: customers with their vehicles, or charge items, from a sheet whose
// first row names the columns. Each row is checked first and shown with what will happen to it; the
// accepted rows are then written in one transaction, so a file goes in whole or not at all.
namespace Import
{

enum class Kind { Customers, Items };

struct Field {
    QString name; // "KHMC"
    QString caption; // "客户名称"
    bool required = false;
};
// The fields of a kind, in the order they are offered for mapping.
QVector<Field> fields(Kind kind);

// For each field, the column of the sheet it is read from (-1: not read). Guessed from the header by
// caption (also a few common other names), then chosen by the user.
QVector<int> guessMapping(Kind kind, const QStringList& header);

enum class Action { Add, Update, Skip, Reject };

struct RowPlan {
    int line = 0; // the row's number in the file, the header being 1
    Action action = Action::Reject;
    QString reason; // why rejected or skipped
};

// What each row will do. The values stay in the rows read: a plan of the largest file is a few MB, not
// a second copy of it.
struct Plan {
    QVector<RowPlan> rows;
    QVector<int> mapping; // as checked
    int count(Action action) const;
    // A row's values, one per field, trimmed as checked; or one field's.
    QStringList values(const Sheet::TextRows& sheet, const RowPlan& row) const;
    QString value(const Sheet::TextRows& sheet, const RowPlan& row, int field) const;
};

// Checks every data row against the store: required values, lengths, numbers and dates, duplicates in
// the file and in the store (skipped, or updated when `update`).
bool plan(Kind kind, const Sheet::TextRows& rows, const QVector<int>& mapping, bool update, Plan* out, QString* error);

// Writes the accepted rows of the plan, made from `rows`, in one transaction; nothing is written when any
// fails.
bool apply(Kind kind, const Sheet::TextRows& rows, const Plan& plan, QString* error);

QString actionText(Action action);

} // namespace Import
