#pragma once

#include "ui/RecordEditor.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

// Member card types: stored-value cards with their top-up bonuses and discounts, count cards with
// the services they cover, how many of each, their price and validity.
class TfrmKLX : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmKLX(QWidget* parent = nullptr);

    DataSet* qryKLX = nullptr;
    DataSet* qryKLXXM = nullptr; // services of the current count-card type
    QLineEdit* dbdtKLXBH = nullptr;
    QLineEdit* dbdtKLXMC = nullptr;
    QComboBox* cbbKLB = nullptr;
    QLineEdit* dbdtCZGZ = nullptr;
    QLineEdit* dbdtFWZK = nullptr;
    QLineEdit* dbdtPJZK = nullptr;
    QLineEdit* dbdtJG = nullptr;
    QLineEdit* dbdtYXTS = nullptr;
    QLineEdit* dbdtBZ = nullptr;
    QGroupBox* gbXM = nullptr;
    QTableView* grdXM = nullptr;
    QComboBox* cbbXM = nullptr;
    QSpinBox* spCS = nullptr;
    QPushButton* btnTJXM = nullptr; // 添加项目: adds the service or sets its count
    QPushButton* btnSCXM = nullptr; // 移除项目
    QComboBox* cbbTC = nullptr; // a service package: a card of it covers each of its items
    QPushButton* btnTJTC = nullptr; // 添加套餐

    void btnTJXMClick();
    void btnSCXMClick();
    void btnTJTCClick();
    void btnDeleteClick() override;

protected:
    void afterAppend() override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
    bool saveRecord() override;
    void dsDataChange() override;
    void dsStateChange() override;

private:
    void loadItems();
    void updateItemControls();
    QString m_itemsOf; // type whose services are shown
};
