/*
 * Declares the unit editor, which gives RecordEditor its code field, the next code and the test
 * that blocks deletion.
 */
#pragma once

#include "ui/RecordEditor.h"

class QLineEdit;

// Units of measure.
class TfrmDW : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmDW(QWidget* parent = nullptr);

    DataSet* qryDW;
    QLineEdit* dbdtDWMC;

protected:
    QString issuedCodeField() const override;
    QString nextCode() const override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
};
