/*
 * Edits the table of card types through the RecordEditor base and, for count cards, the list of
 * services each type covers. The two parts are saved differently: the type's fields go through
 * edit and save, while services are written at once to the already saved type, keyed by its code.
 * Dataset events lead to loadItems when another type becomes current and to updateItemControls
 * whenever the current row or edit state changes. m_itemsOf remembers whose services are loaded,
 * so the list is not read again needlessly.
 */
#include "cards/uKLX.h"

#include "cards/CardLogic.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "masterdata/Packages.h"
#include "store/Database.h"
#include "ui/DbBind.h"
#include "ui/GridSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

// The services panel is built before qryKLX is opened, because opening can raise data events that
// reach loadItems, which uses grdXM. Until then qryKLX has no current code and m_itemsOf is empty,
// so dsDataChange sees no difference and leaves the grid alone.
TfrmKLX::TfrmKLX(QWidget* parent)
    : RecordEditor(parent)
    , qryKLX(new DataSet(this))
    , qryKLXXM(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmKLX"));
    setWindowTitle(QStringLiteral("会员卡类型"));
    qryKLX->setObjectName(QStringLiteral("qryKLX"));
    qryKLX->setTable(QStringLiteral("KLX"));
    qryKLXXM->setObjectName(QStringLiteral("qryKLXXM"));
    qryKLXXM->setFieldKind(QStringLiteral("CS"), Store::Kind::Integer);
    setList(qryKLX);

    // Creates a line editor into the member passed by reference and binds it to a field of qryKLX.
    // `invalid` is the message for input that does not fit the field; the plain text fields leave
    // it empty.
    auto line = [this](QLineEdit*& e, const char* name, const char* field, const QString& invalid = {}) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryKLX, QString::fromLatin1(field), invalid);
    };
    line(dbdtKLXBH, "dbdtKLXBH", "KLXBH");
    line(dbdtKLXMC, "dbdtKLXMC", "KLXMC");
    cbbKLB = new QComboBox(this);
    cbbKLB->setObjectName(QStringLiteral("cbbKLB"));
    // The choices are the very constants the rest of the code compares KLB with, so the stored
    // text and the tests for a count type agree.
    bindField(cbbKLB, qryKLX, QStringLiteral("KLB"), { Cards::KindValue, Cards::KindCount });
    line(dbdtCZGZ, "dbdtCZGZ", "CZGZ");
    dbdtCZGZ->setPlaceholderText(QStringLiteral("如：充1000送100；充2000送300"));
    line(dbdtFWZK, "dbdtFWZK", "FWZK", QStringLiteral("服务折扣必须是数字，如0.9表示九折"));
    dbdtFWZK->setPlaceholderText(QStringLiteral("0.9即九折，空为不打折"));
    line(dbdtPJZK, "dbdtPJZK", "PJZK", QStringLiteral("配件折扣必须是数字，如0.9表示九折"));
    dbdtPJZK->setPlaceholderText(QStringLiteral("0.9即九折，空为不打折"));
    line(dbdtJG, "dbdtJG", "JG", QStringLiteral("售价必须是数字，请重新输入"));
    line(dbdtYXTS, "dbdtYXTS", "YXTS", QStringLiteral("有效天数必须是整数，请重新输入"));
    dbdtYXTS->setPlaceholderText(QStringLiteral("空或0为长期有效"));
    line(dbdtBZ, "dbdtBZ", "BZ");

    setEditorColumns(3);
    addEditor(QStringLiteral("*类型编号"), dbdtKLXBH);
    addEditor(QStringLiteral("*类型名称"), dbdtKLXMC);
    addEditor(QStringLiteral("*卡类别"), cbbKLB);
    addEditor(QStringLiteral("充值赠送"), dbdtCZGZ);
    addEditor(QStringLiteral("服务折扣"), dbdtFWZK);
    addEditor(QStringLiteral("配件折扣"), dbdtPJZK);
    addEditor(QStringLiteral("售价"), dbdtJG);
    addEditor(QStringLiteral("有效天数"), dbdtYXTS);
    addEditor(QStringLiteral("备注"), dbdtBZ);
    addRequired(dbdtKLXBH, QStringLiteral("类型编号不能为空值"));
    addRequired(dbdtKLXMC, QStringLiteral("类型名称不能为空值"));
    addRequired(cbbKLB, QStringLiteral("卡类别不能为空值"));

    // The services of a count card, changed on the saved type.
    gbXM = new QGroupBox(QStringLiteral("次卡 / 套餐卡包含的服务项目"), this);
    gbXM->setObjectName(QStringLiteral("gbXM"));
    grdXM = new QTableView(gbXM);
    grdXM->setObjectName(QStringLiteral("grdXM"));
    setUpReadOnlyGrid(grdXM, qryKLXXM->model());
    grdXM->setMinimumHeight(110);
    cbbXM = new QComboBox(gbXM);
    cbbXM->setObjectName(QStringLiteral("cbbXM"));
    cbbXM->setMinimumWidth(220);
    spCS = new QSpinBox(gbXM);
    spCS->setObjectName(QStringLiteral("spCS"));
    // Starting at 1 means a service cannot be entered with a count of zero; taking one away goes
    // through btnSCXM.
    spCS->setRange(1, 9999);
    spCS->setValue(1);
    spCS->setSuffix(QStringLiteral(" 次"));
    btnTJXM = new QPushButton(QStringLiteral("添加/改次数"), gbXM);
    btnTJXM->setObjectName(QStringLiteral("btnTJXM"));
    btnSCXM = new QPushButton(QStringLiteral("移除项目"), gbXM);
    btnSCXM->setObjectName(QStringLiteral("btnSCXM"));
    auto* picker = new QHBoxLayout;
    auto* lblXM = new QLabel(QStringLiteral("服务项目"), gbXM);
    lblXM->setObjectName(QStringLiteral("lblcbbXM"));
    lblXM->setBuddy(cbbXM);
    picker->addWidget(lblXM);
    picker->addWidget(cbbXM, 1);
    auto* lblCS = new QLabel(QStringLiteral("次数"), gbXM);
    lblCS->setObjectName(QStringLiteral("lblspCS"));
    lblCS->setBuddy(spCS);
    picker->addWidget(lblCS);
    picker->addWidget(spCS);
    picker->addWidget(btnTJXM);
    picker->addWidget(btnSCXM);
    // A package card: every item of the package, each with the counts.
    cbbTC = new QComboBox(gbXM);
    cbbTC->setObjectName(QStringLiteral("cbbTC"));
    cbbTC->setMinimumWidth(220);
    btnTJTC = new QPushButton(QStringLiteral("添加套餐"), gbXM);
    btnTJTC->setObjectName(QStringLiteral("btnTJTC"));
    auto* packages = new QHBoxLayout;
    auto* lblTC = new QLabel(QStringLiteral("服务套餐"), gbXM);
    lblTC->setObjectName(QStringLiteral("lblcbbTC"));
    lblTC->setBuddy(cbbTC);
    packages->addWidget(lblTC);
    packages->addWidget(cbbTC, 1);
    packages->addWidget(btnTJTC);
    auto* box = new QVBoxLayout(gbXM);
    box->addWidget(grdXM, 1);
    box->addLayout(picker);
    box->addLayout(packages);
    connect(btnTJTC, &QPushButton::clicked, this, &TfrmKLX::btnTJTCClick);
    // Packages and services are read once, while the dialog is being built; entries added to those
    // tables later appear when it is next created.
    DataSet tcs;
    if (OpenQuery(tcs, QStringLiteral("SELECT TCBH, TCMC FROM TC ORDER BY TCBH")))
        for (int row = 0; row < tcs.rowCount(); ++row)
            cbbTC->addItem(QStringLiteral("%1  %2").arg(tcs.value(row, 0).toString(), tcs.value(row, 1).toString()),
                tcs.value(row, 0));
    m_root->addWidget(gbXM);
    connect(btnTJXM, &QPushButton::clicked, this, &TfrmKLX::btnTJXMClick);
    connect(btnSCXM, &QPushButton::clicked, this, &TfrmKLX::btnSCXMClick);

    DataSet services;
    // The picker offers items whose XMLX is 服务, so parts do not appear in it.
    if (OpenQuery(services,
            QStringLiteral("SELECT XMBH, XMMC FROM XM WHERE XMLX=? ORDER BY XMBH"), { QStringLiteral("服务") }))
        for (int row = 0; row < services.rowCount(); ++row)
            cbbXM->addItem(
                QStringLiteral("%1  %2").arg(services.value(row, 0).toString(), services.value(row, 1).toString()),
                services.value(row, 0));

    createListGrid(this, m_root);
    OpenQuery(*qryKLX, QStringLiteral("SELECT * FROM KLX ORDER BY ID ASC"));
    setColumns({ { QStringLiteral("KLXBH"), QStringLiteral("类型编号") },
                   { QStringLiteral("KLXMC"), QStringLiteral("类型名称") },
                   { QStringLiteral("KLB"), QStringLiteral("卡类别") },
                   { QStringLiteral("CZGZ"), QStringLiteral("充值赠送") },
                   { QStringLiteral("FWZK"), QStringLiteral("服务折扣") },
                   { QStringLiteral("PJZK"), QStringLiteral("配件折扣") }, { QStringLiteral("JG"), QStringLiteral("售价") },
                   { QStringLiteral("YXTS"), QStringLiteral("有效天数") }, { QStringLiteral("BZ"), QStringLiteral("备注") } },
        { QStringLiteral("ID") }, true, { QStringLiteral("KLXMC"), QStringLiteral("CZGZ") });
    setCountColumn(QStringLiteral("KLXBH"));
    // Called directly because an empty KLX table leaves the code equal to the empty m_itemsOf, and
    // dsDataChange would then skip the load that sets the captions and hides the ID column.
    loadItems();
    updateItemControls();
    resize(1000, 640);
}

