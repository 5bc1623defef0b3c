/*
 * Declares the employee editor as a RecordEditor subclass: protected overrides adapt how the base
 * appends and saves a record, issues its code and tests whether it is in use, while a separate
 * handler serves the badge button.
 */
#pragma once

#include "ui/RecordEditor.h"

class QComboBox;
class QLineEdit;
class QToolButton;

// Employees.
class TfrmYG : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmYG(QWidget* parent = nullptr);

    DataSet* qryYG;
    QLineEdit* dbdtYGXM;
    QComboBox* cbbXB;
    QLineEdit* dbdtZW;
    QLineEdit* dbdtDH;
    QLineEdit* dbdtDZ;
    QLineEdit* dbdtBZ;
    QComboBox* cbbZT;
    QToolButton* btnGP; // 打印工牌: the badge the job clock scans

    void btnGPClick();

protected:
    void afterAppend() override;
    bool saveRecord() override;
    QString issuedCodeField() const override;
    QString nextCode() const override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
};
