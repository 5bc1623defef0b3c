#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Quick new customer, from the order editor: collects and checks, hands the values over in gKHBH ... gBZ
// and sets gOK on 确定. Writes nothing itself. A customer of the same name and phone is asked about
// first; taking that one is told by existingCustomer().
class TfrmXZKH : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXZKH(QWidget* parent = nullptr);

    QLineEdit* dtKHBH;
    QLineEdit* dtKHMC;
    QLineEdit* dtJC;
    QLineEdit* dtPYJM;
    QLineEdit* dtDH;
    QLineEdit* dtLXR;
    QLineEdit* dtDZ;
    QLineEdit* dtBZ;
    QPushButton* btn1;
    QPushButton* btnTC;

    void btn1Click();
    void btnTCClick();
    // Confirmed with a customer that was there already: its code, and nothing is to be entered.
    QString existingCustomer() const { return m_existing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dtKHMCExit();

    QString m_existing;
};
