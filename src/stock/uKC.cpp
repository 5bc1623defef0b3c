/*
 * Runs the parts stock window: a searchable parts grid with a totals footer, and below it the
 * stock movements of the part that is current. btnSearchClick reads the parts, fits the columns,
 * then calls updateFooter and followPart, so the three always describe the same moment. Moving in
 * the upper grid moves qryKC, whose currentChanged signal leads to followPart. The toolbar opens
 * the other stock screens modally, and where they may change quantities refresh reads everything
 * again and goes back to the part that was current. Rights are applied in two places: to the
 * stock-moving controls at construction, and to the cost columns and cost total at each reading.
 */
#include "stock/uKC.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/StockLogic.h"
#include "stock/uCG.h"
#include "stock/uGYS.h"
#include "stock/uCGDD.h"
#include "stock/uKCYJ.h"
#include "stock/uPD.h"
#include "stock/uYFK.h"
#include "ui/Controls.h"
#include "ui/GridFooter.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// One column of a grid: the field is looked up by name in the result, so the order of a table
// below need not match the SELECT.
struct ListColumn {
    const char* field;
    const char* caption; // nullptr: not shown
};

// ID is fetched but not shown: refresh needs it to find the same part again after a reading.
const ListColumn kParts[] = {
    { "ID", nullptr },
    { "XMBH", "项目编号" },
    { "XMMC", "项目名称" },
    { "GG", "规格" },
    { "PP", "品牌" },
    { "ZLLB", "质量类别" },
    { "HW", "货位" },
    { "KCSL", "库存数量" },
    { "AQKC", "安全库存" },
    { "CBJ", "成本价" },
    { "KCJE", "库存金额" },
};

// LXMC is not a stored field but the wording the CASE in followPart gives to the movement's type
// code.
const ListColumn kMoves[] = {
    { "ID", nullptr },
    { "LSSJ", "时间" },
    { "LXMC", "类型" },
    { "DJBH", "单据编号" },
    { "SL", "数量" },
    { "QCSL", "变动前" },
    { "QMSL", "变动后" },
    { "DJ", "成本单价" },
};

// Captions and hides the columns of an opened query. The count is passed because the array arrives
// as a bare pointer. It also shows each captioned column again, so hiding by rights has to come
// after it.
void applyColumns(QTableView* view, DataSet* set, const ListColumn* columns, int count)
{
    for (int i = 0; i < count; ++i) {
        const int c = set->fieldIndex(QString::fromLatin1(columns[i].field));
        // A field missing from the result is skipped instead of being passed on as column -1.
        if (c < 0)
            continue;
        if (columns[i].caption)
            set->model()->setCaption(QString::fromLatin1(columns[i].field), QString::fromUtf8(columns[i].caption));
        view->setColumnHidden(c, !columns[i].caption);
    }
}

// A part's stock value: hundredths of a unit times the cost of one, rounded half away from zero to 1/10000
// as costOf() rounds.
#define KCJE_SQL                                                                                                       \
    "(COALESCE(KCSL,0)*COALESCE(CBJ,0) + CASE WHEN COALESCE(KCSL,0)*COALESCE(CBJ,0) < 0 THEN -50 ELSE 50 END) / 100"

// Builds a screen on the stack and returns once it is closed, so a refresh() written after the
// call sees what was saved in it. Extra arguments go before the parent and bind as non-const
// references, so temporaries cannot be passed.
template <typename Screen, typename... Args> void openModal(QWidget* parent, Args&... args)
{
    Screen screen(args..., parent);
    screen.exec();
}

} // namespace

