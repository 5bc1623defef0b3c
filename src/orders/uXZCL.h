#pragma once

#include "masterdata/CustomerSearch.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

// Quick new vehicle for the customer of TfrmXZKH: collects and checks, hands the values over in
// gCPHM ... gCXDQ and sets gOK on 确定. Writes nothing itself. A plate that a vehicle has already is
// asked about first; taking that vehicle is told by existingVehicle().
class TfrmXZCL : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXZCL(QWidget* parent = nullptr);

    QLineEdit* dtCPHM;
    QLineEdit* dtCJH;
    QLineEdit* dtQCXH;
    QLineEdit* dtDPH;
    QLineEdit* dtFDJH;
    QLineEdit* dtXSLC;
    QDateEdit* dtXCBY;
    QDateEdit* dtNJSJ;
    QDateEdit* dtCXDQ;
    QPushButton* btn1;
    QPushButton* btnTC;

    void btn1Click();
    void btnTCClick();
    // Confirmed with a vehicle that was there already (its code empty otherwise): nothing is to be entered.
    MasterData::VehicleHit existingVehicle() const { return m_existing; }

private:
    MasterData::VehicleHit m_existing;
};
