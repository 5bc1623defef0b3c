#pragma once

#include "pos/EscPos.h"
#include "pos/PosPrinter.h"

#include <QList>
#include <QString>
#include <utility>

// A receipt as the receipt printer prints it: what the slip says, laid out in the printer's columns. The
// features fill it (a collection, a repayment, a top-up, a counter sale); this lays it out. No windows.
namespace Pos
{

struct SlipLine
{
    QString name;
    QString quantity; // "1", "2.5"
    QString price; // "120.00"
    QString amount; // "240.00"
};

using Field = std::pair<QString, QString>; // caption, value

struct Slip
{
    QString shop;
    QString phone;
    QString address;
    QString title; // "收款收据"
    QList<Field> info; // 收据号, 时间, 单号, 客户, 车牌 …, one a line
    QList<SlipLine> lines;
    QList<Field> totals; // 合计, 应收, 优惠, 实收 …: amounts aligned on the right
    QList<Field> payment; // 付款方式 lines, 收银, 找零, 会员卡余额, 尚欠
    QString operatorName;
    QString qr; // the order number, as its QR code
    EscPos::Raster payCode; // the shop's 收款码, when printed
    QString footer = QStringLiteral("谢谢惠顾，欢迎再次光临");
    bool openDrawer = false; // the drawer's pulse after the slip
};

// The slip as bytes for the printer set in `s` (columns, code page, cut, QR).
QByteArray receiptBytes(const Slip& slip, const PrinterSettings& s);

// The widths of 项目 / 数量 / 单价 / 金额 at `columns` (48: one line a line item; 32: the name on its own
// line above the figures, so the 金额 column is as wide at both).
QVector<int> lineWidths(int columns);

} // namespace Pos
