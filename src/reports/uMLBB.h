#pragma once

#include "reports/Margin.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace Reports
{
class TableModel;
}

// 毛利分析: margin per order, per item type or per period, from the cost kept on each line.
class TfrmMLBB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMLBB(QWidget* parent = nullptr);
    ~TfrmMLBB() override;

    QComboBox* cbbTJFS; // 按维修单 / 按项目类型 / 按日 / 按月
    QDateEdit* dtBegin;
    QDateEdit* dtEnd;
    QPushButton* btnSS;
    QPushButton* btnPrint;
    QPushButton* btnDC;
    QPushButton* btnTC;
    QLabel* lblSM;
    QTableView* cxGrid1;

    void btnSSClick();
    void btnPrintClick();
    const Reports::Table& table() const;
    Margin::By by() const;

private:
    Reports::TableModel* m_model;
};
