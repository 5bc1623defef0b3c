#pragma once

#include <QDialog>

class DataSet;
class GridFooter;
class QLabel;
class QPushButton;
class QTableView;

// Receipt details of one order (gZDBH): its collection figures and every receipt, read-only.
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
    QPushButton* btnTC;

    DataSet* qry1; // the order
    DataSet* qrySK; // its receipts

    void FormCreate();
    void btnTCClick();
};
