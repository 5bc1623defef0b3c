/*
 * Edits the list of units of measure on top of RecordEditor. The constructor binds the single name
 * editor and opens the DW table in ID order; the overrides tell the base class which code to issue
 * and what blocks a deletion.
 */
#include "masterdata/uDW.h"

#include "core/DataSet.h"
#include "ui/DbBind.h"
#include "core/uSys.h"

#include <QLineEdit>
#include <QVBoxLayout>

TfrmDW::TfrmDW(QWidget* parent)
    : RecordEditor(parent)
    , qryDW(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmDW"));
    setWindowTitle(QStringLiteral("单位设置"));
    qryDW->setObjectName(QStringLiteral("qryDW"));
    qryDW->setTable(QStringLiteral("DW"));
    setList(qryDW);

    dbdtDWMC = new QLineEdit(this);
    dbdtDWMC->setObjectName(QStringLiteral("dbdtDWMC"));
    bindField(dbdtDWMC, qryDW, QStringLiteral("DWMC"));
    setEditorColumns(1);
    addEditor(QStringLiteral("*单位名称"), dbdtDWMC);
    addRequired(dbdtDWMC, QStringLiteral("单位名称不能为空值"));

    createListGrid(this, m_root);
    OpenQuery(*qryDW, QStringLiteral("SELECT * FROM DW ORDER BY ID ASC"));
    setColumns(
        { { QStringLiteral("DWMC"), QStringLiteral("单位名称") } }, { QStringLiteral("ID"), QStringLiteral("DWBH") });
    setCountColumn(QStringLiteral("DWMC"));
    resize(720, 520);
}

QString TfrmDW::issuedCodeField() const
{
    return QStringLiteral("DWBH");
}

// The code has no editor on this screen, so the value issued here is the one a new unit keeps.
QString TfrmDW::nextCode() const
{
    return CreateCode(QStringLiteral("DW"), QStringLiteral("DWBH"));
}

// Items in XM refer to a unit by its code, so renaming a unit keeps the link, while deleting one
// in use would break it.
bool TfrmDW::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    *sql = QStringLiteral("SELECT * FROM XM WHERE DWBH=?");
    *params = { qryDW->value(QStringLiteral("DWBH")) };
    *message = QStringLiteral("此单位已使用，不能删除！");
    return true;
}
