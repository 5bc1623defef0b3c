/*
 * Checks how intake photos and intake forms are accepted, stored and refused. Photos are made in
 * memory, handed to Intake and then looked for in two places, the YJZP table and the photo folder,
 * which have to agree. Refusals are table driven: a data row gives the input and a piece of the
 * expected reason, and the test also checks that nothing was kept. Each test opens its own
 * TempDatabase, while the photo folder belongs to the class and is emptied by init.
 */
#include "TestSupport.h"
#include "core/uSys.h"
#include "core/DataSet.h"
#include "intake/Intake.h"
#include "intake/Photos.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace
{

// Encodes in memory, so a test can hand over the bytes a camera or browser would send without
// touching the disk.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One flat colour compresses well, so even 3000 by 2000 pixels stay small in bytes and run into no
// byte limit.
QByteArray picture(int w, int h, const char* format = "PNG")
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return encoded(image, format);
}

// A BMP header that claims a huge picture and carries no pixels: refused from the header alone.
QByteArray hugeBmpHeader(qint32 w, qint32 h)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, with nothing after them.
    // BMP numbers are little-endian on any machine, hence the conversions.
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(w, b.data() + 18);
    qToLittleEndian<qint32>(h, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    return b;
}

// Photos can only be attached to an existing intake, so tests call this first. A failed QVERIFY2
// leaves just this helper; the calling test runs on but is marked as failed.
void addIntake(const QString& yjbh)
{
    QString error;
    QVERIFY2(RunSql("INSERT INTO YJ (YJBH, YJRQ, YJSJ, KHBH, CLBH) VALUES (?, '2027-01-04', '2027-01-04 09:00:00', "
                    "'00001', '00001')",
                 { yjbh }, &error),
        qPrintable(error));
}

// Counts plain files directly in the folder. A folder that doesn't exist gives 0, which suits the
// refusal tests, where init has removed it and nothing may be written.
int filesIn(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files).size());
}

} // namespace