// Fills two of the three required fields of a new type, its code and its kind, so the name is what
// the user still has to enter. Both values can be changed before saving.
void TfrmKLX::afterAppend()
{
    qryKLX->setValue(QStringLiteral("KLXBH"), CreateCode(QStringLiteral("KLX"), QStringLiteral("KLXBH")));
    qryKLX->setValue(QStringLiteral("KLB"), Cards::KindValue);
}

// Supplies the query and the refusal text; a row found means the type is in use. btnDeleteClick
// runs it before asking for confirmation.
bool TfrmKLX::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    *sql = QStringLiteral("SELECT ID FROM HYK WHERE KLXBH=?");
    *params = { qryKLX->value(QStringLiteral("KLXBH")) };
    *message = QStringLiteral("此卡类型已发过卡，不能删除！");
    return true;
}

// Checks run from the cheap ones on the entered values to those that query the database, and the
// first failure stops the save. The value checks also put the focus on the field at fault. The
// base class writes the record only after they have passed.
bool TfrmKLX::saveRecord()
{
    QVector<Cards::BonusRule> rules;
    QString why;
    // Rule text is parsed here just to validate it, and the parsed rules are dropped. The card
    // dialog parses the stored text again and stays silent about errors, so this is where the user
    // learns of one.
    if (!Cards::parseBonusRules(qryKLX->text(QStringLiteral("CZGZ")), &rules, &why)) {
        Messages::show(why);
        dbdtCZGZ->setFocus();
        return false;
    }
    for (QLineEdit* e : { dbdtFWZK, dbdtPJZK }) {
        // The field name comes from the editor's own binding, so the value checked and the editor
        // given the focus belong together. An empty result means the discount is acceptable.
        const QString problem = Cards::checkDiscount(qryKLX->value(FieldBinding::of(e)->field()));
        if (!problem.isEmpty()) {
            Messages::show(problem);
            e->setFocus();
            return false;
        }
    }
    if (qryKLX->money(QStringLiteral("JG")) < Money()) {
        Messages::show(QStringLiteral("售价不能小于0"));
        dbdtJG->setFocus();
        return false;
    }
    // An empty value converts to 0 and passes, in line with the field's hint that empty or 0 means
    // no expiry.
    if (qryKLX->value(QStringLiteral("YXTS")).toLongLong() < 0) {
        Messages::show(QStringLiteral("有效天数不能小于0"));
        dbdtYXTS->setFocus();
        return false;
    }
    // Cards already issued keep what their kind means: a stored balance or counts.
    if (qryKLX->state() == DataSet::State::Edit) {
        // The stored row is found by ID because the code itself may have been edited. The search
        // for issued cards uses the old code for the same reason: when A is renamed to B, the
        // cards still carry A, and looking for B would find none. An edit that leaves code and
        // kind alone skips the search.
        const QVariant id = qryKLX->value(QStringLiteral("ID"));
        bool ok = false;
        const QVariant stored = QueryValue(QStringLiteral("SELECT KLB FROM KLX WHERE ID=?"), { id }, &ok);
        if (!ok)
            return false;
        const QString oldCode = QueryValue(QStringLiteral("SELECT KLXBH FROM KLX WHERE ID=?"), { id }, &ok).toString();
        const bool changed = stored.toString() != qryKLX->text(QStringLiteral("KLB"))
            || oldCode != qryKLX->text(QStringLiteral("KLXBH"));
        if (changed && QueryCount(QStringLiteral("SELECT ID FROM HYK WHERE KLXBH=?"), { oldCode }) > 0) {
            Messages::show(QStringLiteral("此卡类型已发过卡，不能修改类型编号和卡类别"));
            return false;
        }
    }
    if (!RecordEditor::saveRecord())
        return false;
    // The kind may have changed and the type may be new, so the list and the controls are brought
    // in line with the saved record.
    loadItems();
    updateItemControls();
    return true;
}

