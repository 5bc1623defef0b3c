/*
 * Till screen that lists repair orders by status, date, customer and plate, and takes payments and
 * repayments on the selected one. A search fills two datasets from one filter: qrySum with the
 * count and sums for the footer, qryWX with the rows for the grid. The dataset's current row
 * decides what the collect button says and does, and grid and dataset keep their current rows in
 * step. The dialogs opened from here get the order number through the global gZDBH, set just
 * before they open, and the payment dialogs report success in gOK. After a payment, a reversal or
 * an edit the list is searched again and the same order selected, so the row shows stored figures.
 */
#include "receivables/uSKGL.h"
#include "pos/PosPrinter.h"
#include "ui/ScanInput.h"

#include <QRegularExpression>
#include <algorithm>

#include "orders/uWX.h"
#include "ui/Controls.h"

#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "orders/uWXDPrint.h"
#include "receivables/Receivables.h"
#include "receivables/uHK.h"
#include "receivables/uSF.h"
#include "receivables/uSKXQ.h"
#include "store/Database.h"
#include "ui/GridFooter.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"
#include "ui/ScreenLayout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Empty until SetOrderEditorOpener is called. While it is empty, openOrderEditor runs the built-in
// modal TfrmWX.
std::function<void(QWidget*)> g_orderEditorOpener;

// The hourglass for the duration of a search, restored however the search ends.
class BusyCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs one restore. Tying the pair to a
    // local object keeps them matched on early returns too.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time on destruction and take away an override set
    // by someone else.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// One row per list column. The `widest` text is read only where `caption` is set, so hidden
// columns can leave both null.
struct ListColumn {
    const char* field;
    const char* caption; // nullptr: not shown
    const char* widest; // what the column is made wide enough for, besides its caption
};

// Sized from the font, so the whole list fits a 1366-pixel screen with totals up to 99,999,999.99.
const ListColumn kColumns[] = {
    { "ID", nullptr, nullptr },
    { "ZDBH", "维修编号", "WX_202101290001" },
    { "KHBH", "客户编号", "00001" },
    { "KHMC", "客户名称", "某某汽车服务公" },
    { "CPHM", "车牌号码", "粤BDWMW88" }, // a new-energy plate of the widest letters
    { "BZ", "备注", "某某某某" },
    { "SKZT", nullptr, nullptr },
    { "SKZTC", "收款状态", "收款状态" },
    { "HJJE", "合计金额", "99,999,999.99" },
    { "YSJE", "应收金额", "99,999,999.99" },
    { "YHJE", "优惠金额", "99,999,999.99" },
    { "SSJE", "实收金额", "99,999,999.99" },
    { "QKJE", "欠款金额", "99,999,999.99" },
    { "HZJE", "坏账金额", "99,999,999.99" },
    { "ZDSJ", "维修时间", "2021-01-29 09:00:00" },
};

// These names are used twice: as money fields of the list in qryWX and as column names read from
// qrySum in showTotals. A name added here must therefore come back from both statements.
const char* const kSums[] = { "HJJE", "YSJE", "YHJE", "SSJE", "QKJE", "HZJE" };

} // namespace

// No order number is passed in. The caller in this dialog puts it in gZDBH first. The built-in
// editor blocks until it is closed, and the double-click handler counts on that when it refreshes
// the list straight afterwards.
void openOrderEditor(TfrmDataM& dm, QWidget* parent)
{
    if (g_orderEditorOpener) {
        g_orderEditorOpener(parent);
        return;
    }
    TfrmWX editor(dm, parent);
    editor.exec();
}

// Replaces any earlier opener. Passing an empty function brings back the built-in modal editor.
void SetOrderEditorOpener(std::function<void(QWidget*)> opener)
{
    g_orderEditorOpener = std::move(opener);
}

