/*
 * Edits service packages in the upper form and the items of the current package in a box of their
 * own. The package record follows the base editor's cycle of edit and save, while items are
 * written to TCL at once by the two item buttons, and so only when the package is not being
 * edited. Moving to another package reloads its items through dsDataChange, with m_itemsOf
 * remembering whose items are shown. loadItems also works out the list total and the package
 * charge, so it runs after each change that can alter them.
 */
#include "masterdata/uFWTC.h"

#include "core/Audit.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "masterdata/Packages.h"
#include "store/Database.h"
#include "ui/DbBind.h"
#include "ui/GridSupport.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmFWTC::TfrmFWTC(QWidget* parent)
    : RecordEditor(parent)
    , qryTC(new DataSet(this))
    , qryTCL(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmFWTC"));
    setWindowTitle(QStringLiteral("服务套餐"));
    qryTC->setObjectName(QStringLiteral("qryTC"));
    qryTC->setTable(QStringLiteral("TC"));
    qryTCL->setObjectName(QStringLiteral("qryTCL"));
    setList(qryTC);

    // Same pattern for each text field: create, name, bind to qryTC. Price and discount add a
    // message for input that is not a number.
    auto line = [this](QLineEdit*& e, const char* name, const char* field, const QString& invalid = {}) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryTC, QString::fromLatin1(field), invalid);
    };
    line(dbdtTCBH, "dbdtTCBH", "TCBH");
    dbdtTCBH->setPlaceholderText(QStringLiteral("开单时输入编号或名称即可"));
    line(dbdtTCMC, "dbdtTCMC", "TCMC");
    line(dbdtSYCX, "dbdtSYCX", "SYCX");
    dbdtSYCX->setPlaceholderText(QStringLiteral("如：卡罗拉；思域，空为所有车型"));
    cbbJGFS = new QComboBox(this);
    cbbJGFS->setObjectName(QStringLiteral("cbbJGFS"));
    bindField(cbbJGFS, qryTC, QStringLiteral("JGFS"), { MasterData::PackageByPrice, MasterData::PackageByDiscount });
    line(dbdtTCJ, "dbdtTCJ", "TCJ", QStringLiteral("套餐价必须是数字，请重新输入"));
    line(dbdtZKL, "dbdtZKL", "ZKL", QStringLiteral("套餐折扣必须是数字，如0.9表示九折"));
    dbdtZKL->setPlaceholderText(QStringLiteral("0.9即九折"));
    line(dbdtBZ, "dbdtBZ", "BZ");

    setEditorColumns(3);
    addEditor(QStringLiteral("*套餐编号"), dbdtTCBH);
    addEditor(QStringLiteral("*套餐名称"), dbdtTCMC);
    addEditor(QStringLiteral("适用车型"), dbdtSYCX);
    addEditor(QStringLiteral("*计价方式"), cbbJGFS);
    addEditor(QStringLiteral("套餐价"), dbdtTCJ);
    addEditor(QStringLiteral("套餐折扣"), dbdtZKL);
    addEditor(QStringLiteral("备注"), dbdtBZ, true);
    addRequired(dbdtTCBH, QStringLiteral("套餐编号不能为空值"));
    addRequired(dbdtTCMC, QStringLiteral("套餐名称不能为空值"));
    addRequired(cbbJGFS, QStringLiteral("计价方式不能为空值"));

    gbXM = new QGroupBox(QStringLiteral("套餐包含的项目"), this);
    gbXM->setObjectName(QStringLiteral("gbXM"));
    grdXM = new QTableView(gbXM);
    grdXM->setObjectName(QStringLiteral("grdXM"));
    setUpReadOnlyGrid(grdXM, qryTCL->model());
    grdXM->setMinimumHeight(120);
    cbbXM = new QComboBox(gbXM);
    cbbXM->setObjectName(QStringLiteral("cbbXM"));
    cbbXM->setMinimumWidth(260);
    // Must come before the completer calls below: a combo box that is not editable has no
    // completer, and completer() would return null.
    cbbXM->setEditable(true);
    // Typed text is for searching only and does not become an entry. With MatchContains below,
    // part of a code or of a name is enough to find an item.
    cbbXM->setInsertPolicy(QComboBox::NoInsert);
    cbbXM->completer()->setFilterMode(Qt::MatchContains);
    cbbXM->completer()->setCompletionMode(QCompleter::PopupCompletion);
    edtSL = new QLineEdit(QStringLiteral("1"), gbXM);
    edtSL->setObjectName(QStringLiteral("edtSL"));
    edtSL->setMaximumWidth(80);
    edtSL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnTJXM = new QPushButton(QStringLiteral("添加/改数量"), gbXM);
    btnTJXM->setObjectName(QStringLiteral("btnTJXM"));
    btnSCXM = new QPushButton(QStringLiteral("移除项目"), gbXM);
    btnSCXM->setObjectName(QStringLiteral("btnSCXM"));
    lblYJ = new QLabel(gbXM);
    lblYJ->setObjectName(QStringLiteral("lblYJ"));
    auto* picker = new QHBoxLayout;
    auto* lblXM = new QLabel(QStringLiteral("项目"), gbXM);
    lblXM->setObjectName(QStringLiteral("lblcbbXM"));
    lblXM->setBuddy(cbbXM);
    picker->addWidget(lblXM);
    picker->addWidget(cbbXM, 1);
    auto* lblSL = new QLabel(QStringLiteral("数量"), gbXM);
    lblSL->setObjectName(QStringLiteral("lbledtSL"));
    lblSL->setBuddy(edtSL);
    picker->addWidget(lblSL);
    picker->addWidget(edtSL);
    picker->addWidget(btnTJXM);
    picker->addWidget(btnSCXM);
    auto* box = new QVBoxLayout(gbXM);
    box->addWidget(grdXM, 1);
    box->addWidget(lblYJ);
    box->addLayout(picker);
    m_root->addWidget(gbXM);
    connect(btnTJXM, &QPushButton::clicked, this, &TfrmFWTC::btnTJXMClick);
    connect(btnSCXM, &QPushButton::clicked, this, &TfrmFWTC::btnSCXMClick);

    DataSet items;
    // The entry text joins code, name and type for searching, while the bare code is kept as item
    // data, which is what btnTJXMClick stores.
    if (OpenQuery(items, QStringLiteral("SELECT XMBH, XMMC, XMLX FROM XM ORDER BY XMBH")))
        for (int row = 0; row < items.rowCount(); ++row)
            cbbXM->addItem(QStringLiteral("%1  %2  (%3)").arg(items.value(row, 0).toString(),
                               items.value(row, 1).toString(), items.value(row, 2).toString()),
                items.value(row, 0));
    // Starts with nothing chosen, so an item is not added merely because it came first in the
    // list.
    cbbXM->setCurrentIndex(-1);

    createListGrid(this, m_root);
    OpenQuery(*qryTC, QStringLiteral("SELECT * FROM TC ORDER BY ID ASC"));
    setColumns({ { QStringLiteral("TCBH"), QStringLiteral("套餐编号") }, { QStringLiteral("TCMC"), QStringLiteral("套餐名称") },
                   { QStringLiteral("SYCX"), QStringLiteral("适用车型") }, { QStringLiteral("JGFS"), QStringLiteral("计价方式") },
                   { QStringLiteral("TCJ"), QStringLiteral("套餐价") }, { QStringLiteral("ZKL"), QStringLiteral("套餐折扣") },
                   { QStringLiteral("BZ"), QStringLiteral("备注") } },
        { QStringLiteral("ID"), QStringLiteral("PYJM") }, true, { QStringLiteral("TCMC"), QStringLiteral("SYCX") });
    setCountColumn(QStringLiteral("TCBH"));
    // Called directly because dsDataChange loads only when the package code differs from
    // m_itemsOf. With no packages both are empty, and the item grid would be left without its
    // query and captions.
    loadItems();
    updateItemControls();
    resize(1000, 660);
}

