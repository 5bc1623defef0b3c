/*
 * Lists the parts that the low stock statement returns and turns them into draft purchase orders.
 * btnRefreshClick does all the reading: the constructor calls it once, the refresh button repeats
 * it, and btnCGClick ends with it after the drafted orders have been shown. The SQL and the choice
 * of supplier live in Stock and PurchaseOrders; this screen presents their results.
 */
#include "stock/uKCYJ.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/StockLogic.h"
#include "stock/PurchaseOrders.h"
#include "stock/uCGDD.h"
#include "ui/Controls.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

TfrmKCYJ::TfrmKCYJ(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , qryKCYJ(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmKCYJ"));
    setWindowTitle(QStringLiteral("库存预警"));
    KeyFilter::install(this, KeyFilter::Mode::List); // Esc keeps the list and its filters
    qryKCYJ->setObjectName(QStringLiteral("qryKCYJ"));
    qryKCYJ->setFieldKind(QStringLiteral("CBJ"), Store::Kind::Money);
    // The usage and suggestion columns are quantities like the stock itself, so all five are given
    // the same kind.
    for (const char* f : { "KCSL", "AQKC", "YL3", "YJYL", "JYSL" })
        qryKCYJ->setFieldKind(QString::fromLatin1(f), Store::Kind::Quantity);
    grdKCYJ = new QTableView(this);
    grdKCYJ->setObjectName(QStringLiteral("grdKCYJ"));
    setUpReadOnlyGrid(grdKCYJ, qryKCYJ->model());
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter from pressing a button by itself, which matters here because one of them
        // creates orders.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnCG = button("btnCG", "生成采购单");
    btnRefresh = button("btnRefresh", "刷新");
    btnTC = button("btnTC", "退出");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCG);
    buttons->addWidget(btnRefresh);
    buttons->addStretch(1);
    buttons->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addWidget(grdKCYJ, 1);
    root->addLayout(buttons);
    connect(btnCG, &QPushButton::clicked, this, &TfrmKCYJ::btnCGClick);
    applyRight(btnCG, Rights::Action::StockMove);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmKCYJ::btnRefreshClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    btnRefreshClick();
    resize(1000, 560);
}

// Reads the list as of today; the date is taken afresh each time, so a window left open overnight
// moves on with a refresh. Captions are set after opening, once the fields exist.
void TfrmKCYJ::btnRefreshClick()
{
    const Stock::Statement st = Stock::lowStockStatement(Clock::today());
    OpenQuery(*qryKCYJ, st.sql, st.params);
    const QList<QPair<const char*, const char*>> captions = { { "XMBH", "项目编号" }, { "XMMC", "项目名称" },
        { "GG", "规格" }, { "PP", "品牌" }, { "HW", "货位" }, { "KCSL", "库存数量" }, { "AQKC", "安全库存" },
        { "CBJ", "成本价" }, { "YL3", "近三月用量" }, { "YJYL", "月均用量" }, { "JYSL", "建议采购" } };
    for (const auto& [f, c] : captions)
        qryKCYJ->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    const int id = qryKCYJ->fieldIndex(QStringLiteral("ID"));
    // The row's ID is of no use to the reader, and is hidden when the statement supplies it.
    if (id >= 0)
        grdKCYJ->setColumnHidden(id, true);
    grdKCYJ->resizeColumnsToContents();
    // Repeated after each reading because it depends on the row count as well as on the right:
    // with an empty list there is nothing to order.
    applyRight(btnCG, Rights::Action::StockMove, qryKCYJ->rowCount() > 0);
}

void TfrmKCYJ::btnCGClick()
{
    // Drafted as purchase orders, one per supplier: nothing is booked until the goods arrive.
    QStringList numbers;
    QStringList unplaced;
    // Both lists are filled by the call. On false the screen stays as it was, with no summary and
    // no new reading.
    if (!PurchaseOrders::draftFromLowStock(Clock::today(), &numbers, &unplaced))
        return;
    // Success does not mean that orders exist: when no listed part has a known supplier, numbers
    // is empty and the parts are named in unplaced instead.
    QString text = numbers.isEmpty() ? QStringLiteral("没有生成采购订单。")
                                     : QStringLiteral("已生成 %1 张采购订单：%2").arg(numbers.size()).arg(numbers.join(QStringLiteral("、")));
    if (!unplaced.isEmpty())
        text += QStringLiteral("\n以下配件还没有采购过，不知向哪家供应商订购，请另行采购：\n")
            + unplaced.join(QStringLiteral("\n"));
    Messages::info(text);
    // Without an order there is none to open, and the list has not changed.
    if (numbers.isEmpty())
        return;
    // Opens the orders screen at the first new order; the message above has already given the
    // numbers of them all.
    TfrmCGDD orders(this, numbers.first());
    orders.exec();
    // What was done in the orders screen may change the list, so it is read again.
    btnRefreshClick();
}