TfrmKC::TfrmKC(TfrmDataM& dm, QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_dm(&dm)
{
    setObjectName(QStringLiteral("TfrmKC"));
    setWindowTitle(QStringLiteral("库存管理"));
    KeyFilter::install(this, KeyFilter::Mode::List); // Esc keeps the list and its filters
    // Hands the widget back with its own type, so it can be created, named and assigned in one
    // expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // No button is an automatic default, so Enter in the search box runs the search and does not
    // press a button as well. Without focus, a click leaves the keyboard where it was.
    auto button = [&](const char* name, const char* caption) {
        auto* b = named(new QPushButton(QString::fromUtf8(caption), this), name);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(30);
        return b;
    };
    btnGYS = button("btnGYS", "供应商");
    btnCG = button("btnCG", "采购入库");
    btnCT = button("btnCT", "采购退货");
    btnPD = button("btnPD", "库存盘点");
    btnKCYJ = button("btnKCYJ", "库存预警");
    btnCGDD = button("btnCGDD", "采购订单");
    btnYFK = button("btnYFK", "应付账款");
    btnTC = button("btnTC", "退出");
    // Cleared, a save that would take a part below zero is refused instead of asked about.
    chkFKC = named(new QCheckBox(QStringLiteral("允许负库存"), this), "chkFKC");
    chkFKC->setFocusPolicy(Qt::NoFocus);
    // Set before toggled is connected further down, so showing the stored setting does not write
    // it back.
    chkFKC->setChecked(Stock::negativeStockAllowed());
    edtSearch = named(new QLineEdit(this), "edtSearch");
    edtSearch->setPlaceholderText(QStringLiteral("编号、名称、拼音简码或货位"));
    btnSearch = named(new QPushButton(QStringLiteral("搜索&F"), this), "btnSearch");
    btnSearch->setAutoDefault(false);
    btnSearch->setFocusPolicy(Qt::NoFocus);

    qryKC = new DataSet(this);
    qryKC->setObjectName(QStringLiteral("qryKC"));
    // Kinds are given by field name before the first query is opened at the end of the
    // constructor. Quantities are whole hundredths: 250 stands for 2.5 units.
    qryKC->setFieldKind(QStringLiteral("CBJ"), Store::Kind::Money);
    qryKC->setFieldKind(QStringLiteral("KCJE"), Store::Kind::Money);
    for (const char* f : { "KCSL", "AQKC" })
        qryKC->setFieldKind(QString::fromLatin1(f), Store::Kind::Quantity);
    qryKCLS = new DataSet(this);
    qryKCLS->setObjectName(QStringLiteral("qryKCLS"));
    qryKCLS->setFieldKind(QStringLiteral("DJ"), Store::Kind::Money);
    for (const char* f : { "SL", "QCSL", "QMSL" })
        qryKCLS->setFieldKind(QString::fromLatin1(f), Store::Kind::Quantity);
    qrySum = new DataSet(this);
    qrySum->setObjectName(QStringLiteral("qrySum"));

    grdKC = named(new QTableView(this), "grdKC");
    setUpReadOnlyGrid(grdKC, qryKC->model());
    setEmptyHint(grdKC, QStringLiteral("没有配件。可改一改搜索条件。\n配件在主窗口“收费项目”中添加，\n"
                                       "项目类型选“配件”；再点“采购入库”进货。"));
    grdKCFooter = named(new GridFooter(grdKC, this), "grdKCFooter");
    lblKCLS = named(new QLabel(QStringLiteral("库存流水"), this), "lblKCLS");
    grdKCLS = named(new QTableView(this), "grdKCLS");
    setUpReadOnlyGrid(grdKCLS, qryKCLS->model());

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : { btnGYS, btnCG, btnCT, btnPD, btnKCYJ, btnCGDD, btnYFK })
        tools->addWidget(b);
    tools->addWidget(chkFKC);
    tools->addStretch(1);
    tools->addWidget(edtSearch, 2);
    tools->addWidget(btnSearch);
    tools->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addLayout(tools);
    root->addWidget(grdKC, 3);
    root->addWidget(grdKCFooter);
    root->addWidget(lblKCLS);
    root->addWidget(grdKCLS, 2);

    connect(btnGYS, &QPushButton::clicked, this, &TfrmKC::btnGYSClick);
    connect(btnCG, &QPushButton::clicked, this, &TfrmKC::btnCGClick);
    connect(btnCT, &QPushButton::clicked, this, &TfrmKC::btnCTClick);
    connect(btnPD, &QPushButton::clicked, this, &TfrmKC::btnPDClick);
    connect(btnKCYJ, &QPushButton::clicked, this, &TfrmKC::btnKCYJClick);
    connect(btnYFK, &QPushButton::clicked, this, &TfrmKC::btnYFKClick);
    connect(btnCGDD, &QPushButton::clicked, this, [this] {
        openModal<TfrmCGDD>(this);
        refresh();
    });
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmKC::btnSearchClick);
    connect(chkFKC, &QCheckBox::toggled, this, [](bool on) { Stock::setNegativeStockAllowed(on); });
    connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmKC::btnSearchClick);
    // The movements follow the data set and not the grid, so a move made in code, as in refresh,
    // updates them too.
    connect(qryKC, &DataSet::currentChanged, this, &TfrmKC::followPart);
    // A view gets a new selection model when a model is set on it, so this has to be connected
    // after the grid has been set up.
    connect(grdKC->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            // The current index is invalid when the grid has no current row, for instance after
            // its rows are replaced; there is no row to move to then.
            if (current.isValid())
                qryKC->moveTo(current.row());
        });

    // Without the right to move stock the lists can still be read; the controls that book stock or
    // change its rules are the ones restricted.
    for (QPushButton* b : { btnCG, btnCT, btnPD })
        applyRight(b, Rights::Action::StockMove);
    applyRight(chkFKC, Rights::Action::StockMove);
    // The first reading comes after the connections and the field kinds, both of which it relies
    // on.
    btnSearchClick();
    // The size the window takes when it is restored from maximized.
    resize(1200, 700);
    setWindowState(Qt::WindowMaximized);
}

