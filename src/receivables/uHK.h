#pragma once

#include <QDialog>

class DataSet;
class MoneyEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Repayment and bad debt on an order with debt (gZDBH). Reads the balance into gQKYE; on a valid
// 确定 hands back gHKJE, gHZJE, gQKJE, gFKBH and gOK; nothing is written here.
class TfrmHK : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHK(QWidget* parent = nullptr);
    ~TfrmHK() override;

    QLabel* lblQKJECaption;
    QLabel* lblQKJE;
    QLabel* lblBCHK;
    MoneyEdit* dtBCHK;
    QLabel* lblHZ;
    MoneyEdit* dtHZ;
    QLabel* lblSYJE;
    MoneyEdit* dtSYJE;
    QLabel* lblQKCaption;
    QLabel* lblQK;
    QLabel* lblZL;
    MoneyEdit* dtZL;
    QLabel* lblFKBH;
    QComboBox* cbbFKBH;
    QPushButton* cxButton1;
    QPushButton* cxButton2;
    QCheckBox* chSJ; // print a receipt slip after the repayment

    DataSet* qryWX;
    DataSet* qryFKFS;

    void FormCreate();
    void dtHKPropertiesEditValueChanged();
    void dtHZPropertiesEditValueChanged();
    void dtSYJEPropertiesEditValueChanged();
    void cxButton1Click();
    void cxButton2Click();
    void done(int result) override;
    bool printReceipt() const;

    QLabel* lblDD; // which order is being repaid: number, customer, plate

private:
    void showDebt();
};