// Builds the widgets, then the connections, and calls FormCreate last, because that runs the first
// search and needs all of them in place. `dm` is kept as a pointer and used later by the
// double-click, so it must outlive the dialog.
TfrmSKGL::TfrmSKGL(TfrmDataM& dm, QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_dm(&dm)
{
    setObjectName(QStringLiteral("TfrmSKGL"));
    setWindowTitle(QStringLiteral("收款管理"));

    qryWX = new DataSet(this);
    qryWX->setObjectName(QStringLiteral("qryWX"));
    for (const char* f : kSums)
        qryWX->setFieldKind(QString::fromLatin1(f), Store::Kind::Money);
    qryWX->setFieldKind(QStringLiteral("ZDSJ"), Store::Kind::DateTime);
    qrySum = new DataSet(this);
    qrySum->setObjectName(QStringLiteral("qrySum"));

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    lblSKZT = new QLabel(QStringLiteral("收款状态"), this);
    named(lblSKZT, "lblSKZT");
    cbbSKZT = new QComboBox(this);
    named(cbbSKZT, "cbbSKZT");
    // The position of an entry is the filter value: btnSSClick passes the index on as the status,
    // and openScanned relies on 0 being 全部. Reordering these texts changes what is searched.
    cbbSKZT->addItems(
        { QStringLiteral("全部"), QStringLiteral("未收"), QStringLiteral("欠款"), QStringLiteral("已收") });
    chWX = new QCheckBox(QStringLiteral("维修日期"), this);
    named(chWX, "chWX");
    dtBegin = Controls::dateEdit(this, "dtBegin");
    lblTo = new QLabel(QStringLiteral("-"), this);
    named(lblTo, "lblTo");
    dtEnd = Controls::dateEdit(this, "dtEnd");
    lblKHMC = new QLabel(QStringLiteral("客户名称"), this);
    named(lblKHMC, "lblKHMC");
    dtKHMC = new QLineEdit(this);
    named(dtKHMC, "dtKHMC");
    lblCPHM = new QLabel(QStringLiteral("车牌号码"), this);
    named(lblCPHM, "lblCPHM");
    dtCPHM = new QLineEdit(this);
    named(dtCPHM, "dtCPHM");
    dtKHMC->setMinimumWidth(120);
    dtCPHM->setMinimumWidth(100);
    btnSS = new QPushButton(QStringLiteral("搜索&F"), this);
    named(btnSS, "btnSS");
    btnYSKTC = new QPushButton(QStringLiteral("退出"), this);
    named(btnYSKTC, "btnYSKTC");

    cxGrid1 = new QTableView(this);
    named(cxGrid1, "cxGrid1");
    setUpReadOnlyGrid(cxGrid1, qryWX->model());
    setEmptyHint(cxGrid1, QStringLiteral("没有符合条件的维修单。可改一改收款状态、日期或名称；新开的单在主窗口“维修开单”中录入。"));
    // Without tracking, move events arrive only while a button is held. The filter sits on the
    // viewport because that, not the table view itself, receives the mouse events.
    cxGrid1->viewport()->setMouseTracking(true);
    cxGrid1->viewport()->installEventFilter(this);
    for (const ListColumn& c : kColumns)
        if (c.caption)
            qryWX->model()->setCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    cxGrid1Footer = new GridFooter(cxGrid1, this);
    named(cxGrid1Footer, "cxGrid1Footer");

    btnSK = new QPushButton(QStringLiteral("收款"), this);
    named(btnSK, "btnSK");
    btnSKXQ = new QPushButton(QStringLiteral("收款详情 (F11)"), this);
    named(btnSKXQ, "btnSKXQ");
    btnPrint = new QToolButton(this);
    named(btnPrint, "btnPrint");
    btnPrint->setText(QStringLiteral("打印"));
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    btnPrint->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnPrint->setStyleSheet(QStringLiteral("QToolButton { padding-right: 22px; } "
                                           "QToolButton::menu-button { width: 18px; border: none; "
                                           "border-left: 1px solid #8db2e3; background: transparent; }"));
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    NPrint = pmPrint->addAction(QStringLiteral("打印"));
    NPrint->setObjectName(QStringLiteral("NPrint"));
    NPreview = pmPrint->addAction(QStringLiteral("打印预览"));
    NPreview->setObjectName(QStringLiteral("NPreview"));
    NDesign = pmPrint->addAction(QStringLiteral("打印设计"));
    NDesign->setObjectName(QStringLiteral("NDesign"));
    btnPrint->setMenu(pmPrint);
    btnKQX = new QPushButton(QStringLiteral("开钱箱"), this);
    named(btnKQX, "btnKQX");
    btnKQX->setAutoDefault(false);
    applyRight(btnKQX, Rights::Action::Collect);
    // One width for the column, wide enough for the longest caption with its key: the list beside it
    // would otherwise squeeze the buttons and cut 收款详情 (F11).
    const std::initializer_list<QWidget*> actionButtons { btnSK, btnSKXQ, btnPrint, btnKQX };
    int buttonWidth = 88;
    for (QWidget* b : actionButtons) {
        // Polishing applies the style and its fonts first, since a size hint taken earlier could
        // be too narrow. With hints of 70, 70, 124 and 80 all four buttons get 124; if none passes
        // 88, they get 88.
        b->ensurePolished();
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
    }
    for (QWidget* b : actionButtons)
        b->setMinimumSize(buttonWidth, 34);
    applyRight(btnPrint, Rights::Action::SeeMoney);

    // Enter in a filter box searches; Enter on a focused button presses that button.
    btnSS->setDefault(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // take the default role, and so Enter, from 搜索.
    for (QPushButton* b : { btnYSKTC, btnSK, btnSKXQ })
        b->setAutoDefault(false);
    KeyFilter::install(this, KeyFilter::Mode::List);
    KeyFilter::setEnterPresses(dtKHMC, btnSS);
    KeyFilter::setEnterPresses(dtCPHM, btnSS);
    // A printed order's QR code or number scanned into either box opens that order at the till.
    static const QRegularExpression orderNumber(QStringLiteral("^WX_\\d{12}$"));
    // The whole code must be WX_ and twelve digits: WX_202101290001 goes to openScanned, while a
    // plate such as 粤BDWMW88 does not match.
    for (QLineEdit* box : { dtKHMC, dtCPHM })
        connect(ScanInput::install(box, [](const QString& code) { return orderNumber.match(code).hasMatch(); }),
            &ScanInput::scanned, this, &TfrmSKGL::openScanned);

    auto* filters = new QHBoxLayout;
    filters->addWidget(lblSKZT);
    filters->addWidget(cbbSKZT);
    filters->addSpacing(12);
    filters->addWidget(chWX);
    filters->addWidget(dtBegin);
    filters->addWidget(lblTo);
    filters->addWidget(dtEnd);
    filters->addSpacing(12);
    filters->addWidget(lblKHMC);
    filters->addWidget(dtKHMC);
    filters->addSpacing(12);
    filters->addWidget(lblCPHM);
    filters->addWidget(dtCPHM);
    filters->addSpacing(12);
    filters->addWidget(btnSS);
    filters->addWidget(btnYSKTC);
    filters->addStretch(1);

    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    list->addWidget(cxGrid1, 1);
    list->addWidget(cxGrid1Footer);
    auto* actions = new QVBoxLayout;
    actions->addWidget(btnSK);
    actions->addWidget(btnSKXQ);
    actions->addWidget(btnPrint);
    actions->addStretch(1);
    actions->addWidget(btnKQX);
    auto* body = new QHBoxLayout;
    body->addLayout(list, 1);
    body->addLayout(actions);
    auto* root = new QVBoxLayout(this);
    root->addLayout(filters);
    root->addLayout(body, 1);

    connect(chWX, &QCheckBox::clicked, this, &TfrmSKGL::chWXClick);
    connect(btnSS, &QPushButton::clicked, this, &TfrmSKGL::btnSSClick);
    connect(btnYSKTC, &QPushButton::clicked, this, &TfrmSKGL::btnYSKTCClick);
    connect(btnSK, &QPushButton::clicked, this, &TfrmSKGL::btnSKClick);
    connect(btnSKXQ, &QPushButton::clicked, this, &TfrmSKGL::btnSKXQClick);
    connect(btnKQX, &QPushButton::clicked, this, [] { Pos::openCashDrawer(); });
    // The till's keys, shown on the buttons: F9 collects, F10 takes a repayment, F11 lists the receipts.
    const auto key = [this](Qt::Key k, auto&& act) {
        // The shortcut belongs to the dialog and, with window context, works whichever control in
        // it has the focus, including the filter boxes.
        auto* shortcut = new QShortcut(QKeySequence(k), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, act);
    };
    // F9 and F10 both end at the one button btnSK. The status handed over says which kind of order
    // the key is meant for.
    key(Qt::Key_F9, [this] { keyCollect(OrderStatus::Uncollected); });
    key(Qt::Key_F10, [this] { keyCollect(OrderStatus::Owing); });
    key(Qt::Key_F11, [this] {
        if (btnSKXQ->isEnabled())
            btnSKXQ->click();
    });
    // The body of the split button prints at once, like the first menu entry. The arrow part opens
    // the menu with preview and design.
    connect(btnPrint, &QToolButton::clicked, this, &TfrmSKGL::NPrintClick);
    connect(NPrint, &QAction::triggered, this, &TfrmSKGL::NPrintClick);
    connect(NPreview, &QAction::triggered, this, &TfrmSKGL::NPreviewClick);
    connect(NDesign, &QAction::triggered, this, &TfrmSKGL::NDesignClick);
    connect(cxGrid1, &QTableView::doubleClicked, this, &TfrmSKGL::cxGrid1DBTableView1CellDblClick);
    connect(qryWX, &DataSet::dataChanged, this, &TfrmSKGL::dsWXDataChange);
    // Together with the next connection this links the current rows both ways. Each side first
    // compares rows and does nothing when they agree, which stops the two from calling each other
    // endlessly: a click on row 5 moves the dataset to 5, and syncGridToDataSet then finds the
    // grid already there.
    connect(qryWX, &DataSet::currentChanged, this, &TfrmSKGL::syncGridToDataSet);
    // Bound to the selection model the grid has at this moment. Giving the grid another model
    // later would replace that object and silently drop this link.
    connect(
        cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
            if (current.isValid() && current.row() != qryWX->currentRow())
                qryWX->moveTo(current.row());
        });

    // Sorted through the orders' indexes; the key breaks ties.
    enableHeaderSort(cxGrid1, qryWX,
        { { QStringLiteral("ZDBH"), QStringLiteral("W.ZDBH") },
            { QStringLiteral("ZDSJ"), QStringLiteral("W.ZDRQ %1, W.ZDSJ %1") },
            { QStringLiteral("SKZTC"), QStringLiteral("W.SKZT") } });
    ScreenLayout::track(this);

    // The size the window takes when the user leaves the maximized state set on the next line.
    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);
    FormCreate();
}

