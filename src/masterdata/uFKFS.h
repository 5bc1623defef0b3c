/*
 * Declares the payment method editor, which gives RecordEditor its code field, the next code and
 * the test that blocks deletion.
 */
#pragma once

#include "ui/RecordEditor.h"

class QLineEdit;

// Payment methods.
class TfrmFKFS : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmFKFS(QWidget* parent = nullptr);

    DataSet* qryFKFS;
    QLineEdit* dbdtFKMC;

protected:
    QString issuedCodeField() const override;
    QString nextCode() const override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
};
