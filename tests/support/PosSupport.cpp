/*
 * Plays the receipt printer and decodes what it was sent. FakePrinter's constructor starts a
 * thread, lets a worker object listen there and blocks until the port is known. From then on the
 * worker appends incoming bytes to one buffer per connection and answers status queries as the
 * mode says, while the test's thread takes copies through received() or all(). Buffers and mode
 * are shared between the two threads and guarded by m_lock. readSlip() is independent of all that:
 * it turns such bytes into a PrintedSlip.
 */
#include "PosSupport.h"

#include <QSemaphore>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

QString PrintedSlip::lineWith(const QString& needle) const
{
    for (const QString& l : lines)
        if (l.contains(needle))
            return l;
    return {};
}

PrintedSlip readSlip(const QByteArray& b)
{
    PrintedSlip out;
    QByteArray line;
    QByteArray qrData;
    QStringDecoder gb("GB18030");
    // Reads past the end give 0, so a command cut off at the end of the stream parses with zero
    // parameters and then ends the loop.
    const auto at = [&b](qsizetype i) { return i < b.size() ? uchar(b[i]) : uchar(0); };
    qsizetype i = 0;
    // Skips just the len bytes it records; parameters of an unknown command are then read as text
    // or further commands.
    const auto unknown = [&](qsizetype len) {
        out.unknown << QString::fromLatin1(b.mid(i, len).toHex(' '));
        i += len;
    };
    while (i < b.size()) {
        const uchar c = at(i);
        if (c == '\n') {
            // Decoding waits for the whole line, so a multi-byte character is complete. GB18030
            // trail bytes start at 0x30 and cannot be mistaken for a control byte.
            out.lines << gb.decode(line);
            line.clear();
            ++i;
        } else if (c == 0x1b) {
            switch (at(i + 1)) {
            case '@': i += 2; break;
            case 'a': case 'E': case 'd': i += 3; break;
            case 'p': out.pulses++; i += 5; break;
            default: unknown(2);
            }
        } else if (c == 0x1c) {
            if (at(i + 1) == '&' || at(i + 1) == '.')
                i += 2;
            else
                unknown(2);
        } else if (c == 0x1d) {
            const uchar cmd = at(i + 1);
            if (cmd == '!') {
                i += 3;
            } else if (cmd == 'V') {
                out.cuts++;
                // Forms 65 and 66 carry an extra feed byte, hence four bytes instead of three.
                i += (at(i + 2) == 65 || at(i + 2) == 66) ? 4 : 3;
            } else if (cmd == '(' && at(i + 2) == 'k') {
                // Low byte first: 06 01 means 6 + 256 = 262 bytes after the length field. Function
                // P stores the symbol's data behind three parameter bytes; it counts as printed
                // when Q follows.
                const int n = at(i + 3) | (at(i + 4) << 8);
                const QByteArray params = b.mid(i + 5, n);
                if (params.size() >= 2 && params[0] == '1' && params[1] == 'P')
                    qrData = params.mid(3);
                else if (params.size() >= 2 && params[0] == '1' && params[1] == 'Q')
                    out.qr << QString::fromUtf8(qrData);
                i += 5 + n;
            } else if (cmd == 'v' && at(i + 2) == '0') {
                const int x = at(i + 4) | (at(i + 5) << 8);
                const int y = at(i + 6) | (at(i + 7) << 8);
                out.rasters++;
                out.images << PrintedSlip::Raster { x, y, b.mid(i + 8, qsizetype(x) * y) };
                // The product is widened because 65535 * 65535 overflows an int. A picture 48
                // bytes wide and 100 rows high moves i by 4808.
                i += 8 + qsizetype(x) * y;
            } else {
                unknown(2);
            }
        } else if (c == 0x10 && at(i + 1) == 0x04) {
            out.statusAsks++;
            i += 3;
        } else if (c < 0x20) {
            unknown(1);
        } else {
            line.append(char(c));
            ++i;
        }
    }
    if (!line.isEmpty())
        out.lines << gb.decode(line);
    return out;
}

class FakePrinterWorker : public QObject
{
public:
    explicit FakePrinterWorker(FakePrinter* owner)
        : m_owner(owner)
    {
    }

    void start(QSemaphore* ready)
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        // Written without the lock: the semaphore's release orders it before the constructor
        // returns.
        m_owner->m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
                int index;
                {
                    QMutexLocker l(&m_owner->m_lock);
                    index = int(m_owner->m_received.size());
                    m_owner->m_received << QByteArray();
                }
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, index]() { take(s, index); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                // Bytes may have arrived before readyRead was connected, so they are fetched here.
                take(s, index);
            }
        });
        ready->release();
    }

private:
    void take(QTcpSocket* s, int index)
    {
        const QByteArray in = s->readAll();
        FakePrinter::Mode mode;
        int dropAfter;
        qsizetype had;
        {
            QMutexLocker l(&m_owner->m_lock);
            mode = m_owner->m_mode;
            dropAfter = m_owner->m_dropAfter;
            had = m_owner->m_received[index].size();
            // With dropAfter 100 and 80 bytes held, a chunk of 50 adds 20, and the connection is
            // then aborted. With dropAfter 0 it is aborted on acceptance.
            const qsizetype keep = mode == FakePrinter::Mode::Drop ? std::max<qsizetype>(0, dropAfter - had) : in.size();
            m_owner->m_received[index] += in.left(keep);
        }
        if (mode == FakePrinter::Mode::Drop && had + in.size() >= dropAfter) {
            s->abort();
            return;
        }
        const qsizetype asks = in.count(QByteArray("\x10\x04", 2));
        if (mode == FakePrinter::Mode::Silent)
            return;
        for (qsizetype k = 0; k < asks; ++k) {
            // Status bytes in the fixed-bit layout: 0x16 online; paper 0x12 present, 0x72 out.
            const char answer = (k % 2 == 0) ? 0x16 : (mode == FakePrinter::Mode::PaperOut ? 0x72 : 0x12);
            s->write(&answer, 1);
        }
        s->flush();
    }

    FakePrinter* m_owner;
    QTcpServer* m_server = nullptr;
};

FakePrinter::FakePrinter(Mode mode, int dropAfter)
    : m_mode(mode)
    , m_dropAfter(dropAfter)
{
    auto* worker = new FakePrinterWorker(this);
    worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();
    QSemaphore ready;
    // Queued to the worker's thread, where the server must be created. Capturing ready by
    // reference works because acquire() keeps it alive.
    QMetaObject::invokeMethod(worker, [worker, &ready]() { worker->start(&ready); });
    ready.acquire();
}

FakePrinter::~FakePrinter()
{
    // The thread must end before the members go, since the worker uses m_lock and m_received.
    m_thread.quit();
    m_thread.wait();
}

QList<QByteArray> FakePrinter::received() const
{
    QMutexLocker l(&m_lock);
    return m_received;
}

QByteArray FakePrinter::all() const
{
    QByteArray out;
    for (const QByteArray& b : received())
        out += b;
    return out;
}

void FakePrinter::setMode(Mode mode)
{
    QMutexLocker l(&m_lock);
    m_mode = mode;
}

quint16 refusingPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
