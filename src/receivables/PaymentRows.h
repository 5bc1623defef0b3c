#pragma once

#include "core/Money.h"
#include "receivables/Receivables.h"

#include <QObject>

class MoneyEdit;
class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;

// The payment methods of 收费 and 还款: the first method takes what the second and third leave of the
// amount paid (its share shown, read-only); each of the others has its own amount. Knows which share is
// cash, so the dialogs can work out 收银 and 找零, and which goes to a member card.
class PaymentRows : public QObject
{
    Q_OBJECT
public:
    // `name` is the first combo's objectName: the others are name + "2" and name + "3"; the amounts
    // are dtFKJE, dtFKJE2 and dtFKJE3.
    PaymentRows(const QString& name, QWidget* parent);

    // Fills the three lists from FKFS; false after a shown failure.
    bool load();
    // Rows `row`, `row` + 1 and `row` + 2 of `grid`, in columns 0 to 3.
    void addTo(QGridLayout* grid, int row);
    // Tab order from `before` through the rows; returns the last control.
    QWidget* chainTabs(QWidget* before);

    // The amount paid, shared out: the first method's share follows it.
    void setTotal(Money total);
    QString first() const;
    QList<Receivables::Payment> more() const;
    // The share paid by the methods named 现金, less cash paid before (setPrepaidCash).
    Money cashPart() const;
    // Cash among the shares that was paid before (a booking's deposit): not handed over now.
    void setPrepaidCash(Money amount) { m_prepaidCash = amount; }
    // The share paid from a member card (0 when none).
    Money cardPart() const;
    // The control of a field a check names (FKSBH2, FKJE3, ...); the first list otherwise.
    QWidget* control(const QString& field) const;

    // Why card `number` cannot pay `amount` now (unknown, lost, expired, balance too small); empty when it can.
    static QString cardRefusal(const QString& number, Money amount);
    // Whether one of the chosen methods is a member card.
    bool usesCard() const;

    // 收银 and 找零: `tendered` follows the cash part until the clerk types it; `change` shows what it
    // leaves above the cash part, and only when there is money to hand back.
    void setTender(MoneyEdit* tendered, MoneyEdit* change);
    // A key released in the tendered box: typed, it stays as typed; emptied, it follows the cash part
    // again once the clerk leaves it, not under the cursor.
    void tenderTyped();
    void showChange();
    // Less cash than the cash part, or a card `cardNumber` that cannot pay its share: told, the cursor
    // put on the box to mend, false. Fills `tendered` and `change` of what is paid when it accepts.
    bool acceptTender(const QString& cardNumber, QWidget* cardBox, Money* tendered, Money* change) const;

    QComboBox* cbb[3];
    MoneyEdit* dt[3];
    QLabel* lbl[3];

signals:
    void changed();

private:
    Money partOf(const std::function<bool(const QString& fkbh, const QString& name)>& which) const;
    void updateChange(bool followCash);
    Money m_total;
    Money m_prepaidCash;
    QString m_name;
    MoneyEdit* m_tendered = nullptr;
    MoneyEdit* m_change = nullptr;
    bool m_tenderedTyped = false;
};
