/*
 * Shows takings by day, month or year as a grid with a chart below it, and prints or exports them.
 * A reading runs through btnSSClick, which puts the result into m_model; the column widths, the
 * chart and the printed page are then all made from that table. The text widths are measured once
 * per reading and kept in m_widths, so a resize only shares out the margins again. The chart is
 * rebuilt for each reading, while its axis labels are also thinned out or filled in when the plot
 * changes width.
 */
#include "orders/ReportPrint.h"
#include "reports/uYYBB.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "reports/ReportModel.h"
#include "ui/RightsUi.h"
#include "ui/Controls.h"
#include "ui/GridExport.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsScene>
#include <QPainter>
#include <algorithm>
#include <QCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QPointer>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QValueAxis>

using Reports::Period;

TfrmYYBB::TfrmYYBB(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_model(new Reports::TableModel(this))
{
    setObjectName(QStringLiteral("TfrmYYBB"));
    setWindowTitle(QStringLiteral("营业报表"));

    auto* lblTJFS = new QLabel(QStringLiteral("统计方式"), this);
    lblTJFS->setObjectName(QStringLiteral("lblTJFS"));
    cbbTJFS = new QComboBox(this);
    cbbTJFS->setObjectName(QStringLiteral("cbbTJFS"));
    // Filling an empty combo box selects its first entry. The signal is connected further down, so
    // this does not start a reading before the grid and the dates exist.
    cbbTJFS->addItems({ QStringLiteral("按日"), QStringLiteral("按月"), QStringLiteral("按年") });
    auto* lblRQ = new QLabel(QStringLiteral("日期"), this);
    lblRQ->setObjectName(QStringLiteral("lblRQ"));
    dtBegin = Controls::dateEdit(this, "dtBegin");
    auto* lblTo = new QLabel(QStringLiteral("-"), this);
    lblTo->setObjectName(QStringLiteral("lblTo"));
    dtEnd = Controls::dateEdit(this, "dtEnd");
    btnSS = Controls::button(this, "btnSS", QStringLiteral("查询"));
    btnSS->setDefault(true);
    btnPrint = Controls::button(this, "btnPrint", QStringLiteral("打印"));
    btnDC = Controls::button(this, "btnDC", QStringLiteral("导出"));
    btnTC = Controls::button(this, "btnTC", QStringLiteral("退出"));

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, m_model);
    // A section cannot be made narrower than this minimum. The low value lets applyWidths give a
    // column of short figures the width it worked out.
    cxGrid1->horizontalHeader()->setMinimumSectionSize(24);

    chtYY = new QChartView(this);
    chtYY->setObjectName(QStringLiteral("chtYY"));
    chtYY->setRenderHint(QPainter::Antialiasing);
    chtYY->setMinimumHeight(220);

    auto* filters = new QHBoxLayout;
    filters->addWidget(lblTJFS);
    filters->addWidget(cbbTJFS);
    filters->addSpacing(12);
    filters->addWidget(lblRQ);
    filters->addWidget(dtBegin);
    filters->addWidget(lblTo);
    filters->addWidget(dtEnd);
    filters->addSpacing(12);
    filters->addWidget(btnSS);
    filters->addWidget(btnPrint);
    filters->addWidget(btnDC);
    filters->addWidget(btnTC);
    filters->addStretch(1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splYY"));
    split->addWidget(cxGrid1);
    split->addWidget(chtYY);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* root = new QVBoxLayout(this);
    root->addLayout(filters);
    root->addWidget(split, 1);

    connect(btnSS, &QPushButton::clicked, this, &TfrmYYBB::btnSSClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmYYBB::btnPrintClick);
    applyRight(btnDC, Rights::Action::Export);
    connect(btnDC, &QPushButton::clicked, this, &TfrmYYBB::btnDCClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // A new grouping regroups at once; a month or year starts from the first of the range.
    connect(cbbTJFS, &QComboBox::currentIndexChanged, this, [this] {
        // A short range would give only a point or two in the new grouping, so its start is moved
        // back. From 1 May to 17 May is 16 days, under 60, so months start at 1 January of this
        // year. Years start four years earlier, which makes five with the current one. A longer
        // range is kept, and going back to days changes no date.
        const QDate today = Clock::today();
        if (period() == Period::Month && dtBegin->date().daysTo(dtEnd->date()) < 60)
            dtBegin->setDate(QDate(today.year(), 1, 1));
        else if (period() == Period::Year && dtBegin->date().daysTo(dtEnd->date()) < 400)
            dtBegin->setDate(QDate(today.year() - 4, 1, 1));
        btnSSClick();
    });
    KeyFilter::install(this);

    const QDate today = Clock::today();
    dtBegin->setDate(QDate(today.year(), today.month(), 1));
    dtEnd->setDate(today);
    resize(1100, 680);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The date boxes have no handler of their own, so setting them above read nothing; this is the
    // first reading.
    btnSSClick();
}

TfrmYYBB::~TfrmYYBB()
{
    ReportPrint::setPicture(QStringLiteral("yybb-chart"), {}); // the chart it draws goes with the window
}

Period TfrmYYBB::period() const
{
    // The cases follow the order in which the constructor adds the entries. Days also stand for no
    // selection, index -1.
    switch (cbbTJFS->currentIndex()) {
    case 1:
        return Period::Month;
    case 2:
        return Period::Year;
    default:
        return Period::Day;
    }
}

const Reports::Table& TfrmYYBB::table() const
{
    return m_model->table();
}

void TfrmYYBB::btnSSClick()
{
    // With the dates out of order nothing is read, and the grid and chart keep what they show.
    if (!Controls::datesInOrder(dtBegin, dtEnd))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Reports::Table t;
    QString error;
    const bool ok = Reports::takings(dtBegin->date(), dtEnd->date(), period(), &t, &error);
    // Restored before the error is shown, or the wait cursor would lie over the message box.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messages::show(error);
        return;
    }
    // The table goes in first, as fitColumns and redrawChart take their figures from the model and
    // not from t.
    m_model->setTable(t);
    fitColumns();
    redrawChart();
}

void TfrmYYBB::fitColumns()
{
    // Each column as wide as its widest figure or its caption: every row counts, the bold total too, so
    // no figure is cut. Measured once per reading; the margins follow the grid's width.
    cxGrid1->ensurePolished();
    QHeaderView* header = cxGrid1->horizontalHeader();
    header->ensurePolished();
    const QFontMetrics captionMetrics = header->fontMetrics();
    QFont bold = cxGrid1->font();
    bold.setBold(true);
    const QFontMetrics plain = cxGrid1->fontMetrics();
    const QFontMetrics strong(bold);
    const int rows = m_model->rowCount();
    // Rows count from 0, so the number of data rows is also the index of the total below them: 31
    // days fill rows 0 to 30 and the total is row 31. Without a total row the loop never reaches
    // this index and everything is measured in the plain font.
    const int totalRow = int(m_model->table().rows.size()); // the model's last row, when it has one
    m_widths.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int width = captionMetrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < rows; ++r) {
            const QString text = m_model->index(r, c).data().toString();
            width = std::max(width, (r == totalRow ? strong : plain).horizontalAdvance(text));
        }
        m_widths << width;
    }
    applyWidths();
}

