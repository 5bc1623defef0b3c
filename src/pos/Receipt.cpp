/*
 * Lays a filled slip out from top to bottom as printer bytes: heading, details, line items,
 * totals, payment, codes and footer. Parts with no content are left out, along with the rule above
 * them where they have one. It only builds; the caller passes the result on for sending.
 */
#include "pos/Receipt.h"

namespace Pos
{

using EscPos::Align;

// The widths add up to `columns`: 20 + 6 + 10 + 12 = 48, or 0 + 8 + 12 + 12 = 32. A first width of
// 0 tells receiptBytes() to print names on their own line.
QVector<int> lineWidths(int columns)
{
    if (columns >= 48)
        return { columns - 28, 6, 10, 12 };
    return { 0, 8, 12, columns - 20 };
}

QByteArray receiptBytes(const Slip& slip, const PrinterSettings& s)
{
    EscPos::Builder b(s.columns, s.codec);
    b.init().align(Align::Center);
    if (!slip.shop.isEmpty())
        b.doubleSize(true).line(slip.shop).doubleSize(false);
    if (!slip.phone.isEmpty())
        b.line(QStringLiteral("电话：") + slip.phone);
    if (!slip.address.isEmpty())
        b.line(slip.address);
    b.bold(true).line(slip.title).bold(false).align(Align::Left);
    for (const Field& f : slip.info)
        b.line(f.first + QStringLiteral("：") + f.second);

    if (!slip.lines.isEmpty()) {
        const QVector<int> w = lineWidths(s.columns);
        const QVector<Align> al = { Align::Left, Align::Right, Align::Right, Align::Right };
        b.rule();
        if (w[0] > 0)
            b.row({ QStringLiteral("项目"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额") }, w, al);
        else
            b.row({ QString(), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额") }, w, al);
        for (const SlipLine& l : slip.lines) {
            if (w[0] > 0) {
                // A name longer than its column goes on lines of its own, the figures beside its last part.
                const QStringList parts = EscPos::wrapped(l.name, w[0]);
                // Prints all parts but the last. A name 30 columns wide at width 20 gives one full
                // line, then its last 10 beside the figures. wrapped() returns at least one part,
                // so last() is valid for an empty name too.
                for (int i = 0; i + 1 < parts.size(); ++i)
                    b.line(parts[i]);
                b.row({ parts.last(), l.quantity, l.price, l.amount }, w, al);
            } else {
                b.line(l.name);
                b.row({ QString(), l.quantity, l.price, l.amount }, w, al);
            }
        }
    }
    if (!slip.totals.isEmpty()) {
        b.rule();
        for (const Field& f : slip.totals)
            b.pair(f.first, f.second);
    }
    if (!slip.payment.isEmpty()) {
        b.rule();
        for (const Field& f : slip.payment)
            b.pair(f.first, f.second);
    }
    if (!slip.operatorName.isEmpty())
        b.pair(QStringLiteral("收款人"), slip.operatorName);
    b.rule();
    if (s.qr && !slip.qr.isEmpty())
        b.align(Align::Center).qr(slip.qr.toUtf8()).line(slip.qr);
    if (s.payCode && !slip.payCode.isNull())
        b.align(Align::Center).line(QStringLiteral("扫码付款")).raster(slip.payCode).line();
    if (!slip.footer.isEmpty())
        b.align(Align::Center).line(slip.footer);
    b.align(Align::Left).feed(3);
    if (s.cut)
        b.cut();
    // Follows slip.openDrawer alone; s.drawerAfterCash is not looked at here, so the caller has to
    // apply it when filling the slip.
    if (slip.openDrawer)
        b.pulse();
    return b.bytes();
}

} // namespace Pos
