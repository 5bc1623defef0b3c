/*
 * Keeps this PC's receipt printer settings and delivers finished bytes to the printer over one of
 * three links. send() picks the link and hands over to a sender that blocks, within time limits
 * taken from timeoutMs, and puts a message in `error` when it fails. What success means differs:
 * the network sender has read the printer's status, the device sender knows only that the system
 * took the bytes, and the queue sender that lp accepted the job. The drawer pulse goes the same
 * way as a receipt, with a rights check before it and an audit record after it.
 */
#include "pos/PosPrinter.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/ShopSettings.h"
#include "pos/EscPos.h"
#include "store/Settings.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pos
{

namespace
{

// The position in this table is the value of Link, and the text is what the settings file holds.
// linkOf() reads it one way and storeSettings() the other, so a new link needs its entry here in
// the same order as in the enum.
const char* const kLinks[] = { "", "Network", "Device", "Queue" };

Link linkOf(const QString& code)
{
    // Starts at 1 because the empty name stands for None; an unknown name also ends as None, and
    // so as a printer that is not set up.
    for (int i = 1; i < 4; ++i)
        if (code == QLatin1String(kLinks[i]))
            return Link(i);
    return Link::None;
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("是") : QStringLiteral("否");
}

// DLE EOT 1 (printer) and 4 (paper sensor): each answered with one status byte.
const QByteArray kAskStatus = QByteArray("\x10\x04\x01\x10\x04\x04", 6);

// Connecting may take timeoutMs, and writing and waiting for the status share a second timeoutMs:
// with 5000 the call can block for about 10 seconds. False does not mean that nothing was printed,
// as the receipt may already have gone out when the connection drops or the status shows a fault.
bool sendNetwork(const PrinterSettings& s, const QByteArray& bytes, QString* error)
{
    const QString where = describe(s);
    QTcpSocket socket;
    socket.connectToHost(s.host, quint16(s.port));
    if (!socket.waitForConnected(s.timeoutMs)) {
        *error = socket.error() == QAbstractSocket::SocketTimeoutError
            ? QStringLiteral("连接小票打印机 %1 超时：请检查打印机是否开机、网线和地址").arg(where)
            : QStringLiteral("连接不上小票打印机 %1：%2").arg(where, socket.errorString());
        return false;
    }
    // The status request travels behind the receipt in the same write, so the answer is awaited
    // only after all the bytes have left.
    socket.write(bytes + kAskStatus);
    QElapsedTimer clock;
    clock.start();
    const QString gone = QStringLiteral("小票打印机 %1 在打印中断开了连接，小票可能没有打全").arg(where);
    const QString hung = QStringLiteral("小票打印机 %1 没有响应（缺纸、开盖或忙？），小票可能没有打全").arg(where);
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            *error = gone;
            return false;
        }
        // The remaining time is checked before each wait because a negative timeout would make Qt
        // wait without limit.
        const qint64 left = s.timeoutMs - clock.elapsed();
        if (left <= 0) {
            *error = hung;
            return false;
        }
        // The result is not needed: the next turn looks at the connection and the clock again and
        // picks the message.
        socket.waitForBytesWritten(int(left));
    }
    QByteArray status;
    // The two answers can arrive separately, so reading goes on until both bytes are there.
    while (status.size() < 2) {
        const qint64 left = s.timeoutMs - clock.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left))) {
            // Bytes that arrived before the wait failed still count, even when the printer has
            // closed the connection since.
            if (socket.bytesAvailable() > 0) {
                status += socket.readAll();
                continue;
            }
            *error = socket.state() != QAbstractSocket::ConnectedState ? gone : hung;
            return false;
        }
        status += socket.readAll();
    }
    socket.disconnectFromHost();
    // The answers come in the order of the questions: printer first, paper sensor second.
    const uchar printer = uchar(status.at(0));
    const uchar paper = uchar(status.at(1));
    // Bit 3 means offline: 0x12 passes, 0x1a does not. This is tested before the paper, so a
    // printer with both conditions is reported as offline.
    if (printer & 0x08) {
        *error = QStringLiteral("小票打印机 %1 处于脱机状态（开盖或出错），请检查后重新打印").arg(where);
        return false;
    }
    // Bits 5 and 6 report the end of the paper; either one is enough.
    if (paper & 0x60) {
        *error = QStringLiteral("小票打印机 %1 缺纸，请装纸后重新打印").arg(where);
        return false;
    }
    return true;
}