void TfrmYYBB::applyWidths()
{
    // A resize can arrive before the first measurement, when there are no widths to apply. The
    // sizes must also agree because the loop below uses one index for both widths and columns.
    if (m_widths.size() != m_model->columnCount())
        return;
    // Room either side of each figure; a shop with many payment methods gets less of it, so the whole row
    // still shows at 1366 px. Past that the grid scrolls rather than cut a figure.
    const int frame = cxGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cxGrid1) + 1;
    const int least = 2 * std::max(frame, 2);
    int content = 0;
    for (int w : m_widths)
        content += w;
    const int room = cxGrid1->viewport()->width();
    // The space left over is shared equally, within limits. With a frame of 3 the limits are 6 and
    // 14: ten columns with 900 px of text in a 1000 px view get 10 each and fill it exactly. With
    // 980 px of text the share would be 2, so it is raised to 6 and the grid scrolls. With 500 px
    // it would be 50, so it is cut to 14 and the rest stays empty.
    const int margin = std::clamp(m_widths.isEmpty() ? 0 : (room - content) / int(m_widths.size()), least, 2 * (frame + 4));
    QHeaderView* header = cxGrid1->horizontalHeader();
    for (int c = 0; c < m_widths.size(); ++c)
        header->resizeSection(c, m_widths[c] + margin);
}

