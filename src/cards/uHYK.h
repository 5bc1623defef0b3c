#pragma once

#include <QDialog>

class DataSet;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Member cards: the list of cards found, the selected card's remaining counts and its ledger, and
// the desk's card operations. Every change goes through the card logic, one transaction each.
class TfrmHYK : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHYK(QWidget* parent = nullptr);

    DataSet* qryHYK;
    DataSet* qryHYKCS;
    DataSet* qryHYKLS;
    QLineEdit* edtCX; // card number, customer name or phone
    QPushButton* btnCX;
    QPushButton* btnFK; // 发卡
    QPushButton* btnCZ; // 充值
    QPushButton* btnTK; // 退卡
    QPushButton* btnGS; // 挂失
    QPushButton* btnJG; // 解挂
    QPushButton* btnTY; // 停用
    QPushButton* btnQY; // 启用
    QPushButton* btnBK; // 补卡
    QPushButton* btnGQ; // 过期处理
    QPushButton* btnDY; // 对账单
    QPushButton* btnKLX; // 卡类型
    QPushButton* btnTC; // 退出
    QTableView* grdHYK;
    QLabel* lblKXX; // the selected card in one line
    QTableView* grdCS;
    QTableView* grdLS;

    void btnCXClick();
    void btnFKClick();
    void btnCZClick();
    void btnTKClick();
    void btnGSClick();
    void btnJGClick();
    void btnTYClick();
    void btnQYClick();
    void btnBKClick();
    void btnGQClick();
    void btnDYClick();
    void btnKLXClick();

    // The card selected in the list; empty when none.
    QString currentCard() const;
    // Reads the list again and selects `hykh` when it is in it.
    void refresh(const QString& hykh);

    // Rep/HYK.fr3 beside the executable, unless tests point elsewhere.
    static QString templatePath();
    static void setTemplatePath(const QString& path); // empty: the default

private:
    void showCard();
    void fitTypeColumn();
    void updateButtons();
    void runOperation(int mode);

    QMetaObject::Connection m_followsGrid; // the grid's current row moves the card worked on
};
