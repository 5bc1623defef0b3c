#pragma once

#include "core/Money.h"

#include <QDialog>
#include <QList>

class MoneyEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CustomerSearchBox;
namespace MasterData
{
struct CustomerHit;
}

// The desk's card operations that take or pay out money or move a balance: issuing a card, topping
// it up, refunding it and replacing it. 确定 runs the operation; it closes only once it was written.
class TfrmHYKCZ : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Issue, TopUp, Refund, Replace };
    // `hykh`: the card worked on (not for Issue).
    TfrmHYKCZ(Mode mode, const QString& hykh, QWidget* parent = nullptr);
    ~TfrmHYKCZ() override;

    Mode mode() const { return m_mode; }
    // The card written: the new one of an issue or a replacement, else the card worked on.
    QString resultCard() const { return m_result; }

    QLabel* lblInfo; // what the card holds now
    QLineEdit* dtHYKH; // card number: typed on issue, the new card on replacement
    CustomerSearchBox* edtKH; // customer, issue only
    QComboBox* cbbKLX; // card type, issue only
    MoneyEdit* dtJE; // money taken, or paid back on refund
    QLabel* lblZS; // the bonus a top-up earns
    QComboBox* cbbFKFS;
    QLineEdit* dtBZ;
    QPushButton* btnQD;
    QPushButton* btnQX;

    void cbbKLXChange();
    void dtJEChange();
    void btnQDClick();

private:
    void showBonus();
    QString currentType() const;

    Mode m_mode;
    QString m_hykh;
    QString m_result;
    QString m_khbh; // customer picked
    QString m_bonusRules; // of the type in question
};
