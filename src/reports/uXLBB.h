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
    explicit TfrmXLBB(QWidget* parent = nullptr) : TfrmXLBB(parent, false) { }

    QDateEdit* dtKSRQ;
    QDateEdit* dtJSRQ;
    QPushButton* btnCX; // 查询
    QTableView* cxGridXL;
    Reports::TableModel* model;

    void btnCXClick();

protected:
    TfrmXLBB(QWidget* parent, bool comebacks);

private:
    bool m_comebacks;
};

// 返修统计: comebacks by technician and item over a period, with their rate and what was waived on them.
class TfrmFXBB final : public TfrmXLBB
{
    Q_OBJECT
public:
    explicit TfrmFXBB(QWidget* parent = nullptr);
};
