#pragma once

#include "workshop/Board.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// 车间看板: a board for a TV or a second monitor, a column per work status and a card per car in the
// shop; late cars in red. It watches the workshop's change counter and reads itself again within
// seconds of a change made on any PC. F11 full screen, Esc leaves.
class TfrmKB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKB(QWidget* parent = nullptr);

    QWidget* pnlKB; // the columns and cards, drawn
    QLabel* lblTime;
    QPushButton* btnBG; // 扫码报工
    QPushButton* btnQP; // 全屏 (F11)
    QPushButton* btnTC; // 退出 (Esc)

    const QVector<Workshop::Card>& cards() const { return m_cards; }
    // Reads the board again when the counter moved (or when `always`); what the timer does every second.
    void refresh(bool always = false);
    void toggleFullScreen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVector<Workshop::Card> m_cards;
    qint64 m_seen = -2;
    QTimer* m_timer;
    int m_minute = -1;
};
