/*
 * Shows the saved versions of one order's estimate and lets the user print one or record who
 * signed the latest. The upper grid lists the versions, and its current row decides which lines
 * the lower grid shows and which version is printed. Confirming goes by the latest version
 * instead, whatever row is selected. After a confirmation everything is loaded again, so the
 * status text, the button and both grids follow the database.
 */
#include "orders/uBJ.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "orders/Estimates.h"
#include "orders/OrderReport.h"
#include "orders/ReportPrint.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The widgets and datasets are children of the dialog and are deleted with it. The order number
// and customer are copied and stay fixed for its lifetime.
TfrmBJ::TfrmBJ(const QString& zdbh, const QString& customer, QWidget* parent)
    : QDialog(parent)
    , qryBJ(new DataSet(this))
    , qryBJL(new DataSet(this))
    , m_zdbh(zdbh)
    , m_customer(customer)
{
    setObjectName(QStringLiteral("TfrmBJ"));
    setWindowTitle(QStringLiteral("报价单 %1").arg(zdbh));
    qryBJ->setObjectName(QStringLiteral("qryBJ"));
    qryBJ->setTable(QStringLiteral("BJ"));
    qryBJL->setObjectName(QStringLiteral("qryBJL"));
    qryBJL->setTable(QStringLiteral("BJL"));
    lblZT = new QLabel(this);
    lblZT->setObjectName(QStringLiteral("lblZT"));
    QFont bold = lblZT->font();
    bold.setBold(true);
    lblZT->setFont(bold);
    grdBB = new QTableView(this);
    grdBB->setObjectName(QStringLiteral("grdBB"));
    setUpReadOnlyGrid(grdBB, qryBJ->model());
    grdBB->setMaximumHeight(150);
    grdBJL = new QTableView(this);
    grdBJL->setObjectName(QStringLiteral("grdBJL"));
    setUpReadOnlyGrid(grdBJL, qryBJL->model());
    btnQR = new QPushButton(QStringLiteral("客户确认(&Q)"), this);
    btnQR->setObjectName(QStringLiteral("btnQR"));
    btnQR->setToolTip(QStringLiteral("客户在最新一版报价单上签字后点这里"));
    btnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter pressed in a
    // grid could then set off a confirmation or a printout.
    for (QPushButton* b : { btnQR, btnPrint, btnClose })
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnQR);
    buttons->addWidget(btnPrint);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addWidget(lblZT);
    auto* versions = new QLabel(QStringLiteral("各版报价（选中一版查看或打印）"), this);
    versions->setObjectName(QStringLiteral("lblgrdBB"));
    versions->setBuddy(grdBB);
    root->addWidget(versions);
    root->addWidget(grdBB);
    root->addWidget(grdBJL, 1);
    root->addLayout(buttons);
    connect(btnQR, &QPushButton::clicked, this, &TfrmBJ::btnQRClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmBJ::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Moving through the versions refreshes the lines below without a further click.
    connect(qryBJ, &DataSet::currentChanged, this, &TfrmBJ::showLines);
    KeyFilter::install(this, KeyFilter::Mode::List);
    // Comes after the widgets and connections, because it fills the label, the button and both
    // grids.
    load();
    resize(900, 560);
}

// Returns 0 when no version is selected. showLines passes that on to its query, and printing stops
// on it.
int TfrmBJ::chosenRevision() const
{
    return qryBJ->currentRow() >= 0 ? qryBJ->value(QStringLiteral("BB")).toInt() : 0;
}

// If the state cannot be read, the message is shown and the dialog keeps what it displayed before.
void TfrmBJ::load()
{
    Orders::EstimateState state;
    QString why;
    if (!Orders::estimateState(m_zdbh, &state, &why)) {
        Messages::show(why);
        return;
    }
    lblZT->setText(Orders::estimateText(state));
    // Confirming is offered only for an estimate whose latest version is still unsigned, so the
    // button goes grey once a signature is recorded.
    btnQR->setEnabled(state.isEstimate() && !state.latestSigned());
    // Newest version first, as that is the one a customer is asked to sign.
    OpenQuery(*qryBJ,
        QStringLiteral("SELECT BB, BJSJ, YHMC, HJJE, QRR, QRSJ FROM BJ WHERE ZDBH=? ORDER BY BB DESC"), { m_zdbh });
    const QList<QPair<const char*, const char*>> captions = { { "BB", "版本" }, { "BJSJ", "报价时间" },
        { "YHMC", "报价人" }, { "HJJE", "合计金额" }, { "QRR", "确认人" }, { "QRSJ", "确认时间" } };
    for (const auto& [f, c] : captions)
        qryBJ->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    grdBB->horizontalHeader()->setStretchLastSection(true);
    // Called directly, so the lines are filled, or emptied, even if opening the versions did not
    // announce a new current row.
    showLines();
}

