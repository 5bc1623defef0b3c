#include "reminders/uCLLS.h"

#include "core/DataSet.h"
#include "core/uSys.h"
#include "reminders/Reminders.h"
#include "store/Database.h"
#include "ui/GridFooter.h"
#include "ui/GridSupport.h"
#include "ui/RightsUi.h"
#include "ui/KeyFilter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// Shared by all history windows. While it is empty a double click on an order does nothing.
OrderOpener g_opener;

// One shown column: the field name in the query, its heading, and its width in pixels.
struct Col {
    const char* field;
    const char* caption;
    int width;
};

// The field names must match the aliases of Reminders::historyStatement. The status shown is the
// text SKZTC, while the code SKZT stays hidden.
const Col kOrderColumns[] = {
    { "ZDBH", "维修编号", 130 },
    { "ZDSJ", "维修时间", 150 },
    { "JCLC", "进厂里程", 80 },
    { "HJJE", "合计金额", 90 },
    { "SSJE", "实收金额", 90 },
    { "QKJE", "欠款金额", 90 },
    { "SKZTC", "收款状态", 70 },
    { "BZ", "备注", 220 },
};

const Col kContactColumns[] = {
    { "LXSJ", "联系时间", 150 },
    { "JG", "联系结果", 80 },
    { "NR", "提醒内容", 360 },
    { "BZ", "备注", 240 },
};

const Col kLineColumns[] = {
    { "XMBH", "项目编号", 90 },
    { "XMMC", "项目名称", 200 },
    { "SL", "数量", 60 },
    { "DJ", "单价", 80 },
    { "ZKL", "折扣率", 60 },
    { "JE", "金额", 90 },
    { "YGXM", "服务人员", 80 },
    { "BZ", "备注", 200 },
};

// Hides every column first and then shows the listed ones, so a field added to a query stays
// invisible until it is listed. Called after each successful OpenQuery, because the columns are
// known only once the query is open.
template <size_t N> void showColumns(QTableView* view, DataSet* set, const Col (&cols)[N])
{
    for (int c = 0; c < set->fieldCount(); ++c)
        view->setColumnHidden(c, true);
    for (const Col& col : cols) {
        const int c = set->fieldIndex(QString::fromLatin1(col.field));
        // A listed field that the query lacks is skipped, as setColumnHidden needs a real column.
        if (c < 0)
            continue;
        view->setColumnHidden(c, false);
        view->setColumnWidth(c, col.width);
    }
    // Must come last: the loop above makes the money columns visible and would undo an earlier
    // hiding.
    hideMoneyColumns(view, set);
}

} // namespace

namespace
{
QList<QPair<QString, TfrmCLLS::TabMaker>>& tabMakers()
{
    static QList<QPair<QString, TfrmCLLS::TabMaker>> all;
    return all;
}
} // namespace

void TfrmCLLS::addTab(const QString& name, const TabMaker& make)
{
    tabMakers().removeIf([&name](const QPair<QString, TabMaker>& t) { return t.first == name; });
    tabMakers().append({ name, make });
}

// To be called before a user can double-click an order. A later call replaces the function for
// windows already open as well.
void SetHistoryOrderOpener(OrderOpener opener)
{
    g_opener = std::move(opener);
}

