#pragma once

#include <QDialog>
#include <QList>

class QLineEdit;
class QPlainTextEdit;
class MoneyEdit;
class QPushButton;

// The shop's own name and contacts, printed on every repair order: the one row "00001" of GS.
class TfrmGS : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGS(QWidget* parent = nullptr);

    QLineEdit* dtGSMC = nullptr;
    QLineEdit* dtDH = nullptr;
    QLineEdit* dtLXR = nullptr;
    QLineEdit* dtDZ = nullptr;
    QPlainTextEdit* cxmBZ = nullptr;
    MoneyEdit* dtGSDJ = nullptr; // the shop's labour rate (工时单价) per hour
    QList<MoneyEdit*> dtGSDJLB; // the rates of the vehicle classes A–E (dtGSDJA ... dtGSDJE); 0: the shop's
    QPushButton* btnOK = nullptr;
    QPushButton* btnTC = nullptr;

    void FormCreate();
    void btnOKClick();
    void btnTCClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