void TfrmYYBB::redrawChart()
{
    const Reports::Table& t = m_model->table();
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignTop);
    const int total = t.column(QStringLiteral("HJJE"));
    const int received = t.column(QStringLiteral("SSHJ"));
    const bool days = period() == Period::Day;
    // Amounts are whole numbers of ten-thousandths of a yuan, so 1234500 is drawn as 123.45. The
    // rounding of a double matters little here, as it only places a bar or a point.
    auto yuan = [](const QVariant& raw) { return double(raw.toLongLong()) / 10000.0; };
    double top = 0;
    // Values, not bar categories: the axis then names only some of the periods when all would overlap.
    auto* axisX = new QCategoryAxis;
    axisX->setObjectName(QStringLiteral("axisX"));
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX->setGridLineVisible(false);
    auto* axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    if (days) {
        chart->setTitle(QStringLiteral("每日营业额"));
        auto* setTotal = new QBarSet(QStringLiteral("合计金额"));
        auto* setReceived = new QBarSet(QStringLiteral("实收合计"));
        for (const auto& row : t.rows) {
            *setTotal << yuan(row.value(total));
            *setReceived << yuan(row.value(received));
            top = std::max({ top, yuan(row.value(total)), yuan(row.value(received)) });
        }
        auto* series = new QBarSeries;
        series->append(setTotal);
        series->append(setReceived);
        chart->addSeries(series);
        // A series can be attached to an axis only once it belongs to the chart, so addSeries has
        // to come first here and in the loop for lines.
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    } else {
        chart->setTitle(period() == Period::Month ? QStringLiteral("每月营业额") : QStringLiteral("每年营业额"));
        auto* lineTotal = new QLineSeries;
        lineTotal->setName(QStringLiteral("合计金额"));
        auto* lineReceived = new QLineSeries;
        lineReceived->setName(QStringLiteral("实收合计"));
        // The row number is the x value, which is also where a bar set places its bars. That lets
        // both kinds of chart share one axis range and one way of labelling.
        for (int i = 0; i < t.rows.size(); ++i) {
            lineTotal->append(i, yuan(t.rows[i].value(total)));
            lineReceived->append(i, yuan(t.rows[i].value(received)));
            top = std::max({ top, yuan(t.rows[i].value(total)), yuan(t.rows[i].value(received)) });
        }
        lineTotal->setPointsVisible(true);
        lineReceived->setPointsVisible(true);
        for (QLineSeries* s : { lineTotal, lineReceived }) {
            chart->addSeries(s);
            s->attachAxis(axisX);
            s->attachAxis(axisY);
        }
    }
    // A tenth of headroom keeps the highest bar off the edge: a top of 900 asks for 990, which the
    // next call rounds to even ticks. With nothing above zero a fixed 100 avoids an axis of no
    // height.
    axisY->setRange(0, top > 0 ? top * 1.1 : 100);
    axisY->applyNiceNumbers();
    // Three periods give -0.5 to 2.5, so the first and last bars are not cut in half. With no rows
    // the count is taken as 1, which keeps the range from being empty.
    axisX->setRange(-0.5, std::max<qsizetype>(t.rows.size(), 1) - 0.5); // each period centred on its value
    // Labelled before it is shown, so a page printed at once has them too.
    m_labelStep = 0;
    // The chart is passed in because the view still holds the old one. A step of 0 never equals a
    // computed one, so the labels are sure to be made.
    labelAxis(chart);
    // setChart hands the previous chart back to the caller, so it is fetched before the swap and
    // deleted after it, along with its series and axes.
    QChart* old = chtYY->chart();
    chtYY->setChart(chart);
    delete old;
    // A wider or narrower plot names more or fewer periods; queued, as the chart is then in its layout.
    connect(chart, &QChart::plotAreaChanged, this, [this] { labelAxis(); }, Qt::QueuedConnection);
}

QString TfrmYYBB::axisLabel(const QString& key, Period period)
{
    // Keys are yyyy-MM-dd, yyyy-MM or yyyy; a day drops its year, the range names it.
    return period == Period::Day ? key.mid(5) : key;
}