TfrmSKGL::~TfrmSKGL() = default;

// Grid columns and dataset fields share one numbering, so the result serves the grid and the
// footer alike. A negative result means the list has no such field.
int TfrmSKGL::column(const QString& field) const
{
    return qryWX->fieldIndex(field);
}

void TfrmSKGL::FormCreate()
{
    chWX->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand to bring the date boxes
    // in line with the tick.
    chWXClick();
    const QDate today = Clock::today();
    // On 2021-01-29 the range starts as 2021-01-22 to 2021-01-29. It is set before the first
    // search, which reads these boxes.
    dtBegin->setDate(today.addDays(-7));
    dtEnd->setDate(today);
    btnSSClick();
}

void TfrmSKGL::chWXClick()
{
    const bool byDate = chWX->isChecked();
    Controls::setReadOnly(dtBegin, !byDate);
    Controls::setReadOnly(dtEnd, !byDate);
}

// Runs the search from the filter boxes as they stand. Other methods call it to refresh the list,
// and follow it with selectOrder when a certain order should stay selected.
void TfrmSKGL::btnSSClick()
{
    Receivables::Filter filter;
    filter.status = cbbSKZT->currentIndex();
    filter.byDate = chWX->isChecked();
    filter.begin = dtBegin->date();
    filter.end = dtEnd->date();
    filter.name = dtKHMC->text();
    filter.plate = dtCPHM->text();
    if (filter.byDate && filter.begin > filter.end) {
        // Reported, and searched as entered all the same: the list comes back empty.
        Messages::show(QStringLiteral("开始时间不能晚于结束时间，请重新选择开始时间！"));
        dtBegin->setFocus();
    }

    // Created after the date message, so that box is not shown under an hourglass.
    BusyCursor busy;
    // The count and sums first: the list takes its number of rows from them and reads only its pages.
    const Receivables::Statement totals = Receivables::totalsStatement(filter);
    // A failed total does not stop the search: qrySum is closed, showTotals then leaves the footer
    // blank, and the list is still read.
    if (!OpenQuery(*qrySum, totals.sql, totals.params))
        qrySum->close();
    else if (!qrySum->isEmpty())
        qryWX->setKnownRowCount(qrySum->value(QStringLiteral("N")).toLongLong());
    const Receivables::Statement list = Receivables::listStatement(filter);
    if (!OpenQuery(*qryWX, list.sql, list.params)) {
        // Without a list the totals just read would stand under nothing, so they are dropped and
        // the footer cleared.
        qrySum->close();
        showTotals();
        return;
    }
    // Measured in the fonts the skin gives; sized once, so a width the user dragged stays.
    cxGrid1->ensurePolished();
    cxGrid1->horizontalHeader()->ensurePolished();
    const QFontMetrics cells = cxGrid1->fontMetrics();
    const QFontMetrics header = cxGrid1->horizontalHeader()->fontMetrics();
    for (const ListColumn& c : kColumns) {
        const int col = column(QString::fromLatin1(c.field));
        if (col < 0)
            continue;
        // Repeated on each search, unlike the width. If the widest text measures 90 pixels and the
        // caption 60, the column gets max(90 + 8, 60 + 12) = 98.
        cxGrid1->setColumnHidden(col, !c.caption);
        if (c.caption && !m_columnsSized)
            cxGrid1->setColumnWidth(col,
                qMax(cells.horizontalAdvance(QString::fromUtf8(c.widest)) + 8,
                    header.horizontalAdvance(QString::fromUtf8(c.caption)) + 12));
    }
    m_columnsSized = true;
    // Must come after the loop, which unhides every column that has a caption, the money columns
    // included.
    hideMoneyColumns(cxGrid1, qryWX);
    showTotals();
}

