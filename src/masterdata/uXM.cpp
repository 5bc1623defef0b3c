#include "masterdata/uXM.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "masterdata/ItemSave.h"
#include "ui/DbBind.h"
#include "ui/RightsUi.h"
#include "ui/uDataM.h"
#include "core/uSys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmXM::TfrmXM(TfrmDataM& dm, QWidget* parent)
    : RecordEditor(parent)
    , qryXM(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmXM"));
    setWindowTitle(QStringLiteral("收费项目"));
    qryXM->setObjectName(QStringLiteral("qryXM"));
    qryXM->setTable(QStringLiteral("XM"));
    // Read by pages, as the customers are: the screen shows a page, not the shop's whole item list.
    qryXM->setFetchMode(DataSet::FetchMode::Lazy);
    // The shared unit list of the data module.
    m_units = dm.qryDW;
    m_units->setTable(QStringLiteral("DW"));
    qryXM->addLookupField(
        QStringLiteral("DWMC"), QStringLiteral("DWBH"), m_units, QStringLiteral("DWBH"), QStringLiteral("DWMC"));
    // Stock on hand and the average cost move with the stock ledger only.
    qryXM->setUnwrittenFields({ QStringLiteral("KCSL"), QStringLiteral("CBJ") });
    setList(qryXM);

    auto line = [this](QLineEdit*& e, const char* name, const char* field, const QString& invalid = {},
                    int maxDecimals = -1) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryXM, QString::fromLatin1(field), invalid, maxDecimals);
    };
    line(dbdtXMBH, "dbdtXMBH", "XMBH");
    line(dbdtXMMC, "dbdtXMMC", "XMMC");
    line(dbdtJC, "dbdtJC", "JC");
    line(dbedtPYJM, "dbedtPYJM", "PYJM");
    line(dbedtGG, "dbedtGG", "GG");
    // A scanner types the package's code here, its Enter moving on as a person's does.
    line(dbedtTM, "dbedtTM", "TM");
    cbbSHBH = new QComboBox(this);
    cbbSHBH->setObjectName(QStringLiteral("cbbSHBH"));
    bindLookup(cbbSHBH, qryXM, QStringLiteral("DWBH"), m_units, QStringLiteral("DWBH"), QStringLiteral("DWMC"));
    // Yuan and fen: 398.50, never a third decimal.
    line(dbdtSJ, "dbdtSJ", "SJ", QStringLiteral("售价必须是数字，最多两位小数，请重新输入"), 2);
    dbdtSJ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line(dbedtBZ, "dbedtBZ", "BZ");
    cbbXMLX = new QComboBox(this);
    cbbXMLX->setObjectName(QStringLiteral("cbbXMLX"));
    bindField(cbbXMLX, qryXM, QStringLiteral("XMLX"), { QStringLiteral("配件"), QStringLiteral("服务") });
    line(dbtxtCBJ, "dbtxtCBJ", "CBJ");
    line(dbtxtKCSL, "dbtxtKCSL", "KCSL");
    for (QLineEdit* shown : { dbtxtCBJ, dbtxtKCSL }) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::NoFocus);
    }
    line(dbdtAQKC, "dbdtAQKC", "AQKC", QStringLiteral("安全库存必须是数字，最多两位小数，请重新输入"), 2);
    chkZJ = new QCheckBox(QStringLiteral("数量不能有小数"), this);
    chkZJ->setObjectName(QStringLiteral("chkZJ"));
    bindField(chkZJ, qryXM, QStringLiteral("ZJ"));
    line(dbedtPP, "dbedtPP", "PP");
    cbbZLLB = new QComboBox(this);
    cbbZLLB->setObjectName(QStringLiteral("cbbZLLB"));
    bindField(cbbZLLB, qryXM, QStringLiteral("ZLLB"),
        { QStringLiteral("原厂"), QStringLiteral("副厂"), QStringLiteral("品牌"), QStringLiteral("修复") });
    line(dbedtHW, "dbedtHW", "HW");
    line(dbdtGS, "dbdtGS", "GS", QStringLiteral("工时必须是数字，最多两位小数，请重新输入"), 2);
    line(dbdtBXTS, "dbdtBXTS", "BXTS", QStringLiteral("保修天数必须是整数，请重新输入"));
    line(dbdtBXLC, "dbdtBXLC", "BXLC", QStringLiteral("保修里程必须是整数，请重新输入"));
    for (QLineEdit* e : { dbdtGS, dbdtBXTS, dbdtBXLC })
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    setEditorColumns(4);
    addEditor(QStringLiteral("*项目编号"), dbdtXMBH);
    addEditor(QStringLiteral("*项目名称"), dbdtXMMC);
    addEditor(QStringLiteral("简称"), dbdtJC);
    addEditor(QStringLiteral("拼音简码"), dbedtPYJM);
    addEditor(QStringLiteral("规格"), dbedtGG);
    addEditor(QStringLiteral("条码"), dbedtTM);
    addEditor(QStringLiteral("*单位"), cbbSHBH);
    QLabel* priceCaption = addEditor(QStringLiteral("售价"), dbdtSJ);
    addEditor(QStringLiteral("备注"), dbedtBZ, true);
    addEditor(QStringLiteral("项目类型"), cbbXMLX);
    addEditor(QStringLiteral("品牌"), dbedtPP);
    addEditor(QStringLiteral("质量类别"), cbbZLLB);
    addEditor(QStringLiteral("货位"), dbedtHW);
    addEditor(QStringLiteral("安全库存"), dbdtAQKC);
    addEditor(QStringLiteral("整件"), chkZJ);
    addEditor(QStringLiteral("工时"), dbdtGS);
    addEditor(QStringLiteral("保修天数"), dbdtBXTS);
    addEditor(QStringLiteral("保修里程"), dbdtBXLC);
    addDisplay(QStringLiteral("库存数量"), dbtxtKCSL);
    QLabel* costCaption = addDisplay(QStringLiteral("成本价"), dbtxtCBJ);
    addRequired(dbdtXMBH, QStringLiteral("项目编号不能为空值"));
    addRequired(dbdtXMMC, QStringLiteral("项目名称不能为空值"));
    addRequired(cbbSHBH, QStringLiteral("单位不能为空值"));
    onExit(dbdtXMMC, [this] { dbdtXMMCExit(); });
    // A code typed over one already used takes effect when the editor is left, not mid-word.
    onExit(dbdtXMBH, [this] { updateCodeLock(); });

    createListGrid(this, m_root);
    dtXMBH = new QLineEdit(this);
    dtXMBH->setObjectName(QStringLiteral("dtXMBH"));
    dtXMMC = new QLineEdit(this);
    dtXMMC->setObjectName(QStringLiteral("dtXMMC"));
    edtPYJM = new QLineEdit(this);
    edtPYJM->setObjectName(QStringLiteral("edtPYJM"));
    Button1 = addSearchRow({ { QStringLiteral("项目编号"), dtXMBH }, { QStringLiteral("项目名称"), dtXMMC },
        { QStringLiteral("拼音简码"), edtPYJM } });
    connect(Button1, &QPushButton::clicked, this, &TfrmXM::Button1Click);

    FormCreate();
    setColumns(
        { { QStringLiteral("XMBH"), QStringLiteral("项目编号") },
            { QStringLiteral("XMMC"), QStringLiteral("项目名称") }, { QStringLiteral("JC"), QStringLiteral("简称") },
            { QStringLiteral("PYJM"), QStringLiteral("拼音简码") }, { QStringLiteral("GG"), QStringLiteral("规格") },
            { QStringLiteral("TM"), QStringLiteral("条码") }, { QStringLiteral("DWMC"), QStringLiteral("单位") }, { QStringLiteral("SJ"), QStringLiteral("售价") },
            { QStringLiteral("BZ"), QStringLiteral("备注") }, { QStringLiteral("XMLX"), QStringLiteral("项目类型") },
            { QStringLiteral("PP"), QStringLiteral("品牌") }, { QStringLiteral("ZLLB"), QStringLiteral("质量类别") },
            { QStringLiteral("HW"), QStringLiteral("货位") }, { QStringLiteral("KCSL"), QStringLiteral("库存数量") },
            { QStringLiteral("AQKC"), QStringLiteral("安全库存") }, { QStringLiteral("CBJ"), QStringLiteral("成本价") },
            { QStringLiteral("GS"), QStringLiteral("工时") }, { QStringLiteral("BXTS"), QStringLiteral("保修天数") },
            { QStringLiteral("BXLC"), QStringLiteral("保修里程") } },
        { QStringLiteral("ID"), QStringLiteral("DWBH"), QStringLiteral("ZJ"), QStringLiteral("PYQT") }, true, { QStringLiteral("XMMC") });
    setCountColumn(QStringLiteral("XMBH"));
    // A role that sees no money sees no prices either.
    if (!showsMoney()) {
        for (QWidget* w : { static_cast<QWidget*>(priceCaption), static_cast<QWidget*>(dbdtSJ),
                 static_cast<QWidget*>(costCaption), static_cast<QWidget*>(dbtxtCBJ) })
            w->hide();
        cxGrid1->setColumnHidden(qryXM->fieldIndex(QStringLiteral("SJ")), true);
        hideMoneyColumns(cxGrid1, qryXM);
    } else if (!Rights::can(Rights::Action::SeeCosts)) {
        costCaption->hide();
        dbtxtCBJ->hide();
        hideColumnsWithout(cxGrid1, qryXM, Rights::Action::SeeCosts, { QStringLiteral("CBJ") });
    }
    // The price is shown but kept as it is by whoever may not change prices (a new item still gets one).
    if (!Rights::can(Rights::Action::ChangePrice))
        dbdtSJ->setToolTip(QStringLiteral("修改售价：") + Rights::deniedText(Rights::Action::ChangePrice));
    setWindowState(Qt::WindowMaximized);
}

