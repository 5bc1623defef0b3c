#pragma once

#include "ui/RecordEditor.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Customers; their vehicles are kept on the vehicles screen opened from here.
class TfrmKH : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmKH(QWidget* parent = nullptr);

    DataSet* qryKH = nullptr;
    QLineEdit* dbedtKHBH = nullptr;
    QLineEdit* dbedtKHMC = nullptr;
    QLineEdit* dbdtJC = nullptr;
    QLineEdit* dbedtPYJM = nullptr;
    QLineEdit* dbedtDH = nullptr;
    QLineEdit* dbedtLXR = nullptr;
    QLineEdit* dbedtDZ = nullptr;
    QLineEdit* dbedtBZ = nullptr;
    QLabel* lblCL = nullptr;
    QToolButton* BtnCL = nullptr;
    QLineEdit* edtKHBH = nullptr;
    QLineEdit* edtKHMC = nullptr;
    QLineEdit* edtPYJM = nullptr;
    QPushButton* Button1 = nullptr;

    void FormCreate();
    void BtnCLClick();
    void dbedtKHMCExit();
    void Button1Click();

protected:
    QWidget* firstEditor() const override;
    QString issuedCodeField() const override;
    QString nextCode() const override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
    void dsDataChange() override;
    // A new customer of the same name and phone as one entered before: asks whether to take that one.
    bool saveRecord() override;

private:
    void countVehicles();
};
