/*
 * Turns text into Code 128 and QR symbols, lays out a staff badge, and reduces pictures to printer
 * dots. The encoders supply modules, which the functions here scale to pixels; an empty symbol
 * ends in a null image or false. The badge is drawn to the page layout the printer already has, so
 * setBadgePage must run before printBadge.
 */
#include "ui/Barcode.h"

#include "core/Code128.h"
#include "core/QrCode.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRectF>

#include <cmath>

namespace Barcode
{

QImage code128(const QString& text, int modulePx, int heightPx)
{
    const QVector<bool> m = Code128::modules(text);
    if (m.isEmpty() || modulePx <= 0 || heightPx <= 0)
        return {};
    QImage image(int(m.size()) * modulePx, heightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int i = 0; i < m.size(); ++i)
        if (m.at(i))
            p.fillRect(i * modulePx, 0, modulePx, heightPx, Qt::black);
    return image;
}

bool paintCode128(QPainter& painter, const QRectF& rect, const QString& text)
{
    const QVector<bool> m = Code128::modules(text);
    if (m.isEmpty())
        return false;
    // Whole device pixels per module when there are enough of them, else an even fraction.
    const QRectF device = painter.transform().mapRect(rect);
    // With 150 modules over 500 device pixels, 3.33 rounds down to 3, the bars take 450 and 25
    // stay white on each side. `scale` turns device pixels back into painter units: if the painter
    // doubles, the rect is 250 wide and a module is drawn 1.5 units wide.
    const double perModule = device.width() / m.size();
    const double module = perModule >= 1 ? std::floor(perModule) : perModule;
    const double scale = device.width() > 0 ? rect.width() / device.width() : 1;
    const double left = rect.left() + (device.width() - module * m.size()) / 2 * scale;
    painter.save();
    painter.fillRect(rect, Qt::white);
    for (int i = 0; i < m.size(); ++i)
        if (m.at(i))
            painter.fillRect(QRectF(left + i * module * scale, rect.top(), module * scale, rect.height()), Qt::black);
    painter.restore();
    return true;
}

void setBadgePage(QPrinter* printer)
{
    // Portrait keeps 86 mm as the width, where Landscape would swap the sides. The margins leave
    // 80 x 48 mm to draw on.
    printer->setPageLayout(QPageLayout(QPageSize(QSizeF(86, 54), QPageSize::Millimeter, QStringLiteral("Badge")),
        QPageLayout::Portrait, QMarginsF(3, 3, 3, 3), QPageLayout::Millimeter));
}

bool printBadge(QPrinter* printer, const QString& shop, const QString& name, const QString& ygbh)
{
    QPainter p;
    if (!p.begin(printer))
        return false;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Only the size is taken: the painter's origin is already at the corner inside the margins, so
    // adding the page's offset would shift everything twice.
    const QRectF area(0, 0, page.width(), page.height());
    const double h = area.height();
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(int(h * 0.09));
    p.setFont(font);
    p.drawText(QRectF(0, 0, area.width(), h * 0.14), Qt::AlignCenter, shop);
    font.setPixelSize(int(h * 0.2));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, h * 0.13, area.width(), h * 0.26), Qt::AlignCenter, name);
    font.setPixelSize(int(h * 0.08));
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(0, h * 0.38, area.width(), h * 0.1), Qt::AlignCenter, QStringLiteral("工号 %1").arg(ygbh));
    paintCode128(p, QRectF(0, h * 0.5, area.width(), h * 0.4), Code128::badgeCode(ygbh));
    p.drawText(QRectF(0, h * 0.9, area.width(), h * 0.1), Qt::AlignCenter, Code128::badgeCode(ygbh));
    return p.end();
}

} // namespace Barcode

namespace Barcode
{

QImage qrCode(const QString& text, int modulePx)
{
    const QrCode::Symbol s = QrCode::encode(text);
    if (s.isNull() || modulePx <= 0)
        return {};
    const int side = (s.size + 2 * QrCode::kQuietZone) * modulePx;
    QImage img(side, side, QImage::Format_Mono);
    // Pixels are colour indices here: 1 is paper, so only dark modules need writing.
    img.fill(1);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (s.dark(x / modulePx - QrCode::kQuietZone, y / modulePx - QrCode::kQuietZone))
                img.setPixel(x, y, 0);
    return img;
}

EscPos::Raster raster(const QImage& image, int maxDots)
{
    EscPos::Raster out;
    if (image.isNull() || maxDots <= 0)
        return out;
    // Whole-pixel steps keep a QR code's modules square and sharp; a picture is only ever made smaller.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    if (img.width() > maxDots)
        img = img.scaledToWidth(maxDots, Qt::FastTransformation);
    out.width = img.width();
    // Applied after the scaling; rows past 2000 are cut off at the bottom.
    out.height = std::min(img.height(), 2000);
    out.dots.resize(out.width * out.height);
    for (int y = 0; y < out.height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < out.width; ++x) {
            const QRgb p = row[x];
            // Transparent pixels count as paper whatever colour they hold. An opaque grey of 127
            // prints, 128 does not.
            out.dots[y * out.width + x] = qAlpha(p) > 127 && qGray(p) < 128;
        }
    }
    return out;
}

} // namespace Barcode
