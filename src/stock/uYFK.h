#pragma once

#include "core/Money.h"

#include <QDialog>

class DataSet;
class MoneyEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

// Supplier payables: what each supplier was paid and is owed, its payments, and a new payment.
class TfrmYFK : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmYFK(QWidget* parent = nullptr);

    DataSet* qryYFK;
    DataSet* qryFK;
    QTableView* grdYFK = nullptr;
    QTableView* grdFK = nullptr;
    QTableWidget* grdDJ = nullptr; // the supplier's documents, each with what is paid and due
    QPushButton* btnFK = nullptr;
    QPushButton* btnTC = nullptr;

    void refresh();
    void btnFKClick();

private:
    void followSupplier();
};

// One payment to a supplier.
class TfrmFK : public QDialog
{
    Q_OBJECT
public:
    TfrmFK(const QString& gysbh, const QString& name, Money owed, QWidget* parent = nullptr);

    QLabel* lblYFJE = nullptr;
    MoneyEdit* edtFKJE = nullptr;
    QComboBox* cbbFKBH = nullptr;
    QLineEdit* edtBZ = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnTC = nullptr;

    bool btnOKClick();

private:
    QString m_gysbh;
    Money m_owed;
};