// Pricing is a required field, so a new package starts with a valid choice: by price.
void TfrmFWTC::afterAppend()
{
    qryTC->setValue(QStringLiteral("JGFS"), MasterData::PackageByPrice);
}

QString TfrmFWTC::auditOperation() const
{
    // A package's price is what the desk charges: every change of it is logged.
    return QString::fromUtf8(Audit::Package);
}

// The checks run first and leave the record in editing when they refuse. Then the derived field is
// set, the old code is read, the base saves, and the items are moved to a changed code.
bool TfrmFWTC::saveRecord()
{
    const QString problem = MasterData::checkPackage(
        qryTC->text(QStringLiteral("JGFS")), qryTC->value(QStringLiteral("TCJ")), qryTC->value(QStringLiteral("ZKL")));
    if (!problem.isEmpty()) {
        Messages::show(problem);
        (qryTC->text(QStringLiteral("JGFS")) == MasterData::PackageByDiscount ? dbdtZKL : dbdtTCJ)->setFocus();
        return false;
    }
    // A package code must not read as an item's: typed in the order lines it would be ambiguous.
    const QString code = qryTC->text(QStringLiteral("TCBH")).trimmed();
    if (QueryCount(QStringLiteral("SELECT ID FROM XM WHERE XMBH=?"), { code }) > 0) {
        Messages::show(QStringLiteral("套餐编号“%1”已是收费项目的编号，请换一个").arg(code));
        dbdtTCBH->setFocus();
        return false;
    }
    // Derived from the name at each save, so that it follows a renamed package.
    qryTC->setValue(QStringLiteral("PYJM"), GetPYJM(qryTC->text(QStringLiteral("TCMC"))));
    // Its items follow a changed code.
    QString oldCode;
    if (qryTC->state() == DataSet::State::Edit) {
        bool ok = false;
        // The dataset already holds the code as edited, so the stored one is looked up by ID, and
        // before the save overwrites it.
        oldCode = QueryValue(QStringLiteral("SELECT TCBH FROM TC WHERE ID=?"), { qryTC->value(QStringLiteral("ID")) }, &ok)
                      .toString();
        if (!ok)
            return false;
    }
    if (!RecordEditor::saveRecord())
        return false;
    // Empty for a new package. Going from P1 to P2, the lines under P1 are rewritten to P2;
    // otherwise loadItems below, which selects by code, would not find them.
    if (!oldCode.isEmpty() && oldCode != code)
        ExecSql(QStringLiteral("UPDATE TCL SET TCBH=? WHERE TCBH=?"), { code, oldCode });
    // Needed even when the code is the same: a changed price or discount alters the charge in the
    // label, and dsDataChange reloads only for another code.
    loadItems();
    updateItemControls();
    return true;
}

