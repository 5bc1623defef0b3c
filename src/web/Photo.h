#pragma once

#include <QByteArray>
#include <QString>

// A photo from a phone, made safe to keep: its pixels are counted before anything is decoded, it is turned
// upright, scaled to at most `longSide` pixels and written again as a plain JPEG (no metadata, no place).
namespace Web
{

bool reencodePhoto(const QByteArray& upload, qint64 maxPixels, int longSide, QByteArray* jpeg, QString* why);

} // namespace Web
