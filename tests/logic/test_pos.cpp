/*
 * Follows a receipt from a filled slip through receiptBytes and send to a fake printer on the
 * local network address, then reads the received bytes back with readSlip and checks the layout.
 * The failure tests take the same path with a printer that misbehaves, or stop at settings that
 * name no usable printer. Text widths are checked first on their own, since the column checks on
 * the receipt measure with the same displayWidth.
 */
#include "PosSupport.h"
#include "TestSupport.h"

#include "pos/EscPos.h"
#include "pos/PosPrinter.h"
#include "pos/Receipt.h"

#include <QTest>

namespace
{

// The short timeout keeps the test with a silent printer from waiting long. The default of 48
// columns is the 80mm paper.
Pos::PrinterSettings network(quint16 port, int columns = 48)
{
    Pos::PrinterSettings s;
    s.link = Pos::Link::Network;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.columns = columns;
    s.timeoutMs = 1500;
    return s;
}

// The figures agree with each other: 180 + 1,200 = 1,380, less 30 is 1,350, and 1,400 handed over
// leaves 50 in change. Tests look lines up by these texts, so changing an amount here means
// changing it there.
Pos::Slip collectionSlip()
{
    Pos::Slip slip;
    slip.shop = QStringLiteral("诚信汽修");
    slip.phone = QStringLiteral("010-88886666");
    slip.title = QStringLiteral("收款收据");
    slip.info = { { QStringLiteral("收据号"), QStringLiteral("SK_202103010001") },
        { QStringLiteral("单号"), QStringLiteral("WX_202103010001") }, { QStringLiteral("车牌"), QStringLiteral("京A12345") } };
    // The second name is 20 full-width characters, 40 columns, too long to share a line with its
    // figures on either paper.
    slip.lines = { { QStringLiteral("机油"), QStringLiteral("4"), QStringLiteral("45.00"), QStringLiteral("180.00") },
        { QStringLiteral("全合成机油滤清器（原厂配件，含安装工时）"), QStringLiteral("1"), QStringLiteral("1,200.00"),
            QStringLiteral("1,200.00") } };
    slip.totals = { { QStringLiteral("应收"), QStringLiteral("1,380.00") }, { QStringLiteral("优惠"), QStringLiteral("30.00") },
        { QStringLiteral("实收"), QStringLiteral("1,350.00") } };
    slip.payment = { { QStringLiteral("现金"), QStringLiteral("1,350.00") }, { QStringLiteral("收银"), QStringLiteral("1,400.00") },
        { QStringLiteral("找零"), QStringLiteral("50.00") } };
    slip.operatorName = QStringLiteral("王芳");
    slip.qr = QStringLiteral("WX_202103010001");
    return slip;
}

} // namespace

class TestPos : public QObject
{
    Q_OBJECT

private slots:
    // Widths count a Chinese character as two columns and never split one, even beyond the BMP.
    void widths()
    {
        // Two characters at 2 columns make 4, and the space and "5W-30" add 6.
        QCOMPARE(EscPos::displayWidth(QStringLiteral("机油 5W-30")), 10);
        // The first character takes two UTF-16 units but is one character of 2 columns; the letter
        // adds 1.
        QCOMPARE(EscPos::displayWidth(QStringLiteral("𠀀a")), 3);
        // Two characters fill 4 columns and a third would need 6, so the fifth column stays
        // unused.
        QCOMPARE(EscPos::fitted(QStringLiteral("机油滤清器"), 5), QStringLiteral("机油"));
        // After "ab" only 1 column of 3 is left, so 机 moves down; 机油 would need 4, so 油 moves down
        // again and has room for the c.
        QCOMPARE(EscPos::wrapped(QStringLiteral("ab机油c"), 3), QStringList({ "ab", "机", "油c" }));
        QCOMPARE(EscPos::padded(QStringLiteral("50.00"), 8, EscPos::Align::Right), QStringLiteral("   50.00"));
        // A typed control character cannot become a printer command.
        const QByteArray b = EscPos::Builder(32).line(QStringLiteral("备注\x1b\x70\x00")).bytes();
        QVERIFY(!b.contains('\x1b'));
    }

