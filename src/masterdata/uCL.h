#pragma once

#include "ui/RecordEditor.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;

// Vehicles of one customer, the one handed over in gKHBH.
class TfrmCL : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmCL(QWidget* parent = nullptr);

    DataSet* qryCL = nullptr;
    QLineEdit* dbdtCPHM = nullptr;
    QLineEdit* dbdtCJH = nullptr;
    QLineEdit* dbdtQCXH = nullptr;
    QLineEdit* dbdtDPH = nullptr;
    QLineEdit* dbdtFDJH = nullptr;
    QLineEdit* dbdtXSLC = nullptr;
    QDateEdit* dbdtXCBY = nullptr;
    QDateEdit* dbdtNJSJ = nullptr;
    QDateEdit* dbdtCXDQ = nullptr;
    QLineEdit* dbdtXCBYLC = nullptr;
    QComboBox* cbbCLLB = nullptr; // vehicle class of the labour rate (A–E), empty: the shop's rate
    QToolButton* btnLS = nullptr; // the vehicle's history

    void btnLSClick();

    void FormCreate();
    QString customerCode() const { return m_khbh; }

protected:
    void afterAppend() override;
    QString issuedCodeField() const override;
    QString nextCode() const override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
    bool checkRequired() override;
    // A plate that another vehicle already has: asks whether to take that one, or to enter it anyway.
    bool saveRecord() override;
    void dsDataChange() override;

private:
    QString m_khbh;
};
