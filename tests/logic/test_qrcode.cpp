#include "core/QrCode.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The symbol as a grey-map file (scale pixels a module, quiet zone included), which zbarimg reads.
bool writePgm(const QrCode::Symbol& s, const QString& path, int scale = 4)
{
    const int side = (s.size + 2 * QrCode::kQuietZone) * scale;
    QByteArray out = QByteArray("P5\n") + QByteArray::number(side) + ' ' + QByteArray::number(side) + "\n255\n";
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px)
            out.append(s.dark(px / scale - QrCode::kQuietZone, py / scale - QrCode::kQuietZone) ? char(0) : char(255));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// The bytes as stored (-Sbinary): zbar would otherwise guess Shift JIS for Chinese without an ECI header.
QString decode(const QString& path)
{
    QProcess p;
    p.start("zbarimg", { "--raw", "-q", "-Sdisable", "-Sqrcode.enable", "-Sbinary", path });
    if (!p.waitForFinished(30000))
        return "(zbarimg did not finish)";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestQrCode : public QObject
{
    Q_OBJECT

private slots:
    // What is encoded is what a reader decodes: an order number, Chinese text, a payment link.
    void decodesToItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        QTest::newRow("order") << "WX_202103010001" << int(QrCode::Level::M);
        QTest::newRow("chinese") << "诚信汽修 京A12345" << int(QrCode::Level::M);
        QTest::newRow("link") << "https://qr.example.cn/pay?shop=00001&amt=120.50" << int(QrCode::Level::H);
    }
    void decodesToItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        const QrCode::Symbol s = QrCode::encode(text, QrCode::Level(level));
        QVERIFY(!s.isNull());
        QCOMPARE(s.modules.size(), s.size * s.size);
        QCOMPARE((s.size - 17) % 4, 0); // a QR version's side is 17 + 4 per version
        QTemporaryDir dir;
        QVERIFY(writePgm(s, dir.filePath("qr.pgm")));
        QCOMPARE(decode(dir.filePath("qr.pgm")), text);
    }

    // Nothing to encode, or more than the largest symbol holds, gives no symbol rather than a wrong one.
    void nullWhenItCannot()
    {
        QVERIFY(QrCode::encode(QString()).isNull());
        QVERIFY(QrCode::encodeBytes(QByteArray(4000, 'x'), QrCode::Level::H).isNull());
        QVERIFY(!QrCode::encodeBytes(QByteArray(1200, 'x'), QrCode::Level::H).isNull());
        QVERIFY(!QrCode::Symbol().dark(0, 0));
    }
};

QTEST_GUILESS_MAIN(TestQrCode)
#include "test_qrcode.moc"