// Loads the units before the items and skips the items if that fails, since DWMC takes its names
// from m_units. The unit list belongs to the data module, so reopening it here also refreshes it
// for its other users.
void TfrmXM::FormCreate()
{
    // Units added since start-up are offered too.
    if (OpenQuery(*m_units, QStringLiteral("SELECT * FROM DW ORDER BY ID ASC")))
        OpenQuery(*qryXM, QStringLiteral("SELECT * FROM XM ORDER BY ID ASC"));
}

void TfrmXM::dbdtXMMCExit()
{
    fillFromName(dbdtXMMC, dbdtJC, QStringLiteral("PYJM"), QStringLiteral("JC"));
}

void TfrmXM::Button1Click()
{
    searchList(QStringLiteral("XM"),
        { { QStringLiteral("XMBH"), dtXMBH }, { QStringLiteral("XMMC"), dtXMMC },
            { QStringLiteral("PYJM"), edtPYJM } });
}

void TfrmXM::afterAppend()
{
    // New items start as the one type that checkRequired still accepts once the code has stock
    // movements.
    qryXM->setValue(QStringLiteral("XMLX"), QStringLiteral("配件"));
}

namespace
{
// An item is in use once a repair line, a purchase or a stock movement names it.
// Lines, purchases, the stock ledger, and the count cards that hold or held the service.
const char* const kItemUsed = "SELECT 1 WHERE EXISTS (SELECT 1 FROM WXL WHERE XMBH=?) OR EXISTS "
                              "(SELECT 1 FROM CGL WHERE XMBH=?) OR EXISTS (SELECT 1 FROM KCLS WHERE XMBH=?) OR EXISTS "
                              "(SELECT 1 FROM HYKLS WHERE XMBH=?) OR EXISTS (SELECT 1 FROM KLXXM WHERE XMBH=?)";
} // namespace

