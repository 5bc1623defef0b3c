#include "orders/uWX.h"

#include "masterdata/CustomerSearchBox.h"
#include "orders/OrderSearch.h"
#include "orders/uWXCZ.h"

#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "orders/OrderLogic.h"
#include "orders/uXZCL.h"
#include "orders/uXZKH.h"
#include "masterdata/uXM.h"
#include "ui/DbBind.h"
#include "ui/GridFooter.h"
#include "ui/GridExport.h"
#include "ui/Icons.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"
#include "ui/uDataM.h"
#include "ui/Controls.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPainter>

namespace
{

// White text on a rounded patch of the status's colour. Drawn by hand: a style sheet set for every order
// shown restyles the label and lays out the whole window again.
class StatusBadge final : public QLabel
{
public:
    explicit StatusBadge(QWidget* parent)
        : QLabel(parent)
    {
        // paintEvent draws the text inside contentsRect, so these margins are the gap between the
        // text and the edge of the patch.
        setContentsMargins(6, 1, 6, 1);
    }
    void setColor(const QColor& color)
    {
        // showStatus runs at each data change, mostly with the colour already set; leaving here
        // saves a repaint.
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    // Replaces QLabel's own painting entirely. Without text or with an invalid colour nothing is
    // drawn, which is how showStatus makes the badge disappear without hiding the widget and
    // shifting the layout.
    void paintEvent(QPaintEvent*) override
    {
        if (text().isEmpty() || !m_color.isValid())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // The half pixel inset keeps the smoothed edge inside the widget, where it is not clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setPen(Qt::white);
        p.drawText(contentsRect(), int(alignment()), text());
    }

private:
    // A default QColor is invalid, so the badge stays blank until the first setColor.
    QColor m_color;
};

} // namespace

TfrmWX::TfrmWX(TfrmDataM& dm, QWidget* parent)
    : RecordEditor(parent)
    , qryWX(new DataSet(this))
    , qryWXL(new DataSet(this))
    , qryXM(new DataSet(this))
    , m_dm(&dm)
    , m_zdbh(gZDBH)
    , m_money(showsMoney())
    , m_priceFromItem(Orders::PriceFromItem())
{
    setObjectName(QStringLiteral("TfrmWX"));
    setWindowTitle(QStringLiteral("维修开单"));
    setWindowState(windowState() | Qt::WindowMaximized);

    qryWX->setObjectName(QStringLiteral("qryWX"));
    qryWX->setTable(QStringLiteral("WX"));
    qryWX->setFetchMode(DataSet::FetchMode::All); // one order at a time
    qryWX->setRefillInPlace(true); // the next order without passing through none
    qryWXL->setObjectName(QStringLiteral("qryWXL"));
    qryWXL->setTable(QStringLiteral("WXL"));
    qryWXL->setCachedUpdates(true);
    qryWXL->setRefillInPlace(true); // the next order's lines without resetting the grid
    qryXM->setObjectName(QStringLiteral("qryXM"));
    qryXM->setTable(QStringLiteral("XM")); // its columns are the items' own: 售价 reads as an amount
    const QList<QPair<const char*, const char*>> itemCaptions = {
        { "XMBH", "项目编号" },
        { "XMMC", "项目名称" },
        { "JC", "简称" },
        { "PYJM", "拼音简码" },
        { "GG", "规格" },
        { "DWMC", "单位" },
        { "SJ", "售价" },
        { "BZ", "备注" },
        { "XMLX", "项目类型" },
        { "GS", "工时" },
    };
    for (const auto& [field, caption] : itemCaptions)
        qryXM->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    qryXM->model()->setAlignment(QStringLiteral("SJ"), Qt::AlignRight | Qt::AlignVCenter);
    itemFilter = new ItemFilterModel(qryXM, this);
    itemFilter->setObjectName(QStringLiteral("itemFilter"));

    // Tool bar: accelerators on every command, and the print menu before 退出.
    useAccelerators();
    btnCZ = addToolButton(QStringLiteral("btnCZ"), QStringLiteral("查找"), BtnAdd, false, true);
    btnCZ->setIcon(Icons::standard(QStyle::SP_FileDialogContentsView));
    btnCZ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    btnCZ->setToolTip(QStringLiteral("查找 (Ctrl+F)"));
    connect(btnCZ, &QToolButton::clicked, this, &TfrmWX::btnCZClick);
    BtnPrint = addToolButton(QStringLiteral("BtnPrint"), QStringLiteral("打印&R"), BtnClose, true); // Alt+P is 上条
    BtnPrint->setIcon(Icons::standard(QStyle::SP_FileDialogContentsView));
    pmPrint = new QMenu(BtnPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    dxbrPrint = pmPrint->addAction(QStringLiteral("打印"));
    dxbrPrint->setObjectName(QStringLiteral("dxbrPrint"));
    dxbrPreview = pmPrint->addAction(QStringLiteral("预览"));
    dxbrPreview->setObjectName(QStringLiteral("dxbrPreview"));
    dxbrDesign = pmPrint->addAction(QStringLiteral("设计"));
    dxbrDesign->setObjectName(QStringLiteral("dxbrDesign"));
    BtnPrint->setMenu(pmPrint);
    BtnPrint->setPopupMode(QToolButton::InstantPopup);
    connect(dxbrPrint, &QAction::triggered, this, &TfrmWX::dxbrPrintClick);
    connect(dxbrPreview, &QAction::triggered, this, &TfrmWX::dxbrPreviewClick);
    connect(dxbrDesign, &QAction::triggered, this, &TfrmWX::dxbrDesignClick);

    // Header.
    dbdtZDBH = new QLineEdit(this);
    dbdtZDBH->setObjectName(QStringLiteral("dbdtZDBH"));
    bindField(dbdtZDBH, qryWX, QStringLiteral("ZDBH"));
    dbdtZDSJ = new QDateEdit(this);
    dbdtZDSJ->setObjectName(QStringLiteral("dbdtZDSJ"));
    bindDate(dbdtZDSJ, qryWX, QStringLiteral("ZDSJ"));
    // Customer and vehicle are found by typing; neither box ever reads the whole table.
    cbbKHBH = new CustomerSearchBox(this);
    cbbKHBH->setObjectName(QStringLiteral("cbbKHBH"));
    cbbKHBH->bind(qryWX, QStringLiteral("KHBH"));
    cbbCLBH = new VehicleSearchBox(this);
    cbbCLBH->setObjectName(QStringLiteral("cbbCLBH"));
    cbbCLBH->bind(qryWX, QStringLiteral("CLBH"), QStringLiteral("KHBH"));
    connect(cbbKHBH, &CustomerSearchBox::customerPicked, this, &TfrmWX::customerPicked);
    connect(cbbCLBH, &VehicleSearchBox::vehiclePicked, this, &TfrmWX::vehiclePicked);
    btnXZKH = new QPushButton(QStringLiteral("添加客户"), this);
    btnXZKH->setObjectName(QStringLiteral("btnXZKH"));
    btnXZKH->setAutoDefault(false);
    dbedtBZ = new QLineEdit(this);
    dbedtBZ->setObjectName(QStringLiteral("dbedtBZ"));
    bindField(dbedtBZ, qryWX, QStringLiteral("BZ"));
    connect(btnXZKH, &QPushButton::clicked, this, &TfrmWX::btnXZKHClick);

    setEditorColumns(3);
    addEditor(QStringLiteral("维修编号"), dbdtZDBH);
    addEditor(QStringLiteral("维修日期"), dbdtZDSJ);
    addEditor(QStringLiteral("*客户名称"), cbbKHBH);
    addEditor(QStringLiteral("车牌号码"), cbbCLBH);
    addEditor(QStringLiteral("备注"), dbedtBZ, true);
    // 添加客户 beside 车牌号码, between it and 备注 in tab order.
    if (auto* grid = qobject_cast<QGridLayout*>(editorPanel()->layout()))
        grid->addWidget(btnXZKH, 1, 2, Qt::AlignLeft);
    setTabOrder(cbbCLBH, btnXZKH);
    setTabOrder(btnXZKH, dbedtBZ);
    // Issued by the program: shown read-only, never as unavailable controls.
    Controls::setAlwaysReadOnly(dbdtZDBH);
    Controls::setAlwaysReadOnly(dbdtZDSJ);
    // The order's collection status beside its number: why 修改 may be off.
    lblSKZT = new StatusBadge(this);
    lblSKZT->setObjectName(QStringLiteral("lblSKZT"));
    lblSKZT->setMinimumWidth(lblSKZT->fontMetrics().horizontalAdvance(QStringLiteral("收款状态异常")) + 12);
    lblSKZT->setAlignment(Qt::AlignCenter);
    if (auto* grid = qobject_cast<QGridLayout*>(editorPanel()->layout())) {
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(dbdtZDBH), &r, &c, &rs, &cs);
        auto* number = new QWidget(editorPanel());
        auto* row = new QHBoxLayout(number);
        row->setContentsMargins(0, 0, 0, 0);
        grid->removeWidget(dbdtZDBH);
        row->addWidget(dbdtZDBH, 1);
        row->addWidget(lblSKZT);
        grid->addWidget(number, r, c, rs, cs);
    }
    // Where the car is, beside how far it is paid: both badges read at a glance.
    lblGZZT = new StatusBadge(this);
    lblGZZT->setObjectName(QStringLiteral("lblGZZT"));
    lblGZZT->setMinimumWidth(lblGZZT->fontMetrics().horizontalAdvance(QStringLiteral("维修中")) + 12);
    lblGZZT->setAlignment(Qt::AlignCenter);
    if (auto* row = lblSKZT->parentWidget() ? qobject_cast<QHBoxLayout*>(lblSKZT->parentWidget()->layout()) : nullptr)
        row->addWidget(lblGZZT);
    addRequired(cbbKHBH, QStringLiteral("客户名称不能为空值"));
    setUpReminders();
    dtYJJC = new QDateTimeEdit(this);
    dtYJJC->setObjectName(QStringLiteral("dtYJJC"));
    bindDateTime(dtYJJC, qryWX, QStringLiteral("YJJC"));
    dtYJJC->setToolTip(QStringLiteral("答应客户的交车时间；按 Delete 键清空"));
    addEditor(QStringLiteral("预计交车"), dtYJJC);
    dbedtGZMS = new QLineEdit(this);
    dbedtGZMS->setObjectName(QStringLiteral("dbedtGZMS"));
    bindField(dbedtGZMS, qryWX, QStringLiteral("GZMS"));
    dbedtGZMS->setPlaceholderText(QStringLiteral("客户描述的故障或要求"));
    addEditor(QStringLiteral("故障描述"), dbedtGZMS, true);
    // Where the car is moves with the workshop's own commands, never with a save of the order: a copy
    // open on another PC must not put it back.
    // So do an estimate's revision and signature, and the booking's deposit: each has its own writes.
    qryWX->setUnwrittenFields({ QStringLiteral("GZZT"), QStringLiteral("DLBZ"), QStringLiteral("JCSJ"),
        QStringLiteral("BJBB"), QStringLiteral("QRBB"), QStringLiteral("QRR"), QStringLiteral("QRSJ") });

    // Lines.
    lines = new LinesGrid(qryWXL, this);
    lines->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1 = lines;
    footer = new GridFooter(lines, this);
    footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    setUpGrid();
    // Tab and Enter go through the header as it is laid out, then into the lines.
    {
        QWidget* order[] = { dbedtBZ, dbedtJCLC, dbdtXCBY, dbedtXCBYLC, dtYJJC, dbedtGZMS, lines };
        for (size_t i = 0; i + 1 < std::size(order); ++i)
            setTabOrder(order[i], order[i + 1]);
    }
    KeyFilter::setOwnKeys(lines, true);
    actDeleteLine = new QAction(QStringLiteral("删除明细"), lines);
    actDeleteLine->setObjectName(QStringLiteral("actDeleteLine"));
    actDeleteLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actDeleteLine->setShortcutContext(Qt::WidgetShortcut);
    lines->addAction(actDeleteLine);
    lines->setContextMenuPolicy(Qt::ActionsContextMenu);
    GridExport::install(lines);
    connect(actDeleteLine, &QAction::triggered, this, &TfrmWX::deleteLine);
    setUpLineActions();
    setUpPackages();
    setUpEstimates();

    dbtxtHJJE = new QLabel(this);
    dbtxtHJJE->setObjectName(QStringLiteral("dbtxtHJJE"));
    dbtxtHJJE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dbtxtHJJE->setMinimumWidth(140);
    QFont bold = dbtxtHJJE->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    dbtxtHJJE->setFont(bold);
    lblHJJE = new QLabel(QStringLiteral("合计金额："), this);
    lblHJJE->setObjectName(QStringLiteral("lblHJJE"));
    lblHJJE->setFont(bold);
    lblHJJE->setVisible(m_money);
    dbtxtHJJE->setVisible(m_money);
    btnXZXM = new QPushButton(QStringLiteral("新增项目"), this);
    btnXZXM->setObjectName(QStringLiteral("btnXZXM"));
    btnXZXM->setAutoDefault(false);
    btnXZXM->setToolTip(QStringLiteral("新增收费项目，并放入当前明细行"));
    btnXZXM->setEnabled(false);
    connect(btnXZXM, &QPushButton::clicked, this, &TfrmWX::btnXZXMClick);
    // A new shop without items or customers is told where they come from.
    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setStyleSheet(QStringLiteral("QLabel { color: #b00020; }"));
    lblHint->hide();
    auto* total = new QHBoxLayout;
    total->setContentsMargins(8, 4, 16, 6);
    total->addWidget(btnXZXM);
    total->addWidget(btnFWTC);
    total->addWidget(btnBJ);
    total->addWidget(lblHint);
    total->addStretch(1);
    total->addWidget(lblHJJE);
    total->addWidget(dbtxtHJJE);
    m_root->addWidget(lines, 1);
    m_root->addWidget(footer);
    m_root->addLayout(total);

    connect(qryWX, &DataSet::currentChanged, this, &TfrmWX::followOrder);
    connect(qryWXL, &DataSet::stateChanged, this, &TfrmWX::lineStateChanged);
    connect(qryWXL, &DataSet::fieldChanged, this, &TfrmWX::lineFieldChanged);
    connect(qryWXL, &DataSet::dataChanged, this, &TfrmWX::updateFooter);
    setList(qryWX);
    openLists();
    for (const auto& [name, extension] : extensions())
        extension(*this);
}

TfrmWX::~TfrmWX() = default;

QList<QPair<QString, TfrmWX::Extension>>& TfrmWX::extensions()
{
    static QList<QPair<QString, Extension>> all;
    return all;
}

void TfrmWX::addExtension(const QString& name, const Extension& extension)
{
    auto& all = extensions();
    all.removeIf([&name](const QPair<QString, Extension>& e) { return e.first == name; });
    all.append({ name, extension });
}

QToolButton* TfrmWX::addCommand(const QString& name, const QString& caption)
{
    return addToolButton(name, caption, BtnPrint, false, false);
}

void TfrmWX::refreshOrder()
{
    const qint64 id = currentId();
    if (id > 0 && !qryWX->isEditing())
        openOrderById(id);
}

void TfrmWX::setUpGrid()
{
    DataSetModel* m = qryWXL->model();
    m->setAppendRow(true);
    const Orders::CardRedemption& redemption = Orders::cardRedemption();
    m_cardsInUse = redemption.inUse && redemption.cards && redemption.inUse();
    bool ok = false;
    m_packagesInUse = !QueryValue(QStringLiteral("SELECT MIN(ID) FROM TC"), {}, &ok).isNull() && ok;
    m->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QList<QPair<QString, QString>> captions = {
        { QStringLiteral("ZDBH"), QStringLiteral("制单编号") },
        { QStringLiteral("XMBH"), QStringLiteral("项目编号") },
        { QStringLiteral("XMMC"), QStringLiteral("项目名称") },
        { QStringLiteral("GG"), QStringLiteral("规格") },
        { QStringLiteral("DWMC"), QStringLiteral("单位") },
        { QStringLiteral("SL"), QStringLiteral("数量") },
        { QStringLiteral("DJ"), QStringLiteral("单价") },
        { QStringLiteral("JE"), QStringLiteral("金额") },
        { QStringLiteral("ZKL"), QStringLiteral("折扣率") },
        { QStringLiteral("FWRY"), QStringLiteral("服务人员") },
        { QStringLiteral("BZ"), QStringLiteral("备注") },
        { QStringLiteral("XMLX"), QStringLiteral("项目类型") },
        { QStringLiteral("HYKH"), QStringLiteral("会员卡") },
        { QStringLiteral("TCBH"), QStringLiteral("套餐") },
    };
    for (const auto& [field, caption] : captions)
        m->setCaption(field, caption);
    // The package a line came with is set only by adding the package.
    m->setReadOnlyField(QStringLiteral("TCBH"));
    // Put on a line only through 会员卡抵扣, where the card is checked.
    m->setReadOnlyField(QStringLiteral("HYKH"));
    // The item's own columns follow its code.
    for (const char* f : ItemColumns)
        m->setReadOnlyField(QString::fromLatin1(f));
    m->setCaption(QStringLiteral("ID"), QString());
    for (const char* f : { "SL", "DJ", "JE", "ZKL" })
        m->setAlignment(QString::fromLatin1(f), Qt::AlignRight | Qt::AlignVCenter);
    for (const char* f : { "FWRY", "DWMC", "XMLX" })
        m->setAlignment(QString::fromLatin1(f), Qt::AlignCenter);

    lines->setLineEditors(m_dm->qryYG, itemFilter);
    lines->setSelectionMode(QAbstractItemView::SingleSelection);
    lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines->setSortingEnabled(false);
    lines->setAlternatingRowColors(true);
    lines->setTabKeyNavigation(true);
    lines->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    lines->horizontalHeader()->setSectionsMovable(false);
    lines->horizontalHeader()->setStretchLastSection(true);
    lines->verticalHeader()->setDefaultSectionSize(lines->fontMetrics().height() + 10);
    lines->verticalHeader()->setFixedWidth(22);
    lines->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lines->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // Columns are known once the lines are open; a reset of the model keeps them in place.
    auto arrange = [this] {
        if (qryWXL->fieldCount() == 0)
            return;
        const QStringList order
            = { "ID", "ZDBH", "XMBH", "XMMC", "GG", "DWMC", "SL", "DJ", "JE", "ZKL", "FWRY", "HYKH", "BZ", "XMLX" };
        // Every column fits a 1366-pixel screen, the card and package columns included.
        const QList<int> widths = { 0, 0, 110, 200, 100, 60, 70, 100, 110, 70, 90, 90, 130, 80 };
        QHeaderView* h = lines->horizontalHeader();
        const bool first = !m_gridArranged;
        for (int i = 0; i < order.size(); ++i) {
            const int logical = qryWXL->fieldIndex(order.at(i));
            if (logical < 0)
                continue;
            if (h->visualIndex(logical) != i)
                h->moveSection(h->visualIndex(logical), i);
            lines->setColumnHidden(logical, i < 2);
            if (first && widths.at(i) > 0)
                h->resizeSection(logical, widths.at(i));
        }
        // The cost at issue is kept for margins, not shown at the counter.
        for (const char* kept : { "CBJ", "GS" })
            if (const int at = qryWXL->fieldIndex(QString::fromLatin1(kept)); at >= 0)
                lines->setColumnHidden(at, true);
        hideMoneyColumns(lines, qryWXL);
        // The count card a line is redeemed with, shown where the shop sells cards at all.
        if (const int card = qryWXL->fieldIndex(QStringLiteral("HYKH")); card >= 0)
            lines->setColumnHidden(card, !m_cardsInUse);
        // The package a line came with, where the shop has packages at all.
        if (const int package = qryWXL->fieldIndex(QStringLiteral("TCBH")); package >= 0)
            lines->setColumnHidden(package, !m_packagesInUse);
        m_gridArranged = true;
        updateFooter();
    };
    connect(m, &QAbstractItemModel::modelReset, this, arrange);
    arrange();
}

// Opens the staff list, then the first order. If the staff list cannot be read, no order is
// opened, but m_opening is still cleared so that later moves are followed.
void TfrmWX::openLists()
{
    // The item list is read when editing begins: the lines carry their items' columns themselves.
    if (!OpenQuery(*m_dm->qryYG, QStringLiteral("SELECT * FROM YG ORDER BY ID"))) {
        m_opening = false;
        return;
    }
    // Orders are numbered as they are added: the newest has the largest ID.
    const bool orders = m_zdbh.isEmpty()
        ? OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX ORDER BY ID DESC LIMIT 1"))
        : OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX WHERE ZDBH=?"), { m_zdbh });
    // The walk starts with this one order; findNeighbours adds those created here afterwards.
    if (orders && !m_zdbh.isEmpty() && !qryWX->isEmpty())
        m_setIds = { currentId() };
    // Cleared before followOrder, which would otherwise return without loading the lines.
    m_opening = false;
    showEmptyListHints();
    if (orders)
        followOrder();
}

void TfrmWX::showEmptyListHints()
{
    // The lowest ID answers from the key, however many items or customers there are.
    const auto none = [](const char* table) {
        bool ok = false;
        return QueryValue(QStringLiteral("SELECT MIN(ID) FROM %1").arg(QLatin1String(table)), {}, &ok).isNull() && ok;
    };
    QStringList hints;
    if (none("XM"))
        hints << QStringLiteral("请先添加收费项目（主窗口“收费项目”）");
    if (none("KH")) {
        hints << QStringLiteral("还没有客户：开单时点“添加客户”");
        cbbKHBH->setPlaceholderText(QStringLiteral("还没有客户，请点“添加客户”"));
    } else {
        cbbKHBH->setPlaceholderText(QStringLiteral("名称、拼音、电话或车牌"));
    }
    lblHint->setText(hints.join(QStringLiteral("；")));
    lblHint->setVisible(!hints.isEmpty());
}

// Loads the lines belonging to the current header row. It runs for each order shown, also for a
// new one, whose number has no lines yet.
void TfrmWX::followOrder()
{
    if (m_opening)
        return;
    // The lines of the current order; whatever the cache still held unsent is dropped.
    const QString zdbh = qryWX->currentRow() >= 0 ? qryWX->text(QStringLiteral("ZDBH")) : QString();
    // While this is set, the line set leaving its edit state is not taken for a finished line, and
    // lineStateChanged does not recalculate the total.
    m_loadingLines = true;
    // Without an order the parameter is null. No row equals null in SQL, so the grid is emptied
    // but the query still opens with its columns.
    OpenQuery(*qryWXL, linesSql(),
        { zdbh.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(zdbh) });
    m_loadingLines = false;
    // A line being edited in the previous order must not count as the starting state for this one.
    m_lineWasEditing = false;
    updateFooter();
}

// The box has put the customer on the order already, or btnXZKHClick has. Example: the hit names
// no plate and the customer owns A and B. If the order holds B, B stays; if it holds C, the plate
// is cleared and the focus goes to the vehicle box.
void TfrmWX::customerPicked(const MasterData::CustomerHit& hit)
{
    // The plate picked, or the customer's only vehicle, goes on the order; a vehicle of another customer
    // does not stay on it.
    const QString current = qryWX->text(QStringLiteral("CLBH"));
    QString clbh = hit.vehicleToPick();
    if (clbh.isEmpty())
        for (const MasterData::Vehicle& v : hit.vehicles)
            if (v.clbh == current)
                clbh = current;
    // Written only on a real change, so picking the same customer again leaves the field
    // untouched.
    if (clbh != current)
        qryWX->setValue(
            QStringLiteral("CLBH"), clbh.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(clbh));
    // Several vehicles and none named: the plate is asked for next (Down lists them).
    if (clbh.isEmpty() && !hit.vehicles.isEmpty())
        cbbCLBH->setFocus();
    else
        dbedtBZ->setFocus();
}

void TfrmWX::vehiclePicked(const MasterData::VehicleHit& hit)
{
    // A plate typed for an order without a customer names its owner.
    if (qryWX->text(QStringLiteral("KHBH")) != hit.khbh)
        qryWX->setValue(QStringLiteral("KHBH"), hit.khbh);
}

QWidget* TfrmWX::firstEditor() const
{
    return cbbKHBH;
}

void TfrmWX::afterAppend()
{
    m_writeId.clear();
    const QString number
        = CreateOrderNum(QStringLiteral("ZDBH"), QStringLiteral("WX"), QStringLiteral("ZDRQ"), QStringLiteral("WX"));
    if (!number.isEmpty())
        qryWX->setValue(QStringLiteral("ZDBH"), number);
    qryWX->setValue(QStringLiteral("ZDRQ"), DateText(Clock::today()));
    qryWX->setValue(QStringLiteral("ZDSJ"), DateTimeText(Clock::now()));
    qryWX->setValue(QStringLiteral("SKZT"), OrderStatus::Uncollected);
}

void TfrmWX::startOrder(const QString& khbh, const QString& clbh, const QVariant& km, const QString& complaint)
{
    btnAddClick();
    if (qryWX->state() != DataSet::State::Insert)
        return;
    qryWX->setValue(QStringLiteral("KHBH"), khbh);
    qryWX->setValue(QStringLiteral("CLBH"), clbh);
    if (!km.isNull() && km.isValid())
        qryWX->setValue(QStringLiteral("JCLC"), km);
    if (!complaint.isEmpty())
        qryWX->setValue(QStringLiteral("GZMS"), complaint);
    lines->setFocus();
}

void TfrmWX::btnEditClick()
{
    // Once collection has begun the order is no longer changed here.
    if (qryWX->text(QStringLiteral("SKZT")) != OrderStatus::Uncollected)
        return;
    m_writeId.clear();
    RecordEditor::btnEditClick();
}

bool TfrmWX::saveRecord()
{
    lines->commitOpenCell();
    if (qryWXL->isEditing() && !qryWXL->post()) {
        Messages::show(invalidMessage());
        return false;
    }
    if (qryWX->text(QStringLiteral("ZDBH")).isEmpty()) { // no number could be issued on 新增
        Messages::show(invalidMessage());
        return false;
    }
    if (!checkNextService())
        return false;
    if (const auto problem = Orders::CheckLines(*qryWXL)) {
        Messages::show(problem->message);
        if (problem->row >= 0) {
            lines->goToCell(problem->row, qryWXL->fieldIndex(problem->field));
            lines->setFocus();
        }
        return false;
    }
    if (m_writeId.isEmpty())
        m_writeId = Store::newWriteId();
    const Orders::SaveResult saved = Orders::SaveOrder(*qryWX, *qryWXL, m_writeId);
    if (saved.alreadySaved) {
        // The try before was stored after all: show the order as it was stored, nothing typed is lost.
        m_writeId.clear();
        qryWXL->cancelUpdates();
        qryWX->cancel();
        bool found = false;
        const QVariant id = QueryValue(QStringLiteral("SELECT ID FROM WX WHERE ZDBH=?"), { saved.savedNumber }, &found);
        if (found && id.isValid())
            openOrderById(id.toLongLong());
        Messages::info(saved.message);
        return true;
    }
    if (!saved) {
        if (saved.error == Orders::SaveResult::Error::Failed)
            showSaveFailed(saved.cause, saved.message, saved.field); // a lock, a full disk, a refused value ...
        else if (saved.error != Orders::SaveResult::Error::Told)
            Messages::show(saved.message);
        return false;
    }
    m_writeId.clear();
    if (!saved.message.isEmpty()) // saved under a new number
        Messages::show(saved.message);
    return true;
}

void TfrmWX::btnCancelClick()
{
    // Every unsent line change of the order goes, then the header's.
    if (qryWXL->isEditing())
        qryWXL->cancel();
    qryWXL->cancelUpdates();
    m_writeId.clear();
    RecordEditor::btnCancelClick();
}

// Works only on a stored order that is not being edited. The right and the order's own state are
// checked before the user is asked to confirm.
void TfrmWX::btnDeleteClick()
{
    if (!qryWX->isActive() || qryWX->isEmpty() || qryWX->isEditing() || !Rights::check(deleteAction()))
        return;
    const QString refused = Orders::CheckOrderDeletable(qryWX->text(QStringLiteral("ZDBH")));
    if (!refused.isEmpty()) {
        Messages::show(refused);
        return;
    }
    if (!Messages::confirmTitled(QStringLiteral("删除"), QStringLiteral("确实删除该数据？")))
        return;
    // Read before the deletion, since the search for the next order starts from this ID and the
    // row is gone afterwards.
    const qint64 id = currentId();
    if (!Orders::DeleteOrder(*qryWX))
        return;
    // The next order becomes current, or the one before when it was the last.
    if (!m_zdbh.isEmpty()) {
        // Example: with IDs 5, 8, 9 in the set, deleting 8 leaves 5, 9 and position 1 opens 9.
        // Deleting 9 leaves 5, 8, and position 2 is limited to 1, which opens 8.
        const int at = int(m_setIds.indexOf(id));
        m_setIds.removeAll(id);
        if (!m_setIds.isEmpty())
            openOrderById(m_setIds.at(qBound(0, at, int(m_setIds.size()) - 1)));
        else
            m_neighboursOf = -1;
        return;
    }
    m_neighboursOf = -1;
    // The second query runs only when the first succeeded and found nothing, so a failed query is
    // not mistaken for the end of the table. If both find nothing, the window shows no order.
    if (OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX WHERE ID>? ORDER BY ID LIMIT 1"), { id }) && qryWX->isEmpty())
        OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX WHERE ID<? ORDER BY ID DESC LIMIT 1"), { id });
}

void TfrmWX::deleteLine()
{
    if (!qryWX->isEditing())
        return;
    const int row = lines->currentIndex().row();
    if (row < 0 || row >= qryWXL->rowCount())
        return; // the new-line row
    if (!Messages::confirmTitled(QStringLiteral("删除"), QStringLiteral("确实删除该明细？")))
        return;
    dropLine(row);
}

void TfrmWX::dropLine(int row)
{
    if (!qryWX->isEditing() || row < 0 || row >= qryWXL->rowCount())
        return;
    if (qryWXL->state() == DataSet::State::Insert) {
        qryWXL->cancel();
    } else {
        qryWXL->cancel();
        qryWXL->moveTo(row);
        qryWXL->remove();
    }
    CalcOrderTotal();
}

// An active list is reused for later orders too; btnXZXMClick reads it again after an item has
// been added.
void TfrmWX::ensureItems()
{
    if (!qryXM->isActive())
        OpenQuery(*qryXM, TfrmDataM::itemSql());
}

void TfrmWX::dsStateChange()
{
    if (!lines)
        return;
    const bool editing = qryWX->isEditing();
    if (editing)
        ensureItems();
    for (QWidget* e : { static_cast<QWidget*>(cbbKHBH), static_cast<QWidget*>(cbbCLBH), static_cast<QWidget*>(dbedtBZ),
             static_cast<QWidget*>(dbedtGZMS), static_cast<QWidget*>(dtYJJC) })
        if (FieldBinding* b = FieldBinding::of(e))
            b->setReadOnly(!editing);
    btnXZKH->setEnabled(editing);
    if (btnXZXM)
        btnXZXM->setEnabled(editing);
    if (btnFWTC)
        btnFWTC->setEnabled(editing);
    remindersStateChange(editing);
    actDeleteLine->setEnabled(editing);
    // Cells take input, lines can be deleted and single cells selected only while editing or adding.
    lines->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    lines->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    qryWXL->model()->setEditable(editing);
}

void TfrmWX::dsDataChange()
{
    findNeighbours();
    RecordEditor::dsDataChange();
    if (!dbtxtHJJE)
        return;
    btnCZ->setEnabled(!qryWX->isEditing());
    showStatus();
    const bool browse = qryWX->isActive() && !qryWX->isEditing() && !qryWX->isEmpty();
    applyRight(BtnEdit, Rights::Action::ChangeData,
        browse && qryWX->text(QStringLiteral("SKZT")) == OrderStatus::Uncollected);
    applyRight(BtnPrint, Rights::Action::SeeMoney, browse);
    dbtxtHJJE->setText(m_money && qryWX->currentRow() >= 0 ? moneyText(qryWX->money(QStringLiteral("HJJE")))
                                                           : QString());
}

// Compares the present edit state with the one remembered from the last call, so that it acts on
// the change itself: once on entering a new line and once on leaving a line.
void TfrmWX::lineStateChanged()
{
    const bool editing = qryWXL->isEditing();
    // A new line belongs to the order being edited, and counts one of its item until told otherwise.
    if (qryWXL->state() == DataSet::State::Insert && qryWX->isEditing() && !m_lineWasEditing) {
        qryWXL->setValue(QStringLiteral("ZDBH"), qryWX->value(QStringLiteral("ZDBH")));
        // A quantity already present is kept; only an empty one becomes 1.
        if (qryWXL->value(QStringLiteral("SL")).isNull())
            qryWXL->setValue(QStringLiteral("SL"), Quantity::fromUnits(1).toVariant());
    }
    // A line posted into the cache (or its change dropped): the order total follows.
    if (m_lineWasEditing && !editing && !m_loadingLines)
        CalcOrderTotal();
    m_lineWasEditing = editing;
}

void TfrmWX::lineFieldChanged(const QString& field)
{
    if (m_calculating || !qryWXL->isEditing())
        return;
    if (field == QLatin1String("SL") || field == QLatin1String("DJ") || field == QLatin1String("ZKL"))
        CalcLineAmount(field);
    if (Orders::IsLineNumberField(field)) {
        const QString why = Orders::CheckLineValue(field, qryWXL->value(field));
        if (!why.isEmpty())
            later(why);
    } else if (field == QLatin1String("XMBH")) {
        const QString code = qryWXL->text(field);
        // Another item is no longer the one the card was redeemed for.
        if (!qryWXL->text(QStringLiteral("HYKH")).isEmpty())
            qryWXL->setValue(QStringLiteral("HYKH"), QVariant(QMetaType::fromType<QString>()));
        if (!trimmedForCheck(code).isEmpty()) {
            ensureItems();
            if (expandTypedPackage(code))
                return;
            const QString why = Orders::CheckLineItem(code, *qryXM);
            if (!why.isEmpty())
                later(why);
            else
                fillPrice(code);
        }
        showLineItem(code);
        proposeNextService();
    }
    // The header's total follows every amount taken into a cell, not only a finished line.
    if (Orders::IsLineNumberField(field))
        CalcOrderTotal();
}

QString TfrmWX::linesSql()
{
    // The item's name, size, unit and type come with each line, read by the item's unique code. Every column
    // of the lines is named, in the order the grid shows them, so the grid moves no column at its first fill.
    return QStringLiteral("SELECT L.ID AS ID, L.ZDBH AS ZDBH, L.XMBH AS XMBH, X.XMMC AS XMMC, X.GG AS GG, "
                          "(SELECT DWMC FROM DW WHERE DWBH=X.DWBH) AS DWMC, L.SL AS SL, L.DJ AS DJ, L.JE AS JE, "
                          "L.ZKL AS ZKL, L.FWRY AS FWRY, L.HYKH AS HYKH, L.BZ AS BZ, X.XMLX AS XMLX, L.CBJ AS CBJ, L.GS AS GS, "
                          "L.TCBH AS TCBH FROM WXL AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH WHERE L.ZDBH=? ORDER BY L.ID");
}

void TfrmWX::showLineItem(const QString& code)
{
    // The columns the line shows of its item follow the code typed; an unknown code shows none.
    const int row = trimmedForCheck(code).isEmpty() ? -1 : qryXM->locate(QStringLiteral("XMBH"), code);
    for (const char* f : ItemColumns)
        qryWXL->setValue(QString::fromLatin1(f),
            row < 0 ? QVariant(QMetaType::fromType<QString>()) : qryXM->value(row, QString::fromLatin1(f)));
}

void TfrmWX::fillPrice(const QString& code)
{
    // The item's selling price as the line's unit price; it stays editable.
    if (!m_priceFromItem)
        return;
    ensureItems();
    // A service with standard hours is priced as hours x the vehicle's labour rate, when the shop has one.
    const int row = qryXM->locate(QStringLiteral("XMBH"), code);
    const QVariant hours = row >= 0 ? qryXM->value(row, qryXM->fieldIndex(QStringLiteral("GS"))) : QVariant();
    const Orders::LabourPrice labour
        = Orders::PriceByHours(hours, Orders::LabourRate(qryWX->text(QStringLiteral("CLBH"))));
    if (labour.byHours) {
        qryWXL->setValue(QStringLiteral("GS"), labour.hours.toVariant());
        qryWXL->setValue(QStringLiteral("SL"), labour.hours.toVariant());
        qryWXL->setValue(QStringLiteral("DJ"), labour.rate.toVariant());
        return;
    }
    qryWXL->setValue(QStringLiteral("GS"), hours.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : hours);
    const QVariant price = Orders::ItemPrice(code, *qryXM);
    if (!price.isNull())
        qryWXL->setValue(QStringLiteral("DJ"), price);
}

// The discount rate counts only when it is the field just changed. A new quantity or unit price
// gives an amount from those two alone, whatever rate the line shows.
void TfrmWX::CalcLineAmount(const QString& changed)
{
    const QVariant sl = qryWXL->value(QStringLiteral("SL"));
    const QVariant dj = qryWXL->value(QStringLiteral("DJ"));
    const Orders::Amount a = changed == QLatin1String("ZKL")
        ? Orders::CalcRatedLineAmount(sl, dj, qryWXL->value(QStringLiteral("ZKL")))
        : Orders::CalcLineAmount(sl, dj);
    // Keep leaves the amount on the line untouched.
    if (a.status == Orders::Amount::Keep)
        return;
    // Writing JE raises the same signal this method was called from. The flag makes
    // lineFieldChanged ignore it; the caller updates the total once afterwards.
    m_calculating = true;
    // Anything but Set empties the amount, so that after an overflow no old figure stays beside
    // the new quantity and price.
    qryWXL->setValue(QStringLiteral("JE"), a.status == Orders::Amount::Set ? a.value.toVariant() : QVariant());
    m_calculating = false;
    if (a.status == Orders::Amount::Overflow)
        later(Orders::Amount::overflowMessage());
}

// Writes only while the header is being edited, so that loading or browsing lines never changes a
// stored order. When no total can be given, HJJE becomes null and not zero.
void TfrmWX::CalcOrderTotal()
{
    if (!qryWX->isEditing())
        return;
    const auto total = Orders::CalcOrderTotal(*qryWXL);
    qryWX->setValue(QStringLiteral("HJJE"), total ? total->toVariant() : QVariant());
}

void TfrmWX::updateFooter()
{
    if (!footer || !qryWXL->isActive())
        return;
    footer->setText(qryWXL->fieldIndex(QStringLiteral("XMBH")), QString::number(qryWXL->rowCount()));
    if (!m_money)
        return;
    const auto total = Orders::CalcOrderTotal(*qryWXL);
    footer->setText(qryWXL->fieldIndex(QStringLiteral("JE")), total ? moneyText(*total) : QString());
}

void TfrmWX::later(const QString& message)
{
    // After the cell's commit is over: a message box must not interrupt the grid's editing.
    QTimer::singleShot(0, this, [message] { Messages::show(message); });
}

void TfrmWX::btnXZKHClick()
{
    if (!qryWX->isEditing())
        return;
    QString existingCustomer;
    {
        TfrmXZKH dialog(this);
        dialog.exec();
        existingCustomer = dialog.existingCustomer();
    }
    if (!gOK)
        return;
    if (!existingCustomer.isEmpty()) {
        // The customer entered before is put on the order as if picked in the box, nothing written.
        MasterData::CustomerHit hit;
        if (MasterData::CustomerByCode(existingCustomer, &hit)) {
            qryWX->setValue(QStringLiteral("KHBH"), hit.khbh);
            customerPicked(hit);
        }
        return;
    }
    MasterData::VehicleHit existingVehicle;
    {
        TfrmXZCL dialog(this);
        dialog.exec();
        existingVehicle = dialog.existingVehicle();
    }
    if (!gOK)
        return;
    if (!existingVehicle.clbh.isEmpty()) {
        qryWX->setValue(QStringLiteral("KHBH"), existingVehicle.khbh);
        qryWX->setValue(QStringLiteral("CLBH"), existingVehicle.clbh);
        return;
    }
    QString clbh;
    if (!Orders::InsertQuickCustomer(&clbh))
        return;
    showEmptyListHints(); // the first customer: no longer "还没有客户"
    if (!qryWX->isEditing())
        qryWX->edit();
    qryWX->setValue(QStringLiteral("KHBH"), gKHBH);
    qryWX->setValue(QStringLiteral("CLBH"), clbh);
}

void TfrmWX::btnXZXMClick()
{
    if (!qryWX->isEditing())
        return;
    lines->commitOpenCell();
    QString added;
    {
        TfrmXM items(*m_dm, this);
        items.btnAddClick(); // straight to a new item
        items.exec();
        added = items.addedCode();
    }
    // The item list again, so that the new item can be found and its name and unit shown.
    if (!OpenQuery(*qryXM, TfrmDataM::itemSql()) || added.isEmpty())
        return;
    showEmptyListHints();
    // On the current line when it has no item yet, otherwise on a new line.
    const int row = lines->currentIndex().row();
    const bool onLine = row >= 0 && row < qryWXL->rowCount()
        && trimmedForCheck(qryWXL->value(row, QStringLiteral("XMBH")).toString()).isEmpty();
    if (onLine) {
        qryWXL->moveTo(row);
        if (!qryWXL->isEditing())
            qryWXL->edit();
    } else {
        if (qryWXL->isEditing())
            qryWXL->post();
        qryWXL->append();
    }
    qryWXL->setValue(QStringLiteral("XMBH"), added);
    lines->setFocus();
    lines->goToCell(qryWXL->currentRow(), qryWXL->fieldIndex(QStringLiteral("SL")));
}

void TfrmWX::showStatus()
{
    if (qryWX->currentRow() < 0) {
        lblSKZT->clear();
        static_cast<StatusBadge*>(lblSKZT)->setColor(QColor());
        lblGZZT->clear();
        static_cast<StatusBadge*>(lblGZZT)->setColor(QColor());
        return;
    }
    // A new order's car is being taken in; 待料 says what it waits for.
    const QString gzzt = qryWX->text(QStringLiteral("GZZT"));
    const QString awaited = qryWX->text(QStringLiteral("DLBZ")).trimmed();
    lblGZZT->setText(gzzt.isEmpty() ? QStringLiteral("接车")
            : awaited.isEmpty()     ? gzzt
                                    : QStringLiteral("%1：%2").arg(gzzt, awaited));
    lblGZZT->setToolTip(awaited.isEmpty() ? QString() : QStringLiteral("待料：") + awaited);
    static_cast<StatusBadge*>(lblGZZT)->setColor(QColor(gzzt == QStringLiteral("交车") ? "#5f6b7a"
            : gzzt == QStringLiteral("待料")                                          ? "#c26a00"
            : gzzt == QStringLiteral("完工") || gzzt == QStringLiteral("质检")         ? "#1a7f37"
                                                                                      : "#6b3fa0"));
    const QString skzt = qryWX->text(QStringLiteral("SKZT"));
    const QString text = Orders::StatusText(skzt, qryWX->money(QStringLiteral("HZJE")));
    const char* color = skzt == QLatin1String("1") ? "#1f5fbf"
        : text == QStringLiteral("已收")           ? "#1a7f37"
        : text == QStringLiteral("欠款")           ? "#c26a00"
                                                   : "#c0392b";
    lblSKZT->setText(text);
    static_cast<StatusBadge*>(lblSKZT)->setColor(QColor(QLatin1String(color)));
}

void TfrmWX::btnCZClick()
{
    if (!qryWX->isActive() || qryWX->isEditing())
        return;
    TfrmWXCZ finder(this);
    if (finder.exec() != QDialog::Accepted)
        return;
    showOrder(finder.chosenId());
}

// qryWX normally holds a single order, so the search in it mainly catches the case that the chosen
// order is already shown and needs no query.
void TfrmWX::showOrder(qint64 id)
{
    const int row = qryWX->locate(QStringLiteral("ID"), id);
    if (row >= 0) {
        qryWX->moveTo(row);
        return;
    }
    // Opened on one order: the finder's order is among all of them.
    if (!m_zdbh.isEmpty() && !m_setIds.contains(id)) {
        // From here on the move buttons go through the whole table. An ID within the set keeps the
        // walk limited to the set.
        m_zdbh.clear();
        m_setIds.clear();
    }
    openOrderById(id);
}

// Returns -1 without a current row; callers test for a positive ID or rely on -1 matching no
// stored order.
qint64 TfrmWX::currentId() const
{
    return qryWX->currentRow() >= 0 ? qryWX->value(QStringLiteral("ID")).toLongLong() : -1;
}

bool TfrmWX::openOrderById(qint64 id)
{
    // Forces findNeighbours to ask again even when the same order is reopened, since orders beside
    // it may have been added or deleted.
    m_neighboursOf = -1;
    return OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX WHERE ID=?"), { id });
}

void TfrmWX::btnFirstClick()
{
    moveOrder(Move::First);
}

void TfrmWX::btnPriorClick()
{
    moveOrder(Move::Prior);
}

void TfrmWX::btnNextClick()
{
    moveOrder(Move::Next);
}

void TfrmWX::btnLastClick()
{
    moveOrder(Move::Last);
}

// Moves within m_setIds when the window was opened on one order, otherwise by a query. An edited
// order is not left this way, so its changes cannot be dropped by a move.
void TfrmWX::moveOrder(Move move)
{
    if (!qryWX->isActive() || qryWX->isEditing())
        return;
    const qint64 id = currentId();
    if (!m_zdbh.isEmpty()) {
        const int at = int(m_setIds.indexOf(id));
        if (at < 0 || m_setIds.isEmpty())
            return;
        // Example: for IDs 5, 8, 9 on order 8 the position is 1, so Prior goes to 0 and Next to 2.
        // On 9, Next gives 3, which is outside the list, and nothing is opened.
        const int to = move == Move::First ? 0
            : move == Move::Last           ? int(m_setIds.size()) - 1
            : move == Move::Prior          ? at - 1
                                           : at + 1;
        if (to >= 0 && to < m_setIds.size() && to != at)
            openOrderById(m_setIds.at(to));
        return;
    }
    QString sql;
    QVariantList params;
    switch (move) {
    case Move::First:
        sql = QStringLiteral("SELECT * FROM WX ORDER BY ID LIMIT 1");
        break;
    case Move::Prior:
        // The nearest smaller ID is searched for, so gaps left by deleted orders do not matter:
        // with 3, 7, 9 stored, Prior on 7 gives 3.
        sql = QStringLiteral("SELECT * FROM WX WHERE ID<? ORDER BY ID DESC LIMIT 1");
        params = { id };
        break;
    case Move::Next:
        sql = QStringLiteral("SELECT * FROM WX WHERE ID>? ORDER BY ID LIMIT 1");
        params = { id };
        break;
    case Move::Last:
        sql = QStringLiteral("SELECT * FROM WX ORDER BY ID DESC LIMIT 1");
        break;
    }
    m_neighboursOf = -1;
    if (!OpenQuery(*qryWX, sql, params))
        return;
    // The neighbour went meanwhile (another copy deleted it): stay on the order shown.
    if (qryWX->isEmpty() && id > 0)
        openOrderById(id);
}

// Sets the two flags for the current order. It is called at each data change, so the result is
// kept under the order's ID and the queries run only when another order is shown or m_neighboursOf
// was reset.
void TfrmWX::findNeighbours()
{
    if (qryWX->isEditing())
        return; // the move buttons are off anyway
    const qint64 id = currentId();
    if (id == m_neighboursOf)
        return;
    m_neighboursOf = id;
    m_hasPrior = m_hasNext = false;
    // No order, or one without a stored ID yet, has no neighbours; both flags have just been
    // cleared.
    if (id <= 0)
        return;
    if (!m_zdbh.isEmpty()) {
        if (!m_setIds.contains(id))
            m_setIds.append(id); // added and saved here: it joins the set
        const int at = int(m_setIds.indexOf(id));
        m_hasPrior = at > 0;
        m_hasNext = at < m_setIds.size() - 1;
        return;
    }
    bool ok = false;
    // Only the presence of a row matters here: a valid value means there is a neighbour, and a
    // failed query counts as none.
    m_hasPrior = QueryValue(QStringLiteral("SELECT ID FROM WX WHERE ID<? ORDER BY ID DESC LIMIT 1"), { id }, &ok)
                     .isValid();
    m_hasNext = QueryValue(QStringLiteral("SELECT ID FROM WX WHERE ID>? ORDER BY ID LIMIT 1"), { id }, &ok).isValid();
}

// PrintOrder is given only the order's number, not the values on screen, so printing waits until
// the order is saved or cancelled.
void TfrmWX::printOrder(PrintMode mode)
{
    if (!qryWX->isActive() || qryWX->isEmpty() || qryWX->isEditing())
        return;
    PrintOrder(qryWX->text(QStringLiteral("ZDBH")), mode, this);
}

void TfrmWX::dxbrPrintClick()
{
    printOrder(PrintMode::Print);
}

void TfrmWX::dxbrPreviewClick()
{
    printOrder(PrintMode::Preview);
}

void TfrmWX::dxbrDesignClick()
{
    printOrder(PrintMode::Design);
}