bool sendDevice(const PrinterSettings& s, const QByteArray& bytes, QString* error)
{
    const QByteArray path = s.device.toLocal8Bit();
    struct stat st {};
    // Only a character device is accepted. A plain file left at this path would otherwise take the
    // bytes and look like a printer that works.
    if (::stat(path.constData(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        *error = QStringLiteral("找不到小票打印机设备 %1：请检查 USB 线和打印机电源").arg(s.device);
        return false;
    }
    // Opened non-blocking so that a printer that takes no data is noticed by poll() and the clock,
    // instead of holding the program inside write().
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QStringLiteral("打不开小票打印机设备 %1：%2").arg(s.device, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    bool ok = true;
    // One time limit covers the whole transfer. Errors leave by break, not return, so that the
    // descriptor is closed below.
    while (done < bytes.size()) {
        pollfd p { fd, POLLOUT, 0 };
        const int left = int(s.timeoutMs - clock.elapsed());
        if (left <= 0 || ::poll(&p, 1, left) <= 0) {
            *error = QStringLiteral("小票打印机 %1 没有响应（缺纸、开盖或忙？），小票可能没有打全").arg(s.device);
            ok = false;
            break;
        }
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // EAGAIN and EINTR only mean "not now": nothing was written, and the loop tries again
        // while time is left.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *error = QStringLiteral("小票打印机 %1 出错：%2").arg(s.device, QString::fromLocal8Bit(strerror(errno)));
            ok = false;
            break;
        }
        // A write may take only part of the data; the next one goes on from `done`.
        if (n > 0)
            done += n;
    }
    ::close(fd);
    return ok;
}

bool sendQueue(const PrinterSettings& s, const QByteArray& bytes, QString* error)
{
    // The queue's name goes to lp as one argument of its own, never through a shell.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.@-]{1,127}$"));
    // The pattern allows a hyphen anywhere, so a leading one is refused separately: lp would read
    // such a name as an option.
    if (!name.match(s.queue).hasMatch() || s.queue.startsWith(QLatin1Char('-'))) {
        *error = QStringLiteral("打印队列名称“%1”无效").arg(s.queue);
        return false;
    }
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        *error = QStringLiteral("没有找到系统打印命令 lp（请安装 cups-client）");
        return false;
    }
    QProcess p;
    // "raw" keeps the print system from converting the ESC/POS bytes, and -s keeps lp from
    // reporting the job number.
    p.start(lp, { QStringLiteral("-s"), QStringLiteral("-d"), s.queue, QStringLiteral("-o"), QStringLiteral("raw") });
    if (!p.waitForStarted(s.timeoutMs)) {
        *error = QStringLiteral("无法运行 lp：%1").arg(p.errorString());
        return false;
    }
    p.write(bytes);
    // lp reads its input to the end, so without this it would go on waiting and run into the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(s.timeoutMs)) {
        p.kill();
        // Gives the killed process a moment to end before the QProcess is destroyed.
        p.waitForFinished(1000);
        *error = QStringLiteral("打印队列 %1 没有响应").arg(s.queue);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("打印队列 %1 不接受打印：%2")
                     .arg(s.queue, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace

// Reads the file anew at each call and brings damaged values into range, so users of the result
// need not check them: a port of 0 or 70000 becomes 9100, a timeout of 100 becomes 500, and any
// column count but 32 becomes 48.
PrinterSettings settings()
{
    PrinterSettings s;
    QSettings ini(Store::settingsPath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("POS"));
    s.link = linkOf(ini.value(QStringLiteral("Link")).toString());
    s.host = ini.value(QStringLiteral("Host")).toString().trimmed();
    const int port = ini.value(QStringLiteral("Port"), 9100).toInt();
    s.port = port > 0 && port < 65536 ? port : 9100;
    s.device = ini.value(QStringLiteral("Device"), s.device).toString().trimmed();
    s.queue = ini.value(QStringLiteral("Queue")).toString().trimmed();
    s.columns = ini.value(QStringLiteral("Columns"), 48).toInt() == 32 ? 32 : 48;
    s.codec = ini.value(QStringLiteral("Codec")).toString() == QLatin1String("GBK") ? QStringLiteral("GBK")
                                                                                   : QStringLiteral("GB18030");
    s.cut = ini.value(QStringLiteral("Cut"), true).toBool();
    s.drawerAfterCash = ini.value(QStringLiteral("Drawer"), false).toBool();
    s.qr = ini.value(QStringLiteral("QR"), true).toBool();
    s.payCode = ini.value(QStringLiteral("PayCode"), false).toBool();
    const int timeout = ini.value(QStringLiteral("Timeout"), 5000).toInt();
    s.timeoutMs = std::clamp(timeout, 500, 60000);
    return s;
}

bool storeSettings(const PrinterSettings& s)
{
    // Has to be read before the first setValue(), as the change record below compares it with the
    // new values.
    const PrinterSettings before = settings();
    QSettings ini(Store::settingsPath(), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError || !ini.isWritable())
        return false;
    ini.beginGroup(QStringLiteral("POS"));
    ini.setValue(QStringLiteral("Link"), QString::fromLatin1(kLinks[int(s.link)]));
    ini.setValue(QStringLiteral("Host"), s.host);
    ini.setValue(QStringLiteral("Port"), s.port);
    ini.setValue(QStringLiteral("Device"), s.device);
    ini.setValue(QStringLiteral("Queue"), s.queue);
    ini.setValue(QStringLiteral("Columns"), s.columns);
    ini.setValue(QStringLiteral("Codec"), s.codec);
    ini.setValue(QStringLiteral("Cut"), s.cut);
    ini.setValue(QStringLiteral("Drawer"), s.drawerAfterCash);
    ini.setValue(QStringLiteral("QR"), s.qr);
    ini.setValue(QStringLiteral("PayCode"), s.payCode);
    ini.setValue(QStringLiteral("Timeout"), s.timeoutMs);
    ini.endGroup();
    // QSettings holds values back until it syncs; only after this does status() tell whether the
    // file was written.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return false;
    // Reached only once the file is written, so a failed save leaves no record of a change.
    ShopSettings::recordChanges(QStringLiteral("小票打印机"),
        { { QStringLiteral("连接"), linkName(before.link), linkName(s.link) },
            { QStringLiteral("打印机"), before.configured() ? describe(before) : QString(),
                s.configured() ? describe(s) : QString() },
            { QStringLiteral("每行字数"), QString::number(before.columns), QString::number(s.columns) },
            { QStringLiteral("编码"), before.codec, s.codec }, { QStringLiteral("切纸"), yesNo(before.cut), yesNo(s.cut) },
            { QStringLiteral("现金收款后开钱箱"), yesNo(before.drawerAfterCash), yesNo(s.drawerAfterCash) },
            { QStringLiteral("打印二维码"), yesNo(before.qr), yesNo(s.qr) },
            { QStringLiteral("打印收款码"), yesNo(before.payCode), yesNo(s.payCode) } });
    return true;
}

QString linkName(Link link)
{
    switch (link) {
    case Link::None: return QStringLiteral("不使用小票打印机");
    case Link::Network: return QStringLiteral("网络打印机");
    case Link::Device: return QStringLiteral("USB打印机");
    case Link::Queue: return QStringLiteral("系统打印队列");
    }
    return {};
}

QString describe(const PrinterSettings& s)
{
    switch (s.link) {
    case Link::None: return linkName(s.link);
    case Link::Network: return QStringLiteral("%1:%2").arg(s.host).arg(s.port);
    case Link::Device: return s.device;
    case Link::Queue: return QStringLiteral("队列 %1").arg(s.queue);
    }
    return {};
}

// `error` must point to a string, as failures write through it without a check; on success it is
// left alone. The host is checked here, while the device and queue senders check their own
// targets.
bool send(const PrinterSettings& s, const QByteArray& bytes, QString* error)
{
    switch (s.link) {
    case Link::None:
        *error = QStringLiteral("没有设置小票打印机（打印设置）");
        return false;
    case Link::Network:
        if (s.host.isEmpty()) {
            *error = QStringLiteral("没有填写小票打印机的地址（打印设置）");
            return false;
        }
        return sendNetwork(s, bytes, error);
    case Link::Device: return sendDevice(s, bytes, error);
    case Link::Queue: return sendQueue(s, bytes, error);
    }
    return false;
}

// The right is checked before the printer setup, so someone without it causes no printer traffic.
// The audit record is written only after the pulse was sent, and its result becomes the return
// value.
bool openCashDrawer(const PrinterSettings& s)
{
    if (!Rights::check(Rights::Action::Collect))
        return false;
    if (!s.configured()) {
        Messages::show(QStringLiteral("钱箱接在小票打印机上：请先在打印设置中设置小票打印机"));
        return false;
    }
    QString error;
    const bool ok = send(s, EscPos::drawerPulse(), &error);
    if (!ok) {
        Messages::show(QStringLiteral("钱箱没有打开：") + error);
        return false;
    }
    // Opening the drawer without a sale is what the owner wants to see afterwards.
    return Audit::record(QString::fromUtf8(Audit::DrawerOpened), describe(s), QString());
}

QByteArray testPage(const PrinterSettings& s, const QString& shop)
{
    EscPos::Builder b(s.columns, s.codec);
    // Double size halves the columns, so at 48 a shop name of more than 12 Chinese characters goes
    // on to a second line.
    b.init().align(EscPos::Align::Center).doubleSize(true).line(shop.isEmpty() ? QStringLiteral("小票打印机") : shop);
    b.doubleSize(false).line(QStringLiteral("打印测试 %1").arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    b.align(EscPos::Align::Left).rule();
    QString ruler;
    // Digits count 1 to 9 and then 0, so the tenth column shows 0 and the last one 8 at 48 columns
    // or 2 at 32. A ruler that breaks or stops short of the edge shows that the column setting
    // does not suit the paper.
    for (int i = 1; i <= s.columns; ++i)
        ruler += QChar(u'0' + i % 10);
    b.line(ruler);
    b.line(QStringLiteral("每行 %1 个字（%2 毫米纸），编码 %3").arg(s.columns).arg(s.columns == 32 ? 58 : 80).arg(s.codec));
    b.line(QStringLiteral("中文测试：汽车维修 保养 轮胎 机油 镕 䶮"));
    b.pair(QStringLiteral("金额"), QStringLiteral("1,234.50"));
    b.rule();
    if (s.qr)
        b.align(EscPos::Align::Center).qr("VARNEL-TEST").align(EscPos::Align::Left);
    b.feed(3);
    if (s.cut)
        b.cut();
    return b.bytes();
}

} // namespace Pos
