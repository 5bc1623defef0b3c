/*
 * Lists the purchase orders in an upper grid and the current order's lines in a lower one, where
 * arrived quantities are typed. refresh() loads qryCGDD and picks a row; selecting another row
 * moves qryCGDD, whose currentChanged runs showLines(), which fills grdMX and enables the buttons
 * that suit the order's state. The actions take their order from currentDDBH() and leave the work
 * to PurchaseOrders or to the TfrmCGDDBJ editor. After a success they refresh with the order's
 * number, so that order is current again with its new state.
 */
#include "stock/uCGDD.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/PurchaseOrders.h"
#include "stock/StockLogic.h"
#include "stock/uCGDDBJ.h"
#include "ui/Controls.h"
#include "ui/GridExport.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

// Shared by all windows of this class and empty until it is assigned. Calling an empty
// std::function throws, so btnPrintClick tests it first.
std::function<void(const QString&, const QString&, QWidget*)> TfrmCGDD::printPreview;

namespace
{
// The order must match the header labels and the cells list in showLines(). ColCount has to stay
// last, as it gives the number of columns, 7, and the columns from ColSL on must stay the numeric
// ones, as showLines() aligns them to the right by that.
enum Column { ColXMBH, ColXMMC, ColSL, ColDH, ColWD, ColDJ, ColBC, ColCount };
}

TfrmCGDD::TfrmCGDD(QWidget* parent, const QString& select)
    : QDialog(parent, Controls::ListWindowFlags)
{
    setObjectName(QStringLiteral("TfrmCGDD"));
    setWindowTitle(QStringLiteral("采购订单"));
    KeyFilter::install(this, KeyFilter::Mode::List);
    qryCGDD = new DataSet(this);
    qryCGDD->setObjectName(QStringLiteral("qryCGDD"));
    qryCGDD->setFieldKind(QStringLiteral("HJJE"), Store::Kind::Money);

    grdCGDD = new QTableView(this);
    grdCGDD->setObjectName(QStringLiteral("grdCGDD"));
    // Gives the grid its model, which must happen before selectionModel() is connected further
    // down.
    setUpReadOnlyGrid(grdCGDD, qryCGDD->model());
    setEmptyHint(grdCGDD, QStringLiteral("还没有采购订单。\n点“新增”填写一张，或在“库存预警”中点“生成采购单”，按供应商各生成一张。"));
    const std::pair<const char*, const char*> captions[] = { { "DDBH", "订单编号" }, { "DDRQ", "下单日期" },
        { "GYSMC", "供应商" }, { "ZTMC", "状态" }, { "HJJE", "合计金额" }, { "BZ", "备注" } };
    for (const auto& [f, c] : captions)
        qryCGDD->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));

    grdMX = new QTableWidget(0, ColCount, this);
    grdMX->setObjectName(QStringLiteral("grdMX"));
    grdMX->setHorizontalHeaderLabels({ QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("订购数量"),
        QStringLiteral("已到货"), QStringLiteral("未到货"), QStringLiteral("单价"), QStringLiteral("本次到货") });
    grdMX->verticalHeader()->hide();
    grdMX->horizontalHeader()->setStretchLastSection(true);
    // A cell opens for typing as soon as it becomes current. Which cells accept typing at all is
    // decided by the item flags in showLines().
    grdMX->setEditTriggers(QAbstractItemView::AllEditTriggers);
    GridExport::install(grdMX);
    KeyFilter::setOwnKeys(grdMX, true); // Enter ends the typing in 本次到货

    btnAdd = Controls::button(this, "btnAdd", QStringLiteral("新增"));
    btnEdit = Controls::button(this, "btnEdit", QStringLiteral("修改"));
    btnDH = Controls::button(this, "btnDH", QStringLiteral("到货"));
    btnZF = Controls::button(this, "btnZF", QStringLiteral("作废"));
    btnPrint = Controls::button(this, "btnPrint", QStringLiteral("打印"));
    btnDC = Controls::button(this, "btnDC", QStringLiteral("导出"));
    btnTC = Controls::button(this, "btnTC", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { btnAdd, btnEdit, btnDH, btnZF, btnPrint, btnDC })
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnTC);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grdCGDD);
    auto* lines = new QWidget(split);
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->addWidget(new QLabel(QStringLiteral("订单明细（在“本次到货”中填写这次送到的数量，再点“到货”）"), lines));
    linesLayout->addWidget(grdMX);
    split->addWidget(lines);
    auto* root = new QVBoxLayout(this);
    root->addLayout(buttons);
    root->addWidget(split, 1);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmCGDD::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmCGDD::btnEditClick);
    connect(btnDH, &QPushButton::clicked, this, &TfrmCGDD::btnDHClick);
    connect(btnZF, &QPushButton::clicked, this, &TfrmCGDD::btnZFClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmCGDD::btnPrintClick);
    // Exports the lines of the current order, not the list of orders.
    connect(btnDC, &QPushButton::clicked, this, [this] { GridExport::run(grdMX); });
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    connect(qryCGDD, &DataSet::currentChanged, this, &TfrmCGDD::showLines);
    // refresh() selects the row on which qryCGDD already stands. The comparison stops that from
    // moving the data set again and filling the lines once more.
    connect(grdCGDD->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            if (current.isValid() && current.row() != qryCGDD->currentRow())
                qryCGDD->moveTo(current.row());
        });
    // These two do not depend on the order. The rights of btnEdit, btnDH and btnZF are applied in
    // showLines(), together with the order's state.
    applyRight(btnDC, Rights::Action::Export);
    applyRight(btnAdd, Rights::Action::StockMove);
    resize(1000, 640);
    // Comes last, because it ends in showLines(), which uses the lower grid and the buttons made
    // above.
    refresh(select);
}

