/*
 * Builds a dialog with two pages: one where a purchase or purchase return is typed and saved, one
 * that browses the saved documents. A new document lives only in the widgets until btnSaveClick
 * copies it into a Stock::Purchase, has it checked and saved, then clears the page and reopens
 * qryCG. In the history, selecting a row moves qryCG, whose currentChanged runs followDocument,
 * which loads that document's lines into qryCGL. The typed lines are held by the
 * PurchaseLinesEntry, and lineCount() decides whether starting anew or leaving asks first.
 */
#include "stock/uCG.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/PurchaseLinesEntry.h"
#include "stock/StockLogic.h"
#include "ui/Controls.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QComboBox>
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
        // The supplier's name is what the list shows, while GYSBH goes in as the item's data;
        // setSupplier and btnSaveClick work with that data, so two suppliers of the same name stay
        // distinct.
        QSqlQuery q(Store::connection());
        q.exec(QStringLiteral("SELECT GYSBH, GYSMC FROM GYS ORDER BY ID"));
        while (q.next())
            cbbGYSBH->addItem(q.value(1).toString(), q.value(0));
        // A combo box selects its first item as soon as it is filled. Going back to -1 makes the
        // user choose, and btnSaveClick refuses an index below 0.
        cbbGYSBH->setCurrentIndex(-1);
    }
    cbbCGLX = named(new QComboBox(page), "cbbCGLX");
    // The order counts: index 1 means a return in setReturn, in btnSaveClick and in the title
    // handler below.
    cbbCGLX->addItems({ QStringLiteral("采购"), QStringLiteral("退货") });
    edtBZ = named(new QLineEdit(page), "edtBZ");

    entry = new PurchaseLinesEntry(page);
    edtXMBH = entry->edtXMBH;
    lblXMMC = entry->lblXMMC;
    edtSL = entry->edtSL;
    edtDJ = entry->edtDJ;
    btnAddLine = entry->btnAddLine;
    btnDelLine = entry->btnDelLine;
    grdLines = entry->grdLines;
    lblHJJE = entry->lblHJJE;
    btnSave = named(new QPushButton(QStringLiteral("保存"), page), "btnSave");
    btnNew = named(new QPushButton(QStringLiteral("新单"), page), "btnNew");
    for (QPushButton* b : { btnSave, btnNew }) {
        // In a dialog Enter presses an auto-default button, which would save or clear in the
        // middle of typing. Without a focus policy the buttons also leave the focus in the field
        // when clicked.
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
    auto* foot = new QHBoxLayout;
    foot->addWidget(lblHJJE);
    foot->addStretch(1);
    foot->addWidget(btnNew);
    foot->addWidget(btnSave);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(head);
    pageLayout->addWidget(entry, 1);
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
    // A CGLX of '2' reads as 退货 and every other value as 采购. The supplier's name comes from a
    // subselect, so a document whose supplier is not in GYS is still listed, with no name.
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
    // The selection model comes with the model set on the view, so this has to follow
    // setUpReadOnlyGrid. An invalid index means no row is current, and qryCG then stays where it
    // is.
    connect(grdCG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            if (current.isValid())
                qryCG->moveTo(current.row());
        });
    // qryCG was opened before currentChanged was connected, so the lines of the first document
    // have to be fetched by hand once.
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

    // The pairs chain up, each starting where the last one ended: supplier, type, remark, then the
    // item number in the entry row.
    setTabOrder(cbbGYSBH, cbbCGLX);
    setTabOrder(cbbCGLX, edtBZ);
    setTabOrder(edtBZ, edtXMBH);

    connect(btnSave, &QPushButton::clicked, this, &TfrmCG::btnSaveClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmCG::btnNewClick);
    connect(btnTC, &QPushButton::clicked, this, &TfrmCG::reject);
    // The signal also comes when setReturn changes the index from code, so the title follows there
    // too.
    connect(cbbCGLX, &QComboBox::currentIndexChanged, this,
        [this](int index) { setWindowTitle(index == 1 ? QStringLiteral("采购退货") : QStringLiteral("采购入库")); });

    KeyFilter::install(this);
    KeyFilter::setSaveButton(this, btnSave);
    resize(1000, 620);
}

void TfrmCG::setReturn(bool isReturn)
{
    cbbCGLX->setCurrentIndex(isReturn ? 1 : 0);
}

void TfrmCG::setSupplier(const QString& gysbh)
{
    // findData gives -1 for a number not in the list, which leaves no supplier chosen, and saving
    // is then refused.
    cbbGYSBH->setCurrentIndex(cbbGYSBH->findData(gysbh));
}

int TfrmCG::lineCount() const
{
    // Asks the entry each time, so the dialog keeps no count of its own that could fall out of
    // step.
    return int(entry->lines().size());
}

