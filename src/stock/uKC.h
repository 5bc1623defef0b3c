#pragma once

#include <QDialog>
#include <functional>

class DataSet;
class GridFooter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TfrmDataM;

// Parts stock: every part with its stock on hand, safety stock and average cost, the movements of the
// current part below, and the stock work (suppliers, purchases, returns, stocktake, low stock, payables).
class TfrmKC : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKC(TfrmDataM& dm, QWidget* parent = nullptr);

    DataSet* qryKC; // the parts
    DataSet* qryKCLS; // movements of the current part, newest first
    DataSet* qrySum;

    QPushButton* btnGYS = nullptr;
    QPushButton* btnCG = nullptr;
    QPushButton* btnCT = nullptr;
    QPushButton* btnPD = nullptr;
    QPushButton* btnKCYJ = nullptr;
    QPushButton* btnYFK = nullptr;
    QPushButton* btnCGDD = nullptr; // 采购订单
    QPushButton* btnTC = nullptr;
    QCheckBox* chkFKC = nullptr; // 允许负库存
    QLineEdit* edtSearch = nullptr;
    QPushButton* btnSearch = nullptr;
    QTableView* grdKC = nullptr;
    GridFooter* grdKCFooter = nullptr;
    QLabel* lblKCLS = nullptr;
    QTableView* grdKCLS = nullptr;

    void btnSearchClick();
    void btnGYSClick();
    void btnCGClick();
    void btnCTClick();
    void btnPDClick();
    void btnKCYJClick();
    void btnYFKClick();

    // Reads the parts again (after a purchase, a stocktake ...), staying on the same part.
    void refresh();

private:
    void followPart();
    void updateFooter();

    TfrmDataM* m_dm;
};
