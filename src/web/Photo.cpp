/*
 * Turns uploaded bytes into a bounded JPEG through in-memory buffers: size check, decode, shrink,
 * encode. Each failure sets `why` and returns false before `jpeg` is touched, so the caller's old
 * value stays.
 */
#include "web/Photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace Web
{

bool reencodePhoto(const QByteArray& upload, qint64 maxPixels, int longSide, QByteArray* jpeg, QString* why)
{
    QBuffer in;
    in.setData(upload);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        *why = QStringLiteral("不是能识别的照片（请上传JPEG或PNG）");
        return false;
    }
    // Widened to 64 bits first: 50000×50000 is 2,500,000,000, more than an int holds.
    if (qint64(size.width()) * size.height() > maxPixels) {
        *why = QStringLiteral("照片像素过多（%1×%2）").arg(size.width()).arg(size.height());
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        *why = QStringLiteral("照片无法读取：%1").arg(reader.errorString());
        return false;
    }
    // Only shrinks: with `longSide` 1600, 4000×3000 becomes 1600×1200 and 800×600 stays as it is.
    if (qMax(image.width(), image.height()) > longSide)
        image = image.scaled(longSide, longSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGB32);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image)) {
        *why = QStringLiteral("照片无法保存：%1").arg(writer.errorString());
        return false;
    }
    *jpeg = out.data();
    return true;
}

} // namespace Web