// Reads the lines stored with the version in BJL, not those of the order, so an older version
// keeps showing what it offered.
void TfrmBJ::showLines()
{
    OpenQuery(*qryBJL,
        QStringLiteral("SELECT XMBH, XMMC, GG, DWMC, SL, DJ, ZKL, JE, BZ FROM BJL WHERE ZDBH=? AND BB=? ORDER BY ID"),
        { m_zdbh, chosenRevision() });
    const QList<QPair<const char*, const char*>> captions
        = { { "XMBH", "项目编号" }, { "XMMC", "项目名称" }, { "GG", "规格" }, { "DWMC", "单位" }, { "SL", "数量" },
              { "DJ", "单价" }, { "ZKL", "折扣率" }, { "JE", "金额" }, { "BZ", "备注" } };
    for (const auto& [f, c] : captions)
        qryBJL->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    // Column 1 is XMMC, the second field of the SELECT above; reordering the fields means changing
    // this number.
    grdBJL->setColumnWidth(1, 220);
    grdBJL->horizontalHeader()->setStretchLastSection(true);
}

// The state is read again, because the order may have changed since the dialog was loaded.
void TfrmBJ::btnQRClick()
{
    Orders::EstimateState state;
    QString why;
    if (!Orders::estimateState(m_zdbh, &state, &why) || !state.isEstimate()) {
        // An empty `why` means the state was read but the order is not an estimate; otherwise the
        // read itself failed.
        Messages::show(why.isEmpty() ? QStringLiteral("此维修单不是报价单") : why);
        return;
    }
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("dlgQR"));
    ask.setWindowTitle(QStringLiteral("客户确认"));
    ask.setLabelText(QStringLiteral("报价单第%1版由谁签字确认？").arg(state.latest));
    // The customer's name is only a proposal and can be overwritten, for instance when somebody
    // else signs.
    ask.setTextValue(m_customer);
    if (ask.exec() != QDialog::Accepted)
        return;
    // Passes the version number named in the question, so the signature belongs to the version the
    // user was asked about.
    if (!Orders::confirmEstimate(m_zdbh, state.latest, ask.textValue(), &why)) {
        Messages::show(why);
        return;
    }
    load();
}

// Checks the version, the template and the data before it looks for a printer, so a failure in any
// of them ends with no page sent.
void TfrmBJ::btnPrintClick()
{
    const int revision = chosenRevision();
    if (revision <= 0)
        return;
    QString why;
    const QString templ = Orders::estimateTemplate(&why);
    if (templ.isEmpty()) {
        Messages::show(QStringLiteral("报价单模板不能使用：") + why);
        return;
    }
    Report::Engine engine = Report::orderEngine();
    // The engine must hold the data of the chosen version before render, which fills the template
    // from it.
    if (!Orders::setEstimateData(engine, m_zdbh, revision, &why)) {
        Messages::show(why);
        return;
    }
    const Report::Result sheet = engine.render(templ);
    std::unique_ptr<QPrinter> printer = ReportPrint::defaultPrinter();
    // The suggested file name carries the version: version 2 of WX_202101290001 gives
    // "BJD_WX_202101290001_2.pdf", so the versions do not overwrite each other. `sheet` stays
    // alive during the call, as preview returns only when its window is closed.
    if (!printer) {
        // No printer: the estimate can still be looked at and kept as a PDF.
        ReportPrint::preview(sheet.html, sheet.page, QStringLiteral("BJD_%1_%2.pdf").arg(m_zdbh).arg(revision), this,
            QStringLiteral("报价单打印预览"));
        return;
    }
    // The page setup comes from the rendered template and must be on the printer before painting,
    // which takes its page size from there.
    ReportPrint::applyPageSetup(printer.get(), sheet.page);
    if (!ReportPrint::paintPages(sheet.html, printer.get()))
        Messages::show(QStringLiteral("打印失败：打印机“%1”无法打开。").arg(printer->printerName()));
}