void TfrmYYBB::labelAxis(QChart* chart)
{
    if (!chart)
        chart = chtYY->chart();
    // value(0) gives null on an empty list, and the cast gives null for another kind of axis, so a
    // chart not built by redrawChart is left alone.
    auto* axisX = chart ? qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0)) : nullptr;
    if (!axisX)
        return;
    const Reports::Table& t = m_model->table();
    // Every n-th period, n chosen so the labels keep a gap between them across the plot's width; until the
    // chart is laid out, the view's width less the value axis stands for it.
    int step = 1;
    if (!t.rows.isEmpty()) {
        const QFontMetrics metrics(axisX->labelsFont());
        // The first label can stand for the rest, as the keys of one grouping have the same
        // length; 16 px is the gap.
        const int labelWidth = metrics.horizontalAdvance(axisLabel(t.rows.first().value(0).toString(), period())) + 16;
        const qreal plot = chart->plotArea().width() > 1 && chart == chtYY->chart() ? chart->plotArea().width()
                                                                                  : chtYY->width() - 160;
        // For 31 days, a plot of 640 px and labels of 50 px with their gap, 640 * 31 / 32 = 620 px
        // hold 12 labels. The step is 31 / 12 rounded up, which is 3, so rows 0, 3 and so on to 30
        // are named, 11 in all. At least one label is assumed to fit, which also avoids a division
        // by zero.
        const int fit = std::max(1, int(plot * t.rows.size() / (t.rows.size() + 1) / labelWidth));
        step = (int(t.rows.size()) + fit - 1) / fit;
    }
    if (step == m_labelStep && axisX->count() > 0)
        return; // unchanged: relabelling would lay the chart out again
    m_labelStep = step;
    // The old labels must go first: a category axis takes each label once and wants rising values.
    // categoriesLabels returns a copy, so removing while looping does not disturb the loop.
    for (const QString& label : axisX->categoriesLabels())
        axisX->remove(label);
    for (int i = 0; i < t.rows.size(); i += step)
        axisX->append(axisLabel(t.rows[i].value(0).toString(), period()), i);
}

void TfrmYYBB::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The texts are the same after a resize, so only the margins are worked out again, without
    // measuring every cell.
    applyWidths();
}

QString TfrmYYBB::chartHtml() const
{
    QChart* chart = chtYY->chart();
    if (!chart || !chart->scene() || m_model->table().rows.isEmpty())
        return {};
    const QRectF source = chart->sceneBoundingRect();
    // The height is divided by the width below, so a chart not yet laid out is left off the page.
    if (source.width() < 1 || source.height() < 1)
        return {};
    // Drawn by the page's painter, not as pixels: the printer or the PDF draws its bars, lines and labels
    // at its own resolution.
    const int width = 1000;
    // Keeps the chart's proportions within limits: 1100 by 440 becomes 1000 by 400, while 1000 by
    // 700 would be 700 high and is held to 450. Past a limit the picture is stretched to its box,
    // as render ignores the aspect ratio.
    const int height = std::clamp(int(width * source.height() / source.width()), 200, 450);
    // The function registered here runs later, when a page is painted. The guarded pointer turns
    // null if the view has gone by then, and nothing is drawn. The name must match the one in the
    // img tag below, and the destructor clears it.
    QPointer<QChartView> view = chtYY;
    ReportPrint::setPicture(QStringLiteral("yybb-chart"), [view, source](QPainter* painter, const QRectF& box) {
        if (view && view->chart() && view->chart()->scene()) {
            painter->setRenderHint(QPainter::Antialiasing);
            view->chart()->scene()->render(painter, box, source, Qt::IgnoreAspectRatio);
        }
    });
    return QStringLiteral("<p align=\"center\"><img src=\"picture:yybb-chart\" width=\"%1\" height=\"%2\"></p>")
        .arg(width)
        .arg(height);
}

QString TfrmYYBB::printHtml() const
{
    return Reports::tableHtml(windowTitle(),
        QStringLiteral("%1 至 %2（%3）")
            .arg(dtBegin->date().toString(QStringLiteral("yyyy-MM-dd")),
                dtEnd->date().toString(QStringLiteral("yyyy-MM-dd")), cbbTJFS->currentText()),
        m_model->table(), chartHtml());
}

void TfrmYYBB::btnPrintClick()
{
    Report::PageSetup page;
    // The table has a column for each payment method, so the page is laid on its side.
    page.landscape = true;
    Reports::preview(windowTitle(), printHtml(), page,
        QStringLiteral("营业报表_%1.pdf").arg(Clock::today().toString(QStringLiteral("yyyyMMdd"))), this);
}

void TfrmYYBB::btnDCClick()
{
    GridExport::run(cxGrid1);
}