// Replaces the base's deletion because two tables are involved. The right is checked before the
// question is asked, so nobody confirms a deletion that is then refused.
void TfrmFWTC::btnDeleteClick()
{
    if (!qryTC->isActive() || qryTC->isEmpty() || !Rights::check(deleteAction()))
        return;
    if (!Messages::confirmTitled(QStringLiteral("删除"), QStringLiteral("确实删除该数据？")))
        return;
    // The package goes with its items, or neither does; orders that used it keep their lines.
    Store::Transaction tx;
    const QString code = qryTC->text(QStringLiteral("TCBH"));
    // The chain stops at the first failure and goes on to the rollback. The log entry comes first
    // because it describes the current record, which is gone after remove().
    if (!tx.isActive()
        || !Audit::record(QString::fromUtf8(Audit::Deletion), Audit::recordObject(*qryTC),
            Audit::change(Audit::describeRecord(*qryTC), QStringLiteral("已删除")))
        || !ExecSql(QStringLiteral("DELETE FROM TCL WHERE TCBH=?"), { code }) || !qryTC->remove() || !tx.commit()) {
        tx.rollback();
        Messages::show(QStringLiteral("删除未完成，数据未做任何修改\n") + qryTC->lastError() + tx.lastError());
        // remove() may have succeeded before commit() failed, so the list is read again to match
        // the table after the rollback.
        qryTC->reopen();
        return;
    }
    loadItems();
    updateItemControls();
}

// Items hang on the package by its code, so they can be added only while the package is not being
// edited and has a code.
void TfrmFWTC::btnTJXMClick()
{
    const QString tcbh = qryTC->text(QStringLiteral("TCBH"));
    if (qryTC->isEditing() || tcbh.isEmpty())
        return;
    // Looks up the text in the box instead of trusting the current index, which may still point to
    // an earlier choice after something else was typed. Half an entry, such as the code alone,
    // finds nothing and is refused.
    const int at = cbbXM->findText(cbbXM->currentText());
    if (at < 0) {
        Messages::show(QStringLiteral("请选择项目"));
        cbbXM->setFocus();
        return;
    }
    Quantity sl;
    // Text that does not parse and values of zero or less are refused alike; without the raw()
    // test, 0 or -1 would pass as numbers.
    if (!Quantity::parse(HalfWidth(edtSL->text().trimmed()), &sl) || sl.raw() <= 0) {
        Messages::show(QStringLiteral("数量必须是大于0的数字，最多两位小数"));
        edtSL->setFocus();
        return;
    }
    // The same button adds and changes: an item already in the package gets the new quantity, not
    // a second line. Reloaded only on success, as a failure has changed nothing to show.
    if (MasterData::setPackageItem(tcbh, cbbXM->itemData(at).toString(), sl))
        loadItems();
}

void TfrmFWTC::btnSCXMClick()
{
    if (qryTCL->isEmpty() || qryTC->isEditing())
        return;
    if (!Messages::confirmTitled(QStringLiteral("移除项目"),
            QStringLiteral("从此套餐中移除“%1”？").arg(qryTCL->text(QStringLiteral("XMMC")))))
        return;
    // Removes by the line's own ID, which the grid loads but hides.
    if (MasterData::removePackageItem(qryTCL->value(QStringLiteral("ID")).toLongLong()))
        loadItems();
}

void TfrmFWTC::dsDataChange()
{
    RecordEditor::dsDataChange();
    // Not while editing: a code being typed could match another package for a moment and bring up
    // its items. Comparing with m_itemsOf also saves a query for each change that stays on the
    // same package.
    if (!qryTC->isEditing() && qryTC->text(QStringLiteral("TCBH")) != m_itemsOf)
        loadItems();
    updateItemControls();
}

