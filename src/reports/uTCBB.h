#pragma once

#include "reports/Commission.h"

#include <QDate>
#include <QDialog>

class DataSet;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;
class TfrmDataM;

namespace Reports
{
class TableModel;
}

// 技师提成: a month's commission per technician and each technician's statement.
class TfrmTCBB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTCBB(QWidget* parent = nullptr);
    ~TfrmTCBB() override;

    QComboBox* cbbTCJS; // 提成基数: every order, or the collected ones
    QDateEdit* dtYF; // the month
    QPushButton* btnSS;
    QPushButton* btnTCGZ;
    QPushButton* btnJSFP;
    QPushButton* btnPrint;
    QPushButton* btnDC;
    QPushButton* btnTC;
    QTableView* cxGrid1; // technicians
    QTableView* cxGrid2; // the selected technician's lines

    void btnSSClick();
    void btnTCGZClick();
    void btnJSFPClick();
    void btnPrintClick();
    Reports::TableModel* summaryModel() const { return m_summary; }
    Reports::TableModel* statementModel() const { return m_statement; }
    QString currentYGBH() const;

private:
    void showStatement();
    QDate first() const;
    QDate last() const;

    Reports::TableModel* m_summary;
    Reports::TableModel* m_statement;
    QVector<Commission::Part> m_parts; // the month's, read once
};

// 分配技师: the technicians of each line of one order and their shares.
class TfrmJSFP : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmJSFP(QWidget* parent = nullptr);

    QLineEdit* edtZDBH;
    QPushButton* btnCX; // 查找
    QTableView* cxGridMX; // the order's lines
    QComboBox* cbbJS1;
    QLineEdit* edtFE1;
    QComboBox* cbbJS2;
    QLineEdit* edtFE2;
    QComboBox* cbbJS3;
    QLineEdit* edtFE3;
    QPushButton* btnSave;
    QPushButton* btnClose;

    void btnCXClick();
    void btnSaveClick();

private:
    void showLine();
    qint64 currentLine() const;

    QVector<QPair<QString, QString>> m_staff; // code, name
    QVector<QComboBox*> m_who;
    QVector<QLineEdit*> m_share;
    DataSet* m_lines;
};