TfrmCLLS::TfrmCLLS(const QString& khbh, const QString& clbh, QWidget* parent, bool canOpenOrders)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
    , m_khbh(khbh)
    , m_clbh(clbh)
    , m_canOpenOrders(canOpenOrders)
{
    setObjectName(QStringLiteral("TfrmCLLS"));
    setWindowTitle(QStringLiteral("车辆历史"));

    qryLS = new DataSet(this);
    qryLS->setObjectName(QStringLiteral("qryLS"));
    for (const char* f : { "HJJE", "SSJE", "QKJE" })
        qryLS->setFieldKind(QString::fromLatin1(f), Store::Kind::Money);
    qryLS->setFieldKind(QStringLiteral("ZDSJ"), Store::Kind::DateTime);
    qryLS->setFieldKind(QStringLiteral("JCLC"), Store::Kind::Real);
    qryMX = new DataSet(this);
    qryMX->setObjectName(QStringLiteral("qryMX"));
    for (const char* f : { "DJ", "JE" })
        qryMX->setFieldKind(QString::fromLatin1(f), Store::Kind::Money);
    qryMX->setFieldKind(QStringLiteral("ZKL"), Store::Kind::Rate);
    qryMX->setFieldKind(QStringLiteral("SL"), Store::Kind::Quantity);

    lblCL = new QLabel(this);
    lblCL->setObjectName(QStringLiteral("lblCL"));
    lblCL->setWordWrap(true);
    lblCL->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cxGridLS = new QTableView(this);
    cxGridLS->setObjectName(QStringLiteral("cxGridLS"));
    setUpReadOnlyGrid(cxGridLS, qryLS->model());
    for (const Col& c : kOrderColumns)
        qryLS->model()->setCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    cxGridLSFooter = new GridFooter(cxGridLS, this);
    cxGridLSFooter->setObjectName(QStringLiteral("cxGridLSFooter"));
    cxGridLS->setToolTip(QStringLiteral("双击打开维修单"));

    cxGridMX = new QTableView(this);
    cxGridMX->setObjectName(QStringLiteral("cxGridMX"));
    setUpReadOnlyGrid(cxGridMX, qryMX->model());
    for (const Col& c : kLineColumns)
        qryMX->model()->setCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));

    qryLX = new DataSet(this);
    qryLX->setObjectName(QStringLiteral("qryLX"));
    qryLX->setFieldKind(QStringLiteral("LXSJ"), Store::Kind::DateTime);
    cxGridLX = new QTableView(this);
    cxGridLX->setObjectName(QStringLiteral("cxGridLX"));
    setUpReadOnlyGrid(cxGridLX, qryLX->model());
    for (const Col& c : kContactColumns)
        qryLX->model()->setCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    tabMX = new QTabWidget(this);
    tabMX->setObjectName(QStringLiteral("tabMX"));
    tabMX->addTab(cxGridMX, QStringLiteral("维修明细"));
    tabMX->addTab(cxGridLX, QStringLiteral("联系记录"));
    for (const auto& [name, make] : tabMakers()) {
        QString caption;
        if (QWidget* tab = make(*this, khbh, clbh, &caption))
            tabMX->addTab(tab, caption);
    }

    btnTC = new QPushButton(QStringLiteral("退出"), this);
    btnTC->setObjectName(QStringLiteral("btnTC"));
    btnTC->setAutoDefault(false);
    btnTC->setMinimumSize(90, 30);

    auto* orders = new QWidget(this);
    auto* ordersBox = new QVBoxLayout(orders);
    ordersBox->setContentsMargins(0, 0, 0, 0);
    ordersBox->setSpacing(0);
    ordersBox->addWidget(cxGridLS, 1);
    ordersBox->addWidget(cxGridLSFooter);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splLS"));
    split->addWidget(orders);
    split->addWidget(tabMX);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addWidget(lblCL);
    root->addWidget(split, 1);
    root->addLayout(bottom);

    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxGridLS, &QTableView::doubleClicked, this, &TfrmCLLS::cxGridLSDblClick);
    connect(qryLS, &DataSet::dataChanged, this, &TfrmCLLS::dsLSDataChange);
    connect(
        cxGridLS->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
            if (current.isValid() && current.row() != qryLS->currentRow())
                qryLS->moveTo(current.row());
        });
    KeyFilter::install(this);
    resize(1000, 620);
    FormCreate();
}

// Safe to repeat: it reads the vehicle, orders, lines and contacts afresh and puts the cursor on
// the first order, which is the newest.
void TfrmCLLS::FormCreate()
{
    showVehicle();
    const Reminders::Statement st = Reminders::historyStatement(m_khbh, m_clbh);
    // Forgetting the shown order makes dsLSDataChange read the lines again when the same order
    // comes up, as its lines may have been edited.
    m_shownOrder.clear();
    if (OpenQuery(*qryLS, st.sql, st.params)) {
        showColumns(cxGridLS, qryLS, kOrderColumns);
        if (qryLS->rowCount() > 0)
            cxGridLS->setCurrentIndex(qryLS->model()->index(0, qryLS->fieldIndex(QStringLiteral("ZDBH"))));
    }
    showTotals();
    // Called directly so that the lines load even if opening the query gave no signal; if they are
    // already loaded for this order, the call returns at once.
    dsLSDataChange();
    const Reminders::Statement log = Reminders::contactLogStatement(m_clbh);
    if (OpenQuery(*qryLX, log.sql, log.params))
        showColumns(cxGridLX, qryLX, kContactColumns);
    // The count is set even when the log could not be read, and is then 0, so the tab never keeps
    // the count of an earlier load.
    tabMX->setTabText(1, QStringLiteral("联系记录（%1）").arg(qryLX->isActive() ? qryLX->rowCount() : 0));
}