void TfrmFWTC::dsStateChange()
{
    RecordEditor::dsStateChange();
    updateItemControls();
}

// Fills the item grid for the current package and recomputes the totals below it. Callers use it
// after a save, a deletion or an item change as well as on moving to another package.
void TfrmFWTC::loadItems()
{
    m_itemsOf = qryTC->isActive() && !qryTC->isEmpty() ? qryTC->text(QStringLiteral("TCBH")) : QString();
    // Remembered before the query replaces the rows, so the selection stays near its place.
    const int keep = qryTCL->currentRow();
    qryTCL->setFieldKind(QStringLiteral("SL"), Store::Kind::Quantity);
    qryTCL->setFieldKind(QStringLiteral("SJ"), Store::Kind::Money);
    // The LEFT JOIN keeps a line whose item is no longer in XM; its name, type and price then come
    // back null, and the line can still be selected and removed.
    OpenQuery(*qryTCL,
        QStringLiteral("SELECT L.ID AS ID, L.XMBH AS XMBH, X.XMMC AS XMMC, X.XMLX AS XMLX, L.SL AS SL, X.SJ AS SJ "
                       "FROM TCL AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH WHERE L.TCBH=? ORDER BY L.ID"),
        { m_itemsOf });
    // Capped at the last row: after removing the last of five lines, row 4 becomes row 3. Row 0
    // needs no move.
    if (keep > 0)
        qryTCL->moveTo(qMin(keep, qryTCL->rowCount() - 1));
    const QList<QPair<const char*, const char*>> captions
        = { { "XMBH", "项目编号" }, { "XMMC", "项目名称" }, { "XMLX", "项目类型" }, { "SL", "数量" }, { "SJ", "售价" } };
    for (const auto& [field, caption] : captions)
        qryTCL->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    // The numbers follow the SELECT above: 0 is the line ID, 1 the item code, 2 the name.
    // Reordering its fields means changing these too.
    grdXM->setColumnHidden(0, true);
    grdXM->horizontalHeader()->setStretchLastSection(true);
    grdXM->setColumnWidth(1, 120);
    grdXM->setColumnWidth(2, 260);
    // What the items cost one by one, beside what the package asks.
    Money list;
    QVector<MasterData::ListLine> lines;
    for (int r = 0; r < qryTCL->rowCount(); ++r) {
        lines.append({ Quantity::fromVariant(qryTCL->value(r, QStringLiteral("SL"))),
            Money::fromVariant(qryTCL->value(r, QStringLiteral("SJ"))) });
        list += lineAmount(lines.last().sl, lines.last().dj);
    }
    MasterData::Package p;
    // Taken from the record on screen, not looked up again. Without a current package the pricing
    // fields stay empty.
    p.jgfs = qryTC->isActive() && !qryTC->isEmpty() ? qryTC->text(QStringLiteral("JGFS")) : QString();
    p.tcj = qryTC->isActive() && !qryTC->isEmpty() ? qryTC->money(QStringLiteral("TCJ")) : Money();
    p.zkl = qryTC->isActive() && !qryTC->isEmpty() ? qryTC->value(QStringLiteral("ZKL")) : QVariant();
    Money charged;
    // Adds up the amounts line by line, as an order would charge them. With lines of 2 x 50.00 and
    // 1 x 100.00 the list is 200.00; at a package price of 150.00 the rate is 0.75, and the lines
    // come to 75.00 each, 150.00 together.
    for (const MasterData::PricedLine& l : MasterData::pricePackage(p, lines))
        charged += l.je;
    lblYJ->setText(m_itemsOf.isEmpty() ? QString()
                                       : QStringLiteral("共 %1 项，原价合计 ¥%2，套餐收费 ¥%3")
                                             .arg(qryTCL->rowCount())
                                             .arg(list.toGrouped(), charged.toGrouped()));
}

void TfrmFWTC::updateItemControls()
{
    // The dataset hooks can call this before the constructor has made the box. The controls inside
    // are made straight after it, so testing the box covers them all.
    if (!gbXM)
        return;
    const bool onPackage = qryTC->isActive() && !qryTC->isEmpty();
    const bool browsing = qryTC->state() == DataSet::State::Browse;
    // Two conditions work together: the box needs a current package, and the controls in it need
    // that package to be at rest. While one is being edited the items stay visible, and the title
    // says to save first.
    gbXM->setEnabled(onPackage);
    cbbXM->setEnabled(browsing);
    edtSL->setEnabled(browsing);
    btnTJXM->setEnabled(browsing);
    btnSCXM->setEnabled(browsing && !qryTCL->isEmpty());
    gbXM->setTitle(onPackage && !browsing ? QStringLiteral("套餐包含的项目（保存后添加）")
                                          : QStringLiteral("套餐包含的项目"));
}
