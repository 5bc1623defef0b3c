/*
 * Shows and edits the employees in table YG and prints a badge for the current one. The
 * constructor binds the editors to one DataSet, connects the badge button to its signals and only
 * then opens the query that fills the grid. On a save the pinyin initials are derived from the
 * name before RecordEditor stores the record. The employee code has no editor: it is issued
 * through nextCode, printed on the badge and used to find the employee's past work before a
 * delete.
 */
#include "masterdata/uYG.h"

#include "core/DataSet.h"
#include "ui/Barcode.h"
#include "ui/DbBind.h"
#include "core/uSys.h"

#include <QComboBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmYG::TfrmYG(QWidget* parent)
    : RecordEditor(parent)
    , qryYG(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmYG"));
    setWindowTitle(QStringLiteral("员工管理"));
    qryYG->setObjectName(QStringLiteral("qryYG"));
    qryYG->setTable(QStringLiteral("YG"));
    setList(qryYG);

    auto line = [this](QLineEdit*& e, const char* name, const char* field) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bindField(e, qryYG, QString::fromLatin1(field));
    };
    // Like the line helper, but the field's value is picked from a fixed set of entries.
    auto fixed = [this](QComboBox*& c, const char* name, const char* field, const QStringList& entries) {
        c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        bindField(c, qryYG, QString::fromLatin1(field), entries);
    };
    line(dbdtYGXM, "dbdtYGXM", "YGXM");
    fixed(cbbXB, "cbbXB", "XB", { QStringLiteral("男"), QStringLiteral("女") });
    line(dbdtZW, "dbdtZW", "ZW");
    line(dbdtDH, "dbdtDH", "DH");
    line(dbdtDZ, "dbdtDZ", "DZ");
    line(dbdtBZ, "dbdtBZ", "BZ");
    fixed(cbbZT, "cbbZT", "ZT", { QStringLiteral("启用"), QStringLiteral("停用") });

    setEditorColumns(4);
    addEditor(QStringLiteral("*员工姓名"), dbdtYGXM);
    addEditor(QStringLiteral("性别"), cbbXB);
    addEditor(QStringLiteral("职务"), dbdtZW);
    addEditor(QStringLiteral("电话"), dbdtDH);
    addEditor(QStringLiteral("地址"), dbdtDZ, true);
    addEditor(QStringLiteral("备注"), dbdtBZ, true);
    addEditor(QStringLiteral("状态"), cbbZT);
    addRequired(dbdtYGXM, QStringLiteral("员工姓名不能为空值"));

    btnGP = addToolButton(QStringLiteral("btnGP"), QStringLiteral("打印工牌&G"), BtnClose, true, false);
    btnGP->setToolTip(QStringLiteral("打印当前员工的工牌，扫码报工时使用"));
    connect(btnGP, &QToolButton::clicked, this, &TfrmYG::btnGPClick);
    // Both signals are needed: moving to another row changes the data, while starting or ending an
    // edit changes the state. They are connected before the query is opened, so the first load
    // already sets the button. With the button as context, the connections end when it is
    // destroyed.
    connect(qryYG, &DataSet::dataChanged, btnGP, [this] { btnGP->setEnabled(onRecord()); });
    connect(qryYG, &DataSet::stateChanged, btnGP, [this] { btnGP->setEnabled(onRecord()); });

    createListGrid(this, m_root);
    OpenQuery(*qryYG, QStringLiteral("SELECT * FROM YG ORDER BY ID ASC"));
    setColumns({ { QStringLiteral("YGBH"), QStringLiteral("员工编号") },
                   { QStringLiteral("YGXM"), QStringLiteral("员工姓名") },
                   { QStringLiteral("PYJM"), QStringLiteral("拼音简码") },
                   { QStringLiteral("XB"), QStringLiteral("性别") }, { QStringLiteral("ZW"), QStringLiteral("职务") },
                   { QStringLiteral("DH"), QStringLiteral("电话") }, { QStringLiteral("DZ"), QStringLiteral("地址") },
                   { QStringLiteral("BZ"), QStringLiteral("备注") }, { QStringLiteral("ZT"), QStringLiteral("状态") } },
        { QStringLiteral("ID"), QStringLiteral("YGBH") }, true);
    setCountColumn(QStringLiteral("YGXM"));
}

// Previews the badge of the current employee; printing is started from the preview dialog. The
// shop's name comes from the single row 00001 of GS and is an empty string if no value is found.
void TfrmYG::btnGPClick()
{
    if (!onRecord())
        return;
    const QString shop = QueryValue(QStringLiteral("SELECT GSMC FROM GS WHERE GSBH='00001'")).toString();
    const QString name = qryYG->text(QStringLiteral("YGXM"));
    const QString code = qryYG->text(QStringLiteral("YGBH"));
    QPrinter printer(QPrinter::HighResolution);
    // The page is set on the printer before the preview is built on it, so the first drawing
    // already has the badge's size.
    Barcode::setBadgePage(&printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("dlgGP"));
    preview.setWindowTitle(QStringLiteral("打印工牌：%1").arg(name));
    // The preview may ask for painting more than once, on opening and again for printing, so the
    // texts are read once beforehand. Capturing them by reference works because exec returns only
    // when the dialog closes, while these locals still exist.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
        [&](QPrinter* p) { Barcode::printBadge(p, shop, name, code); });
    preview.exec();
}

// A new employee starts with both fixed lists filled in, the status being 启用, so a name is enough
// to pass the required check.
void TfrmYG::afterAppend()
{
    qryYG->setValue(QStringLiteral("XB"), QStringLiteral("男"));
    qryYG->setValue(QStringLiteral("ZT"), QStringLiteral("启用"));
}

// PYJM has no editor on this screen, so it is derived again at each save and follows a changed
// name. Spaces around the name are ignored for the initials.
bool TfrmYG::saveRecord()
{
    // The initials an employee is picked by, read as a person's name (曾伟 ZW, 单雄 SX).
    if (qryYG->isEditing())
        qryYG->setValue(QStringLiteral("PYJM"), GetPYJM(qryYG->text(QStringLiteral("YGXM")).trimmed(), PinyinName::Person));
    return RecordEditor::saveRecord();
}

QString TfrmYG::issuedCodeField() const
{
    return QStringLiteral("YGBH");
}

QString TfrmYG::nextCode() const
{
    return CreateCode(QStringLiteral("YG"), QStringLiteral("YGBH"));
}

// Any row from the three tables shows past work. WXL holds the employee's code in FWRY, the other
// two in YGBH, so the same code fills all three placeholders.
bool TfrmYG::inUseTest(QString* sql, QVariantList* params, QString* message) const
{
    // A technician's shares of lines and clocked jobs are the history of the commission paid.
    *sql = QStringLiteral("SELECT ID FROM WXL WHERE FWRY=? UNION ALL SELECT ID FROM WXLJS WHERE YGBH=? "
                          "UNION ALL SELECT ID FROM BGJL WHERE YGBH=?");
    const QVariant code = qryYG->value(QStringLiteral("YGBH"));
    *params = { code, code, code };
    *message = QStringLiteral("此员工已使用，不能删除！");
    return true;
}
