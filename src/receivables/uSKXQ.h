#pragma once

#include "orders/uWXDPrint.h"

#include <QDialog>

class DataSet;
class GridFooter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Receipt details of one order (gZDBH): its collection figures and every receipt. Receipts are never
// changed; the owner reverses the selected one (红冲) with a reason.
class TfrmSKXQ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSKXQ(QWidget* parent = nullptr);
    ~TfrmSKXQ() override;

    QLabel* lblKHMC;
    QLabel* lblCPHM;
    QLabel* lblBZ;
    QLabel* lblZDSJ;
    QLabel* lblZDBH;
    QLabel* lblSKZT;
    QLabel* lblHJJE;
    QLabel* lblYSJE;
    QLabel* lblYHJE;
    QLabel* lblSSJE;
    QLabel* lblQKJE;
    QLabel* lblHZJE;
    QTableView* cxGrid1;
    GridFooter* cxGrid1Footer;
    QLineEdit* edtHCYY; // the reason of a reversal
    QPushButton* btnHC;
    QPushButton* btnDYSJ; // prints the chosen receipt's slip again
    QPushButton* btnYLSJ; // previews it, with its PDF
    QPushButton* btnTC;

    DataSet* qry1; // the order
    DataSet* qrySK; // its receipts

    void FormCreate();
    void btnTCClick();
    void btnHCClick();
    void btnDYSJClick();
    void printSlip(PrintMode mode);
    bool reversed() const { return m_reversed; } // the opener's list is out of date then

private:
    bool m_reversed = false;
};
