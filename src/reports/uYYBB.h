#pragma once

#include "reports/Reports.h"

#include <QDialog>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace Reports
{
class TableModel;
}

// 营业报表: takings by day, month or year, with a bar chart by day and a line by month.
class TfrmYYBB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmYYBB(QWidget* parent = nullptr);
    ~TfrmYYBB() override;

    QComboBox* cbbTJFS; // 按日 / 按月 / 按年
    QDateEdit* dtBegin;
    QDateEdit* dtEnd;
    QPushButton* btnSS;
    QPushButton* btnPrint;
    QPushButton* btnDC;
    QPushButton* btnTC;
    QTableView* cxGrid1;
    QChartView* chtYY;

    void btnSSClick();
    void btnPrintClick();
    void btnDCClick();
    // Draws the chart from the table shown: bars for days, a line for months and years.
    void redrawChart();
    const Reports::Table& table() const;
    Reports::Period period() const;
    QString printHtml() const;
    // The chart as an image for the printed page; empty without rows.
    QString chartHtml() const;

private:
    Reports::TableModel* m_model;
};