// Replaces the base handler because a type has dependent rows in KLXXM that must be deleted with
// it. A type with issued cards is refused before the question is asked.
void TfrmKLX::btnDeleteClick()
{
    if (!qryKLX->isActive() || qryKLX->isEmpty())
        return;
    QString sql, message;
    QVariantList params;
    if (inUseTest(&sql, &params, &message) && QueryCount(sql, params) > 0) {
        Messages::show(message);
        return;
    }
    if (!Messages::confirmTitled(QStringLiteral("删除"), QStringLiteral("确实删除该数据？")))
        return;
    // The type goes with its services, or neither does.
    Store::Transaction tx;
    // The chain stops at the first failing step. The services go first, while the type is still
    // the current row and its code can be read; remove() takes that row away.
    if (!tx.isActive() || !ExecSql(QStringLiteral("DELETE FROM KLXXM WHERE KLXBH=?"), { qryKLX->value(QStringLiteral("KLXBH")) })
        || !qryKLX->remove() || !tx.commit()) {
        tx.rollback();
        Messages::show(QStringLiteral("删除未完成，数据未做任何修改\n") + qryKLX->lastError() + tx.lastError());
        // A failed commit can come after remove() has already dropped the row from the dataset, so
        // it is read again to match the database.
        qryKLX->reopen();
        return;
    }
    loadItems();
    updateItemControls();
}

