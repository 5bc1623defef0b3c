#pragma once

#include <QDialog>

class CustomerSearchBox;
class DataSet;
class MoneyEdit;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace MasterData
{
struct CustomerHit;
}

// 预约登记: the bookings of a day or a week; a new booking for a customer's car with what for and a
// deposit; 到店 turns one into an order (and its intake), 未到 marks a no-show, 提醒 gives the text to send.
class TfrmYYDJ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmYYDJ(QWidget* parent = nullptr);

    DataSet* qryYY = nullptr;
    QDateEdit* dtRQ = nullptr; // the day shown, or a day of the week shown
    QRadioButton* rbDay = nullptr;
    QRadioButton* rbWeek = nullptr;
    QTableView* grdYY = nullptr;
    CustomerSearchBox* cbbKHBH = nullptr;
    QComboBox* cbbCLBH = nullptr;
    QLabel* lblWD = nullptr; // the customer's no-shows
    QDateTimeEdit* dtYYSJ = nullptr;
    QLineEdit* edtNR = nullptr;
    MoneyEdit* dtDJJE = nullptr;
    QComboBox* cbbFKBH = nullptr;
    QLineEdit* edtBZ = nullptr;
    QPushButton* btnDJ = nullptr; // 登记
    QPushButton* btnDD = nullptr; // 到店
    QPushButton* btnWD = nullptr; // 未到
    QPushButton* btnQX = nullptr; // 取消预约
    QPushButton* btnTX = nullptr; // 提醒
    QPushButton* btnClose = nullptr;

    void btnDJClick();
    void btnDDClick();
    void btnWDClick();
    void btnQXClick();
    void btnTXClick();
    void refresh();
    QString currentBooking() const;

private:
    void customerPicked(const MasterData::CustomerHit& hit);
    void updateButtons();
    QString m_khbh;
};