class TestIntake : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_photos.isValid());
        // This has to come before the removal: photoFolder() must already name the temporary
        // folder, or the line below would delete whatever folder was set before.
        Intake::setPhotoFolder(m_photos.path() + QStringLiteral("/YJZP"));
        QDir(Intake::photoFolder()).removeRecursively();
    }

    // A camera's large photo is kept shrunk and re-encoded as JPEG, with a thumbnail beside it.
    void photoIsShrunkAndReencoded()
    {
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        addIntake("YJ_202701040001");
        qint64 id = 0;
        QString why;
        // The id comes back through the pointer; callers that don't need it pass nullptr, as other
        // tests here do.
        QVERIFY2(Intake::attachPhoto("YJ_202701040001", picture(3000, 2000), "左前门", &id, &why), qPrintable(why));
        QVERIFY(id > 0);
        QVector<Intake::Photo> list;
        QVERIFY(Intake::photos("YJ_202701040001", &list, &why));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).id, id);
        QCOMPARE(list.at(0).note, QStringLiteral("左前门"));
        QImageReader stored(list.at(0).file);
        QCOMPARE(stored.format(), QByteArray("jpeg"));
        // The longer side is cut to 1600 and the other follows in proportion, rounded down: 2000 *
        // 1600 / 3000 = 1066.67 gives 1066. The thumbnail's longer side is 200, and 133.3 gives
        // 133.
        QCOMPARE(stored.size(), QSize(1600, 1066));
        QCOMPARE(QImage(list.at(0).thumb).size(), QSize(200, 133));
        QVERIFY(list.at(0).file.startsWith(Intake::photoFolder()));

        // A thumbnail file gone missing is made again from the photo.
        QVERIFY(QFile::remove(list.at(0).thumb));
        // Asking for the thumbnail is what rebuilds it; the next check shows that the file is
        // written back and not just returned as an image.
        QCOMPARE(Intake::thumbnail(list.at(0)).size(), QSize(200, 133));
        QVERIFY(QFile::exists(list.at(0).thumb));

        // Removed: the row and both files.
        QVERIFY(Intake::removePhoto(id, &why));
        QVERIFY(Intake::photos("YJ_202701040001", &list, &why));
        QVERIFY(list.isEmpty());
        QCOMPARE(filesIn(Intake::photoFolder()), 0);
    }

    // What is not a bounded image of an accepted kind is refused with its reason, and nothing is kept.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("yjbh");
        QTest::addColumn<QString>("reason");
        const QString known = QStringLiteral("YJ_202701040001");
        QTest::newRow("empty") << QByteArray() << known << QStringLiteral("空文件");
        QTest::newRow("text") << QByteArray("not a picture at all, just some words") << known
                              << QStringLiteral("不是照片");
        QTest::newRow("svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>")
                             << known << QStringLiteral("不是照片");
        // One byte over the limit, and no image either. Expecting 太大 and not 不是照片 fixes the order:
        // size is tested before content.
        QTest::newRow("too many bytes") << QByteArray(int(Intake::MaxPhotoBytes) + 1, 'x') << known
                                        << QStringLiteral("太大");
        // 60 million pixels by the header alone. The 100 by 100 case after it passes that limit
        // and fails only when the pixels are to be decoded.
        QTest::newRow("too many pixels") << hugeBmpHeader(10000, 6000) << known << QStringLiteral("像素太多");
        QTest::newRow("no pixels behind the header") << hugeBmpHeader(100, 100) << known
                                                    << QStringLiteral("无法读取");
        // The picture itself is acceptable, so the unknown intake is the sole cause for refusal.
        QTest::newRow("unknown intake") << picture(40, 30) << QStringLiteral("YJ_209901010001")
                                        << QStringLiteral("没有预检单");
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, yjbh);
        QFETCH(QString, reason);
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        addIntake("YJ_202701040001");
        qint64 id = 0;
        QString why;
        QVERIFY(!Intake::attachPhoto(yjbh, bytes, QString(), &id, &why));
        // Only a part of the message is compared, so its wording around the reason may change.
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJZP").toInt(), 0);
        QCOMPARE(filesIn(Intake::photoFolder()), 0);
    }

    // At most twenty photos an intake; another intake still takes its own.
    void twentyPhotosAtMost()
    {
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        addIntake("YJ_202701040001");
        addIntake("YJ_202701040002");
        QString why;
        const QByteArray small = picture(40, 30, "JPEG");
        for (int i = 0; i < Intake::MaxPhotos; ++i)
            QVERIFY2(Intake::attachPhoto("YJ_202701040001", small, QString(), nullptr, &why), qPrintable(why));
        // The loop fills the intake to MaxPhotos and this is the one too many. The texts and
        // counts below spell out 20, so a new limit means changing them as well.
        QVERIFY(!Intake::attachPhoto("YJ_202701040001", small, QString(), nullptr, &why));
        QVERIFY2(why.contains(QStringLiteral("最多 20 张")), qPrintable(why));
        QVERIFY(Intake::attachPhoto("YJ_202701040002", small, QString(), nullptr, &why));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJZP WHERE YJBH='YJ_202701040001'").toInt(), 20);
        // 21 photos, each with a thumbnail, make 42 files. The refused one left none.
        QCOMPARE(filesIn(Intake::photoFolder()), 42);
    }

    // A file is checked by its size before it is read, then by its content.
    void fromFile()
    {
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        addIntake("YJ_202701040001");
        // The file lies beside the photo folder, not in it, so it isn't counted or removed as a
        // stored photo.
        const QString path = m_photos.path() + QStringLiteral("/car.png");
        {
            // The inner block closes the file, so its bytes are on disk before it is attached.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(picture(64, 48));
        }
        QString why;
        QVERIFY2(Intake::attachPhotoFile("YJ_202701040001", path, nullptr, &why), qPrintable(why));
        QVERIFY(!Intake::attachPhotoFile("YJ_202701040001", m_photos.path() + "/none.jpg", nullptr, &why));
        QVERIFY(why.contains(QStringLiteral("找不到文件")));
        {
            // Opening for writing empties the file, so the same .png name now holds bytes that
            // merely begin like a GIF. Neither the name nor the first bytes are enough to be
            // accepted.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("GIF89a not really");
        }
        QVERIFY(!Intake::attachPhotoFile("YJ_202701040001", path, nullptr, &why));
        // For files the reason starts with the file's name, so a user adding several can tell
        // which one was refused.
        QVERIFY2(why.startsWith(QStringLiteral("car.png：")), qPrintable(why));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJZP").toInt(), 1);
    }

    // An intake is refused whole, with the reason, when it names no vehicle, holds a mileage that is no
    // number, an unknown fuel level or check state, or a mark off its view; nothing is written.
    void intakeRefusals_data()
    {
        // Each refused row differs from the "kept" row in a single value, so the reason can come
        // only from that value. An empty reason means the intake must be saved.
        QTest::addColumn<QString>("clbh");
        QTest::addColumn<QString>("km");
        QTest::addColumn<QString>("fuel");
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no vehicle") << "" << "1000" << "1/2" << "正常" << 0.5 << "请先输入车牌号码";
        QTest::newRow("mileage") << "00001" << "12万" << "1/2" << "正常" << 0.5 << "进厂里程必须是数字";
        QTest::newRow("fuel") << "00001" << "1000" << "半箱多" << "正常" << 0.5 << "油量";
        QTest::newRow("state") << "00001" << "1000" << "1/2" << "还行" << 0.5 << "无法识别";
        QTest::newRow("mark off the view") << "00001" << "1000" << "1/2" << "正常" << 1.5 << "不在车辆图上";
        QTest::newRow("kept") << "00001" << "1000" << "1/2" << "正常" << 0.5 << "";
    }

    void intakeRefusals()
    {
        QFETCH(QString, clbh);
        QFETCH(QString, km);
        QFETCH(QString, fuel);
        QFETCH(QString, state);
        QFETCH(double, x);
        QFETCH(QString, reason);
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A12345')");
        DataSet header;
        header.setTable("YJ");
        // The condition 1=0 selects no rows but still gives the dataset the table's columns, and
        // append then starts a new record in it.
        QVERIFY(header.open("SELECT * FROM YJ WHERE 1=0") && header.append());
        header.setValue("KHBH", "00001");
        // For the case without a vehicle the field is left unset, as on a form where no plate was
        // entered.
        if (!clbh.isEmpty())
            header.setValue("CLBH", clbh);
        header.setValue("JCLC", km);
        header.setValue("YL", fuel);
        QString why;
        // One check and one mark go with the header. Only x varies in the mark: 0.5 is accepted
        // and 1.5 refused.
        const bool saved = Intake::saveIntake(header, { { "外观", state, {} } }, { { "左", x, 0.5, "划痕", {} } }, &why);
        QCOMPARE(saved, reason.isEmpty());
        // Any text contains an empty reason, so for the kept case the comparison above does the
        // checking.
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJ").toInt(), saved ? 1 : 0);
        // The mark has to share the header's fate: one row in each table, or none in both.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJSS").toInt(), saved ? 1 : 0);
        if (saved)
            QCOMPARE(sqlValue("SELECT JCLC FROM YJ").toDouble(), 1000.0);
    }

private:
    // Lives as long as the test object and is deleted with it, with the photos inside. init checks
    // that it could be created.
    QTemporaryDir m_photos;
};

// No GUI application is started: the images here are QImage, which works without one.
QTEST_GUILESS_MAIN(TestIntake)
#include "test_intake.moc"
