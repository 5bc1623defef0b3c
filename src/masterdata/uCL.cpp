/*
 * Lists and edits the vehicles of a single customer, taken from gKHBH when the window is built.
 * FormCreate reads the customer's name for the title and opens the list; the base editor then
 * drives adding, checking, saving and deleting through the overrides here. A save normalises the
 * plate, looks for the same plate on other vehicles when the record is new, and only then hands
 * over to the base. The history button calls a function registered from outside, so this screen
 * does not depend on the history feature.
 */
#include "masterdata/uCL.h"

#include "masterdata/CustomerSearch.h"

#include "core/DataSet.h"
#include "ui/DbBind.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "masterdata/Vehicles.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The customer code is copied into m_khbh here, so a later change of gKHBH does not redirect an
// open window: its list, new records and history keep the same customer.
TfrmCL::TfrmCL(QWidget* parent)
    : RecordEditor(parent)
    , qryCL(new DataSet(this))
    , m_khbh(gKHBH)
{
    setObjectName(QStringLiteral("TfrmCL"));
    setWindowTitle(QStringLiteral("车辆管理"));
    qryCL->setObjectName(QStringLiteral("qryCL"));
    qryCL->setTable(QStringLiteral("CL"));
    setList(qryCL);

    // Takes the member pointer by reference, so creating, naming and binding an editor happen in
    // one step. Only the two mileage fields pass a message for input that is not a number.
    auto line = [this](QLineEdit*& e, const char* name, const char* field, const QString& invalid = {}) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryCL, QString::fromLatin1(field), invalid);
    };
    auto date = [this](QDateEdit*& e, const char* name, const char* field) {
        e = new QDateEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindDate(e, qryCL, QString::fromLatin1(field));
        e->setToolTip(QStringLiteral("按 Delete 键清空日期"));
    };
    line(dbdtCPHM, "dbdtCPHM", "CPHM");
    line(dbdtCJH, "dbdtCJH", "CJH");
    line(dbdtQCXH, "dbdtQCXH", "QCXH");
    line(dbdtDPH, "dbdtDPH", "DPH");
    line(dbdtFDJH, "dbdtFDJH", "FDJH");
    line(dbdtXSLC, "dbdtXSLC", "XSLC", QStringLiteral("行驶里程必须是数字，请重新输入"));
    date(dbdtXCBY, "dbdtXCBY", "XCBY");
    date(dbdtNJSJ, "dbdtNJSJ", "NJSJ");
    date(dbdtCXDQ, "dbdtCXDQ", "CXDQ");
    line(dbdtXCBYLC, "dbdtXCBYLC", "XCBYLC", QStringLiteral("下次保养里程必须是数字，请重新输入"));
    cbbCLLB = new QComboBox(this);
    cbbCLLB->setObjectName(QStringLiteral("cbbCLLB"));
    bindField(cbbCLLB, qryCL, QStringLiteral("CLLB"),
        { QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E") });

    setEditorColumns(3);
    addEditor(QStringLiteral("*车牌号码"), dbdtCPHM);
    addEditor(QStringLiteral("车架号"), dbdtCJH);
    addEditor(QStringLiteral("汽车型号"), dbdtQCXH);
    addEditor(QStringLiteral("底盘号"), dbdtDPH);
    addEditor(QStringLiteral("发动机号"), dbdtFDJH);
    addEditor(QStringLiteral("行驶里程"), dbdtXSLC);
    addEditor(QStringLiteral("下次保养"), dbdtXCBY);
    addEditor(QStringLiteral("年检时间"), dbdtNJSJ);
    addEditor(QStringLiteral("车险到期"), dbdtCXDQ);
    addEditor(QStringLiteral("下次保养里程"), dbdtXCBYLC);
    addEditor(QStringLiteral("车辆类别"), cbbCLLB);
    addRequired(dbdtCPHM, QStringLiteral("车牌号码不能为空值"));

    btnLS = addToolButton(QStringLiteral("btnLS"), QStringLiteral("历史"), BtnClose, true, false);
    btnLS->setToolTip(QStringLiteral("这辆车的全部维修单"));
    connect(btnLS, &QToolButton::clicked, this, &TfrmCL::btnLSClick);

    createListGrid(this, m_root);
    FormCreate();
    setColumns(
        { { QStringLiteral("CPHM"), QStringLiteral("车牌号码") }, { QStringLiteral("CJH"), QStringLiteral("车架号") },
            { QStringLiteral("QCXH"), QStringLiteral("汽车型号") }, { QStringLiteral("DPH"), QStringLiteral("底盘号") },
            { QStringLiteral("FDJH"), QStringLiteral("发动机号") },
            { QStringLiteral("XSLC"), QStringLiteral("行驶里程") },
            { QStringLiteral("XCBY"), QStringLiteral("下次保养") },
            { QStringLiteral("NJSJ"), QStringLiteral("年检时间") },
            { QStringLiteral("CXDQ"), QStringLiteral("车险到期") },
            { QStringLiteral("XCBYLC"), QStringLiteral("下次保养里程") },
            { QStringLiteral("CLLB"), QStringLiteral("车辆类别") } },
        { QStringLiteral("ID"), QStringLiteral("KHBH"), QStringLiteral("CLBH") }, true);
    setCountColumn(QStringLiteral("CPHM"));
    resize(1000, 600);
}

// The name lookup comes first because its failure stops the opening of the list.
void TfrmCL::FormCreate()
{
    bool ok = false;
    const QVariant name = QueryValue(QStringLiteral("SELECT KHMC FROM KH WHERE KHBH=?"), { m_khbh }, &ok);
    if (!ok)
        return; // the lookup was shown; without its customer the list stays closed
    // A null name only costs the title its prefix; the list opens all the same.
    setWindowTitle((name.isNull() ? QString() : name.toString()) + QStringLiteral("车辆管理"));
    OpenQuery(*qryCL, QStringLiteral("SELECT * FROM CL WHERE KHBH=? ORDER BY ID ASC"), { m_khbh });
}

// No editor shows KHBH, so it is filled in here. The list selects by it, and a vehicle saved
// without it would be gone from this customer's list at the next opening.
void TfrmCL::afterAppend()
{
    qryCL->setValue(QStringLiteral("KHBH"), m_khbh);
}

QString TfrmCL::issuedCodeField() const
{
    return QStringLiteral("CLBH");
}

QString TfrmCL::nextCode() const
{
    return CreateCode(QStringLiteral("CL"), QStringLiteral("CLBH"));
}

// Hands back a query that finds a row when the vehicle has been used: a WX record must carry both
// its customer code and its vehicle code.
bool TfrmCL::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    *sql = QStringLiteral("SELECT * FROM WX WHERE KHBH=? AND CLBH=?");
    *params = { qryCL->value(QStringLiteral("KHBH")), qryCL->value(QStringLiteral("CLBH")) };
    *message = QStringLiteral("此车辆已使用，不能删除！");
    return true;
}

