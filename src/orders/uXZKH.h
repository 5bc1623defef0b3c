#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Quick new customer, from the order editor: collects and checks, hands the values over in gKHBH ... gBZ
// and sets gOK on 确定. Writes nothing itself.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dtKHMCExit();
};
