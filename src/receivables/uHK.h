#pragma once

#include <QDialog>

#include <functional>

#include "receivables/Receivables.h"

class DataSet;
class PaymentRows;
class MoneyEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Repayment and bad debt on an order with debt (gZDBH). Reads the balance into gQKYE; on a valid
// 确定 hands back gHKJE, gHZJE, gQKJE, gFKBH and gOK; it is written through `commit` when set.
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
    QComboBox* cbbFKBH; // the first method: what the second and third leave of 本次还款
    MoneyEdit* dtFKJE;
    QComboBox* cbbFKBH2;
    MoneyEdit* dtFKJE2;
    QComboBox* cbbFKBH3;
    MoneyEdit* dtFKJE3;
    QLabel* lblHYKH; // shown with the member-card method only
    QLineEdit* dtHYKH;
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
    Receivables::Repayment repayment() const { return m_repayment; }
    // As TfrmSF::commit: a repayment that fails leaves the dialog open for another 确定.
    std::function<bool(const Receivables::Repayment&)> commit;

    QLabel* lblDD; // which order is being repaid: number, customer, plate

private:
    void showDebt();
    // 找零 from the payment rows, and the card number's box when a method is a member card.
    void showCard();
    PaymentRows* m_rows;
    Receivables::Repayment m_repayment;
};
