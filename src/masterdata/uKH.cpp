/*
 * Shows and edits the rows of table KH. One DataSet feeds the bound editors, the list grid and the
 * search row, so moving in the grid changes what the editors show. The constructor builds the
 * widgets first, then opens the query, then sets up the columns and hides what the role may not
 * see. The overrides give RecordEditor what is particular to customers: the code to issue, the
 * delete test, the checks before a save and the vehicle count after a row change.
 */
#include "masterdata/uKH.h"

#include "masterdata/CustomerSearch.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "ui/DbBind.h"
#include "core/uSys.h"
#include "masterdata/uCL.h"
#include "ui/Controls.h"
#include "ui/RightsUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKH::TfrmKH(QWidget* parent)
    : RecordEditor(parent)
    , qryKH(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmKH"));
    setWindowTitle(QStringLiteral("客户资料"));
    qryKH->setObjectName(QStringLiteral("qryKH"));
    qryKH->setTable(QStringLiteral("KH"));
    setList(qryKH);

    // Takes the member pointer by reference, so one call both creates the editor and fills the
    // member that addEditor, addRequired and the handlers use later.
    auto line = [this](QLineEdit*& e, const char* name, const char* field) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryKH, QString::fromLatin1(field));
    };
    line(dbedtKHBH, "dbedtKHBH", "KHBH");
    line(dbedtKHMC, "dbedtKHMC", "KHMC");
    line(dbdtJC, "dbdtJC", "JC");
    line(dbedtPYJM, "dbedtPYJM", "PYJM");
    line(dbedtDH, "dbedtDH", "DH");
    line(dbedtLXR, "dbedtLXR", "LXR");
    line(dbedtDZ, "dbedtDZ", "DZ");
    line(dbedtBZ, "dbedtBZ", "BZ");
    Controls::setAlwaysReadOnly(dbedtKHBH); // codes are only ever issued
    lblCL = new QLabel(QStringLiteral("0"), this);
    lblCL->setObjectName(QStringLiteral("lblCL"));
    lblCL->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));

    setEditorColumns(4);
    addEditor(QStringLiteral("*客户编号"), dbedtKHBH);
    addEditor(QStringLiteral("*客户名称"), dbedtKHMC);
    addEditor(QStringLiteral("客户简称"), dbdtJC);
    addEditor(QStringLiteral("拼音简码"), dbedtPYJM);
    QLabel* phoneCaption = addEditor(QStringLiteral("电话"), dbedtDH);
    addEditor(QStringLiteral("联系人"), dbedtLXR);
    addDisplay(QStringLiteral("车辆数量"), lblCL);
    QLabel* addressCaption = addEditor(QStringLiteral("地址"), dbedtDZ, true);
    addEditor(QStringLiteral("备注"), dbedtBZ, true);
    addRequired(dbedtKHBH, QStringLiteral("客户编号不能为空值"));
    addRequired(dbedtKHMC, QStringLiteral("客户名称不能为空值"));
    // Leaving the name is the moment to derive the short name and the pinyin code from it.
    onExit(dbedtKHMC, [this] { dbedtKHMCExit(); });

    BtnCL = addToolButton(QStringLiteral("BtnCL"), QStringLiteral("车辆"), BtnClose, true, false);
    connect(BtnCL, &QToolButton::clicked, this, &TfrmKH::BtnCLClick);

    createListGrid(this, m_root);
    edtKHBH = new QLineEdit(this);
    edtKHBH->setObjectName(QStringLiteral("edtKHBH"));
    edtKHMC = new QLineEdit(this);
    edtKHMC->setObjectName(QStringLiteral("edtKHMC"));
    edtPYJM = new QLineEdit(this);
    edtPYJM->setObjectName(QStringLiteral("edtPYJM"));
    Button1 = addSearchRow({ { QStringLiteral("客户编号"), edtKHBH }, { QStringLiteral("客户名称"), edtKHMC },
        { QStringLiteral("客户拼音"), edtPYJM } });
    connect(Button1, &QPushButton::clicked, this, &TfrmKH::Button1Click);

    FormCreate();
    setColumns(
        { { QStringLiteral("KHBH"), QStringLiteral("客户编号") },
            { QStringLiteral("KHMC"), QStringLiteral("客户名称") },
            { QStringLiteral("JC"), QStringLiteral("客户简称") }, { QStringLiteral("DH"), QStringLiteral("客户电话") },
            { QStringLiteral("LXR"), QStringLiteral("联系人") }, { QStringLiteral("DZ"), QStringLiteral("客户地址") },
            { QStringLiteral("BZ"), QStringLiteral("备注") }, { QStringLiteral("PYJM"), QStringLiteral("拼音简码") } },
        { QStringLiteral("ID"), QStringLiteral("PYQT") });
    setCountColumn(QStringLiteral("KHBH"));
    // Without the right to see contacts, phone and address go together with their captions, which
    // is why addEditor's labels were kept. The casts give the list one element type, since labels
    // and line edits differ. The same right then governs the matching grid columns.
    if (!Rights::can(Rights::Action::SeeContacts)) {
        for (QWidget* w : { static_cast<QWidget*>(phoneCaption), static_cast<QWidget*>(dbedtDH),
                 static_cast<QWidget*>(addressCaption), static_cast<QWidget*>(dbedtDZ) })
            w->hide();
        hideColumnsWithout(cxGrid1, qryKH, Rights::Action::SeeContacts, contactFields());
    }
    setWindowState(Qt::WindowMaximized);
}