bool TfrmXM::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    const QVariant code = qryXM->value(QStringLiteral("XMBH"));
    *sql = QString::fromLatin1(kItemUsed);
    *params = { code, code, code, code, code };
    *message = QStringLiteral("此项目已使用，不能删除！");
    return true;
}

bool TfrmXM::checkRequired()
{
    if (!RecordEditor::checkRequired())
        return false;
    const QVariant safety = qryXM->value(QStringLiteral("AQKC"));
    if (!safety.isNull() && safety.metaType().id() != QMetaType::QString && safety.toLongLong() < 0) {
        Messages::show(QStringLiteral("安全库存不能小于0"));
        dbdtAQKC->setFocus();
        return false;
    }
    // A part sold whole must have a whole stock to start from; a stocktake brings a fraction back to one.
    if (qryXM->value(QStringLiteral("ZJ")).toLongLong() != 0
        && Quantity::fromVariant(qryXM->value(QStringLiteral("KCSL"))).raw() % Quantity::Scale != 0) {
        Messages::show(QStringLiteral("库存数量 %1 有小数，不能设为整件，请先盘点")
                           .arg(Quantity::fromVariant(qryXM->value(QStringLiteral("KCSL"))).toPlain()));
        chkZJ->setFocus();
        return false;
    }
    // Stock already booked stays with a part: a service has none.
    const QString xmbh = qryXM->text(QStringLiteral("XMBH"));
    if (qryXM->text(QStringLiteral("XMLX")) != QStringLiteral("配件")
        && QueryCount(QStringLiteral("SELECT XMBH FROM KCLS WHERE XMBH=?"), { xmbh }) > 0) {
        Messages::show(QStringLiteral("此项目已有库存记录，只能是配件"));
        cbbXMLX->setFocus();
        return false;
    }
    return true;
}

