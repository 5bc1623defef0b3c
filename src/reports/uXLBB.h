#pragma once

#include <QDialog>

class QDateEdit;
class QPushButton;
class QTableView;
namespace Reports
{
class TableModel;
}

// 技师效率: hours clocked against hours billed per technician and month.
class TfrmXLBB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXLBB(QWidget* parent = nullptr);

    QDateEdit* dtKSRQ;
    QDateEdit* dtJSRQ;
    QPushButton* btnCX; // 查询
    QTableView* cxGridXL;
    Reports::TableModel* model;

    void btnCXClick();
};
