/*
 * Builds the receipt printer's slip for one payment and sends it to the printer. printReceiptSlip
 * opens the data sets through openReceiptData, has receiptSlip turn them into a Pos::Slip, encodes
 * that for the printer settings and sends the bytes. The rows of the receipt set are the payment
 * methods of one payment: facts they share come from row 0, amounts are added over the rows, and
 * the remaining debt comes from the last row.
 */
#include "orders/ReceiptSlip.h"

#include "core/DataSet.h"
#include "core/Money.h"

namespace Report
{

namespace
{

QString money(const QVariant& v)
{
    return Money::fromVariant(v).toGrouped(2);
}

// Null and zero both count as no money, which keeps optional lines off the slip; a negative amount
// does count.
bool hasMoney(const QVariant& v)
{
    return !v.isNull() && !Money::fromVariant(v).isZero();
}

} // namespace

bool paidInCash(const DataSet& receipt)
{
    for (int r = 0; r < receipt.rowCount(); ++r)
        if (hasMoney(receipt.value(r, QStringLiteral("SYJE")))
            || receipt.value(r, QStringLiteral("FKMC")).toString().contains(QStringLiteral("现金")))
            return true;
    return false;
}

Pos::Slip receiptSlip(const DataSet& receipt, const OrderQueries& order)
{
    Pos::Slip slip;
    // An empty company, header or customer set gives blank text or an invalid value instead of a
    // read of row 0. sk has no such check, so the receipt needs at least one row.
    const auto gs = [&](const char* f) { return order.gs->rowCount() ? order.gs->value(0, QString::fromLatin1(f)).toString() : QString(); };
    const auto wx = [&](const char* f) { return order.wx->rowCount() ? order.wx->value(0, QString::fromLatin1(f)) : QVariant(); };
    const auto kh = [&](const char* f) { return order.kh->rowCount() ? order.kh->value(0, QString::fromLatin1(f)).toString() : QString(); };
    const auto sk = [&](int r, const char* f) { return receipt.value(r, QString::fromLatin1(f)); };
    slip.shop = gs("GSMC");
    slip.phone = gs("DH");
    slip.address = gs("DZ");
    const QString kind = sk(0, "SKLB").toString();
    slip.title = kind + QStringLiteral("收据");
    const QString zdbh = sk(0, "YDBH").toString();
    // The time is cut to the minute: "2024-03-05T14:07:31" prints as "2024-03-05 14:07".
    slip.info << Pos::Field { QStringLiteral("收据号"), sk(0, "SKBH").toString() }
              << Pos::Field { QStringLiteral("时间"), sk(0, "SKSJ").toString().left(16).replace(QLatin1Char('T'), QLatin1Char(' ')) }
              << Pos::Field { QStringLiteral("单号"), zdbh };
    if (!kh("KHMC").isEmpty())
        slip.info << Pos::Field { QStringLiteral("客户"), kh("KHMC") };
    if (!kh("CPHM").isEmpty())
        slip.info << Pos::Field { QStringLiteral("车牌"), kh("CPHM") };

    for (int r = 0; r < order.wxxm->rowCount(); ++r) {
        const auto v = [&](const char* f) { return order.wxxm->value(r, QString::fromLatin1(f)); };
        // An item without a name is printed under its code.
        const QString name = v("XMMC").toString().isEmpty() ? v("XMBH").toString() : v("XMMC").toString();
        slip.lines << Pos::SlipLine { name, Quantity::fromVariant(v("SL")).toPlain(), money(v("DJ")), money(v("JE")) };
    }

    Money paid, writtenOff;
    // A payment of 300 by one method and 200 by another is totalled as 500.00 here; the split is
    // listed further down.
    for (int r = 0; r < receipt.rowCount(); ++r) {
        paid += Money::fromVariant(sk(r, "SK"));
        writtenOff += Money::fromVariant(sk(r, "HZ"));
    }
    slip.totals << Pos::Field { QStringLiteral("合计"), money(wx("HJJE")) }
                << Pos::Field { QStringLiteral("应收"), money(wx("YSJE")) };
    if (hasMoney(wx("YHJE")))
        slip.totals << Pos::Field { QStringLiteral("优惠"), money(wx("YHJE")) };
    slip.totals << Pos::Field { QStringLiteral("本次") + kind, paid.toGrouped(2) };
    if (!writtenOff.isZero())
        slip.totals << Pos::Field { QStringLiteral("坏账核销"), writtenOff.toGrouped(2) };

    QVariant tendered, change, card;
    for (int r = 0; r < receipt.rowCount(); ++r) {
        const QString method = sk(r, "FKMC").toString().isEmpty() ? QStringLiteral("付款") : sk(r, "FKMC").toString();
        slip.payment << Pos::Field { method, money(sk(r, "SK")) };
        // If several rows carry tendered cash, the last one is printed, with the change from that
        // same row.
        if (hasMoney(sk(r, "SYJE"))) {
            tendered = sk(r, "SYJE");
            change = sk(r, "ZLJE");
        }
        // Tested for null rather than zero, so a card used up completely still prints its balance
        // of 0.00.
        if (!sk(r, "KYE").isNull())
            card = sk(r, "KYE");
    }
    if (tendered.isValid()) {
        slip.payment << Pos::Field { QStringLiteral("收银"), money(tendered) };
        slip.payment << Pos::Field { QStringLiteral("找零"), money(change) };
    }
    if (card.isValid())
        slip.payment << Pos::Field { QStringLiteral("会员卡余额"), money(card) };
    // The debt is read from the last row and not added up, and is left out when it is zero.
    const QVariant owing = sk(receipt.rowCount() - 1, "QK");
    if (hasMoney(owing))
        slip.payment << Pos::Field { QStringLiteral("尚欠"), money(owing) };
    slip.operatorName = sk(0, "SKR").toString();
    slip.qr = zdbh;
    return slip;
}

bool printReceiptSlip(const QString& skbh, const Pos::PrinterSettings& s, QString* error)
{
    DataSet gs, wx, wxxm, kh, receipt;
    const OrderQueries order { &gs, &wx, &wxxm, &kh, nullptr };
    // Cleared before opening, so a failure already shown by openReceiptData returns with an empty
    // error and the caller need not show it again.
    error->clear();
    if (!openReceiptData(skbh, &receipt, order))
        return false;
    Pos::Slip slip = receiptSlip(receipt, order);
    return Pos::send(s, Pos::receiptBytes(slip, s), error);
}

} // namespace Report
