#pragma once

#include "core/Money.h"
#include "reports/Reports.h"

#include <QDate>
#include <QString>
#include <QVector>

// Technician commission. A rule names an item (TCGZ.XMBH) or an item type (TCGZ.XMLX); the item's own
// rule comes before its type's. It pays a share of the line amount (方式 "比例") or a fixed sum for each
// unit (方式 "定额"). A line's commission is split among its technicians by their shares (WXLJS); a line
// without any belongs wholly to the employee who did the work (WXL.FWRY).
namespace Commission
{

inline const QString ByRate = QStringLiteral("比例");
inline const QString PerUnit = QStringLiteral("定额");
// A fixed sum (DE) for each billed labour hour of the line: its 工时, else its item's.
inline const QString ByHours = QStringLiteral("工时");

// One technician's part of one order line.
struct Part {
    QString ygbh;
    QString zdbh;
    QString zdrq;
    QString xmbh;
    QString xmmc;
    QString xmlx;
    qint64 sl = 0; // hundredths, as WXL.SL
    Money je; // the whole line's amount
    Rate share; // this technician's part of the line
    QString rule; // "比例 10%", "定额 5.00/单位", "无规则"
    Money amount; // the part of the line amount that is this technician's
    Money commission;
};

// What commission is paid on: every order of the month (as before), or only the orders collected in full
// (已收). A setting of the shop (XTSZ "提成基数"), changed with 提成规则's right and logged.
enum class Basis { AllOrders, Collected };
Basis basis();
bool setBasis(Basis basis); // false after a shown refusal or failure
// "全部维修单（含未收款）" / "已收款的维修单": what a statement says it was paid on.
QString basisText(Basis basis);

// Every technician's parts of the lines of the orders dated from..to, in order and line order, on the
// shop's basis.
bool parts(const QDate& from, const QDate& to, QVector<Part>* out, QString* error);

// One row per technician: lines, amount and commission; the total row last.
bool summary(const QDate& from, const QDate& to, Reports::Table* out, QString* error);
// The lines of one technician: order, date, item, type, quantity, line amount, share, rule, commission.
bool statement(const QDate& from, const QDate& to, const QString& ygbh, Reports::Table* out, QString* error);
// The same from parts already read, so a screen reads the month once for the summary and every statement.
bool summaryOf(const QVector<Part>& all, Reports::Table* out, QString* error);
Reports::Table statementOf(const QVector<Part>& all, const QString& ygbh);

// amount x rate, rounded half away from zero to the cent's hundredth as money is kept.
Money times(Money amount, Rate rate);

} // namespace Commission