// Reads the parts that match the search box, all of them when it is blank, and brings grid, footer
// and movements into line with the result. The constructor and refresh use it too, so a refresh
// keeps the typed search.
void TfrmKC::btnSearchClick()
{
    // A part's page is read as it is shown; the search narrows by one indexed type and the typed text.
    QString sql = QStringLiteral(
        "SELECT X.ID AS ID, X.XMBH AS XMBH, X.XMMC AS XMMC, X.GG AS GG, X.PP AS PP, X.ZLLB AS ZLLB, X.HW AS HW, "
        "COALESCE(X.KCSL,0) AS KCSL, X.AQKC AS AQKC, X.CBJ AS CBJ, " KCJE_SQL " AS KCJE "
        "FROM XM AS X WHERE X.XMLX=?");
    // Values are bound by position: the part type comes first, then the patterns in the order
    // their marks are added to the SQL.
    QVariantList params { Stock::partType() };
    const QString typed = edtSearch->text().trimmed();
    if (!typed.isEmpty()) {
        sql += QStringLiteral(" AND (X.XMBH LIKE ? ESCAPE '\\' OR X.XMMC LIKE ? ESCAPE '\\' OR X.PYJM LIKE ? "
                              "ESCAPE '\\' OR X.HW LIKE ? ESCAPE '\\')");
        // One pattern is bound four times, once for each LIKE above. A further searched column
        // needs another entry here, or marks and values no longer match. The backslash named in
        // ESCAPE must stay the character LikeContains escapes with.
        const QString pattern = LikeContains(typed);
        params << pattern << pattern << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY X.ID");
    // Override cursors are stacked, so this call needs exactly one matching restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenQuery(*qryKC, sql, params);
    QApplication::restoreOverrideCursor();
    // Column positions are known only once the query is open, so captions and hiding are applied
    // after each reading.
    applyColumns(grdKC, qryKC, kParts, int(std::size(kParts)));
    // Must follow applyColumns, which has just made both cost columns visible again.
    hideColumnsWithout(grdKC, qryKC, Rights::Action::SeeCosts, { QStringLiteral("CBJ"), QStringLiteral("KCJE") });
    grdKC->horizontalHeader()->setStretchLastSection(true);
    grdKC->setColumnWidth(qryKC->fieldIndex(QStringLiteral("XMMC")), 220);
    grdKC->setColumnWidth(qryKC->fieldIndex(QStringLiteral("GG")), 170);
    updateFooter();
    // Called directly so that the lower grid is also renewed when the search finds nothing and
    // there is no part to move to.
    followPart();
}

// Fills the footer under the columns it speaks of. The value adds up the amounts already rounded
// part by part, so it agrees with the sum of the column: 33 hundredths at a cost of 12345 give
// 407385, plus 50, divided by 100, which is 4074. A part without a safety stock is not counted as
// low, because a comparison with NULL falls to the ELSE.
void TfrmKC::updateFooter()
{
    // Totals over every part, not only the rows read: one statement, no list held.
    OpenQuery(*qrySum,
        // Sums come back as whole numbers on either engine (the server's SUM would be a decimal).
        QStringLiteral("SELECT COUNT(*) AS N, CAST(COALESCE(SUM(" KCJE_SQL "),0) AS BIGINT) AS JE, "
                       "CAST(COALESCE(SUM(CASE WHEN COALESCE(KCSL,0)<AQKC THEN 1 ELSE 0 END),0) AS BIGINT) AS YJ "
                       "FROM XM WHERE XMLX=?"),
        { Stock::partType() });
    // An aggregate without GROUP BY gives one row even for an empty table, so no row means the
    // query failed; the footer then keeps its former text.
    if (qrySum->isEmpty())
        return;
    grdKCFooter->clear();
    grdKCFooter->setText(qryKC->fieldIndex(QStringLiteral("XMBH")),
        QStringLiteral("列出 %1 / 共 %2 种").arg(qryKC->rowCount()).arg(qrySum->value(0, 0).toLongLong()));
    grdKCFooter->setText(qryKC->fieldIndex(QStringLiteral("AQKC")),
        QStringLiteral("低于安全库存 %1").arg(qrySum->value(0, 2).toLongLong()));
    // The total would give away the costs that the hidden columns withhold, so it depends on the
    // same right.
    if (Rights::can(Rights::Action::SeeCosts))
        grdKCFooter->setText(
            qryKC->fieldIndex(QStringLiteral("KCJE")), moneyText(Money::fromVariant(qrySum->value(0, 1))));
}

// Shows the movements of the current part. The type code is turned into words in the SQL, and a
// code outside 1 to 5 is shown as 类型异常 instead of being left blank.
void TfrmKC::followPart()
{
    // With no current part the query still runs, so the previous part's movements do not stay on
    // screen, and the heading loses its part number and name.
    const QString xmbh = qryKC->isActive() && !qryKC->isEmpty() ? qryKC->text(QStringLiteral("XMBH")) : QString();
    // Newest first in the order of the ledger's (part, date) index, the row breaking ties: a page is read
    // straight from the index, never by sorting every movement of a busy part.
    OpenQuery(*qryKCLS,
        QStringLiteral("SELECT L.ID AS ID, L.LSSJ AS LSSJ, CASE L.LX WHEN '1' THEN '采购入库' WHEN '2' THEN '采购退货' "
                       "WHEN '3' THEN '维修领用' WHEN '4' THEN '维修退回' WHEN '5' THEN '盘点调整' ELSE '类型异常' END "
                       "AS LXMC, L.DJBH AS DJBH, L.SL AS SL, L.QCSL AS QCSL, L.QMSL AS QMSL, L.DJ AS DJ "
                       "FROM KCLS AS L WHERE L.XMBH=? ORDER BY L.LSRQ DESC, L.ID DESC"),
        { xmbh });
    applyColumns(grdKCLS, qryKCLS, kMoves, int(std::size(kMoves)));
    // The cost of a movement reveals the same figure as the parts grid, so it is hidden by the
    // same right, again after applyColumns.
    hideColumnsWithout(grdKCLS, qryKCLS, Rights::Action::SeeCosts, { QStringLiteral("DJ") });
    // Fixed widths: measuring the contents would read every movement of a busy part.
    grdKCLS->setColumnWidth(qryKCLS->fieldIndex(QStringLiteral("LSSJ")), 170);
    grdKCLS->setColumnWidth(qryKCLS->fieldIndex(QStringLiteral("DJBH")), 160);
    lblKCLS->setText(xmbh.isEmpty() ? QStringLiteral("库存流水")
                                    : QStringLiteral("库存流水：%1 %2").arg(xmbh, qryKC->text(QStringLiteral("XMMC"))));
}

void TfrmKC::refresh()
{
    // Remembered before the search replaces the rows. The ID is kept instead of the row number,
    // since rows may shift between two readings.
    const QVariant id = qryKC->isActive() && !qryKC->isEmpty() ? qryKC->value(QStringLiteral("ID")) : QVariant();
    btnSearchClick();
    if (id.isValid()) {
        const int row = qryKC->locate(QStringLiteral("ID"), id);
        // The part may no longer match the search; the position the new reading left is then kept.
        if (row >= 0) {
            qryKC->moveTo(row);
            // The data set and the grid each hold a current row, so both are set to the part.
            grdKC->selectRow(row);
        }
    }
}

// No refresh follows here, because neither grid shows anything about suppliers.
void TfrmKC::btnGYSClick()
{
    openModal<TfrmGYS>(this);
}

void TfrmKC::btnCGClick()
{
    openModal<TfrmCG>(this);
    refresh();
}

void TfrmKC::btnCTClick()
{
    // Returns use the purchase screen in another mode. It is built by hand because setReturn has
    // to be called before exec shows it.
    TfrmCG screen(this);
    screen.setReturn(true);
    screen.exec();
    refresh();
}

void TfrmKC::btnPDClick()
{
    openModal<TfrmPD>(this);
    refresh();
}

// Purchase orders can be drafted and opened from the low stock screen, so the parts are read again
// afterwards.
void TfrmKC::btnKCYJClick()
{
    openModal<TfrmKCYJ>(this);
    refresh();
}

// Payables are opened without a refresh: the grids hold quantities and costs, not what is owed.
void TfrmKC::btnYFKClick()
{
    openModal<TfrmYFK>(this);
}
