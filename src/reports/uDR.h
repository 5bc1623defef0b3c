#pragma once

#include "reports/Import.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;

class ImportPreviewModel;

// 数据导入: customers with their vehicles, or charge items, from an .xlsx or .csv file: choose the file,
// match its columns, preview what each row will do, then import the file in one go.
class TfrmDR : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDR(QWidget* parent = nullptr);
    ~TfrmDR() override;

    // Where the file comes from; tests answer without a file dialog.
    static std::function<QString(QWidget*)> chooseFile;

    QComboBox* cbbLX; // 客户及车辆 / 收费项目
    QLineEdit* edtWJ;
    QPushButton* btnWJ;
    QTableWidget* tblYS; // field -> column of the file
    QRadioButton* rbTG; // duplicates skipped
    QRadioButton* rbGX; // duplicates updated
    QPushButton* btnYL;
    QPushButton* btnDR;
    QPushButton* btnTC;
    QLabel* lblTJ;
    QTableView* cxGrid1;

    void btnWJClick();
    void btnYLClick();
    void btnDRClick();
    // The combo of a field in the mapping table.
    QComboBox* mappingBox(const QString& field) const;
    const Import::Plan& plan() const { return m_plan; }

private:
    Import::Kind kind() const;
    void loadFile(const QString& path);
    void fillMapping();
    void showPlan();

    Sheet::TextRows m_rows; // the file, as text
    QStringList m_header;
    Import::Plan m_plan;
    bool m_planned = false;
    ImportPreviewModel* m_model;
};