void TfrmKH::FormCreate()
{
    OpenQuery(*qryKH, QStringLiteral("SELECT * FROM KH ORDER BY ID ASC"));
}

// The code is issued and read-only, so the name is the first field a person can type in.
QWidget* TfrmKH::firstEditor() const
{
    return dbedtKHMC;
}

QString TfrmKH::issuedCodeField() const
{
    return QStringLiteral("KHBH");
}

QString TfrmKH::nextCode() const
{
    // Vehicles of a deleted customer stay in CL: a new customer must not inherit them by their code.
    return CreateCode(QStringLiteral("KH"), QStringLiteral("KHBH"), { QStringLiteral("CL.KHBH") });
}

// Repair orders and member cards are both searched by the customer's code, so the code is passed
// twice, once for each placeholder.
bool TfrmKH::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    // A member card holds the customer's money and history: its owner stays, as one with orders does.
    *sql = QStringLiteral("SELECT ID FROM WX WHERE KHBH=? UNION ALL SELECT ID FROM HYK WHERE KHBH=?");
    *params = { qryKH->value(QStringLiteral("KHBH")), qryKH->value(QStringLiteral("KHBH")) };
    *message = QStringLiteral("此客户已使用，不能删除！");
    return true;
}

// Runs two steps before the base class stores the record: a new customer is compared with those
// already entered, and the other pinyin readings are worked out. Returning false means nothing was
// stored, either because the lookup failed or because the user took the existing customer instead.
bool TfrmKH::saveRecord()
{
    if (qryKH->state() == DataSet::State::Insert) {
        QList<MasterData::CustomerHit> same;
        if (!MasterData::CustomersNamed(qryKH->text(QStringLiteral("KHMC")), qryKH->text(QStringLiteral("DH")), -1, &same))
            return false; // shown
        // Only the first match is offered. Declining falls through, and the record is saved as a
        // separate customer of the same name.
        if (!same.isEmpty()
            && Messages::confirmTitled(QStringLiteral("客户已存在"), MasterData::SameCustomerQuestion(same.first()))) {
            // The pending insert is dropped before moving, so the half-entered customer does not
            // stay in the list. If locate gives a negative row, the cursor stays where the cancel
            // left it.
            qryKH->cancel();
            const int row = qryKH->locate(QStringLiteral("KHBH"), same.first().khbh);
            if (row >= 0)
                qryKH->moveTo(row);
            return false;
        }
    }
    // Worked out again at each save, so PYQT follows a changed name or contact person. A name with
    // no other reading stores null, not an empty string. This must come before the base save,
    // which writes the record.
    if (qryKH->isEditing()) {
        const QString other = PinyinOtherReadings(
            qryKH->text(QStringLiteral("KHMC")), PinyinName::Guess, qryKH->text(QStringLiteral("LXR")));
        qryKH->setValue(QStringLiteral("PYQT"), other.isEmpty() ? QVariant() : QVariant(other));
    }
    return RecordEditor::saveRecord();
}

// Reads the name with the same PinyinName::Guess as saveRecord, so PYJM and PYQT rest on one way
// of reading it.
void TfrmKH::dbedtKHMCExit()
{
    fillFromName(dbedtKHMC, dbdtJC, QStringLiteral("PYJM"), QStringLiteral("JC"), PinyinName::Guess);
}

void TfrmKH::Button1Click()
{
    searchList(QStringLiteral("KH"),
        { { QStringLiteral("KHBH"), edtKHBH }, { QStringLiteral("KHMC"), edtKHMC },
            { QStringLiteral("PYJM"), edtPYJM } });
}

// Does nothing without a current customer or during an edit, when the code may belong to a record
// not yet stored.
void TfrmKH::BtnCLClick()
{
    if (!qryKH->isActive() || qryKH->isEmpty() || qryKH->isEditing())
        return;
    // The vehicles screen gets only a parent in its constructor; the customer is handed over in
    // this global, so it is set before the screen is built.
    gKHBH = qryKH->text(QStringLiteral("KHBH"));
    {
        // The inner block destroys the vehicles screen before the vehicles are counted again.
        TfrmCL vehicles(this);
        vehicles.exec();
    }
    countVehicles(); // vehicles may have been added or deleted there
}

// The constructor calls setList before it creates lblCL and BtnCL, so a change reported during
// construction would find them null; hence the checks here and in countVehicles.
void TfrmKH::dsDataChange()
{
    countVehicles();
    RecordEditor::dsDataChange();
    if (BtnCL)
        BtnCL->setEnabled(onRecord());
}

// Shows how many rows of CL carry the current customer's code: three such rows show "3". An empty
// code, as with an empty list, counts as 0 without asking the database. A negative result leaves
// the label as it was.
void TfrmKH::countVehicles()
{
    if (!lblCL || !qryKH->isActive())
        return;
    const QString khbh = qryKH->text(QStringLiteral("KHBH"));
    const int n = khbh.isEmpty() ? 0 : QueryCount(QStringLiteral("SELECT * FROM CL WHERE KHBH=?"), { khbh });
    if (n >= 0)
        lblCL->setText(QString::number(n));
}
