#pragma once

#include <QDialog>

class DataSet;
class QPushButton;
class QTableView;

// Low stock: the parts under their safety stock, with the use of the last three months and a suggested
// quantity; one click drafts a purchase of them.
class TfrmKCYJ : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKCYJ(QWidget* parent = nullptr);

    DataSet* qryKCYJ;
    QTableView* grdKCYJ = nullptr;
    QPushButton* btnCG = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnTC = nullptr;

    void btnRefreshClick();
    void btnCGClick();
    // The purchase screen with a line for each listed part (suggested quantity, last average cost) and
    // the supplier the first of them was last bought from; the caller shows it.
};
