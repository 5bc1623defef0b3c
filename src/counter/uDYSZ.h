#pragma once

#include "pos/PosPrinter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

// 打印设置: this PC's receipt printer (how it is connected, paper width, code page, cutting, the drawer,
// QR and 收款码 on the slip), a test page and a try of the drawer. Without a receipt printer the receipts
// print through the page printer and their template, as before.
class TfrmDYSZ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDYSZ(QWidget* parent = nullptr);

    QComboBox* cbbLJ = nullptr; // connection
    QStackedWidget* pnlLJ = nullptr;
    QLineEdit* edtIP = nullptr;
    QSpinBox* edtDK = nullptr;
    QLineEdit* edtSB = nullptr;
    QLineEdit* edtDL = nullptr;
    QComboBox* cbbZK = nullptr; // paper width
    QComboBox* cbbBM = nullptr; // code page
    QCheckBox* chkQZ = nullptr; // cut
    QCheckBox* chkKQX = nullptr; // drawer after a cash collection
    QCheckBox* chkEWM = nullptr; // QR of the order number
    QCheckBox* chkSKM = nullptr; // the shop's 收款码
    QLabel* lblSKM = nullptr;
    QPushButton* btnCS = nullptr; // test page
    QPushButton* btnKQX = nullptr; // open the drawer
    QPushButton* btnOK = nullptr;
    QPushButton* btnTC = nullptr;

    // The settings as the screen holds them now (saved or not).
    Pos::PrinterSettings typed() const;
    void btnCSClick();
    void btnKQXClick();
    void btnOKClick();

private:
    void fill(const Pos::PrinterSettings& s);
    void linkChanged();
    bool complete(const Pos::PrinterSettings& s);
};
