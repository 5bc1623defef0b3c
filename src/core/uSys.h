#pragma once

#include "core/Money.h"
#include "core/Pinyin.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class DataSet;

// ---- Hand-over variables: a screen passes input to the dialog it opens, the dialog its result back.
extern QString gZDBH; // repair order being worked on; empty: all orders
extern QString gFKBH; // payment method chosen in a collection or repayment
extern QString gHYKH; // member card paying a collection, when the method is the card's
extern QString gSKZT; // new order status after a collection
extern QString gKHBH; // a customer code
extern QString gKHMC, gJC, gPYJM, gDH, gLXR, gDZ, gBZ; // new customer of the quick entry
extern QString gCPHM, gCJH, gQCXH, gDPH, gFDJH; // new vehicle of the quick entry
extern double gXSLC;
extern QDate gXCBY, gNJSJ, gCXDQ; // a null date is an empty field
extern Money gHJJE, gYSJE, gYHJE, gSSJE, gQKJE, gHKJE, gHZJE, gQKYE;
extern bool gPrint;
extern bool gOK;

// ---- Paths and statements on the shared connection.
// Directory of the executable, with a trailing separator.
QString GetAppPath();
// Location of the database for a path: the path itself; the empty text for an empty path.
QString GetConnStr(const QString& path);
// Every occurrence of pattern replaced, case-sensitive, replaced text not rescanned.
QString ReplaceStr(const QString& text, const QString& pattern, const QString& replacement);

// Opens `query` on the statement with bound parameters; on failure shows the statement and the
// database's error text and returns false, leaving the query closed.
bool OpenQuery(DataSet& query, const QString& sql, const QVariantList& params = {});
// Runs an insert, update or delete; on failure shows "出错" + the statement. Returns success.
// RunSql shows nothing: on failure `error` holds the statement and the database's error text.
bool RunSql(const QString& sql, const QVariantList& params, QString* error);
bool ExecSql(const QString& sql, const QVariantList& params = {});
// Rows the statement returns, or -1 after showing the failed statement.
int QueryCount(const QString& sql, const QVariantList& params = {});
// First column of the first row, or an invalid value (failure shown, *ok false).
QVariant QueryValue(const QString& sql, const QVariantList& params = {}, bool* ok = nullptr);

// The typed text as a LIKE pattern that matches it literally anywhere: use with " LIKE ? ESCAPE '\\'".
QString LikeContains(const QString& typed);

// ---- Chinese text and money.
QString MoneyToCn(double amount);
QString MoneyToCn(Money amount);
// Pinyin initials: one upper-case letter for each Chinese character, words read as words (空调 KT),
// every other character unchanged. A customer's name that is a person's reads its surname as one.
QString GetPYJM(const QString& text, PinyinName kind = PinyinName::Thing);
// Full-width letters, digits, signs and space of an input method ("１２．５", "ＡＢ") as plain ASCII.
QString HalfWidth(const QString& text);
// A plate as it is stored: half-width, Latin letters upper-case, no spaces (粤b１２３４５ -> 粤B12345).
QString NormalPlate(const QString& plate);
// Typed text as it is searched for: half-width, without control characters, trimmed.
QString SearchText(const QString& typed);
// The row is shown by the item drop-down when any of its values contains the typed text literally,
// ignoring case.
bool LookupFilterMatches(const QStringList& values, const QString& typed);

// ---- Numbering.
// Next five-digit code of table.column, above every code also found in `alsoReferencedBy`
// ("TABLE.COLUMN" entries). Empty after a message when no code can be issued.
QString CreateCode(const QString& table, const QString& column, const QStringList& alsoReferencedBy = {});
// Next document number of today for a prefix: "WX_202101290001". Empty after a message on failure.
QString CreateOrderNum(const QString& column, const QString& table, const QString& dateColumn, const QString& prefix);

// Dates as stored: "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss".
QString DateText(const QDate& date);
QString DateTimeText(const QDateTime& moment);
