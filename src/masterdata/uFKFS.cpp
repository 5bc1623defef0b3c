/*
 * Lists and edits the payment methods in a single name field, with the code issued by nextCode.
 * Deleting goes through inUseTest, which supplies the query and the message that protect a method
 * still needed.
 */
#include "masterdata/uFKFS.h"

#include "core/DataSet.h"
#include "ui/DbBind.h"
#include "core/uSys.h"

#include <QLineEdit>
#include <QVBoxLayout>

TfrmFKFS::TfrmFKFS(QWidget* parent)
    : RecordEditor(parent)
    , qryFKFS(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmFKFS"));
    setWindowTitle(QStringLiteral("付款方式"));
    qryFKFS->setObjectName(QStringLiteral("qryFKFS"));
    qryFKFS->setTable(QStringLiteral("FKFS"));
    setList(qryFKFS);

    dbdtFKMC = new QLineEdit(this);
    dbdtFKMC->setObjectName(QStringLiteral("dbdtFKMC"));
    bindField(dbdtFKMC, qryFKFS, QStringLiteral("FKMC"));
    setEditorColumns(1);
    addEditor(QStringLiteral("*付款方式"), dbdtFKMC);
    addRequired(dbdtFKMC, QStringLiteral("付款方式不能为空值"));

    createListGrid(this, m_root);
    OpenQuery(*qryFKFS, QStringLiteral("SELECT * FROM FKFS ORDER BY ID ASC"));
    setColumns({ { QStringLiteral("FKBH"), QStringLiteral("付款方式编号") },
                   { QStringLiteral("FKMC"), QStringLiteral("付款方式") } },
        { QStringLiteral("ID"), QStringLiteral("FKBH"), QStringLiteral("HYK") }); // HYK marks the card method: internal
    setCountColumn(QStringLiteral("FKMC"));
    resize(720, 520);
}

QString TfrmFKFS::issuedCodeField() const
{
    return QStringLiteral("FKBH");
}

QString TfrmFKFS::nextCode() const
{
    return CreateCode(QStringLiteral("FKFS"), QStringLiteral("FKBH"));
}

// A row from the query means the method must stay. For the card method the query is a bare SELECT
// 1, which finds a row whether or not the method was ever used. An unmarked HYK, null or 0, reads
// as 0 and goes on to the real search. There the code is passed twice, once for each placeholder,
// and one use in either table is enough.
bool TfrmFKFS::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    // Cards pay through the method marked for them; without it no card could pay.
    if (qryFKFS->value(QStringLiteral("HYK")).toInt() == 1) {
        *sql = QStringLiteral("SELECT 1");
        *params = {};
        *message = QStringLiteral("“会员卡”付款方式供会员卡支付使用，不能删除！");
        return true;
    }
    // Receipts and payments to suppliers both name the method.
    *sql = QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM SK WHERE FKBH=?) OR EXISTS (SELECT 1 FROM GYFK WHERE FKBH=?)");
    *params = { qryFKFS->value(QStringLiteral("FKBH")), qryFKFS->value(QStringLiteral("FKBH")) };
    *message = QStringLiteral("此付款方式已使用，不能删除！");
    return true;
}