// Clears the footer first, so old figures cannot stay when there are no totals. The order count is
// shown to everyone, the sums only when showsMoney() allows it.
void TfrmSKGL::showTotals()
{
    cxGrid1Footer->clear();
    if (!qrySum->isActive() || qrySum->isEmpty())
        return;
    cxGrid1Footer->setText(
        column(QStringLiteral("ZDBH")), QStringLiteral("共%1单").arg(qrySum->value(QStringLiteral("N")).toLongLong()));
    if (!showsMoney())
        return;
    for (const char* f : kSums) {
        const QString field = QString::fromLatin1(f);
        cxGrid1Footer->setText(column(field), moneyText(qrySum->money(field)));
    }
}

void TfrmSKGL::syncGridToDataSet(int row)
{
    if (row < 0 || row >= qryWX->rowCount())
        return;
    const QModelIndex current = cxGrid1->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    // Keeps the column the user was in, so moving between orders does not scroll the list
    // sideways. With no current cell it starts at the order number, or at column 0 if that field
    // is missing.
    const int col = current.isValid() ? current.column() : qMax(0, column(QStringLiteral("ZDBH")));
    cxGrid1->setCurrentIndex(qryWX->model()->index(row, col));
}

// Sets the caption and state of the buttons from the current order: 未收 gives 收款 under the Collect
// right, an owing order gives 还款 under the Repay right, and a paid one or an empty list leaves
// btnSK disabled. keyCollect and openScanned rely on that enabled state.
void TfrmSKGL::dsWXDataChange()
{
    if (!qryWX->isActive() || qryWX->currentRow() < 0) {
        applyRight(btnSK, Rights::Action::Collect, false);
        btnSK->setText(QStringLiteral("收款 (F9)"));
        applyRight(btnSKXQ, Rights::Action::SeeMoney, false);
        return;
    }
    applyRight(btnSKXQ, Rights::Action::SeeMoney);
    const QString status = qryWX->text(QStringLiteral("SKZT"));
    if (status == OrderStatus::Uncollected || status == OrderStatus::Owing) {
        applyRight(btnSK, status == OrderStatus::Uncollected ? Rights::Action::Collect : Rights::Action::Repay);
        btnSK->setText(status == OrderStatus::Uncollected ? QStringLiteral("收款 (F9)") : QStringLiteral("还款 (F10)"));
    } else if (status == OrderStatus::Paid) {
        // Disabled, not hidden: the buttons below keep their places under the pointer.
        applyRight(btnSK, Rights::Action::Collect, false);
        btnSK->setText(QStringLiteral("收款 (F9)"));
    } else {
        applyRight(btnSK, Rights::Action::Collect);
    }
}

