#include "core/QrCode.h"

#include <qrencode.h>

namespace QrCode
{

namespace
{

QRecLevel toLevel(Level level)
{
    switch (level) {
    case Level::L: return QR_ECLEVEL_L;
    case Level::M: return QR_ECLEVEL_M;
    case Level::Q: return QR_ECLEVEL_Q;
    case Level::H: return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_M;
}

} // namespace

Symbol encodeBytes(const QByteArray& data, Level level)
{
    Symbol out;
    if (data.isEmpty())
        return out;
    // 8-bit mode keeps every byte as given; the string modes would reinterpret Kanji and stop at a NUL.
    QRcode* code = QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0,
        toLevel(level));
    if (!code)
        return out;
    out.size = code->width;
    out.modules.resize(code->width * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        out.modules[i] = code->data[i] & 1; // bit 0 is the module's colour; the rest is libqrencode's own
    QRcode_free(code);
    return out;
}

Symbol encode(const QString& text, Level level)
{
    return encodeBytes(text.toUtf8(), level);
}

} // namespace QrCode
