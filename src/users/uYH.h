#pragma once

#include <QDialog>

class DataSet;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

// Users and their roles (owner only). Passwords are typed twice and kept only as hashes; an empty
// password box on a change keeps the old password.
class TfrmYH : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmYH(QWidget* parent = nullptr);

    QTableView* cxGrid1;
    QLineEdit* edtYHMC;
    QComboBox* cbbJS;
    QCheckBox* chkQY;
    QLineEdit* edtMM;
    QLineEdit* edtMM2;
    QPushButton* btnAdd;
    QPushButton* btnSave;
    QPushButton* btnDelete;
    QPushButton* btnQX; // 权限设置: what each role may do
    QPushButton* btnGRQX; // 个人权限: the selected user's own rights on top of the role
    QPushButton* btnLBDN; // 设为老板电脑: the owner is never locked here by wrong passwords typed elsewhere
    QPushButton* btnTC;
    DataSet* qryYH;

    void btnAddClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnQXClick();
    void btnGRQXClick();

private:
    void refresh(const QString& select = QString());
    void showCurrent();
    QString m_yhbh; // the user being edited; empty for a new one
};
