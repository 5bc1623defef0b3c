/*
 * Shows the workshop board: a painted view of status columns and cards inside a dialog that keeps
 * itself current. A timer calls refresh every second, which compares the change counter and the
 * minute with those of the last successful read and loads the cards only when one differs. The
 * view holds a pointer to the dialog's card vector, so new cards are assigned to that vector and
 * the view is then asked to repaint. The scanning dialog opens from here, and the board refreshes
 * when it closes.
 */
#include "workshop/uKB.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "ui/KeyFilter.h"
#include "workshop/WorkStatus.h"
#include "workshop/uBG.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// The columns and their cards, drawn in one pass: sizes follow the window, so one board reads from
// across the workshop on a TV and still fits a 1366 x 768 screen.
class BoardView final : public QWidget
{
public:
    // The vector is borrowed, not copied. It must outlive the view's painting and stay at the same
    // address, which is why the dialog replaces its contents and not the vector itself.
    BoardView(const QVector<Workshop::Card>* cards, QWidget* parent)
        : QWidget(parent)
        , m_cards(cards)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x1d, 0x25, 0x30));
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QStringList columns = Workshop::boardStatuses();
        const int n = int(columns.size());
        const double gap = qMax(4.0, width() / 240.0);
        // There is a gap before each column and one after the last, hence n + 1. At a width of
        // 1280 the gap is about 5.3, and six columns would get about 207 pixels each.
        const double colW = (width() - gap * (n + 1)) / n;
        // A height of 720 gives 16. Below 405 the size stays at 9 so text remains legible, and
        // above 1800 it stays at 40.
        const double unit = qBound(9.0, height() / 45.0, 40.0); // the text size everything follows
        const double headH = unit * 2.2;
        QFont head = font();
        head.setPixelSize(int(unit * 1.25));
        head.setBold(true);
        QFont plate = font();
        plate.setPixelSize(int(unit * 1.45));
        plate.setBold(true);
        QFont small = font();
        small.setPixelSize(int(unit * 0.85));
        const double line = QFontMetricsF(small).height();
        // Room for the plate, three small lines and the padding. The text inset below takes 0.6 of
        // the 0.8 units, so a fourth line needs a change here too.
        const double cardH = QFontMetricsF(plate).height() + line * 3 + unit * 0.8;
        for (int c = 0; c < n; ++c) {
            const double x = gap + c * (colW + gap);
            // Pointers into the dialog's vector, used only during this paint. A card whose status
            // has no column is not drawn.
            QVector<const Workshop::Card*> in;
            for (const Workshop::Card& card : *m_cards)
                if (card.status == columns.at(c))
                    in << &card;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2b, 0x36, 0x45));
            p.drawRoundedRect(QRectF(x, gap, colW, height() - 2 * gap), 6, 6);
            p.setFont(head);
            p.setPen(Qt::white);
            p.drawText(QRectF(x, gap, colW, headH), Qt::AlignCenter,
                QStringLiteral("%1  %2").arg(columns.at(c)).arg(in.size()));
            double y = gap + headH;
            // Whole cards that fit under the heading. The lower bound keeps a very low window from
            // giving a negative number.
            const int fits = qMax(0, int((height() - gap - y) / (cardH + gap)));
            for (int i = 0; i < in.size(); ++i) {
                const Workshop::Card& card = *in.at(i);
                // When cards are left over, the last place goes to the remainder line. With 5
                // cards and room for 3, two are drawn and the third place says 还有 3 辆…; with
                // exactly 3 cards all are drawn. With no room at all the first pass prints the
                // full number.
                if (i >= fits || (i == fits - 1 && in.size() > fits)) {
                    p.setFont(small);
                    p.setPen(QColor(0xc8, 0xd0, 0xda));
                    p.drawText(QRectF(x, y, colW, line * 1.5), Qt::AlignCenter,
                        QStringLiteral("还有 %1 辆…").arg(in.size() - i));
                    break;
                }
                const QRectF r(x + gap, y, colW - 2 * gap, cardH);
                p.setPen(Qt::NoPen);
                p.setBrush(card.late ? QColor(0xc0, 0x39, 0x2b) : QColor(0xf4, 0xf6, 0xf9));
                p.drawRoundedRect(r, 5, 5);
                const QColor ink = card.late ? Qt::white : QColor(0x1a, 0x1a, 0x1a);
                const QRectF text = r.adjusted(unit * 0.4, unit * 0.3, -unit * 0.4, -unit * 0.3);
                p.setPen(ink);
                p.setFont(plate);
                const double plateH = QFontMetricsF(plate).height();
                // A car without a plate is shown by its order number.
                p.drawText(QRectF(text.left(), text.top(), text.width(), plateH), Qt::AlignLeft | Qt::AlignVCenter,
                    card.plate.isEmpty() ? card.zdbh : card.plate);
                p.setFont(small);
                const QFontMetricsF fm(small);
                // Draws small line k under the plate, counted from 0 and cut with an ellipsis at
                // the card's edge.
                auto row = [&](int k, const QString& s) {
                    p.drawText(QRectF(text.left(), text.top() + plateH + k * line, text.width(), line),
                        Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(s, Qt::ElideRight, text.width()));
                };
                // Trimming removes the separator left over when the model or the technicians are
                // empty.
                row(0, QStringList { card.model, card.technicians }.join(QStringLiteral("  ")).trimmed());
                // The promised time on the left, the hours clocked so far on the right.
                const QString hours = QStringLiteral("%1 小时").arg(card.clockedHours, 0, 'f', 1);
                // The width of the hours plus half a unit is kept free, so a long promised time is
                // cut before it runs into them.
                const double hoursW = fm.horizontalAdvance(hours) + unit * 0.5;
                p.drawText(QRectF(text.left(), text.top() + plateH + line, text.width() - hoursW, line),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(card.promised.isValid()
                            ? QStringLiteral("交车 %1").arg(card.promised.toString(QStringLiteral("MM-dd HH:mm")))
                            : QStringLiteral("未约交车时间"),
                        Qt::ElideRight, text.width() - hoursW));
                p.drawText(QRectF(text.left(), text.top() + plateH + line, text.width(), line),
                    Qt::AlignRight | Qt::AlignVCenter, hours);
                // The awaited part takes the last line ahead of 已超时. A late car waiting for a part
                // is still recognisable by its red card.
                if (!card.awaited.isEmpty())
                    row(2, QStringLiteral("待料：") + card.awaited);
                else if (card.late)
                    row(2, QStringLiteral("已超时"));
                y += cardH + gap;
            }
        }
    }

