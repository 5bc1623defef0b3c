/*
 * Builds the supplier editor on top of RecordEditor. The constructor binds six line edits to one
 * data set over the GYS table, lays them out with their captions, and then opens the list query
 * and names its columns. The overrides at the end hand the base class what is particular to
 * suppliers: the editor that comes first, the field of the issued code with its next value, and
 * the statement that tells whether a supplier is in use.
 */
#include "stock/uGYS.h"

#include "core/DataSet.h"
#include "core/uSys.h"
#include "ui/DbBind.h"
#include "ui/Controls.h"

#include <QLineEdit>
#include <QVBoxLayout>

TfrmGYS::TfrmGYS(QWidget* parent)
    : RecordEditor(parent)
    , qryGYS(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmGYS"));
    setWindowTitle(QStringLiteral("供应商"));
    qryGYS->setObjectName(QStringLiteral("qryGYS"));
    qryGYS->setTable(QStringLiteral("GYS"));
    setList(qryGYS);

    // The pointer is taken by reference, so one call creates the widget, stores it in its member
    // and binds it to its field.
    auto line = [this](QLineEdit*& e, const char* name, const char* field) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryGYS, QString::fromLatin1(field));
    };
    line(dbdtGYSBH, "dbdtGYSBH", "GYSBH");
    line(dbdtGYSMC, "dbdtGYSMC", "GYSMC");
    line(dbdtLXR, "dbdtLXR", "LXR");
    line(dbdtDH, "dbdtDH", "DH");
    line(dbdtDZ, "dbdtDZ", "DZ");
    line(dbdtBZ, "dbdtBZ", "BZ");
    Controls::setAlwaysReadOnly(dbdtGYSBH); // codes are only ever issued

    setEditorColumns(3);
    addEditor(QStringLiteral("供应商编号"), dbdtGYSBH);
    addEditor(QStringLiteral("*供应商名称"), dbdtGYSMC);
    addEditor(QStringLiteral("联系人"), dbdtLXR);
    addEditor(QStringLiteral("电话"), dbdtDH);
    addEditor(QStringLiteral("地址"), dbdtDZ, true);
    addEditor(QStringLiteral("备注"), dbdtBZ, true);
    addRequired(dbdtGYSMC, QStringLiteral("供应商名称不能为空值"));

    createListGrid(this, m_root);
    OpenQuery(*qryGYS, QStringLiteral("SELECT * FROM GYS ORDER BY ID ASC"));
    setColumns({ { QStringLiteral("GYSBH"), QStringLiteral("供应商编号") },
                   { QStringLiteral("GYSMC"), QStringLiteral("供应商名称") },
                   { QStringLiteral("LXR"), QStringLiteral("联系人") }, { QStringLiteral("DH"), QStringLiteral("电话") },
                   { QStringLiteral("DZ"), QStringLiteral("地址") }, { QStringLiteral("BZ"), QStringLiteral("备注") } },
        { QStringLiteral("ID") }, true, { QStringLiteral("GYSMC"), QStringLiteral("DZ"), QStringLiteral("BZ") });
    setCountColumn(QStringLiteral("GYSMC"));
    resize(900, 560);
}

QWidget* TfrmGYS::firstEditor() const
{
    return dbdtGYSMC;
}

QString TfrmGYS::issuedCodeField() const
{
    return QStringLiteral("GYSBH");
}

QString TfrmGYS::nextCode() const
{
    return CreateCode(QStringLiteral("GYS"), QStringLiteral("GYSBH"));
}

// Fills in a statement that gives a row when CG or GYFK holds the current supplier's code, and no
// row when neither does. The code is passed twice because each EXISTS has its own placeholder.
bool TfrmGYS::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    // Purchases and payments name the supplier.
    const QVariant code = qryGYS->value(QStringLiteral("GYSBH"));
    *sql = QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM CG WHERE GYSBH=?) OR EXISTS (SELECT 1 FROM GYFK WHERE GYSBH=?)");
    *params = { code, code };
    *message = QStringLiteral("此供应商已使用，不能删除！");
    return true;
}
