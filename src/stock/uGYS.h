/*
 * Declares the supplier screen: one data set, six line edits bound to its fields, and the
 * overrides that give RecordEditor the supplier's code field, next code and in-use test.
 */
#pragma once

#include "ui/RecordEditor.h"

class QLineEdit;

// Suppliers of parts.
class TfrmGYS : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmGYS(QWidget* parent = nullptr);

    DataSet* qryGYS;
    QLineEdit* dbdtGYSBH = nullptr;
    QLineEdit* dbdtGYSMC = nullptr;
    QLineEdit* dbdtLXR = nullptr;
    QLineEdit* dbdtDH = nullptr;
    QLineEdit* dbdtDZ = nullptr;
    QLineEdit* dbdtBZ = nullptr;

protected:
    QWidget* firstEditor() const override;
    QString issuedCodeField() const override;
    QString nextCode() const override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
};