private:
    const QVector<Workshop::Card>* m_cards;
};

} // namespace

TfrmKB::TfrmKB(QWidget* parent)
    : QDialog(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("TfrmKB"));
    setWindowTitle(QStringLiteral("车间看板"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    pnlKB = new BoardView(&m_cards, this);
    pnlKB->setObjectName(QStringLiteral("pnlKB"));
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    QFont f = lblTime->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    lblTime->setFont(f);
    btnBG = new QPushButton(QStringLiteral("扫码报工"), this);
    btnBG->setObjectName(QStringLiteral("btnBG"));
    btnQP = new QPushButton(QStringLiteral("全屏 F11"), this);
    btnQP->setObjectName(QStringLiteral("btnQP"));
    btnTC = new QPushButton(QStringLiteral("退出 Esc"), this);
    btnTC->setObjectName(QStringLiteral("btnTC"));
    // Without auto-default Enter does not press a button, and without focus the buttons do not
    // take the keyboard from the dialog.
    for (QPushButton* b : { btnBG, btnQP, btnTC }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(lblTime);
    top->addStretch(1);
    top->addWidget(btnBG);
    top->addWidget(btnQP);
    top->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->addLayout(top);
    root->addWidget(pnlKB, 1);
    // exec blocks this handler but still runs events, so the timer keeps the board moving behind
    // the scanner. The refresh afterwards shows a last scan without waiting for the next tick.
    connect(btnBG, &QPushButton::clicked, this, [this] {
        TfrmBG scan(this);
        scan.exec();
        refresh();
    });
    connect(btnQP, &QPushButton::clicked, this, &TfrmKB::toggleFullScreen);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::setEscapeCancels(this);
    resize(1280, 720);
    // A screen with no room for that and a title bar (the front desk's 1366x768) gets the board maximised.
    if (const QScreen* sc = screen(); sc && sc->availableSize().height() < 720 + 60)
        setWindowState(Qt::WindowMaximized);

    // One small read a second: the counter every workshop change counts up, on the file or the server.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start();
    // Forced, so that the board is filled before the first tick.
    refresh(true);
}

void TfrmKB::refresh(bool always)
{
    const QDateTime now = Clock::now();
    lblTime->setText(now.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // The counter is read before the cards. A change that lands between the two reads raises the
    // counter past this value, so the next tick reads again and does not miss it.
    const qint64 count = Workshop::changeCount();
    // Every minute too: a promised time passes without any change.
    const int minute = now.time().minute();
    if (!always && count == m_seen && minute == m_minute)
        return;
    QString why;
    QVector<Workshop::Card> cards;
    // On failure the old cards stay and neither the counter nor the minute is noted as seen, so
    // the next tick tries again.
    if (!Workshop::readBoard(now, &cards, &why)) {
        lblTime->setText(now.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("  看板读取失败"));
        return;
    }
    m_seen = count;
    m_minute = minute;
    m_cards = cards;
    pnlKB->update();
}

void TfrmKB::toggleFullScreen()
{
    // On a screen too low for the 720 window, leaving full screen goes to maximised, by the same
    // limit as in the constructor.
    if (isFullScreen() && screen() && screen()->availableSize().height() < 720 + 60)
        showMaximized();
    else if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void TfrmKB::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11) {
        toggleFullScreen();
        return;
    }
    // Other keys, Esc among them, keep the dialog's own handling.
    QDialog::keyPressEvent(event);
}
