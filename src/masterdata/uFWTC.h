#pragma once

#include "ui/RecordEditor.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Service packages: a named bundle of charge items with quantities, for some car models or any, at a
// package price or a package discount. The order editor adds all of a package's lines at once.
class TfrmFWTC : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmFWTC(QWidget* parent = nullptr);

    DataSet* qryTC = nullptr;
    DataSet* qryTCL = nullptr; // items of the current package
    QLineEdit* dbdtTCBH = nullptr;
    QLineEdit* dbdtTCMC = nullptr;
    QLineEdit* dbdtSYCX = nullptr;
    QComboBox* cbbJGFS = nullptr;
    QLineEdit* dbdtTCJ = nullptr;
    QLineEdit* dbdtZKL = nullptr;
    QLineEdit* dbdtBZ = nullptr;
    QGroupBox* gbXM = nullptr;
    QTableView* grdXM = nullptr;
    QComboBox* cbbXM = nullptr;
    QLineEdit* edtSL = nullptr;
    QPushButton* btnTJXM = nullptr; // 添加/改数量
    QPushButton* btnSCXM = nullptr; // 移除项目
    QLabel* lblYJ = nullptr; // the items' list total beside what the package charges

    void btnTJXMClick();
    void btnSCXMClick();
    void btnDeleteClick() override;

protected:
    void afterAppend() override;
    bool saveRecord() override;
    QString auditOperation() const override;
    void dsDataChange() override;
    void dsStateChange() override;

private:
    void loadItems();
    void updateItemControls();
    QString m_itemsOf;
};