// Sets the count of one service on the current type, adding the service if it is not listed yet.
// The count replaces the old one: with 5 stored and 10 chosen, the result is 10, not 15.
void TfrmKLX::btnTJXMClick()
{
    const QString klxbh = qryKLX->text(QStringLiteral("KLXBH"));
    // Services are keyed by the type's code, which may still change or be unsaved during an edit,
    // so nothing is written until the record is saved. The same test turns away types that are not
    // count cards.
    if (qryKLX->isEditing() || klxbh.isEmpty() || qryKLX->text(QStringLiteral("KLB")) != Cards::KindCount)
        return;
    if (cbbXM->currentIndex() < 0) {
        Messages::show(QStringLiteral("请选择服务项目"));
        return;
    }
    const QString xmbh = cbbXM->currentData().toString();
    const int n = QueryCount(QStringLiteral("SELECT ID FROM KLXXM WHERE KLXBH=? AND XMBH=?"), { klxbh, xmbh });
    // A negative count means the query failed; treating it as zero would lead to an insert that
    // could duplicate the service.
    if (n < 0)
        return;
    const bool written = n > 0
        ? ExecSql(QStringLiteral("UPDATE KLXXM SET CS=? WHERE KLXBH=? AND XMBH=?"), { spCS->value(), klxbh, xmbh })
        : ExecSql(QStringLiteral("INSERT INTO KLXXM (KLXBH, XMBH, CS) VALUES (?, ?, ?)"), { klxbh, xmbh, spCS->value() });
    if (written)
        loadItems();
}

