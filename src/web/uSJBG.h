#pragma once

#include <QDialog>

class DataSet;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// 手机报工: where the technicians' phones find the shop's web service (its address and a QR code to scan)
// and the PIN each technician signs in with. The owner's screen.
class TfrmSJBG : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSJBG(QWidget* parent = nullptr);

    QLineEdit* edtDZ; // the service's address, as the service recorded it or as typed here
    QLabel* lblQR; // the address as a QR code
    QTableView* cxGridJS; // the technicians and whether each has a PIN
    QLineEdit* edtPIN;
    QPushButton* btnSZPIN;
    QPushButton* btnQCPIN;
    QPushButton* btnClose;
    DataSet* qryJS;

    void drawQr();
    void refresh();
    void btnSZPINClick();
    void btnQCPINClick();

private:
    QString chosen() const; // the employee code of the technician's row, empty when none
};
