#pragma once

#include <QDialog>

class DataSet;
class GridFooter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

// The due list: vehicles whose next service, inspection or insurance is near or past, the calls made
// about them, the message to send, print and export.
class TfrmTX : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTX(QWidget* parent = nullptr);

    QLabel* lblLX;
    QComboBox* cbbLX; // 全部, 保养, 年检, 车险
    QLabel* lblTS;
    QSpinBox* spnTS; // days ahead
    QCheckBox* chkDLX; // only those still to call
    QLabel* lblSS;
    QLineEdit* edtSS; // plate, customer or phone
    QPushButton* btnSS;
    QPushButton* btnSZ;
    QPushButton* btnTC;
    QTableView* cxGridTX;
    GridFooter* cxGridTXFooter;
    QPushButton* btnYLX;
    QPushButton* btnDX;
    QPushButton* btnLS;
    QPushButton* btnPrint;
    QPushButton* btnDC;

    DataSet* qryTX;

    void FormCreate();
    void btnSSClick();
    void btnYLXClick();
    void btnDXClick();
    void btnLSClick();
    void btnPrintClick();
    void btnDCClick();
    void btnSZClick();
    void dsTXDataChange();

    // The message for the current vehicle, from the template.
    QString messageText() const;
    // The list as an HTML table for printing, and as CSV (UTF-8 with BOM) for a spreadsheet.
    QString listHtml() const;
    bool exportTo(const QString& path, QString* error) const;

private:
    void syncGrid(int row);
    int m_days;
};

// 已联系: the result of the call and a note.
class TfrmYLX : public QDialog
{
    Q_OBJECT
public:
    TfrmYLX(const QString& about, QWidget* parent = nullptr);
    QLabel* lblNR;
    QComboBox* cbbJG;
    QPlainTextEdit* memBZ;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// The message to a customer, ready to copy into WeChat or an SMS.
class TfrmDX : public QDialog
{
    Q_OBJECT
public:
    TfrmDX(const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* memDX;
    QPushButton* btnCopy;
    QPushButton* btnClose;
};

// Reminder preferences: the days ahead, the service interval and the message template.
class TfrmTXSZ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTXSZ(QWidget* parent = nullptr);
    QSpinBox* spnTS;
    QSpinBox* spnBYLC;
    QSpinBox* spnBYYS;
    QSpinBox* spnJYTS; // days before declined work is due
    QPlainTextEdit* memMB;
    QPushButton* btnMR; // back to the default template
    QPushButton* btnOK;
    QPushButton* btnCancel;
    void btnOKClick();
};