    // The receipt reaches the printer as GB18030 text in its columns, with the cut, the QR code of the
    // order and, when asked, the drawer's pulse, at both paper widths.
    void receiptOnBothWidths_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("58mm") << 32;
        QTest::newRow("80mm") << 48;
    }
    void receiptOnBothWidths()
    {
        QFETCH(int, columns);
        FakePrinter printer;
        Pos::PrinterSettings s = network(printer.port(), columns);
        Pos::Slip slip = collectionSlip();
        slip.openDrawer = true;
        QString error;
        QVERIFY2(Pos::send(s, Pos::receiptBytes(slip, s), &error), qPrintable(error));
        // Retried until bytes are there, since they need not have been taken in when send returns.
        QTRY_VERIFY(!printer.all().isEmpty());
        const PrintedSlip got = readSlip(printer.all());
        // Anything readSlip could not account for fails the test and is printed.
        QVERIFY2(got.unknown.isEmpty(), qPrintable(got.unknown.join(" | ")));
        QCOMPARE(got.cuts, 1);
        QCOMPARE(got.pulses, 1);
        QCOMPARE(got.qr, QStringList { "WX_202103010001" });
        QCOMPARE(got.statusAsks, 2);
        // A line wider than the paper would be broken by the printer itself and upset the columns.
        for (const QString& l : got.lines)
            QVERIFY2(EscPos::displayWidth(l) <= columns, qPrintable(l));
        QVERIFY(got.text().contains(QStringLiteral("诚信汽修")));
        QVERIFY(got.text().contains(QStringLiteral("收据号：SK_202103010001")));
        // Every amount ends at the last column; 实收 starts at the first.
        for (const char* caption : { "应收", "优惠", "实收", "收银", "找零" }) {
            const QString l = got.lineWith(QString::fromUtf8(caption));
            // Full width together with the caption at the start pins both ends of the line.
            QCOMPARE(EscPos::displayWidth(l), columns);
            QVERIFY2(l.startsWith(QString::fromUtf8(caption)), qPrintable(l));
        }
        // The leading space proves a gap between caption and amount.
        QVERIFY(got.lineWith(QStringLiteral("实收")).endsWith(QStringLiteral(" 1,350.00")));
        // The line items: 金额 right-aligned in the same last column; a long name wraps above its figures.
        const QString oil = got.lineWith(QStringLiteral("180.00"));
        QCOMPARE(EscPos::displayWidth(oil), columns);
        QVERIFY(oil.endsWith(QStringLiteral("180.00")));
        QVERIFY(oil.contains(QStringLiteral("45.00")));
        // The two trailing spaces pick the unit price inside the line, as the amount at the end
        // has nothing after it. The line found must then also end in 1,200.00.
        const QString big = got.lines.at(got.lines.indexOf(got.lineWith(QStringLiteral("1,200.00  "))));
        QVERIFY2(big.endsWith(QStringLiteral("1,200.00")) && EscPos::displayWidth(big) == columns, qPrintable(big));
        QVERIFY(got.text().contains(QStringLiteral("全合成")));
        // On wide paper the short name shares the line with its figures; on narrow paper it has a
        // line of its own and the figures below are indented.
        if (columns == 48) {
            QVERIFY(oil.startsWith(QStringLiteral("机油")));
        } else {
            QVERIFY(got.lines.contains(QStringLiteral("机油")));
            QVERIFY(oil.startsWith(QStringLiteral("     ")));
        }
    }

    // A printer that refuses, stays silent, goes away mid-receipt or has no paper gives a message people
    // can act on, never a success.
    void failuresAreReported_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("says");
        // -1 is no mode of the fake printer: none is started, and the test sends to a port that
        // refuses.
        QTest::newRow("refused") << -1 << "连接不上小票打印机";
        QTest::newRow("silent") << int(FakePrinter::Mode::Silent) << "没有响应";
        QTest::newRow("dropped") << int(FakePrinter::Mode::Drop) << "断开了连接";
        QTest::newRow("paper") << int(FakePrinter::Mode::PaperOut) << "缺纸";
    }
    void failuresAreReported()
    {
        QFETCH(int, mode);
        QFETCH(QString, says);
        // Declared outside the if so that the fake printer is still there while send talks to it.
        std::unique_ptr<FakePrinter> printer;
        if (mode >= 0)
            printer = std::make_unique<FakePrinter>(FakePrinter::Mode(mode), 40);
        Pos::PrinterSettings s = network(printer ? printer->port() : refusingPort());
        QString error;
        QVERIFY(!Pos::send(s, Pos::receiptBytes(collectionSlip(), s), &error));
        QVERIFY2(error.contains(says), qPrintable(error));
        // The address in the message tells the user which printer is meant.
        QVERIFY(error.contains(QStringLiteral("127.0.0.1")));
    }

    // Each case fails on the settings alone: no printer chosen, a device path that doesn't exist,
    // and a queue name that is not accepted. The same settings object is carried on, and only the
    // link and its target change.
    void otherLinks()
    {
        Pos::PrinterSettings s;
        QString error;
        QVERIFY(!Pos::send(s, "x", &error));
        QVERIFY(error.contains(QStringLiteral("没有设置小票打印机")));
        s.link = Pos::Link::Device;
        s.device = QStringLiteral("/dev/usb/lp9");
        QVERIFY(!Pos::send(s, "x", &error));
        QVERIFY2(error.contains(QStringLiteral("找不到小票打印机设备 /dev/usb/lp9")), qPrintable(error));
        s.link = Pos::Link::Queue;
        s.queue = QStringLiteral("-o evil");
        QVERIFY(!Pos::send(s, "x", &error));
        QVERIFY(error.contains(QStringLiteral("无效")));
    }

    // The settings live in KVSet.ini; the test page is laid out in the chosen width.
    void settingsAndTestPage()
    {
        MessageRecorder rec;
        TempDatabase db;
        FakePrinter printer;
        Pos::PrinterSettings s = network(printer.port(), 32);
        s.drawerAfterCash = true;
        s.cut = false;
        QVERIFY(Pos::storeSettings(s));
        // From here on the test uses what was read back, so the page below is printed with values
        // that went through the file.
        const Pos::PrinterSettings back = Pos::settings();
        QCOMPARE(back.link, Pos::Link::Network);
        QCOMPARE(back.port, int(printer.port()));
        QCOMPARE(back.columns, 32);
        QVERIFY(back.drawerAfterCash);
        QVERIFY(!back.cut);
        QString error;
        QVERIFY2(Pos::send(back, Pos::testPage(back, QStringLiteral("诚信汽修")), &error), qPrintable(error));
        QTRY_VERIFY(!printer.all().isEmpty());
        const PrintedSlip got = readSlip(printer.all());
        QCOMPARE(got.cuts, 0);
        // The ruler line is 32 digits long, exactly the chosen width, so it must arrive unbroken.
        QVERIFY(got.lines.contains(QStringLiteral("12345678901234567890123456789012")));
        QVERIFY(got.text().contains(QStringLiteral("中文测试：汽车维修")));
        QCOMPARE(got.qr, QStringList { "VARNEL-TEST" });
    }
};

QTEST_GUILESS_MAIN(TestPos)
#include "test_pos.moc"