void TfrmCGDD::refresh(const QString& select)
{
    using namespace PurchaseOrders;
    // The eight bound values are pairs of state and text, in the order of the four WHENs; a state
    // outside them shows its raw code. ZT is selected a second time unchanged because showLines()
    // compares the code, not the text. The LEFT JOIN keeps an order whose supplier is not in GYS.
    OpenQuery(*qryCGDD,
        QStringLiteral("SELECT D.ID AS ID, D.DDBH AS DDBH, D.DDRQ AS DDRQ, G.GYSMC AS GYSMC, "
                       "CASE D.ZT WHEN ? THEN ? WHEN ? THEN ? WHEN ? THEN ? WHEN ? THEN ? ELSE D.ZT END AS ZTMC, "
                       "D.HJJE AS HJJE, D.BZ AS BZ, D.ZT AS ZT FROM CGDD AS D LEFT JOIN GYS AS G ON G.GYSBH=D.GYSBH "
                       "ORDER BY D.ID DESC"),
        { Ordered, stateText(Ordered), PartlyReceived, stateText(PartlyReceived), Received, stateText(Received),
            Cancelled, stateText(Cancelled) });
    for (const char* hidden : { "ID", "ZT" })
        grdCGDD->setColumnHidden(qryCGDD->fieldIndex(QString::fromLatin1(hidden)), true);
    sizeColumnsToContent(grdCGDD);
    grdCGDD->horizontalHeader()->setStretchLastSection(true);
    // Without a number to select, or when it is not found, the row stays below 0 and qryCGDD keeps
    // the position it has after opening.
    const int row = select.isEmpty() ? -1 : qryCGDD->locate(QStringLiteral("DDBH"), select);
    if (row >= 0)
        qryCGDD->moveTo(row);
    if (qryCGDD->currentRow() >= 0)
        grdCGDD->selectRow(qryCGDD->currentRow());
    // Called directly because the lines can change while the current order stays the same, as
    // after an arrival, and currentChanged cannot be counted on then.
    showLines();
}

