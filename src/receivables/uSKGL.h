#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class DataSet;
class GridFooter;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QTableView;
class QToolButton;
class TfrmDataM;

// Receivables browser: orders by status, date, customer and plate; collecting, repaying, receipts, printing.
class TfrmSKGL : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSKGL(TfrmDataM& dm, QWidget* parent = nullptr);
    ~TfrmSKGL() override;

    QLabel* lblSKZT;
    QComboBox* cbbSKZT;
    QCheckBox* chWX;
    QDateEdit* dtBegin;
    QLabel* lblTo;
    QDateEdit* dtEnd;
    QLabel* lblKHMC;
    QLineEdit* dtKHMC;
    QLabel* lblCPHM;
    QLineEdit* dtCPHM;
    QPushButton* btnSS;
    QPushButton* btnYSKTC;
    QTableView* cxGrid1;
    GridFooter* cxGrid1Footer;
    QPushButton* btnSK;
    QPushButton* btnSKXQ;
    QPushButton* btnKQX; // 开钱箱
    QToolButton* btnPrint;
    QMenu* pmPrint;
    QAction* NPrint;
    QAction* NPreview;
    QAction* NDesign;

    DataSet* qryWX; // the listed orders
    DataSet* qrySum; // count and sums of the same orders, for the footer

    void FormCreate();
    void chWXClick();
    void btnSSClick();
    void dsWXDataChange();
    void btnSKClick();
    void btnSKXQClick();
    // A scanned order number: the order listed and chosen, and 收费 or 还款 opened when it owes.
    void openScanned(const QString& zdbh);
    // F9 (uncollected) and F10 (owing): the collection or repayment of the current order.
    void keyCollect(const QString& status);
    void cxGrid1DBTableView1CellDblClick(const QModelIndex& index);
    void cxGrid1DBTableView1MouseMove(const QPoint& pos);
    void NPrintClick();
    void NPreviewClick();
    void NDesignClick();
    void btnYSKTCClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString currentZDBH() const;
    void showTotals();
    void selectOrder(const QString& zdbh);
    void syncGridToDataSet(int row);
    int column(const QString& field) const;

    TfrmDataM* m_dm; // handed on to the order editor
    bool m_columnsSized = false;
    // The write id of each order's collection or repayment not yet known to be done, so a try made again
    // after a lost connection is recognised when the first one was committed after all.
    QHash<QString, QString> m_writeIds;
};

// Opens the repair order editor on gZDBH, modally. Tests replace it; an empty opener restores it.
void openOrderEditor(TfrmDataM& dm, QWidget* parent);
void SetOrderEditorOpener(std::function<void(QWidget*)> opener);
