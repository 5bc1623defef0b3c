#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace Store
{

// How a stored column is held. Money, Rate and Quantity are exact integers (see core/Money.h).
enum class Kind { Id, Text, Code, DocNo, Integer, Money, Rate, Quantity, Real, Date, DateTime };

struct Column {
    const char* name;
    Kind kind;
    const char* caption; // the Chinese name people know the field by
};

struct Table {
    const char* name;
    const char* caption;
    std::vector<Column> columns;
};

// 2: order totals by day and status (WXTJ), kept by triggers on WX.
// 3: pinyin codes for every Chinese character; the customers' search text (KHSS), kept by triggers;
//    lookup indexes on plates and on name with phone.
// 4: next-service mileage (CL.XCBYLC), intake mileage and next service on the order (WX.JCLC, XCBY,
//    XCBYLC), the contact log of reminders (TXJL), date indexes of the due list.
// 5: users (YH), the append-only audit log (RZ), the receipt a reversal undoes (SK.YSKBH).
// 6: parts stock: suppliers, purchases, supplier payments, stocktakes, the stock ledger; stock, cost and
//    shelf columns of the charge items; the cost of an order line at issue.
// 7: commission rules (TCGZ) and the technicians of an order line (WXLJS); report indexes on WX.
// 8: quantities of order lines (WXL.SL) in hundredths, selling prices (XM.SJ) in ten-thousandths like
//    every amount: both take two decimals.
// 9: the order's version (WX.BBH), counted up by every write of the order.
// 10: member cards (KLX, KLXXM, HYK, HYKCS, HYKLS), WXL.HYKH, FKFS.HYK and the card payment method.
// 12: YH.XGMM (a reset password is changed at the next sign-in); XTSZ, the settings the shop shares.
// 13: stock quantities (XM.KCSL, AQKC, CGL.SL, KCLS.SL, QCSL, QMSL) in hundredths like order lines;
//     XM.ZJ marks a part sold and counted in whole units only.
// 14: the ids of writes done (XRJL), so a write tried again after a lost connection is not done twice.
// 15: the workshop: work status and its ledger (WX.GZZT, GZZTLS), complaint, promised time, delivery,
//     comebacks; the job clock (BGJL); labour hours and rates (XM.GS, WXL.GS, GSDJ, CL.CLLB); warranty of
//     items (XM.BXTS, BXLC); the workshop's change counter (BDJS).
constexpr int WorkshopVersion = 15;
// 16: BHJL, the highest number ever stored of each kind, kept by triggers: no number is issued twice.
constexpr int NumberingVersion = 16;
// 17: receipts of one payment in several methods (SK.SKPC), cash tendered and change (SK.SYJE, ZLJE).
constexpr int ReceiptGroupVersion = 17;
// 18: what the reports read instead of every order, kept by triggers on WX: the vehicles of each month
//     and year (CLQJ) and their count (CLTJ), each vehicle's first and last order date (CLFW), each
//     customer's debt (KHQK); owing orders by date.
constexpr int ReportTotalsVersion = 18;
// 19: pinyin codes read by phrase (空调 KT) and customers' surnames as surnames; codes typed by hand kept.
constexpr int PinyinVersion = 19;
// 20: the audit log's chain (RZ.JYM): each row carries a hash of the row before it and of itself.
constexpr int AuditChainVersion = 20;
// 21: the customers' search rows carry the count of the change that last wrote them (KHSS.BB, SSBB), so a
//     search held in memory reads only what changed since, on any PC.
constexpr int SearchIndexVersion = 21;
// 22: plates in one form (CL.CPHM half-width, upper-case, no spaces); plates that then meet are reported.
constexpr int PlatesVersion = 22;
// 23: purchase orders (CGDD, CGDDL) and the order a purchase received against (CG.DDBH).
constexpr int PurchaseOrderVersion = 23;
// 24: employees' pinyin initials (YG.PYJM), read as people's names, kept by the logic on save.
constexpr int EmployeePinyinVersion = 24;
// 25: intake checks (YJ) with their checklist (YJJC), damage marks (YJSS) and photos (YJZP); the work a
//     customer declined, kept on the vehicle as suggestions (JYXM).
constexpr int IntakeVersion = 25;
// 26: on the server, emptying the orders for 系统初始化 is a function of the tables' owner
//     (VARNEL_CLEAR_ORDERS), so the program's login needs no TRUNCATE of its own.
constexpr int ClearOrdersVersion = 26;
// 27: before the work: service packages (TC, TCL, WXL.TCBH), estimates and their revisions (BJ, BJL; WX.BJBB,
//     QRBB, QRR, QRSJ), bookings (YY) and the deposit a booking carries into its order (WX.YYBH, DJJE).
constexpr int FrontDeskVersion = 27;
// 28: a user (YH) is added, removed, renamed, given another role, state or password only together with
//     its 用户变更 log row, written first in the same transaction: kept by triggers on both engines.
constexpr int LoggedUsersVersion = 28;
// 29: charge items' barcodes (XM.TM), looked up by the scanner.
constexpr int BarcodeVersion = 29;
// 30: order lines waiting for a part on a purchase order (WXDL), which the part's arrival clears.
constexpr int PartsAwaitedVersion = 30;
// 31: technicians' PINs for the phones (JSPIN) and the lines they reported finished (WXLWG).
constexpr int TechnicianWebVersion = 31;
// 32: technicians' shares by order, so saving an edited order finds the shares of its removed lines.
constexpr int ShareByOrderVersion = 32;
// 33: on the server, 系统初始化's function empties those waiting lines (WXDL) with the orders.
constexpr int ClearAwaitedVersion = 33;
constexpr int SchemaVersion = ClearAwaitedVersion;

const std::vector<Table>& tables();
const Table* table(const QString& name);
QStringList columnNames(const QString& table);
// The columns a file of an older `version` has in the table; empty when that version had no such table.
QStringList columnNamesAt(const QString& table, int version);
bool hasColumn(const QString& table, const QString& column);
// Most characters a text column holds; 0 when it holds any text.
int textLimit(const QString& table, const QString& column);
// Why a value cannot be stored in a column, naming the field ("备注不能超过255个字符"): text too long
// or holding control characters, a number that is no number, below zero where that means nothing, or an
// amount past Money::MaxRaw. Empty when it can. Every DataSet write passes here before any statement.
QString checkValue(const QString& table, const QString& column, const QVariant& value);
// True when an index of the table starts with the column (its key ID among them): rows ordered by it are
// read in index order, a page at a time, without sorting the table.
bool leadsIndex(const QString& table, const QString& column);
// Kind of a column of a table; Text when unknown.
Kind columnKind(const QString& table, const QString& column);

// Creates every table, index and the seed rows on an empty database, in one transaction.
bool createSchema(QSqlDatabase db, QString* error);
// A plate as it is stored: half-width, Latin letters upper-case, no spaces (粤b１２３４５ -> 粤B12345).
QString normalPlate(const QString& plate);
// What the last upgrade found for the shop to look at (plates of several vehicles that met when put
// in one form); taken once.
QStringList takeUpgradeNotes();

// Brings an older file up to SchemaVersion in place.
bool upgradeSchema(QSqlDatabase db, int fromVersion, QString* error);
int schemaVersion(QSqlDatabase db);
// Fills WXTJ afresh from WX; the triggers keep it from then on. The caller owns the transaction.
bool rebuildOrderTotals(QSqlDatabase db, QString* error);
// The same for the receipt totals (SKTJ) and the customers' search rows (KHSS), after a bulk load
// without their triggers.
bool rebuildReceiptTotals(QSqlDatabase db, QString* error);
bool rebuildCustomerSearch(QSqlDatabase db, QString* error);
// The same for the reports' vehicle and debt tables (CLQJ, CLTJ, CLFW, KHQK).
bool rebuildReportTotals(QSqlDatabase db, QString* error);
// The triggers that refuse a change of a user (YH) not preceded in its transaction by the user's 用户变更
// log row; and the statements that set them aside, for a copy of whole tables (the migrate tool's, a test's
// fixture) that makes them again after.
QStringList userGuardSql(const QSqlDatabase& db);
QStringList dropUserGuardSql(const QSqlDatabase& db);
// Empties the orders, their lines, the receipts and the order totals quickly, whatever their size.
// The caller owns the transaction, and on a server has logged the 系统初始化 in it first.
bool clearOrders(QSqlDatabase db, QString* error);

} // namespace Store