bool TfrmCG::addLine(const QString& xmbh, const QString& quantity, const QString& unitCost)
{
    return entry->addLine(xmbh, quantity, unitCost);
}

void TfrmCG::btnAddLineClick()
{
    entry->btnAddLineClick();
}

void TfrmCG::btnDelLineClick()
{
    entry->btnDelLineClick();
}

bool TfrmCG::btnSaveClick()
{
    // Has to come before entry->lines() is read below. If it gives false, nothing is saved and the
    // document stays as it is.
    if (!entry->takeTyped())
        return false;
    if (cbbGYSBH->currentIndex() < 0) {
        Messages::show(QStringLiteral("供应商不能为空值"));
        cbbGYSBH->setFocus();
        return false;
    }
    Stock::Purchase p;
    p.gysbh = cbbGYSBH->currentData().toString();
    p.isReturn = cbbCGLX->currentIndex() == 1;
    p.remark = edtBZ->text();
    for (const PurchaseLinesEntry::Line& l : entry->lines())
        p.lines.append({ l.xmbh, l.quantity, l.unitCost, {} });
    // An empty text means no problem was found. Otherwise it is shown and the focus goes to the
    // item number, where the lines are put right.
    const QString problem = Stock::checkPurchase(p);
    if (!problem.isEmpty()) {
        Messages::show(problem);
        edtXMBH->setFocus();
        return false;
    }
    // confirmShortages gives its answer in two parts: false ends the save, and belowZero is handed
    // on to savePurchase. Both calls must therefore work on the same p.
    bool belowZero = false;
    if (!Stock::confirmShortages(Stock::returnShortages(p), &belowZero))
        return false;
    QString number;
    // On failure the page is not cleared, so the typed document can be saved again. On success
    // number holds the document number for the message.
    if (!Stock::savePurchase(p, belowZero, &number))
        return false;
    Messages::info(QStringLiteral("%1 %2 已保存").arg(p.isReturn ? QStringLiteral("退货单") : QStringLiteral("采购单"), number));
    // Only after a successful save, as the widgets hold the only copy of the document. Reopening
    // qryCG then brings the new document into the history.
    clearDocument();
    qryCG->reopen();
    return true;
}

// Supplier and type are left alone, so after a saved return the next document starts as a return
// for the same supplier.
void TfrmCG::clearDocument()
{
    entry->clear();
    edtBZ->clear();
}

void TfrmCG::btnNewClick()
{
    // With no lines the && stops before the question and the page is cleared at once.
    if (lineCount() > 0
        && !Messages::confirmTitled(QStringLiteral("新单"), QStringLiteral("当前单据尚未保存，确定放弃吗？")))
        return;
    clearDocument();
    edtXMBH->setFocus();
}

void TfrmCG::followDocument()
{
    // The number is read only when qryCG is open and has rows. Otherwise an empty one is bound,
    // and the query still runs, so qryCGL has its columns for the captions and widths below.
    const QString cgbh = qryCG->isActive() && !qryCG->isEmpty() ? qryCG->text(QStringLiteral("CGBH")) : QString();
    // The item's name is looked up by subselect, so a line whose item is not in XM is still shown,
    // without a name.
    OpenQuery(*qryCGL,
        QStringLiteral("SELECT L.ID AS ID, L.XMBH AS XMBH, (SELECT X.XMMC FROM XM AS X WHERE X.XMBH=L.XMBH) AS XMMC, "
                       "L.SL AS SL, L.DJ AS DJ, L.JE AS JE FROM CGL AS L WHERE L.CGBH=? ORDER BY L.ID"),
        { cgbh });
    const QList<QPair<const char*, const char*>> captions
        = { { "XMBH", "项目编号" }, { "XMMC", "项目名称" }, { "SL", "数量" }, { "DJ", "单价" }, { "JE", "金额" } };
    for (const auto& [f, c] : captions)
        qryCGL->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    const int id = qryCGL->fieldIndex(QStringLiteral("ID"));
    // The column is touched only when the field was found, since a negative index names no column.
    if (id >= 0)
        grdCGL->setColumnHidden(id, true);
    if (const int name = qryCGL->fieldIndex(QStringLiteral("XMMC")); name >= 0)
        grdCGL->setColumnWidth(name, 220);
}

// QDialog sends Esc and the closing of the window through reject() as well, so the question here
// covers them along with btnTC. Returning without the base call keeps the window open.
void TfrmCG::reject()
{
    if (lineCount() > 0
        && !Messages::confirmTitled(QStringLiteral("退出"), QStringLiteral("当前单据尚未保存，确定退出吗？")))
        return;
    QDialog::reject();
}
