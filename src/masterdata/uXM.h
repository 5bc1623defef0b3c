#pragma once

#include "ui/RecordEditor.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TfrmDataM;

// Charge items: parts and services with their unit and sale price.
class TfrmXM : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmXM(TfrmDataM& dm, QWidget* parent = nullptr);

    DataSet* qryXM = nullptr;
    QLineEdit* dbdtXMBH = nullptr;
    QLineEdit* dbdtXMMC = nullptr;
    QLineEdit* dbdtJC = nullptr;
    QLineEdit* dbedtPYJM = nullptr;
    QLineEdit* dbedtGG = nullptr;
    QLineEdit* dbedtTM = nullptr; // 条码
    QComboBox* cbbSHBH = nullptr;
    QLineEdit* dbdtSJ = nullptr;
    QLineEdit* dbedtBZ = nullptr;
    QComboBox* cbbXMLX = nullptr;
    // Parts stock: cost and stock on hand are shown only; the stock ledger keeps them.
    QLineEdit* dbtxtCBJ = nullptr;
    QLineEdit* dbtxtKCSL = nullptr;
    QLineEdit* dbdtAQKC = nullptr;
    QCheckBox* chkZJ = nullptr;
    QLineEdit* dbedtPP = nullptr;
    QComboBox* cbbZLLB = nullptr;
    QLineEdit* dbedtHW = nullptr;
    QLineEdit* dbdtGS = nullptr; // standard labour hours of a service
    QLineEdit* dbdtBXTS = nullptr; // warranty: days
    QLineEdit* dbdtBXLC = nullptr; // warranty: kilometres
    QLineEdit* dtXMBH = nullptr;
    QLineEdit* dtXMMC = nullptr;
    QLineEdit* edtPYJM = nullptr;
    QPushButton* Button1 = nullptr;

    // The code of the last item added and saved here; empty when none was.
    QString addedCode() const { return m_addedCode; }

    void FormCreate();
    void dbdtXMMCExit();
    void Button1Click();

protected:
    void afterAppend() override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
    bool checkRequired() override;
    bool saveRecord() override;
    void dsDataChange() override;
    void dsStateChange() override;

private:
    // The code of an item used on repair lines cannot be changed.
    void updateCodeLock();

    DataSet* m_units = nullptr;
    QString m_addedCode;
    QString m_checkedCode;
    bool m_checked = false;
    bool m_codeUsed = false;
};
