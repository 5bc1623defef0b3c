#pragma once

// A receipt printer for tests: a listener on 127.0.0.1 in a thread of its own (the program's sending
// blocks the test's thread), and a reader of what it received.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

// What an ESC/POS byte stream prints: its text lines (GB18030), QR codes, cuts, drawer pulses.
struct PrintedSlip
{
    QStringList lines;
    QStringList qr; // each QR symbol's content, as printed
    int cuts = 0;
    int pulses = 0;
    int rasters = 0;
    struct Raster {
        int widthBytes = 0;
        int height = 0;
        QByteArray bits; // row by row, the first dot in the high bit
    };
    QList<Raster> images; // the raster pictures, as sent
    int statusAsks = 0;
    QStringList unknown; // commands the reader does not know, as hex

    QString text() const { return lines.join(QLatin1Char('\n')); }
    // The line holding `needle`, or empty.
    QString lineWith(const QString& needle) const;
};
PrintedSlip readSlip(const QByteArray& bytes);

class FakePrinter : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Normal, // answers the status: online, paper present
        Silent, // takes everything, answers nothing
        Drop, // closes the connection after dropAfter bytes
        PaperOut, // answers: paper end
    };
    explicit FakePrinter(Mode mode = Mode::Normal, int dropAfter = 0);
    ~FakePrinter() override;

    quint16 port() const { return m_port; }
    // Everything received, one entry a connection, once the connection has closed or gone quiet.
    QList<QByteArray> received() const;
    QByteArray all() const; // every connection's bytes in order
    void setMode(Mode mode);

private:
    friend class FakePrinterWorker;
    QThread m_thread;
    quint16 m_port = 0;
    mutable QMutex m_lock;
    QList<QByteArray> m_received;
    Mode m_mode;
    int m_dropAfter;
};

// A port on 127.0.0.1 that refuses connections (nothing listens there).
quint16 refusingPort();
