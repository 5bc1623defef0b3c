/*
 * Takes in, lists and removes the photos of an intake, each kept as a row in YJZP and two JPEG
 * files in one folder. attachPhotoFile reads a file and passes its bytes to attachPhoto, which
 * checks size, format and pixel count in that order before decoding, then stores files and row
 * under a lock on the intake. The database transaction does not cover the files, so they are
 * removed by hand when a later step fails. thumbnail can rebuild a lost small file from the stored
 * photo.
 */
#include "intake/Photos.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "store/Database.h"
#include "store/DataFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

namespace Intake
{

namespace
{

QString g_folder;

// The kinds a camera, a phone or a scanner gives; anything else (SVG, TIFF with its many codecs, ...)
// is refused rather than handed to a decoder nobody needs.
bool acceptedFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg" || format == "png" || format == "bmp" || format == "webp";
}

bool writeJpeg(const QImage& image, const QString& path, int quality)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    return writer.write(image);
}

// Fits the image into a square of `side` and keeps its proportions; a smaller one is returned as
// it is. 4000×3000 with side 1600 becomes 1600×1200, while 800×600 stays 800×600.
QImage shrunk(const QImage& image, int side)
{
    if (image.width() <= side && image.height() <= side)
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A name of the program's own making: nothing typed or received reaches a path.
QString newBaseName(qint64 intakeId)
{
    // The mask keeps 48 random bits, written as exactly 12 hex digits with leading zeros. Intake
    // 17 gives "17_", 14 digits of time, "_" and those 12 digits, so two photos added in the same
    // second still get different names.
    return QStringLiteral("%1_%2_%3")
        .arg(intakeId)
        .arg(Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")))
        .arg(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
}

} // namespace

QString photoFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    const QString data = Store::currentDataFolder().path;
    return (data.isEmpty() ? GetAppPath() + QStringLiteral("Data") : data) + QStringLiteral("/YJZP");
}

void setPhotoFolder(const QString& folder)
{
    g_folder = folder;
}

bool attachPhoto(const QString& yjbh, const QByteArray& bytes, const QString& note, qint64* id, QString* why)
{
    if (bytes.isEmpty()) {
        *why = QStringLiteral("照片是空文件");
        return false;
    }
    // Exactly 20 MB still passes. 25 MB is refused, and the message gives it as 25.0 MB against
    // 20.
    if (bytes.size() > MaxPhotoBytes) {
        *why = QStringLiteral("照片太大（%1 MB），不能超过 %2 MB")
                   .arg(double(bytes.size()) / (1024 * 1024), 0, 'f', 1)
                   .arg(MaxPhotoBytes / (1024 * 1024));
        return false;
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is judged from the bytes, so a PNG named .jpg is handled as a PNG.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !acceptedFormat(format)) {
        *why = QStringLiteral("不是照片：只能添加 JPG、PNG、BMP 或 WebP 图片");
        return false;
    }
    // The pixel count from the header, before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        *why = QStringLiteral("图片无法读取，可能已损坏");
        return false;
    }
    // The cast comes before the multiplication because the product of two ints could overflow.
    // 8000×6000 is 48 million and passes; 10000×6000 is 60 million and is refused, with the limit
    // shown as 5000 万.
    if (qint64(size.width()) * size.height() > MaxPhotoPixels) {
        *why = QStringLiteral("图片像素太多（%1×%2），不能超过 %3 万像素")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(MaxPhotoPixels / 10000);
        return false;
    }
    reader.setAutoTransform(true); // upright as the camera held it
    // From here the image has its turned size: 4000×3000 pixels marked as rotated by a quarter
    // come out as 3000×4000. That is the orientation in which width and height are stored.
    QImage image = reader.read();
    if (image.isNull()) {
        *why = QStringLiteral("图片无法读取，可能已损坏：%1").arg(reader.errorString());
        return false;
    }
    // JPEG has no alpha channel, hence the opaque RGB format. The thumbnail is made from the
    // shrunk photo, so it scales far fewer pixels: 1600×1200 gives 200×150.
    image = shrunk(image.convertToFormat(QImage::Format_RGB32), PhotoSide);
    const QImage thumb = shrunk(image, ThumbSide);

    // Decoding and shrinking are finished before the transaction starts, which keeps that work out
    // of the time the intake's row is locked.
    Store::Transaction tx;
    if (!tx.isActive()) {
        *why = tx.lastError();
        return false;
    }
    // The intake's row is held until the commit, so two PCs adding at once cannot pass the limit together.
    DataSet intake;
    if (!intake.open(QStringLiteral("SELECT ID FROM YJ WHERE YJBH=?") + Store::lockRowsClause(), { yjbh })) {
        *why = intake.lastError();
        return false;
    }
    if (intake.isEmpty()) {
        *why = QStringLiteral("没有预检单 %1").arg(yjbh);
        return false;
    }
    bool ok = false;
    const int count = QueryValue(QStringLiteral("SELECT COUNT(*) FROM YJZP WHERE YJBH=?"), { yjbh }, &ok).toInt();
    if (!ok) {
        *why = QStringLiteral("读取预检照片失败");
        return false;
    }
    // The count is read after the lock is taken, so it includes photos another PC has just
    // committed. With 19 stored one more is accepted; with 20 it is refused.
    if (count >= MaxPhotos) {
        *why = QStringLiteral("每张预检单最多 %1 张照片").arg(MaxPhotos);
        return false;
    }
    const QString folder = photoFolder();
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("无法建立照片文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString base = newBaseName(intake.value(0, 0).toLongLong());
    const QString file = base + QStringLiteral(".jpg");
    const QString thumbFile = base + QStringLiteral("_s.jpg");
    const QString filePath = folder + QLatin1Char('/') + file;
    const QString thumbPath = folder + QLatin1Char('/') + thumbFile;
    // Each failure after writing has begun must call this, or files without a row would stay in
    // the folder. Removing a file that was not written does no harm.
    auto dropFiles = [&] {
        QFile::remove(filePath);
        QFile::remove(thumbPath);
    };
    if (!writeJpeg(image, filePath, 85) || !writeJpeg(thumb, thumbPath, 80)) {
        dropFiles();
        *why = QStringLiteral("照片无法保存到 %1（磁盘已满或没有写入权限）").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QString error;
    // The size recorded is that of the re-encoded file on disk, not of the bytes received. Notes
    // are cut to 255 characters.
    if (!RunSql(QStringLiteral("INSERT INTO YJZP (YJBH, WJM, SLT, KD, GD, ZJS, SJ, BZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            { yjbh, file, thumbFile, image.width(), image.height(), QFileInfo(filePath).size(),
                DateTimeText(Clock::now()), note.left(255) },
            &error)) {
        dropFiles();
        *why = QStringLiteral("照片未能保存：%1").arg(error);
        return false;
    }
    // The random file name singles out the row just inserted, so MAX(ID) cannot pick up another
    // photo of the same intake.
    const QVariant newId = QueryValue(
        QStringLiteral("SELECT MAX(ID) FROM YJZP WHERE YJBH=? AND WJM=?"), { yjbh, file }, &ok);
    if (!ok || !tx.commit()) {
        dropFiles();
        *why = tx.lastError().isEmpty() ? QStringLiteral("照片未能保存") : tx.lastError();
        return false;
    }
    if (id)
        *id = newId.toLongLong();
    return true;
}

bool attachPhotoFile(const QString& yjbh, const QString& path, qint64* id, QString* why)
{
    // The size is checked before the file is opened, so an oversized one is refused without
    // reading it.
    const QFileInfo info(path);
    if (!info.isFile()) {
        *why = QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (info.size() > MaxPhotoBytes) {
        *why = QStringLiteral("%1 太大（%2 MB），照片不能超过 %3 MB")
                   .arg(info.fileName())
                   .arg(double(info.size()) / (1024 * 1024), 0, 'f', 1)
                   .arg(MaxPhotoBytes / (1024 * 1024));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("无法读取 %1：%2").arg(info.fileName(), f.errorString());
        return false;
    }
    // Read no more than the limit allows, whatever the file grew to since.
    const QByteArray bytes = f.read(MaxPhotoBytes + 1);
    // The file name goes in front of the reason because a caller adding several files shows the
    // messages together.
    if (!attachPhoto(yjbh, bytes, QString(), id, why)) {
        *why = info.fileName() + QStringLiteral("：") + *why;
        return false;
    }
    return true;
}

bool removePhoto(qint64 id, QString* why)
{
    DataSet row;
    if (!row.open(QStringLiteral("SELECT WJM, SLT FROM YJZP WHERE ID=?"), { id })) {
        *why = row.lastError();
        return false;
    }
    // A photo that is already gone counts as removed, so deleting it twice is no error.
    if (row.isEmpty())
        return true;
    QString error;
    if (!RunSql(QStringLiteral("DELETE FROM YJZP WHERE ID=?"), { id }, &error)) {
        *why = error;
        return false;
    }
    // The row is gone first: a file left behind is only space, a row without its file would be a hole.
    const QString folder = photoFolder() + QLatin1Char('/');
    // fileName() drops any directory part of the stored text, so the removal stays inside the
    // photo folder.
    QFile::remove(folder + QFileInfo(row.text(QStringLiteral("WJM"))).fileName());
    QFile::remove(folder + QFileInfo(row.text(QStringLiteral("SLT"))).fileName());
    return true;
}

bool photos(const QString& yjbh, QVector<Photo>* out, QString* why)
{
    out->clear();
    DataSet rows;
    if (!rows.open(QStringLiteral("SELECT ID, WJM, SLT, KD, GD, SJ, BZ FROM YJZP WHERE YJBH=? ORDER BY ID"), { yjbh })) {
        *why = rows.lastError();
        return false;
    }
    // Only the stored file names are used, never a path a row could carry.
    const QString folder = photoFolder() + QLatin1Char('/');
    for (int r = 0; r < rows.rowCount(); ++r) {
        Photo p;
        p.id = rows.value(r, 0).toLongLong();
        p.file = folder + QFileInfo(rows.value(r, 1).toString()).fileName();
        p.thumb = folder + QFileInfo(rows.value(r, 2).toString()).fileName();
        p.width = rows.value(r, 3).toInt();
        p.height = rows.value(r, 4).toInt();
        p.taken = rows.value(r, 5).toString();
        p.note = rows.value(r, 6).toString();
        out->append(p);
    }
    return true;
}

QImage thumbnail(const Photo& photo)
{
    QImage thumb(photo.thumb);
    if (!thumb.isNull())
        return thumb;
    QImageReader reader(photo.file);
    // The target size is set before reading, which lets the JPEG decoder scale while it decodes. A
    // stored 1600×1200 gives 200×150.
    reader.setScaledSize(QSize(photo.width, photo.height).scaled(ThumbSide, ThumbSide, Qt::KeepAspectRatio));
    thumb = reader.read();
    // The rebuilt thumbnail is written back so the next call finds it. When the photo itself
    // cannot be read, nothing is written and a null image is returned.
    if (!thumb.isNull())
        writeJpeg(thumb, photo.thumb, 80);
    return thumb;
}

} // namespace Intake
