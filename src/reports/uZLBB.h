#pragma once

#include <QDialog>

class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;

namespace Reports
{
class TableModel;
}

// 应收账龄: each customer's debt by its age, and the customer's statement printed from Rep/DZD.fr3.
class TfrmZLBB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZLBB(QWidget* parent = nullptr);
    ~TfrmZLBB() override;

    QLabel* lblJZ; // as of today
    QPushButton* btnSS;
    QPushButton* btnDZD;
    QPushButton* btnPrint;
    QPushButton* btnDC;
    QPushButton* btnTC;
    QTableView* cxGrid1;

    void btnSSClick();
    // The statement of the selected customer; double-clicking a customer does the same.
    void btnDZDClick();
    void btnPrintClick();
    Reports::TableModel* model() const { return m_model; }
    // The customer of the selected row; empty on the total row or with nothing selected.
    QString currentKHBH() const;

private:
    Reports::TableModel* m_model;
};