// Empty when no list is open. The print handlers pass the result on as it is.
QString TfrmSKGL::currentZDBH() const
{
    return qryWX->isActive() ? qryWX->text(QStringLiteral("ZDBH")) : QString();
}

// Leaves the current row alone when the query fails or the list does not hold the order. That is
// normal after a payment: with the filter on 未收, an order just collected is no longer listed.
void TfrmSKGL::selectOrder(const QString& zdbh)
{
    // Found by its ID, which a long list answers without reading its rows.
    bool ok = false;
    const QVariant id = QueryValue(QStringLiteral("SELECT ID FROM WX WHERE ZDBH=?"), { zdbh }, &ok);
    const int row = ok ? qryWX->locate(QStringLiteral("ID"), id) : -1;
    if (row >= 0)
        qryWX->moveTo(row);
}

void TfrmSKGL::openScanned(const QString& zdbh)
{
    bool ok = false;
    // Asked before the filters are touched, so an unknown number leaves the user's search as it
    // was.
    const QVariant status = QueryValue(QStringLiteral("SELECT SKZT FROM WX WHERE ZDBH=?"), { zdbh }, &ok);
    if (!ok)
        return;
    if (status.isNull() || !status.isValid()) {
        Messages::show(QStringLiteral("没有单号为 %1 的维修单").arg(zdbh));
        return;
    }
    // Every status and date, so the order is listed whatever the filters showed before.
    cbbSKZT->setCurrentIndex(0);
    chWX->setChecked(false);
    chWXClick();
    dtKHMC->clear();
    dtCPHM->clear();
    btnSSClick();
    selectOrder(zdbh);
    // selectOrder may not have found the row, and without the comparison the payment dialog would
    // open for whichever order is current. A paid order has the button disabled and is just
    // selected.
    if (currentZDBH() == zdbh && btnSK->isEnabled())
        btnSKClick();
}