// The required fields come first, then the rule that spans two fields: a next service at 5000
// beside a current mileage of 6000 is refused, and the focus goes to the next-service box.
bool TfrmCL::checkRequired()
{
    if (!RecordEditor::checkRequired())
        return false;
    const QString refusal
        = Vehicles::checkNextServiceKm(qryCL->value(QStringLiteral("XCBYLC")), qryCL->value(QStringLiteral("XSLC")));
    if (!refusal.isEmpty()) {
        Messages::show(refusal);
        dbdtXCBYLC->setFocus();
        return false;
    }
    return true;
}

// False means that nothing was saved, either because a check failed or because the user chose
// another way; the base saves only at the very end.
bool TfrmCL::saveRecord()
{
    // Stored in one form, however it was typed, so that the same plate is always found as the same.
    const QString plate = NormalPlate(qryCL->text(QStringLiteral("CPHM")));
    if (plate != qryCL->text(QStringLiteral("CPHM")))
        qryCL->setValue(QStringLiteral("CPHM"), plate);
    // Only a new record is compared with the vehicles already stored, so saving a change to an
    // existing one asks nothing.
    if (qryCL->state() == DataSet::State::Insert) {
        QList<MasterData::VehicleHit> same;
        if (!MasterData::VehiclesWithPlate(qryCL->text(QStringLiteral("CPHM")), -1, &same))
            return false; // shown
        if (!same.isEmpty()) {
            // This customer's own vehicle can be gone to here; another's only told of.
            const MasterData::VehicleHit& hit = same.first();
            const bool own = hit.khbh == m_khbh;
            // The answer means different things by owner. Own vehicle: yes goes to the stored one,
            // no saves the new record anyway. Another customer's: yes saves anyway, no returns to
            // the plate box.
            const bool ok = Messages::confirmTitled(QStringLiteral("车牌号码已存在"), MasterData::SamePlateQuestion(hit, own));
            if (own && ok) {
                // The new record is given up before the move, since the vehicle wanted is already
                // in the list. If locate finds no row, the position stays where cancel left it.
                qryCL->cancel();
                const int row = qryCL->locate(QStringLiteral("CLBH"), hit.clbh);
                if (row >= 0)
                    qryCL->moveTo(row);
                return false;
            }
            if (!own && !ok) {
                dbdtCPHM->setFocus();
                return false;
            }
        }
    }
    return RecordEditor::saveRecord();
}

void TfrmCL::dsDataChange()
{
    RecordEditor::dsDataChange();
    if (btnLS) // set up after the list, whose first change comes before it
        btnLS->setEnabled(onRecord());
}

namespace
{
// Made on first use: a registration may run during another unit's static initialisation.
TfrmCL::HistoryOpener& historyOpener()
{
    static TfrmCL::HistoryOpener opener;
    return opener;
}
} // namespace

// One opener serves all windows of this class; a later registration replaces the earlier one.
void TfrmCL::setHistoryOpener(HistoryOpener opener)
{
    historyOpener() = std::move(opener);
}

void TfrmCL::btnLSClick()
{
    // Without a registered opener the click does nothing, as calling an empty std::function would
    // throw. During an edit it is ignored too, so the history is asked for a record that is not
    // half typed.
    if (qryCL->isEditing() || qryCL->isEmpty() || !historyOpener())
        return;
    historyOpener()(this, m_khbh, qryCL->text(QStringLiteral("CLBH")));
}
