#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

// Tells a barcode scanner from a person at the keyboard: a scanner types a whole code in a burst, each
// key a few milliseconds after the last, and ends it with Enter. Installed on a box, it reports such a
// burst as one scan (and swallows its Enter), so the box's own Enter stays for what was typed by hand.
// Install it after the window's key filter.
class ScanInput : public QObject
{
    Q_OBJECT
public:
    // Which bursts are scans: a burst `wants` refuses (a name typed quickly) stays typing, its Enter the
    // box's. The box's text is put back as before the burst when a scan is taken.
    using Wants = std::function<bool(const QString& code)>;
    static ScanInput* install(QLineEdit* box, Wants wants = {});
    static ScanInput* of(QLineEdit* box);

    // The longest gap between two keys of a burst, and the fewest keys a code has.
    static constexpr qint64 MaxGapMs = 35;
    static constexpr int MinKeys = 4;

signals:
    // A code read by the scanner. Handlers that cannot use it say so; the box's text is what it was
    // before the burst.
    void scanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScanInput(QLineEdit* box, Wants wants);

    QLineEdit* m_box;
    Wants m_wants;
    QElapsedTimer m_last;
    QString m_burst;
    QString m_before; // the box's text before the burst began
};
