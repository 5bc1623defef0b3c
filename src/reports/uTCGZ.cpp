/*
 * Edits the rows of TCGZ, each telling how commission is worked out for one item or for one item
 * type. The constructor ties the edit controls and the list to a single data set, qryTCGZ, so both
 * show and change the same row. afterAppend gives a new row its default method, and checkRequired
 * adds this table's own rules to those of RecordEditor. The amounts a rule needs depend on its FS
 * value, which is why the checks read the fields back from the data set.
 */
#include "reports/uTCGZ.h"

#include "core/Audit.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "reports/Commission.h"
#include "ui/DbBind.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmTCGZ::TfrmTCGZ(QWidget* parent)
    : RecordEditor(parent)
    , qryTCGZ(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmTCGZ"));
    setWindowTitle(QStringLiteral("提成规则"));
    qryTCGZ->setObjectName(QStringLiteral("qryTCGZ"));
    qryTCGZ->setTable(QStringLiteral("TCGZ"));
    setList(qryTCGZ);

    cbbXMLX = new QComboBox(this);
    cbbXMLX->setObjectName(QStringLiteral("cbbXMLX"));
    // The empty first choice has a use: a rule for a single item must leave the type blank, or
    // checkRequired refuses it.
    bindField(cbbXMLX, qryTCGZ, QStringLiteral("XMLX"), { QString(), QStringLiteral("配件"), QStringLiteral("服务") });
    // Takes the member pointer by reference, so one call creates the box, stores it in the member
    // and binds it. Only the two numeric fields pass a message for invalid text.
    auto line = [this](QLineEdit*& e, const char* name, const char* field, const QString& invalid = {}) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryTCGZ, QString::fromLatin1(field), invalid);
    };
    line(dbedtXMBH, "dbedtXMBH", "XMBH");
    cbbFS = new QComboBox(this);
    cbbFS->setObjectName(QStringLiteral("cbbFS"));
    bindField(cbbFS, qryTCGZ, QStringLiteral("FS"), { Commission::ByRate, Commission::PerUnit, Commission::ByHours });
    line(dbedtBL, "dbedtBL", "BL", QStringLiteral("提成比例必须是数字，如 0.1 表示 10%"));
    line(dbedtDE, "dbedtDE", "DE", QStringLiteral("每单位提成必须是金额"));
    dbedtDE->setToolTip(QStringLiteral("定额：每单位的提成；工时：每工时的提成"));
    line(dbedtBZ, "dbedtBZ", "BZ");
    dbedtXMBH->setPlaceholderText(QStringLiteral("按单个项目时填写"));
    dbedtBL->setPlaceholderText(QStringLiteral("0.1 即 10%"));

    setEditorColumns(3);
    addEditor(QStringLiteral("项目类型"), cbbXMLX);
    addEditor(QStringLiteral("项目编号"), dbedtXMBH);
    addEditor(QStringLiteral("*提成方式"), cbbFS);
    addEditor(QStringLiteral("提成比例"), dbedtBL);
    addEditor(QStringLiteral("每单位提成"), dbedtDE);
    addEditor(QStringLiteral("备注"), dbedtBZ);
    addRequired(cbbFS, QStringLiteral("提成方式不能为空值"));

    createListGrid(this, m_root);
    OpenQuery(*qryTCGZ, QStringLiteral("SELECT * FROM TCGZ ORDER BY ID ASC"));
    setColumns({ { QStringLiteral("XMLX"), QStringLiteral("项目类型") }, { QStringLiteral("XMBH"), QStringLiteral("项目编号") },
                   { QStringLiteral("FS"), QStringLiteral("提成方式") }, { QStringLiteral("BL"), QStringLiteral("提成比例") },
                   { QStringLiteral("DE"), QStringLiteral("每单位提成") }, { QStringLiteral("BZ"), QStringLiteral("备注") } },
        { QStringLiteral("ID") });
    setCountColumn(QStringLiteral("FS"));
    resize(820, 560);
}

void TfrmTCGZ::afterAppend()
{
    // The method is a required field, so a new row starts with the one that needs a rate in BL.
    qryTCGZ->setValue(QStringLiteral("FS"), Commission::ByRate);
}

bool TfrmTCGZ::checkRequired()
{
    // The base class goes first: the checks below may then count on FS being filled in.
    if (!RecordEditor::checkRequired())
        return false;
    const QString item = qryTCGZ->text(QStringLiteral("XMBH")).trimmed();
    const QString type = qryTCGZ->text(QStringLiteral("XMLX")).trimmed();
    // Equal means both blank or both filled, and either way it is unclear what the rule covers.
    // With both blank the focus goes to the type, with both filled to the item number.
    if (item.isEmpty() == type.isEmpty()) {
        Messages::show(QStringLiteral("请选择项目类型或填写项目编号（二者选一）"));
        (item.isEmpty() ? static_cast<QWidget*>(cbbXMLX) : dbedtXMBH)->setFocus();
        return false;
    }
    if (!item.isEmpty()) {
        // An item number is typed by hand, so it must exist in XM. A negative count also refuses
        // the row, but without a message from here.
        const int n = QueryCount(QStringLiteral("SELECT * FROM XM WHERE XMBH=?"), { item });
        if (n == 0) {
            Messages::show(QStringLiteral("没有编号为 %1 的收费项目").arg(item));
            dbedtXMBH->setFocus();
            return false;
        }
        if (n < 0)
            return false;
    }
    if (qryTCGZ->text(QStringLiteral("FS")) == Commission::ByRate) {
        const Rate bl = Rate::fromVariant(qryTCGZ->value(QStringLiteral("BL")));
        // A rate is held as a whole number in units of 1/Scale. An entry of 0.1 is a tenth of
        // Scale and passes, 1 is just allowed, and 10, typed to mean 10%, is refused. The other
        // methods skip this test and need a DE above zero instead.
        if (bl.raw() <= 0 || bl.raw() > Rate::Scale) {
            Messages::show(QStringLiteral("提成比例应在 0 到 1 之间（0.1 即 10%）"));
            dbedtBL->setFocus();
            return false;
        }
    } else if (Money::fromVariant(qryTCGZ->value(QStringLiteral("DE"))).raw() <= 0) {
        Messages::show(QStringLiteral("每单位提成必须大于0"));
        dbedtDE->setFocus();
        return false;
    }
    return true;
}

bool TfrmTCGZ::inUseTest(QString*, QVariantList*, QString*) const
{
    return false; // a rule is used by no other row
}

QString TfrmTCGZ::auditOperation() const
{
    return QString::fromUtf8(Audit::CommissionRule);
}
