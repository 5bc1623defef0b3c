#pragma once

#include <QDialog>

class DataSet;
class PurchaseLinesEntry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

// Purchases and purchase returns: a new document (supplier, lines of item, quantity and unit cost) and
// the documents saved so far. A saved document is not changed; a return takes goods back.
class TfrmCG : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCG(QWidget* parent = nullptr);

    QTabWidget* tabs = nullptr;
    // The new document.
    QLabel* lblCGBH = nullptr;
    QComboBox* cbbGYSBH = nullptr;
    QComboBox* cbbCGLX = nullptr;
    QLineEdit* edtBZ = nullptr;
    PurchaseLinesEntry* entry = nullptr;
    // The entry's own, named as before.
    QLineEdit* edtXMBH = nullptr;
    QLabel* lblXMMC = nullptr;
    QLineEdit* edtSL = nullptr;
    QLineEdit* edtDJ = nullptr;
    QPushButton* btnAddLine = nullptr;
    QPushButton* btnDelLine = nullptr;
    QTableWidget* grdLines = nullptr;
    QLabel* lblHJJE = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnTC = nullptr;
    // The documents saved.
    DataSet* qryCG = nullptr;
    DataSet* qryCGL = nullptr;
    QTableView* grdCG = nullptr;
    QTableView* grdCGL = nullptr;

    // A return instead of a purchase.
    void setReturn(bool isReturn);
    void setSupplier(const QString& gysbh);
    // Adds a line as typed into the entry row; false (told why, focus on the field) when refused.
    bool addLine(const QString& xmbh, const QString& quantity, const QString& unitCost);
    int lineCount() const;

    void btnAddLineClick();
    void btnDelLineClick();
    bool btnSaveClick();
    void btnNewClick();

    void reject() override;

private:
    void followDocument();
    void clearDocument();
};
