#pragma once

#include <QDialog>

class DataSet;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

// The audit log, newest first, for a range of days, one user and one kind of operation (owner only).
// Read-only: rows are only ever added. 导出 (or Ctrl+E) writes what is shown to .xlsx.
class TfrmRZ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRZ(QWidget* parent = nullptr);

    QDateEdit* dtBegin;
    QDateEdit* dtEnd;
    QComboBox* cbbYH; // 用户: everyone, or one name the log holds
    QComboBox* cbbCZ; // 操作: every kind, or one
    QPushButton* btnSS;
    QPushButton* btnDC;
    QPushButton* btnTC;
    QTableView* cxGrid1;
    QLabel* lblJYM; // red, naming the first row the log's chain breaks at; hidden while it holds
    DataSet* qryRZ;

    void btnSSClick();
};