QString TfrmCGDD::currentDDBH() const
{
    // An empty result means there is no current order; the callers test for that before they act.
    return qryCGDD->isActive() && qryCGDD->currentRow() >= 0 ? qryCGDD->text(QStringLiteral("DDBH")) : QString();
}

void TfrmCGDD::showLines()
{
    // Without a current order the list stays empty and the state too, so the grid loses its rows
    // and the buttons set below are disabled.
    const QString ddbh = currentDDBH();
    QVector<PurchaseOrders::Outstanding> lines;
    if (!ddbh.isEmpty())
        PurchaseOrders::outstanding(ddbh, &lines);
    const QString zt = ddbh.isEmpty() ? QString() : qryCGDD->text(QStringLiteral("ZT"));
    // Only these two states still expect goods; in any other the lines are for reading only.
    const bool open = zt == PurchaseOrders::Ordered || zt == PurchaseOrders::PartlyReceived;
    grdMX->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const auto& l = lines.at(r);
        // The last cell is filled in advance with what is still to come, so 到货 without any typing
        // receives all of it. With 6 left on one line and 0 on the next, the first offers 6 and
        // the second stays blank.
        const QStringList cells = { l.xmbh, l.xmmc, Stock::quantityText(l.ordered), Stock::quantityText(l.received),
            Stock::quantityText(l.left()), moneyText(l.unitCost),
            open && l.left() > 0 ? Stock::quantityText(l.left()) : QString() };
        for (int c = 0; c < ColCount; ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // An item is editable by default. Setting flags without ItemIsEditable locks every
            // cell except 本次到货 on a line still expecting goods in an open order.
            if (c != ColBC || !open || l.left() <= 0)
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c >= ColSL)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == ColDJ)
                item->setData(Qt::UserRole, l.unitCost.toVariant()); // the exact cost, not the shown one
            grdMX->setItem(r, c, item);
        }
    }
    grdMX->resizeColumnsToContents();
    // A partly received order can still be edited and received, but cancelling is offered only in
    // the state Ordered.
    applyRight(btnEdit, Rights::Action::StockMove, open);
    applyRight(btnDH, Rights::Action::StockMove, open);
    applyRight(btnZF, Rights::Action::StockMove, zt == PurchaseOrders::Ordered);
    btnPrint->setEnabled(!ddbh.isEmpty());
}

void TfrmCGDD::btnAddClick()
{
    // The method is public and can be called without the button, so the right is checked here as
    // well.
    if (!Rights::check(Rights::Action::StockMove))
        return;
    TfrmCGDDBJ editor(this);
    // Only an accepted editor has stored something, so leaving it otherwise does not reload the
    // list. The number makes the new order the current one.
    if (editor.exec() == QDialog::Accepted)
        refresh(editor.number());
}

void TfrmCGDD::btnEditClick()
{
    const QString ddbh = currentDDBH();
    if (ddbh.isEmpty() || !Rights::check(Rights::Action::StockMove))
        return;
    TfrmCGDDBJ editor(this, ddbh);
    if (editor.exec() == QDialog::Accepted)
        refresh(ddbh);
}

void TfrmCGDD::btnDHClick()
{
    const QString ddbh = currentDDBH();
    if (ddbh.isEmpty())
        return;
    // All cells are read and checked before anything is booked, so a bad quantity in a later row
    // does not leave the earlier rows received.
    QVector<Stock::DocLine> arrived;
    for (int r = 0; r < grdMX->rowCount(); ++r) {
        const QString typed = grdMX->item(r, ColBC) ? grdMX->item(r, ColBC)->text().trimmed() : QString();
        // A blank cell means nothing came for that line, so the line is left out.
        if (typed.isEmpty())
            continue;
        qint64 quantity = 0;
        QString why;
        if (!Stock::parseQuantity(typed, &quantity, &why)) {
            // Rows count from 0 and the message from 1: a mistake at r = 2 is reported as 第3行.
            Messages::show(QStringLiteral("第%1行 %2").arg(r + 1).arg(why));
            grdMX->setCurrentCell(r, ColBC);
            return;
        }
        // Read from the item's data, as the cell's text was formatted by moneyText() for display.
        const Money cost = Money::fromVariant(grdMX->item(r, ColDJ)->data(Qt::UserRole));
        arrived.append({ grdMX->item(r, ColXMBH)->text(), quantity, cost, QString() });
    }
    QString cg;
    // When every cell is blank, receive() gets an empty list. If it gives false, the grid is not
    // refilled and the typed quantities remain.
    if (PurchaseOrders::receive(ddbh, arrived, &cg)) {
        Messages::info(QStringLiteral("已按到货入库，采购单 %1").arg(cg));
        refresh(ddbh);
    }
}