// Applies the count in spCS to each service of the chosen package. With 10 chosen and a package of
// three different services, each of the three is covered 10 times, not 10 shared between them. A
// service already listed has its count replaced, as in btnTJXMClick.
void TfrmKLX::btnTJTCClick()
{
    const QString klxbh = qryKLX->text(QStringLiteral("KLXBH"));
    if (qryKLX->isEditing() || klxbh.isEmpty() || qryKLX->text(QStringLiteral("KLB")) != Cards::KindCount)
        return;
    if (cbbTC->currentIndex() < 0) {
        Messages::show(QStringLiteral("请选择服务套餐"));
        return;
    }
    MasterData::Package package;
    QString error;
    if (!MasterData::readPackage(cbbTC->currentData().toString(), &package, &error)) {
        Messages::show(error);
        return;
    }
    if (package.lines.isEmpty()) {
        Messages::show(QStringLiteral("套餐“%1”还没有项目").arg(package.tcmc));
        return;
    }
    // Every item of the package with the counts, or none of them.
    Store::Transaction tx;
    bool ok = tx.isActive();
    // `ok` carries the result from line to line, so one failure ends the loop and leads to the
    // rollback below instead of a commit.
    for (const MasterData::PackageLine& l : package.lines) {
        if (!ok)
            break;
        const int n = QueryCount(QStringLiteral("SELECT ID FROM KLXXM WHERE KLXBH=? AND XMBH=?"), { klxbh, l.xmbh });
        ok = n >= 0
            && (n > 0 ? ExecSql(QStringLiteral("UPDATE KLXXM SET CS=? WHERE KLXBH=? AND XMBH=?"), { spCS->value(), klxbh, l.xmbh })
                      : ExecSql(QStringLiteral("INSERT INTO KLXXM (KLXBH, XMBH, CS) VALUES (?, ?, ?)"),
                          { klxbh, l.xmbh, spCS->value() }));
    }
    if (!ok || !tx.commit()) {
        tx.rollback();
        return;
    }
    loadItems();
}

// Deletes by the ID of the KLXXM row, which loadItems selects for this purpose and hides in the
// grid. The type must not be in edit, as with adding.
void TfrmKLX::btnSCXMClick()
{
    if (qryKLXXM->isEmpty() || qryKLX->isEditing())
        return;
    const QString name = qryKLXXM->text(QStringLiteral("XMMC"));
    if (!Messages::confirmTitled(QStringLiteral("移除项目"),
            QStringLiteral("从此卡类型中移除“%1”？已发出的卡不受影响。").arg(name)))
        return;
    if (ExecSql(QStringLiteral("DELETE FROM KLXXM WHERE ID=?"), { qryKLXXM->value(QStringLiteral("ID")) }))
        loadItems();
}

