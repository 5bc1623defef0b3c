/*
 * Declares the editor window for commission rules, whose controls are bound to the fields of
 * qryTCGZ and whose overrides add its own checks to RecordEditor.
 */
#pragma once

#include "ui/RecordEditor.h"

class QComboBox;
class QLineEdit;

// 提成规则: the commission rules, each for one item or one item type.
class TfrmTCGZ : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmTCGZ(QWidget* parent = nullptr);

    // Created with the window as parent, as the controls below are, so Qt deletes them with it.
    DataSet* qryTCGZ = nullptr;
    QComboBox* cbbXMLX = nullptr;
    QLineEdit* dbedtXMBH = nullptr;
    QComboBox* cbbFS = nullptr;
    QLineEdit* dbedtBL = nullptr;
    QLineEdit* dbedtDE = nullptr;
    QLineEdit* dbedtBZ = nullptr;

protected:
    void afterAppend() override;
    QString auditOperation() const override;
    bool checkRequired() override;
    bool inUseTest(QString* sql, QVariantList* params, QString* message) const override;
};
