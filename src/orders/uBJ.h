#pragma once

#include <QDialog>

class DataSet;
class QLabel;
class QPushButton;
class QTableView;

// 报价单 of one order: its revisions as the customer was shown them, the lines of the one chosen,
// printing any of them, and the customer's signature on the latest (确认).
class TfrmBJ : public QDialog
{
    Q_OBJECT
public:
    TfrmBJ(const QString& zdbh, const QString& customer, QWidget* parent = nullptr);

    DataSet* qryBJ = nullptr; // the revisions, newest first
    DataSet* qryBJL = nullptr; // the lines of the chosen revision
    QLabel* lblZT = nullptr;
    QTableView* grdBB = nullptr;
    QTableView* grdBJL = nullptr;
    QPushButton* btnQR = nullptr; // 确认: the customer signed the latest revision
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;

    void btnQRClick();
    void btnPrintClick();
    int chosenRevision() const;

private:
    void load();
    void showLines();

    QString m_zdbh;
    QString m_customer;
};
