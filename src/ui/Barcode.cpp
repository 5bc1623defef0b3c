#include "ui/Barcode.h"

#include "core/Code128.h"

#include <QPainter>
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

} // namespace Barcode
