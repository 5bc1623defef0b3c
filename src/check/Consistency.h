#pragma once

#include <QSqlDatabase>
#include <QStringList>

// Whether a database holds what the program's own writes would have left: every table the program keeps
// from others (the order and receipt totals, the customers' search rows, what is owed) equals what its
// sources imply, every ledger adds up (stock, member cards), every order's total is its lines and its
// receipts are its figures. Runs on either engine; reads only.
namespace Consistency
{

// One line per fault found ("WXTJ 2024-03-01/2: ..."), at most `perCheck` lines for each kind of fault
// (then one line saying how many more); empty when the database is consistent. A check that cannot run
// is a fault too.
QStringList check(QSqlDatabase db, int perCheck = 20);

} // namespace Consistency
