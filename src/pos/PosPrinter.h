#pragma once

#include <QByteArray>
#include <QString>

// The receipt printer of this PC, spoken to directly: a network printer's raw port (9100), a USB printer's
// device (/dev/usb/lp0), or a system print queue taking the bytes raw. Kept in KVSet.ini [POS], since the
// printer stands beside this PC. No windows.
namespace Pos
{

enum class Link { None, Network, Device, Queue };

struct PrinterSettings
{
    Link link = Link::None; // None: receipts go through the page printer and Rep/SK.fr3
    QString host;
    int port = 9100;
    QString device = QStringLiteral("/dev/usb/lp0");
    QString queue;
    int columns = 48; // 58 mm: 32, 80 mm: 48
    QString codec = QStringLiteral("GB18030");
    bool cut = true;
    bool drawerAfterCash = false; // open the drawer after a collection taken in cash
    bool qr = true; // the order number's QR code on the receipt
    bool payCode = false; // the shop's 收款码 (Rep/SKM.png) on the receipt
    int timeoutMs = 5000; // a printer that does not answer within this is reported, not waited for

    bool configured() const { return link != Link::None; }
};

PrinterSettings settings();
// False when KVSet.ini could not be written. Each change is logged (设置变更).
bool storeSettings(const PrinterSettings& s);
QString linkName(Link link); // "网络打印机", as the settings screen and the log show it
// The printer as people name it: "192.168.1.50:9100", "/dev/usb/lp0", "队列 POS58".
QString describe(const PrinterSettings& s);

// Sends the bytes and, for a network printer, asks its status afterwards (DLE EOT), so that a printer
// that is off, out of paper or gone mid-receipt is reported instead of taken as printed. False with a
// message people can act on.
bool send(const PrinterSettings& s, const QByteArray& bytes, QString* error);

// 开钱箱: the drawer on printer `s` opened for someone who may collect, and logged. False after the
// refusal or failure was shown.
bool openCashDrawer(const PrinterSettings& s = settings());

// The page a test print gives: shop, width ruler, Chinese text, a QR code; cut as set.
QByteArray testPage(const PrinterSettings& s, const QString& shop);

} // namespace Pos
