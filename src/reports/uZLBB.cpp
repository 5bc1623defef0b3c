/*
 * Lists what customers owe as of today, sorted by age, and prints either that list or a statement
 * for one customer. btnSSClick reads the table into m_model, and the grid's current row then
 * decides through currentKHBH whose statement is made. The list is turned into HTML straight from
 * the table, while a statement is rendered from a template file with data read afresh. Both end in
 * the same preview.
 */
#include "reports/uZLBB.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "orders/ReportEngine.h"
#include "reports/ReportModel.h"
#include "ui/RightsUi.h"
#include "ui/Controls.h"
#include "ui/GridExport.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

TfrmZLBB::TfrmZLBB(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_model(new Reports::TableModel(this))
{
    setObjectName(QStringLiteral("TfrmZLBB"));
    setWindowTitle(QStringLiteral("应收账龄"));

    lblJZ = new QLabel(this);
    lblJZ->setObjectName(QStringLiteral("lblJZ"));
    btnSS = Controls::button(this, "btnSS", QStringLiteral("刷新"));
    btnDZD = Controls::button(this, "btnDZD", QStringLiteral("打印对账单"));
    btnPrint = Controls::button(this, "btnPrint", QStringLiteral("打印"));
    btnDC = Controls::button(this, "btnDC", QStringLiteral("导出"));
    btnTC = Controls::button(this, "btnTC", QStringLiteral("退出"));

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, m_model);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(80);

    auto* top = new QHBoxLayout;
    top->addWidget(lblJZ);
    top->addSpacing(12);
    top->addWidget(btnSS);
    top->addWidget(btnDZD);
    top->addWidget(btnPrint);
    top->addWidget(btnDC);
    top->addWidget(btnTC);
    top->addStretch(1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(cxGrid1, 1);

    connect(btnSS, &QPushButton::clicked, this, &TfrmZLBB::btnSSClick);
    connect(btnDZD, &QPushButton::clicked, this, &TfrmZLBB::btnDZDClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmZLBB::btnPrintClick);
    applyRight(btnDC, Rights::Action::Export);
    connect(btnDC, &QPushButton::clicked, this, [this] { GridExport::run(cxGrid1); });
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxGrid1, &QTableView::doubleClicked, this, [this] {
        // A double click on a row without a customer, such as a total, is ignored here;
        // btnDZDClick would answer it with a message.
        if (!currentKHBH().isEmpty())
            btnDZDClick();
    });
    // Connected before the first reading so that it sees every reset. It only switches the button
    // off, and btnSSClick switches it on again when there are rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->table().rows.isEmpty())
            btnDZD->setEnabled(false);
    });
    KeyFilter::install(this);

    resize(1000, 620);
    setWindowState(windowState() | Qt::WindowMaximized);
    btnSSClick();
}

TfrmZLBB::~TfrmZLBB() = default;

QString TfrmZLBB::currentKHBH() const
{
    const QModelIndex i = cxGrid1->currentIndex();
    // The model may show a total below the data rows. Its index equals the number of rows, so with
    // 12 customers row 12 is turned away and has no code.
    if (!i.isValid() || i.row() >= m_model->table().rows.size())
        return {};
    return m_model->table().value(i.row(), QStringLiteral("KHBH")).toString();
}

void TfrmZLBB::btnSSClick()
{
    const QDate today = Clock::today();
    lblJZ->setText(QStringLiteral("截至 %1 的欠款（按维修日期计算账龄）").arg(today.toString(QStringLiteral("yyyy-MM-dd"))));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Reports::Table t;
    QString error;
    const bool ok = Reports::aging(today, &t, &error);
    QApplication::restoreOverrideCursor();
    // A failed reading keeps the previous list in the grid, and with it the state of the statement
    // button.
    if (!ok) {
        Messages::show(error);
        return;
    }
    Reports::showTable(cxGrid1, m_model, t);
    btnDZD->setEnabled(!t.rows.isEmpty());
    // Gives the grid a current row, so that a statement can be printed without first clicking a
    // customer.
    if (!t.rows.isEmpty())
        cxGrid1->selectRow(0);
}

void TfrmZLBB::btnDZDClick()
{
    // The three things needed are checked in turn, the customer, the template and the data, and
    // each failure shows its reason and stops before the preview opens.
    const QString khbh = currentKHBH();
    if (khbh.isEmpty()) {
        Messages::show(QStringLiteral("请先选择一个客户"));
        return;
    }
    const QString path = Reports::statementTemplatePath();
    QString text, why;
    // Size-limited and only a regular file: the shop edits this template too.
    if (!Report::readTemplateFile(path, &text, &why)) {
        Messages::show(QStringLiteral("找不到对账单模板：%1\n%2").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    // Starts empty for each statement, so nothing from another customer is left in it.
    // statementData has to fill it before render puts the values into the template text.
    Report::Engine engine;
    QString error;
    if (!Reports::statementData(khbh, Clock::today(), &engine, &error)) {
        Messages::show(error);
        return;
    }
    const Report::Result r = engine.render(text);
    // The page setup comes out of the rendered template, so the template decides the paper, unlike
    // the list below with its fixed landscape page.
    Reports::preview(QStringLiteral("客户对账单"), r.html, r.page,
        QStringLiteral("对账单_%1_%2.pdf").arg(khbh, Clock::today().toString(QStringLiteral("yyyyMMdd"))), this);
}

void TfrmZLBB::btnPrintClick()
{
    Report::PageSetup page;
    page.landscape = true;
    // The label's text serves as the subtitle, so the printed list carries the date set by the
    // last refresh and not the day of printing.
    Reports::preview(windowTitle(),
        Reports::tableHtml(windowTitle(), lblJZ->text(), m_model->table()), page,
        QStringLiteral("应收账龄_%1.pdf").arg(Clock::today().toString(QStringLiteral("yyyyMMdd"))), this);
}