void TfrmCLLS::showVehicle()
{
    QSqlQuery q(Store::connection());
    q.prepare(QStringLiteral("SELECT C.CPHM, C.QCXH, C.XSLC, C.XCBY, C.XCBYLC, K.KHMC, K.DH FROM CL AS C "
                             "LEFT JOIN KH AS K ON K.KHBH=C.KHBH WHERE C.KHBH=? AND C.CLBH=?"));
    q.addBindValue(m_khbh);
    q.addBindValue(m_clbh);
    if (!q.exec() || !q.next()) {
        lblCL->setText(QStringLiteral("找不到这辆车"));
        return;
    }
    const QString plate = q.value(0).toString();
    setWindowTitle(QStringLiteral("车辆历史 - ") + plate);
    QStringList parts { QStringLiteral("<b>%1</b>").arg(plate.toHtmlEscaped()) };
    auto add = [&](const QString& caption, const QVariant& v, const QString& unit = {}) {
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            parts << caption + QStringLiteral("：") + (v.toString() + unit).toHtmlEscaped();
    };
    add(QStringLiteral("车型"), q.value(1));
    add(QStringLiteral("客户"), q.value(5));
    if (Rights::can(Rights::Action::SeeContacts))
        add(QStringLiteral("电话"), q.value(6));
    add(QStringLiteral("行驶里程"), q.value(2), QStringLiteral(" 公里"));
    add(QStringLiteral("下次保养"), q.value(3));
    add(QStringLiteral("下次保养里程"), q.value(4), QStringLiteral(" 公里"));
    lblCL->setText(parts.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")));
}

void TfrmCLLS::showTotals()
{
    cxGridLSFooter->clear();
    if (!qryLS->isActive())
        return;
    Money total;
    for (int r = 0; r < qryLS->rowCount(); ++r)
        total = total + Money::fromVariant(qryLS->value(r, QStringLiteral("HJJE")));
    cxGridLSFooter->setText(
        qryLS->fieldIndex(QStringLiteral("ZDBH")), QStringLiteral("共%1单").arg(qryLS->rowCount()));
    if (showsMoney())
        cxGridLSFooter->setText(qryLS->fieldIndex(QStringLiteral("HJJE")), moneyText(total));
}

void TfrmCLLS::dsLSDataChange()
{
    // Without an open query or a current row the number is empty, and the comparison below treats
    // that as a state of its own.
    const QString zdbh
        = qryLS->isActive() && qryLS->currentRow() >= 0 ? qryLS->text(QStringLiteral("ZDBH")) : QString();
    // The signal can arrive repeatedly for the same order, and this avoids a query each time. The
    // isActive test still lets the first call through when both numbers are empty, so the line
    // grid gets its columns.
    if (zdbh == m_shownOrder && qryMX->isActive())
        return;
    m_shownOrder = zdbh;
    const Reminders::Statement st = Reminders::historyLinesStatement(zdbh);
    if (OpenQuery(*qryMX, st.sql, st.params))
        showColumns(cxGridMX, qryMX, kLineColumns);
}

void TfrmCLLS::cxGridLSDblClick(const QModelIndex& index)
{
    // Needs the permission given to the constructor, a registered opener and a row that exists in
    // the data set.
    if (!m_canOpenOrders || !g_opener || !index.isValid() || index.row() >= qryLS->rowCount())
        return;
    // Read before the opener runs, since FormCreate reloads the rows and the index may then point
    // to another order.
    const QString zdbh = qryLS->value(index.row(), QStringLiteral("ZDBH")).toString();
    g_opener(this, zdbh);
    // The order may have changed meanwhile.
    FormCreate();
    // FormCreate left the cursor on the first row; this returns to the opened order, wherever it
    // now stands. If it is gone, the first row stays current.
    const int row = qryLS->locate(QStringLiteral("ZDBH"), zdbh);
    if (row >= 0)
        cxGridLS->setCurrentIndex(qryLS->model()->index(row, qryLS->fieldIndex(QStringLiteral("ZDBH"))));
}
