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

// The line that names the order a dialog works on: "维修编号 … 客户 … 车牌 …".
QLabel* makeOrderLine(const QString& zdbh, QWidget* parent);

// Collecting payment on an uncollected order (gZDBH). On a valid 确定 the figures go back through
// gYSJE, gYHJE, gSSJE, gQKJE, gSKZT, gFKBH, gPrint and gOK; it is written through `commit` when set.
class TfrmSF : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSF(QWidget* parent = nullptr);
    ~TfrmSF() override;

    QLabel* lblHJ;
    QLabel* lblZJJE;
    QLabel* lblYS;
    MoneyEdit* dtYSJE;
    QLabel* lblYH;
    MoneyEdit* dtYHJE;
    QLabel* lblSS;
    MoneyEdit* dtSSJE;
    QLabel* lblQK;
    QLabel* lblSY;
    MoneyEdit* dtSYJE;
    QLabel* lblZL;
    MoneyEdit* dtZLJE;
    QLabel* lblFKFS;
    QComboBox* cbbFKSBH; // the first method: what the second and third leave of 实收
    MoneyEdit* dtFKJE; // its share, read-only
    QComboBox* cbbFKSBH2;
    MoneyEdit* dtFKJE2;
    QComboBox* cbbFKSBH3;
    MoneyEdit* dtFKJE3;
    QLabel* lblHYKH; // shown with the member-card method only
    QLineEdit* dtHYKH;
    QLabel* lblHYYE;
    QCheckBox* chSK;
    QCheckBox* chSJ; // print a receipt slip after collecting
    QPushButton* btnQD;
    QPushButton* btnQX;

    DataSet* qryWX;
    DataSet* qryFKFS;

    void FormCreate();
    void dtYSJEKeyUp();
    void dtYHJEKeyUp();
    void dtSSJEKeyUp();
    void dtSYJEKeyUp();
    void cbbFKSBHChange();
    void dtHYKHExit();
    void btnQDClick();
    void btnQXClick();
    void FormClose();

    void done(int result) override;
    bool printReceipt() const;
    // What a valid 确定 hands back, with every method's share and the cash tendered.
    Receivables::Collection collection() const { return m_collection; }
    // Set by the caller to write the collection on 确定. When it fails (the cause was shown) the dialog
    // stays open with everything typed, so 确定 once the connection is back tries again.
    std::function<bool(const Receivables::Collection&)> commit;

    QLabel* lblDD; // which order is being collected: number, customer, plate

private:
    void showDebt();
    QString m_cardShown;
    PaymentRows* m_rows;
    Receivables::Collection m_collection;
};