bool TfrmXM::saveRecord()
{
    bool shown = false;
    // Read before the save, because a successful save can end the insert state. Saving a changed
    // item later leaves m_addedCode as it was.
    const bool adding = qryXM->state() == DataSet::State::Insert;
    if (MasterData::saveItem(*qryXM, &shown)) {
        if (adding)
            m_addedCode = qryXM->text(QStringLiteral("XMBH"));
        return true;
    }
    // shown tells whether saveItem has already put up a message, so the user sees one message for
    // a failure and not two.
    if (!shown)
        showSaveFailed();
    return false;
}

void TfrmXM::dsDataChange()
{
    RecordEditor::dsDataChange();
    updateCodeLock();
}

void TfrmXM::dsStateChange()
{
    m_checked = false; // 修改 asks again: repair lines may have been written since
    RecordEditor::dsStateChange();
    updateCodeLock();
    // A stored item's price stays as it is for whoever may not change prices; a new item gets one.
    if (FieldBinding* price = FieldBinding::of(dbdtSJ))
        if (qryXM->state() == DataSet::State::Edit && !Rights::can(Rights::Action::ChangePrice))
            price->setReadOnly(true);
}

void TfrmXM::updateCodeLock()
{
    FieldBinding* code = FieldBinding::of(dbdtXMBH);
    if (!code)
        return; // still being built
    if (!qryXM->isEditing()) {
        code->setReadOnly(true); // read-only in browse anyway: no need to ask the store
        return;
    }
    const QString xmbh = qryXM->text(QStringLiteral("XMBH"));
    if (!m_checked || xmbh != m_checkedCode) {
        const bool typed = m_checked && dbdtXMBH->hasFocus();
        m_codeUsed = !xmbh.isEmpty() && QueryCount(QString::fromLatin1(kItemUsed), { xmbh, xmbh, xmbh, xmbh, xmbh }) > 0;
        m_checkedCode = xmbh;
        m_checked = true;
        // A used code typed on the way to another ("X1" of "X12") locks only once the editor is left.
        if (m_codeUsed && typed)
            return;
    }
    code->setReadOnly(m_codeUsed);
}
