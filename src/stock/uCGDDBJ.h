#pragma once

#include <QDialog>

class PurchaseLinesEntry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A purchase order typed by hand, new or changed: supplier, remark and lines (part, quantity, unit
// cost). An order with deliveries keeps its supplier and at least what arrived of each line.
class TfrmCGDDBJ : public QDialog
{
    Q_OBJECT
public:
    // `ddbh` empty: a new order.
    explicit TfrmCGDDBJ(QWidget* parent = nullptr, const QString& ddbh = QString());

    QLabel* lblDDBH;
    QComboBox* cbbGYSBH;
    QLineEdit* edtBZ;
    PurchaseLinesEntry* entry;
    QPushButton* btnSave;
    QPushButton* btnTC;

    void setSupplier(const QString& gysbh);
    bool btnSaveClick();
    // The order's number once saved.
    QString number() const { return m_ddbh; }

    void reject() override;

private:
    bool changed() const;

    QString m_ddbh;
    QString m_loaded; // what was shown at the start, to tell a change
};
