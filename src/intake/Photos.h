#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

// The photos of an intake check: each one taken in is checked to be an image of bounded size, turned
// upright, shrunk and re-encoded as JPEG (so nothing but pixels is kept: no camera metadata, no hidden
// payload), and stored as a file in the data folder with a small thumbnail beside it that the intake
// screen shows without decoding the photo. Used by the desk and by the technicians' phone page.
namespace Intake
{

inline constexpr qint64 MaxPhotoBytes = 20 * 1024 * 1024; // a phone's largest JPEG, with room
inline constexpr qint64 MaxPhotoPixels = 50'000'000; // 50 MP: beyond any phone camera
inline constexpr int MaxPhotos = 20; // per intake
inline constexpr int PhotoSide = 1600; // the longer side of the stored photo
inline constexpr int ThumbSide = 200; // and of its thumbnail

struct Photo {
    qint64 id = 0;
    QString file; // the photo's path
    QString thumb; // its thumbnail's path
    int width = 0;
    int height = 0;
    QString taken; // when it was added
    QString note;
};

// The folder the photos are kept in: YJZP/ in the data folder.
QString photoFolder();
// Tests keep theirs in a folder of their own; empty goes back to the data folder's.
void setPhotoFolder(const QString& folder);

// Adds the image `bytes` (a file's content as it came) to intake `yjbh`. Refused with a message in `why`
// when the intake is unknown or has MaxPhotos already, or the bytes are not a JPEG, PNG, BMP or WebP image
// within MaxPhotoBytes and MaxPhotoPixels. `id` gets the new photo's ID.
bool attachPhoto(const QString& yjbh, const QByteArray& bytes, const QString& note, qint64* id, QString* why);
// The same for a file chosen on this PC: read only when it is not too large.
bool attachPhotoFile(const QString& yjbh, const QString& path, qint64* id, QString* why);
// Removes a photo and its files.
bool removePhoto(qint64 id, QString* why);
// The intake's photos, oldest first.
bool photos(const QString& yjbh, QVector<Photo>* out, QString* why);
// The photo's thumbnail, from its cached file; made again from the photo when that file went missing.
QImage thumbnail(const Photo& photo);

} // namespace Intake
