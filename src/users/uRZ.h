#pragma once

#include <QDialog>

class DataSet;
class QDateEdit;
class QPushButton;
class QTableView;

// The audit log, newest first, for a range of days (owner only). Read-only: rows are only ever added.
class TfrmRZ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRZ(QWidget* parent = nullptr);

    QDateEdit* dtBegin;
    QDateEdit* dtEnd;
    QPushButton* btnSS;
    QPushButton* btnTC;
    QTableView* cxGrid1;
    DataSet* qryRZ;

    void btnSSClick();
};