void TfrmKLX::dsDataChange()
{
    RecordEditor::dsDataChange();
    // During an edit the code may be half typed and would match no services, so the list stays as
    // it is. Otherwise it is read again only when the current code differs from the one loaded.
    if (!qryKLX->isEditing() && qryKLX->text(QStringLiteral("KLXBH")) != m_itemsOf)
        loadItems();
    updateItemControls();
}

// Starting or ending an edit changes what may be pressed but not which services belong to the
// type, so the list is not read here.
void TfrmKLX::dsStateChange()
{
    RecordEditor::dsStateChange();
    updateItemControls();
}

// Reads the services of the current type and records that type in m_itemsOf, which must happen
// here because dsDataChange compares against it. The methods that change services call this
// directly, since the type's code has not changed then.
void TfrmKLX::loadItems()
{
    m_itemsOf = qryKLX->isActive() && !qryKLX->isEmpty() ? qryKLX->text(QStringLiteral("KLXBH")) : QString();
    const int keep = qryKLXXM->currentRow();
    // The left join keeps a service whose XM record is gone; it shows without a name and can still
    // be removed.
    OpenQuery(*qryKLXXM,
        QStringLiteral("SELECT C.ID AS ID, C.XMBH AS XMBH, X.XMMC AS XMMC, C.CS AS CS FROM KLXXM AS C "
                       "LEFT JOIN XM AS X ON X.XMBH=C.XMBH WHERE C.KLXBH=? ORDER BY C.ID"),
        { m_itemsOf });
    // Reopening loses the position, so the old row is selected again, limited to the new last row.
    // Removing the fifth of five leaves keep at 4 and four rows, and min(4, 3) selects row 3, the
    // new last one.
    if (keep > 0)
        qryKLXXM->moveTo(qMin(keep, qryKLXXM->rowCount() - 1));
    qryKLXXM->model()->setCaption(QStringLiteral("XMBH"), QStringLiteral("项目编号"));
    qryKLXXM->model()->setCaption(QStringLiteral("XMMC"), QStringLiteral("项目名称"));
    qryKLXXM->model()->setCaption(QStringLiteral("CS"), QStringLiteral("次数"));
    grdXM->setColumnHidden(0, true);
    grdXM->horizontalHeader()->setStretchLastSection(true);
    grdXM->setColumnWidth(1, 120);
    grdXM->setColumnWidth(2, 260);
}

// Two conditions work together: the kind decides whether the group is enabled at all, and the edit
// state decides about the controls inside it. Because these are disabled one by one, the grid of a
// count type stays usable during an edit.
void TfrmKLX::updateItemControls()
{
    // Dataset events can arrive while the constructor is still running, before the group box
    // exists.
    if (!gbXM)
        return;
    const bool countType = qryKLX->isActive() && !qryKLX->isEmpty()
        && qryKLX->text(QStringLiteral("KLB")) == Cards::KindCount;
    const bool browsing = qryKLX->state() == DataSet::State::Browse;
    gbXM->setEnabled(countType);
    cbbXM->setEnabled(browsing);
    spCS->setEnabled(browsing);
    btnTJXM->setEnabled(browsing);
    btnSCXM->setEnabled(browsing && !qryKLXXM->isEmpty());
    cbbTC->setEnabled(browsing);
    btnTJTC->setEnabled(browsing);
    // KLB is read from the record being edited, so switching a new type to a count card shows at
    // once that services can be added after saving.
    gbXM->setTitle(countType && !browsing ? QStringLiteral("次卡 / 套餐卡包含的服务项目（保存后添加）")
                                          : QStringLiteral("次卡 / 套餐卡包含的服务项目"));
}
