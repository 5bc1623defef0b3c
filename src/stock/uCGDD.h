#pragma once

#include <QDialog>
#include <functional>

class DataSet;
class QPushButton;
class QTableView;
class QTableWidget;

// 采购订单: the orders sent to suppliers, newest first, and the current one's lines with what has
// arrived. 新增 and 修改 type an order by hand (TfrmCGDDBJ). 到货 receives the quantities typed in 本次到货 (a part delivery books only those); 作废 cancels
// an order nothing arrived for; 打印 and 导出 give the supplier the order.
class TfrmCGDD : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCGDD(QWidget* parent = nullptr, const QString& select = QString());

    QTableView* grdCGDD;
    QTableWidget* grdMX;
    QPushButton* btnAdd; // 新增: an order typed by hand
    QPushButton* btnEdit; // 修改: an order still to come
    QPushButton* btnDH; // 到货
    QPushButton* btnZF; // 作废
    QPushButton* btnPrint;
    QPushButton* btnDC;
    QPushButton* btnTC;
    DataSet* qryCGDD;

    void btnAddClick();
    void btnEditClick();
    void btnDHClick();
    void btnZFClick();
    void btnPrintClick();
    QString currentDDBH() const;
    // The order as a page for the supplier.
    QString orderHtml() const;

    // Printing lies above the stock: the program hands in its preview (title, html, parent).
    static std::function<void(const QString&, const QString&, QWidget*)> printPreview;

private:
    void refresh(const QString& select = QString());
    void showLines();
};
