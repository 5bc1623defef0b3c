/*
 * Watches a box's key presses and times the gaps between them to pick out scans. Characters still
 * reach the box while they are also gathered in a burst; Enter then decides. An accepted burst is
 * emitted and the box's text restored, anything else passes through as typing.
 */
#include "ui/ScanInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

ScanInput::ScanInput(QLineEdit* box, Wants wants)
    : QObject(box)
    , m_box(box)
    , m_wants(std::move(wants))
{
    setObjectName(QStringLiteral("ScanInput"));
}

ScanInput* ScanInput::install(QLineEdit* box, Wants wants)
{
    // One filter per box: a second install returns the first and ignores the new `wants`.
    if (ScanInput* already = of(box))
        return already;
    auto* s = new ScanInput(box, std::move(wants));
    // On the application, as the shared key filter is: installed after it, this sees the keys first,
    // so a scan's Enter never reaches the box's own Enter.
    qApp->installEventFilter(s);
    return s;
}

ScanInput* ScanInput::of(QLineEdit* box)
{
    return box ? box->findChild<ScanInput*>(QStringLiteral("ScanInput"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool ScanInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // With no earlier key the gap counts as endless, so the next character starts a new burst.
    const qint64 gap = m_last.isValid() ? m_last.elapsed() : std::numeric_limits<qint64>::max();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const bool burst = gap <= MaxGapMs && m_burst.size() >= MinKeys;
        const QString code = m_burst.trimmed();
        m_burst.clear();
        m_last.invalidate();
        if (!burst || code.isEmpty() || (m_wants && !m_wants(code)))
            return false;
        m_box->setText(m_before);
        emit scanned(code);
        return true;
    }
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_burst.clear();
        m_last.invalidate();
        return false;
    }
    // Hand typing at 120 ms a key restarts here each time, leaving one character at Enter, below
    // MinKeys. The filter runs before the box inserts the key, so the text saved lacks the burst's
    // first character.
    if (gap > MaxGapMs) {
        m_burst.clear();
        m_before = m_box->text();
    }
    m_burst += text;
    m_last.start();
    return false;
}
