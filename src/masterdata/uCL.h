#pragma once

#include "ui/RecordEditor.h"

#include <functional>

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

    // The vehicle's history lives with the features above this screen: they register how it opens, for
    // the screen's parent, the customer and the vehicle.
    using HistoryOpener = std::function<void(QWidget* parent, const QString& khbh, const QString& clbh)>;
    static void setHistoryOpener(HistoryOpener opener);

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