void TfrmCGDD::btnZFClick()
{
    const QString ddbh = currentDDBH();
    // The empty test comes first, so without an order no question appears.
    if (ddbh.isEmpty() || !Messages::confirmRisky(windowTitle(), QStringLiteral("确实作废采购订单 %1？").arg(ddbh)))
        return;
    if (PurchaseOrders::cancelOrder(ddbh))
        refresh(ddbh);
}

QString TfrmCGDD::orderHtml() const
{
    const QString ddbh = currentDDBH();
    bool ok = false;
    const QString company = QueryValue(QStringLiteral("SELECT GSMC FROM GS WHERE GSBH='00001'"), {}, &ok).toString();
    QString html = QStringLiteral("<html><body><h2 align=\"center\">%1采购订单</h2>").arg(company.toHtmlEscaped());
    // Texts from the database are escaped, or a < or & in a name would break the page. The four
    // values go into one arg() call, because with chained calls a %2 inside an earlier value would
    // be taken for a placeholder.
    html += QStringLiteral("<p>订单编号：%1　　下单日期：%2　　供应商：%3　　状态：%4</p>")
                .arg(ddbh.toHtmlEscaped(), qryCGDD->text(QStringLiteral("DDRQ")).toHtmlEscaped(),
                    qryCGDD->text(QStringLiteral("GYSMC")).toHtmlEscaped(), qryCGDD->text(QStringLiteral("ZTMC")).toHtmlEscaped());
    html += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
    for (const char* h : { "项目编号", "项目名称", "订购数量", "已到货", "单价", "金额" })
        html += QStringLiteral("<th>%1</th>").arg(QString::fromUtf8(h));
    html += QStringLiteral("</tr>");
    QVector<PurchaseOrders::Outstanding> lines;
    // The lines are read again instead of being taken from grdMX, so quantities typed there for an
    // arrival do not get onto the page.
    PurchaseOrders::outstanding(ddbh, &lines);
    // The amount is worked out from the ordered quantity: a line of 10 with 4 received shows the
    // cost of 10.
    for (const auto& l : lines)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td align=\"right\">%4</td>"
                               "<td align=\"right\">%5</td><td align=\"right\">%6</td></tr>")
                    .arg(l.xmbh.toHtmlEscaped(), l.xmmc.toHtmlEscaped(), Stock::quantityText(l.ordered),
                        Stock::quantityText(l.received), moneyText(l.unitCost),
                        moneyText(costOf(Quantity::fromRaw(l.ordered), l.unitCost)));
    // The total is the order's stored HJJE, not a sum of the rows above.
    html += QStringLiteral("<tr><td colspan=\"5\" align=\"right\"><b>合计</b></td><td align=\"right\"><b>%1</b></td></tr>")
                .arg(moneyText(Money::fromVariant(qryCGDD->value(QStringLiteral("HJJE")))));
    html += QStringLiteral("</table><p>备注：%1</p></body></html>").arg(qryCGDD->text(QStringLiteral("BZ")).toHtmlEscaped());
    return html;
}

void TfrmCGDD::btnPrintClick()
{
    if (currentDDBH().isEmpty())
        return;
    // Does nothing when no preview has been handed in.
    if (printPreview)
        printPreview(QStringLiteral("采购订单 ") + currentDDBH(), orderHtml(), this);
}