void TfrmSKGL::btnSKClick()
{
    if (!qryWX->isActive() || qryWX->currentRow() < 0)
        return;
    if (!Rights::check(qryWX->text(QStringLiteral("SKZT")) == OrderStatus::Uncollected ? Rights::Action::Collect
                                                                                         : Rights::Action::Repay))
        return;
    // Kept in a local copy, because the search after the payment reloads the list and the current
    // row may then be another order.
    const QString zdbh = currentZDBH();
    gZDBH = zdbh;
    if (qryWX->text(QStringLiteral("SKZT")) == OrderStatus::Uncollected) {
        // The dialog's constructor takes no figures, so the order total goes into this global
        // before the dialog is created.
        gHJJE = qryWX->money(QStringLiteral("HJJE"));
        bool slip = false;
        QString receiptNo;
        {
            TfrmSF dialog(this);
            // Written from the dialog, so a collection the connection lost keeps everything typed for 确定 again.
            dialog.commit = [&](const Receivables::Collection& typed) {
                Receivables::Collection c = typed;
                // The id is made at the first try and kept per order until a payment succeeds. A
                // second 确定, or the dialog closed and opened again, thus sends the same id, where
                // a fresh one would make the retry look like a separate write.
                if (!m_writeIds.contains(zdbh))
                    m_writeIds.insert(zdbh, Store::newWriteId());
                c.writeId = m_writeIds.value(zdbh);
                return Receivables::collect(c, &receiptNo, gHYKH);
            };
            dialog.exec();
            // Read while the dialog still exists. `slip` and `receiptNo` are declared outside the
            // block because they are needed after it is gone.
            slip = dialog.printReceipt();
        }
        // Nothing was collected, so the list stays as it is. A write id already made stays in
        // m_writeIds for the next try.
        if (!gOK)
            return;
        // The order may be paid on again, for instance 600 now and the remaining 400 as a
        // repayment. That is a new write and needs its own id, and both branches share this map.
        m_writeIds.remove(zdbh);
        btnSSClick();
        selectOrder(zdbh);
        if (gPrint)
            PrintOrder(zdbh, PrintMode::Print, this);
        AfterPayment(receiptNo, slip, this);
    } else {
        // Same sequence as collecting, but gHJJE is not set and the order itself is not printed
        // afterwards.
        bool slip = false;
        QString receiptNo;
        {
            TfrmHK dialog(this);
            dialog.commit = [&](const Receivables::Repayment& typed) {
                Receivables::Repayment r = typed;
                if (!m_writeIds.contains(zdbh))
                    m_writeIds.insert(zdbh, Store::newWriteId());
                r.writeId = m_writeIds.value(zdbh);
                return Receivables::repay(r, &receiptNo, nullptr, gHYKH);
            };
            dialog.exec();
            slip = dialog.printReceipt();
        }
        if (!gOK)
            return;
        m_writeIds.remove(zdbh);
        btnSSClick();
        selectOrder(zdbh); // F11 next shows the receipt just taken
        AfterPayment(receiptNo, slip, this);
    }
}

