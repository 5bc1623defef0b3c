#include "stock/uCG.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/StockLogic.h"
#include "ui/Controls.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "store/Database.h"

namespace
{

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TfrmCG::TfrmCG(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
{
    setObjectName(QStringLiteral("TfrmCG"));
    setWindowTitle(QStringLiteral("采购入库"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    tabs = named(new QTabWidget(this), "tabs");
    auto* page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("pageNew"));

    lblCGBH = named(new QLabel(QStringLiteral("（保存时生成）"), page), "lblCGBH");
    cbbGYSBH = named(new QComboBox(page), "cbbGYSBH");
    cbbGYSBH->setMinimumWidth(200);
    {
        QSqlQuery q(Store::connection());
        q.exec(QStringLiteral("SELECT GYSBH, GYSMC FROM GYS ORDER BY ID"));
        while (q.next())
            cbbGYSBH->addItem(q.value(1).toString(), q.value(0));
        cbbGYSBH->setCurrentIndex(-1);
    }
    cbbCGLX = named(new QComboBox(page), "cbbCGLX");
    cbbCGLX->addItems({ QStringLiteral("采购"), QStringLiteral("退货") });
    edtBZ = named(new QLineEdit(page), "edtBZ");

    edtXMBH = named(new QLineEdit(page), "edtXMBH");
    edtXMBH->setPlaceholderText(QStringLiteral("编号、名称或拼音"));
    {
        // Parts offered while typing: "code  name  规格", matched anywhere.
        QStringList entries;
        QSqlQuery q(Store::connection());
        q.prepare(QStringLiteral("SELECT XMBH, XMMC, GG FROM XM WHERE XMLX=? ORDER BY ID"));
        q.addBindValue(Stock::partType());
        q.exec();
        while (q.next())
            entries << QStringLiteral("%1  %2  %3").arg(q.value(0).toString(), q.value(1).toString(),
                           q.value(2).toString())
                           .trimmed();
        auto* completer = new QCompleter(entries, edtXMBH);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        edtXMBH->setCompleter(completer);
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { edtXMBH->setText(text.section(QStringLiteral("  "), 0, 0)); });
    }
    lblXMMC = named(new QLabel(page), "lblXMMC");
    lblXMMC->setMinimumWidth(160);
    edtSL = named(new QLineEdit(page), "edtSL");
    edtDJ = named(new QLineEdit(page), "edtDJ");
    btnAddLine = named(new QPushButton(QStringLiteral("添加"), page), "btnAddLine");
    btnDelLine = named(new QPushButton(QStringLiteral("删除行"), page), "btnDelLine");
    for (QPushButton* b : { btnAddLine, btnDelLine }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }

    grdLines = named(new QTableWidget(0, 6, page), "grdLines");
    grdLines->setHorizontalHeaderLabels({ QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("规格"),
        QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额") });
    grdLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLines->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLines->setFocusPolicy(Qt::NoFocus);
    grdLines->horizontalHeader()->setStretchLastSection(true);
    grdLines->horizontalHeader()->setDefaultSectionSize(120);
    grdLines->setColumnWidth(1, 220);
    lblHJJE = named(new QLabel(page), "lblHJJE");
    btnSave = named(new QPushButton(QStringLiteral("保存"), page), "btnSave");
    btnNew = named(new QPushButton(QStringLiteral("新单"), page), "btnNew");
    for (QPushButton* b : { btnSave, btnNew }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto* head = new QGridLayout;
    head->addWidget(caption(QStringLiteral("单号"), lblCGBH, page), 0, 0);
    head->addWidget(lblCGBH, 0, 1);
    head->addWidget(caption(QStringLiteral("*供应商"), cbbGYSBH, page), 0, 2);
    head->addWidget(cbbGYSBH, 0, 3);
    head->addWidget(caption(QStringLiteral("类型"), cbbCGLX, page), 0, 4);
    head->addWidget(cbbCGLX, 0, 5);
    head->addWidget(caption(QStringLiteral("备注"), edtBZ, page), 1, 0);
    head->addWidget(edtBZ, 1, 1, 1, 5);
    head->setColumnStretch(3, 1);
    auto* entry = new QHBoxLayout;
    entry->addWidget(caption(QStringLiteral("配件"), edtXMBH, page));
    entry->addWidget(edtXMBH, 2);
    entry->addWidget(lblXMMC, 2);
    entry->addWidget(caption(QStringLiteral("数量"), edtSL, page));
    entry->addWidget(edtSL, 1);
    entry->addWidget(caption(QStringLiteral("单价"), edtDJ, page));
    entry->addWidget(edtDJ, 1);
    entry->addWidget(btnAddLine);
    entry->addWidget(btnDelLine);
    auto* foot = new QHBoxLayout;
    foot->addWidget(lblHJJE);
    foot->addStretch(1);
    foot->addWidget(btnNew);
    foot->addWidget(btnSave);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(head);
    pageLayout->addLayout(entry);
    pageLayout->addWidget(grdLines, 1);
    pageLayout->addLayout(foot);
    tabs->addTab(page, QStringLiteral("新单据"));

    // The documents saved so far, newest first, and the lines of the current one.
    auto* history = new QWidget(tabs);
    history->setObjectName(QStringLiteral("pageHistory"));
    qryCG = new DataSet(this);
    qryCG->setObjectName(QStringLiteral("qryCG"));
    qryCG->setFieldKind(QStringLiteral("HJJE"), Store::Kind::Money);
    qryCGL = new DataSet(this);
    qryCGL->setObjectName(QStringLiteral("qryCGL"));
    qryCGL->setFieldKind(QStringLiteral("DJ"), Store::Kind::Money);
    qryCGL->setFieldKind(QStringLiteral("JE"), Store::Kind::Money);
    qryCGL->setFieldKind(QStringLiteral("SL"), Store::Kind::Quantity);
    grdCG = named(new QTableView(history), "grdCG");
    grdCGL = named(new QTableView(history), "grdCGL");
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(grdCG, 3);
    historyLayout->addWidget(grdCGL, 2);
    tabs->addTab(history, QStringLiteral("历史单据"));
    OpenQuery(*qryCG,
        QStringLiteral("SELECT C.ID AS ID, C.CGBH AS CGBH, C.CGSJ AS CGSJ, CASE WHEN C.CGLX='2' THEN '退货' ELSE '采购' "
                       "END AS LXMC, (SELECT G.GYSMC FROM GYS AS G WHERE G.GYSBH=C.GYSBH) AS GYSMC, C.HJJE AS HJJE, "
                       "C.BZ AS BZ FROM CG AS C ORDER BY C.ID DESC"));
    setUpReadOnlyGrid(grdCG, qryCG->model());
    setUpReadOnlyGrid(grdCGL, qryCGL->model());
    const QList<QPair<const char*, const char*>> docCaptions = { { "CGBH", "单号" }, { "CGSJ", "时间" },
        { "LXMC", "类型" }, { "GYSMC", "供应商" }, { "HJJE", "合计金额" }, { "BZ", "备注" } };
    for (const auto& [f, c] : docCaptions)
        qryCG->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    grdCG->setColumnHidden(qryCG->fieldIndex(QStringLiteral("ID")), true);
    grdCG->resizeColumnsToContents();
    connect(qryCG, &DataSet::currentChanged, this, &TfrmCG::followDocument);
    connect(grdCG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            if (current.isValid())
                qryCG->moveTo(current.row());
        });
    followDocument();

    btnTC = named(new QPushButton(QStringLiteral("退出"), this), "btnTC");
    btnTC->setAutoDefault(false);
    btnTC->setFocusPolicy(Qt::NoFocus);
    auto* root = new QVBoxLayout(this);
    root->addWidget(tabs, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnTC);
    root->addLayout(bottom);

    setTabOrder(cbbGYSBH, cbbCGLX);
    setTabOrder(cbbCGLX, edtBZ);
    setTabOrder(edtBZ, edtXMBH);
    setTabOrder(edtXMBH, edtSL);
    setTabOrder(edtSL, edtDJ);

    connect(edtXMBH, &QLineEdit::editingFinished, this, &TfrmCG::itemEntered);
    // Enter in the price adds the line and starts the next one.
    connect(edtDJ, &QLineEdit::returnPressed, this, &TfrmCG::btnAddLineClick);
    connect(btnAddLine, &QPushButton::clicked, this, &TfrmCG::btnAddLineClick);
    connect(btnDelLine, &QPushButton::clicked, this, &TfrmCG::btnDelLineClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmCG::btnSaveClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmCG::btnNewClick);
    connect(btnTC, &QPushButton::clicked, this, &TfrmCG::reject);
    connect(cbbCGLX, &QComboBox::currentIndexChanged, this,
        [this](int index) { setWindowTitle(index == 1 ? QStringLiteral("采购退货") : QStringLiteral("采购入库")); });

    KeyFilter::install(this);
    KeyFilter::setSaveButton(this, btnSave);
    // Enter in the price takes the line (see above) instead of moving on.
    KeyFilter::setOwnKeys(edtDJ, true);
    updateTotal();
    resize(1000, 620);
}

void TfrmCG::setReturn(bool isReturn)
{
    cbbCGLX->setCurrentIndex(isReturn ? 1 : 0);
}

void TfrmCG::setSupplier(const QString& gysbh)
{
    cbbGYSBH->setCurrentIndex(cbbGYSBH->findData(gysbh));
}

int TfrmCG::lineCount() const
{
    return int(m_lines.size());
}

void TfrmCG::itemEntered()
{
    const QString code = edtXMBH->text().section(QStringLiteral("  "), 0, 0).trimmed();
    if (code != edtXMBH->text())
        edtXMBH->setText(code);
    QSqlQuery q(Store::connection());
    q.prepare(QStringLiteral("SELECT XMMC, GG, CBJ, XMLX FROM XM WHERE XMBH=?"));
    q.addBindValue(code);
    if (code.isEmpty() || !q.exec() || !q.next()) {
        lblXMMC->clear();
        return;
    }
    lblXMMC->setText(q.value(0).toString() + (q.value(1).toString().isEmpty() ? QString() : QLatin1Char(' ') + q.value(1).toString()));
    // The last average cost is the likely price; a typed price stays.
    if (edtDJ->text().trimmed().isEmpty() && !q.value(2).isNull())
        edtDJ->setText(Money::fromVariant(q.value(2)).toPlain());
}

bool TfrmCG::addLine(const QString& xmbh, const QString& quantity, const QString& unitCost)
{
    const QString code = xmbh.section(QStringLiteral("  "), 0, 0).trimmed();
    if (code.isEmpty()) {
        Messages::show(QStringLiteral("配件不能为空值"));
        edtXMBH->setFocus();
        return false;
    }
    QSqlQuery q(Store::connection());
    q.prepare(QStringLiteral("SELECT XMMC, GG, XMLX, COALESCE(ZJ,0) FROM XM WHERE XMBH=?"));
    q.addBindValue(code);
    if (!q.exec() || !q.next()) {
        Messages::show(QStringLiteral("项目编号“%1”不存在").arg(code));
        edtXMBH->setFocus();
        return false;
    }
    if (q.value(2).toString() != Stock::partType()) {
        Messages::show(QStringLiteral("“%1”是服务项目，不能采购").arg(code));
        edtXMBH->setFocus();
        return false;
    }
    Line line;
    line.xmbh = code;
    line.name = q.value(0).toString();
    line.gg = q.value(1).toString();
    QString why;
    if (!Stock::parseQuantity(quantity, &line.quantity, &why)) {
        Messages::show(why);
        edtSL->setFocus();
        return false;
    }
    if (q.value(3).toLongLong() != 0 && !Stock::isWholeQuantity(line.quantity)) {
        Messages::show(Stock::wholeUnitsText(code, line.name));
        edtSL->setFocus();
        return false;
    }
    if (!Stock::parseCost(unitCost, &line.unitCost, &why)) {
        Messages::show(why);
        edtDJ->setFocus();
        return false;
    }
    m_lines.append(line);
    const int row = grdLines->rowCount();
    grdLines->insertRow(row);
    const QStringList cells = { line.xmbh, line.name, line.gg, Stock::quantityText(line.quantity),
        moneyText(line.unitCost), moneyText(costOf(Quantity::fromRaw(line.quantity), line.unitCost)) };
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells.at(c));
        item->setTextAlignment(c >= 3 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        grdLines->setItem(row, c, item);
    }
    grdLines->setCurrentCell(row, 0);
    updateTotal();
    return true;
}

void TfrmCG::btnAddLineClick()
{
    if (!addLine(edtXMBH->text(), edtSL->text(), edtDJ->text()))
        return;
    edtXMBH->clear();
    lblXMMC->clear();
    edtSL->clear();
    edtDJ->clear();
    edtXMBH->setFocus();
}

void TfrmCG::btnDelLineClick()
{
    const int row = grdLines->currentRow();
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    grdLines->removeRow(row);
    updateTotal();
}

void TfrmCG::updateTotal()
{
    Money total;
    for (const Line& l : m_lines)
        total += costOf(Quantity::fromRaw(l.quantity), l.unitCost);
    lblHJJE->setText(QStringLiteral("共 %1 行    合计金额：%2").arg(m_lines.size()).arg(moneyText(total)));
}

bool TfrmCG::btnSaveClick()
{
    // What is still typed in the entry row is taken as a line, as 添加 would.
    if (!edtXMBH->text().trimmed().isEmpty() && !addLine(edtXMBH->text(), edtSL->text(), edtDJ->text()))
        return false;
    if (!edtXMBH->text().trimmed().isEmpty()) {
        edtXMBH->clear();
        lblXMMC->clear();
        edtSL->clear();
        edtDJ->clear();
    }
    if (cbbGYSBH->currentIndex() < 0) {
        Messages::show(QStringLiteral("供应商不能为空值"));
        cbbGYSBH->setFocus();
        return false;
    }
    Stock::Purchase p;
    p.gysbh = cbbGYSBH->currentData().toString();
    p.isReturn = cbbCGLX->currentIndex() == 1;
    p.remark = edtBZ->text();
    for (const Line& l : m_lines)
        p.lines.append({ l.xmbh, l.quantity, l.unitCost, {} });
    const QString problem = Stock::checkPurchase(p);
    if (!problem.isEmpty()) {
        Messages::show(problem);
        edtXMBH->setFocus();
        return false;
    }
    bool belowZero = false;
    if (!Stock::confirmShortages(Stock::returnShortages(p), &belowZero))
        return false;
    QString number;
    if (!Stock::savePurchase(p, belowZero, &number))
        return false;
    Messages::info(QStringLiteral("%1 %2 已保存").arg(p.isReturn ? QStringLiteral("退货单") : QStringLiteral("采购单"), number));
    clearDocument();
    qryCG->reopen();
    return true;
}

void TfrmCG::clearDocument()
{
    m_lines.clear();
    grdLines->setRowCount(0);
    edtBZ->clear();
    edtXMBH->clear();
    lblXMMC->clear();
    edtSL->clear();
    edtDJ->clear();
    updateTotal();
}

void TfrmCG::btnNewClick()
{
    if (!m_lines.isEmpty()
        && !Messages::confirmTitled(QStringLiteral("新单"), QStringLiteral("当前单据尚未保存，确定放弃吗？")))
        return;
    clearDocument();
    edtXMBH->setFocus();
}

void TfrmCG::followDocument()
{
    const QString cgbh = qryCG->isActive() && !qryCG->isEmpty() ? qryCG->text(QStringLiteral("CGBH")) : QString();
    OpenQuery(*qryCGL,
        QStringLiteral("SELECT L.ID AS ID, L.XMBH AS XMBH, (SELECT X.XMMC FROM XM AS X WHERE X.XMBH=L.XMBH) AS XMMC, "
                       "L.SL AS SL, L.DJ AS DJ, L.JE AS JE FROM CGL AS L WHERE L.CGBH=? ORDER BY L.ID"),
        { cgbh });
    const QList<QPair<const char*, const char*>> captions
        = { { "XMBH", "项目编号" }, { "XMMC", "项目名称" }, { "SL", "数量" }, { "DJ", "单价" }, { "JE", "金额" } };
    for (const auto& [f, c] : captions)
        qryCGL->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    const int id = qryCGL->fieldIndex(QStringLiteral("ID"));
    if (id >= 0)
        grdCGL->setColumnHidden(id, true);
    if (const int name = qryCGL->fieldIndex(QStringLiteral("XMMC")); name >= 0)
        grdCGL->setColumnWidth(name, 220);
}

void TfrmCG::reject()
{
    if (!m_lines.isEmpty()
        && !Messages::confirmTitled(QStringLiteral("退出"), QStringLiteral("当前单据尚未保存，确定退出吗？")))
        return;
    QDialog::reject();
}
