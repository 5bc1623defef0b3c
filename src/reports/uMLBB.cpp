/*
 * Shows the margin of a range of dates in one grid, grouped by order, item type, day or month. The
 * constructor sets the range and grouping and runs the first query; later queries come from the
 * button or from a change of grouping. btnSSClick passes the dates and by() to Margin::margin and
 * hands the result to the model, which printing and table() then read.
 */
#include "reports/uMLBB.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "reports/ReportModel.h"
#include "ui/RightsUi.h"
#include "ui/Controls.h"
#include "ui/GridExport.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

TfrmMLBB::TfrmMLBB(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_model(new Reports::TableModel(this))
{
    setObjectName(QStringLiteral("TfrmMLBB"));
    setWindowTitle(QStringLiteral("毛利分析"));

    auto* lblTJFS = new QLabel(QStringLiteral("统计方式"), this);
    lblTJFS->setObjectName(QStringLiteral("lblTJFS"));
    cbbTJFS = new QComboBox(this);
    cbbTJFS->setObjectName(QStringLiteral("cbbTJFS"));
    cbbTJFS->addItems({ QStringLiteral("按维修单"), QStringLiteral("按项目类型"), QStringLiteral("按日"),
        QStringLiteral("按月") });
    // Starts on 按项目类型. The box is connected further down, so this does not yet run a query, for
    // which the dates are still missing.
    cbbTJFS->setCurrentIndex(1);
    auto* lblRQ = new QLabel(QStringLiteral("维修日期"), this);
    lblRQ->setObjectName(QStringLiteral("lblRQ"));
    dtBegin = Controls::dateEdit(this, "dtBegin");
    auto* lblTo = new QLabel(QStringLiteral("-"), this);
    dtEnd = Controls::dateEdit(this, "dtEnd");
    btnSS = Controls::button(this, "btnSS", QStringLiteral("查询"));
    btnSS->setDefault(true);
    btnPrint = Controls::button(this, "btnPrint", QStringLiteral("打印"));
    btnDC = Controls::button(this, "btnDC", QStringLiteral("导出"));
    btnTC = Controls::button(this, "btnTC", QStringLiteral("退出"));
    lblSM = new QLabel(QStringLiteral("毛利 = 有成本的明细金额 − 成本（出库时记下的成本价 × 数量）；"
                                      "没有成本的明细（如服务项目）只计数和金额，不计入毛利。"),
        this);
    lblSM->setObjectName(QStringLiteral("lblSM"));
    lblSM->setWordWrap(true);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, m_model);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(80);

    auto* filters = new QHBoxLayout;
    filters->addWidget(lblTJFS);
    filters->addWidget(cbbTJFS);
    filters->addSpacing(12);
    filters->addWidget(lblRQ);
    filters->addWidget(dtBegin);
    filters->addWidget(lblTo);
    filters->addWidget(dtEnd);
    filters->addSpacing(12);
    for (QPushButton* b : { btnSS, btnPrint, btnDC, btnTC })
        filters->addWidget(b);
    filters->addStretch(1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(filters);
    root->addWidget(lblSM);
    root->addWidget(cxGrid1, 1);

    connect(btnSS, &QPushButton::clicked, this, &TfrmMLBB::btnSSClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMLBB::btnPrintClick);
    applyRight(btnDC, Rights::Action::Export);
    connect(btnDC, &QPushButton::clicked, this, [this] { GridExport::run(cxGrid1); });
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // A new grouping queries at once, through the same slot as the button and so with the same
    // check of the dates.
    connect(cbbTJFS, &QComboBox::currentIndexChanged, this, &TfrmMLBB::btnSSClick);
    KeyFilter::install(this);

    const QDate today = Clock::today();
    // The range starts as the current month so far: on 15 March it runs from 1 to 15 March.
    dtBegin->setDate(QDate(today.year(), today.month(), 1));
    dtEnd->setDate(today);
    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Comes last because the query needs the dates, the grouping, the grid and the model.
    btnSSClick();
}

TfrmMLBB::~TfrmMLBB() = default;

Margin::By TfrmMLBB::by() const
{
    // The cases follow the order of the entries in cbbTJFS, so a new or moved entry must be
    // matched here. Index 1, and -1 for no choice, fall to the item type.
    switch (cbbTJFS->currentIndex()) {
    case 0:
        return Margin::By::Order;
    case 2:
        return Margin::By::Day;
    case 3:
        return Margin::By::Month;
    default:
        return Margin::By::ItemType;
    }
}

const Reports::Table& TfrmMLBB::table() const
{
    // The window keeps no copy of the result; the model's table is what the grid, the printout and
    // callers share.
    return m_model->table();
}

void TfrmMLBB::btnSSClick()
{
    // Dates out of order end the query here, and the grid keeps its last result.
    if (!Controls::datesInOrder(dtBegin, dtEnd))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Filled as a local, so a failed query does not disturb the table on screen.
    Reports::Table t;
    QString error;
    const bool ok = Margin::margin(dtBegin->date(), dtEnd->date(), by(), &t, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messages::show(error);
        return;
    }
    Reports::showTable(cxGrid1, m_model, t);
}

void TfrmMLBB::btnPrintClick()
{
    Report::PageSetup page;
    page.landscape = true;
    // Prints the table the model already holds, without querying again; the line under the title
    // names the range and the grouping.
    Reports::preview(windowTitle(),
        Reports::tableHtml(windowTitle(),
            QStringLiteral("%1 至 %2（%3）")
                .arg(dtBegin->date().toString(QStringLiteral("yyyy-MM-dd")),
                    dtEnd->date().toString(QStringLiteral("yyyy-MM-dd")), cbbTJFS->currentText()),
            m_model->table()),
        page, QStringLiteral("毛利分析_%1.pdf").arg(Clock::today().toString(QStringLiteral("yyyyMMdd"))), this);
}
