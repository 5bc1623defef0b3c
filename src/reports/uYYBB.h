#pragma once

#include "reports/Reports.h"

#include <QDialog>

class QChart;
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

    // Sizes the columns to what they show, so the row fits the screen without cutting a figure.
    void fitColumns();
    // A period's label on the chart's axis: MM-dd for a day, yyyy-MM for a month, yyyy for a year.
    static QString axisLabel(const QString& key, Reports::Period period);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void labelAxis(QChart* chart = nullptr); // the one shown unless given
    void applyWidths();
    Reports::TableModel* m_model;
    QList<int> m_widths; // each column's widest text, without margins
    int m_labelStep = 0; // the axis names every n-th period
};
