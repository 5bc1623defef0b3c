#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Data backup: where backups go and how many are kept, the backups made so far, a backup on demand,
// and restoring one of them (or any chosen file) in place of the current data.
class TfrmBF : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBF(QWidget* parent = nullptr);

    QLineEdit* edtFolder = nullptr;
    QPushButton* btnFolder = nullptr;
    QLineEdit* edtFolder2 = nullptr; // the second destination
    QPushButton* btnFolder2 = nullptr;
    QSpinBox* spnDaily = nullptr; // automatic backups kept by age: days, weeks, months
    QSpinBox* spnWeekly = nullptr;
    QSpinBox* spnMonthly = nullptr;
    QLabel* lblSecond = nullptr; // the second destination missing: said in red
    QPushButton* btnSave = nullptr;
    QLabel* lblLast = nullptr;
    QLabel* lblData = nullptr; // where the data is: the file, or the server and its database
    QTableWidget* grdBackups = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnRestoreFile = nullptr;
    QPushButton* btnDelete = nullptr; // 删除所选备份: manual and kept copies stay until the owner deletes them
    QPushButton* btnTC = nullptr;
    QCheckBox* chkFWQ = nullptr; // on a server: this PC makes the server's daily backup

    void FormCreate();
    void btnFolderClick();
    void btnFolder2Click();
    void btnSaveClick();
    void btnBackupClick();
    void btnRestoreClick();
    void btnRestoreFileClick();
    void btnDeleteClick();

    // Asks for a folder or a backup file; tests answer in place of the file dialogs.
    static std::function<QString(QWidget*, const QString&)> chooseFolder;
    static std::function<QString(QWidget*, const QString&)> chooseFile;

private:
    void refresh();
    bool restoreFrom(const QString& path);
    bool restoreServerFrom(const QString& path);
    void chkFWQClick(bool on);
    bool saveWhenChanged();
};