// One button serves both actions, so without the status check F9 on an owing order would open the
// repayment dialog. Here it shows a message naming the right key instead. On a paid order the
// button is disabled and the keys do nothing.
void TfrmSKGL::keyCollect(const QString& status)
{
    if (!qryWX->isActive() || qryWX->currentRow() < 0 || !btnSK->isEnabled())
        return;
    if (qryWX->text(QStringLiteral("SKZT")) != status) {
        Messages::show(status == OrderStatus::Uncollected ? QStringLiteral("此单已收过款：还款请按 F10")
                                                          : QStringLiteral("此单还没有收款：收款请按 F9"));
        return;
    }
    btnSK->click();
}

void TfrmSKGL::btnSKXQClick()
{
    if (!qryWX->isActive() || qryWX->currentRow() < 0 || !Rights::check(Rights::Action::SeeMoney))
        return;
    gZDBH = currentZDBH();
    TfrmSKXQ details(this);
    details.exec();
    // A refresh is needed only when a receipt was reversed. Merely looking at the details keeps
    // the list and its position.
    if (details.reversed()) {
        btnSSClick(); // the order's figures went back
        selectOrder(gZDBH);
    }

}

void TfrmSKGL::cxGrid1DBTableView1CellDblClick(const QModelIndex& index)
{
    // Double-clicks outside the order number column are ignored. The number is then read from the
    // clicked row itself, not from the dataset's current row.
    if (!index.isValid() || index.column() != column(QStringLiteral("ZDBH")) || qryWX->rowCount() == 0)
        return;
    const QString zdbh = qryWX->value(index.row(), QStringLiteral("ZDBH")).toString();
    gZDBH = zdbh;
    openOrderEditor(*m_dm, this);
    // The order may have been changed there: its row must not show the old figures.
    btnSSClick();
    selectOrder(zdbh);
}

// The hand marks the one column where a double-click opens the order. The arrow has to be set back
// explicitly, as the cursor otherwise stays a hand on the other columns.
void TfrmSKGL::cxGrid1DBTableView1MouseMove(const QPoint& pos)
{
    const QModelIndex index = cxGrid1->indexAt(pos);
    if (index.isValid() && index.column() == column(QStringLiteral("ZDBH")))
        cxGrid1->viewport()->setCursor(Qt::PointingHandCursor);
    else
        cxGrid1->viewport()->setCursor(Qt::ArrowCursor);
}

bool TfrmSKGL::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxGrid1->viewport() && event->type() == QEvent::MouseMove)
        cxGrid1DBTableView1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The move is only observed and still passed on, so the grid's own mouse handling goes on
    // working.
    return QDialog::eventFilter(watched, event);
}

// The three print handlers act on the current order and differ only in the mode they pass.
void TfrmSKGL::NPrintClick()
{
    PrintOrder(currentZDBH(), PrintMode::Print, this);
}

void TfrmSKGL::NPreviewClick()
{
    PrintOrder(currentZDBH(), PrintMode::Preview, this);
}

void TfrmSKGL::NDesignClick()
{
    PrintOrder(currentZDBH(), PrintMode::Design, this);
}

void TfrmSKGL::btnYSKTCClick()
{
    close();
}
