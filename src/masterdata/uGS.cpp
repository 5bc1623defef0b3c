/*
 * Shows and saves the company's details together with its hourly labour rates: one for the shop
 * and one for each vehicle class from A to E. FormCreate fills the boxes at the end of the
 * constructor, from a single row of GS and the rows of GSDJ. btnOKClick writes both tables in one
 * transaction, logs each changed rate, and closes the dialog only after the commit. Those without
 * the right to change data see the same boxes read-only.
 */
#include "masterdata/uGS.h"
#include "store/Database.h"
#include "ui/MoneyEdit.h"
#include "core/Audit.h"

#include "core/DataSet.h"
#include "ui/DbBind.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"
#include "core/Messages.h"
#include "core/uSys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Key of the one GS row that this dialog reads, updates or inserts.
const QString kCompanyRow = QStringLiteral("00001");
}

TfrmGS::TfrmGS(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmGS"));
    setWindowTitle(QStringLiteral("公司信息"));

    auto line = [this](QLineEdit*& e, const char* name) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
    };
    line(dtGSMC, "dtGSMC");
    line(dtDH, "dtDH");
    line(dtLXR, "dtLXR");
    line(dtDZ, "dtDZ");
    cxmBZ = new QPlainTextEdit(this);
    cxmBZ->setObjectName(QStringLiteral("cxmBZ"));
    // Tab leaves the remark for the next box; otherwise it would type a tab character into the
    // text.
    cxmBZ->setTabChangesFocus(true);
    cxmBZ->setPlaceholderText(QStringLiteral("Shift+Enter 换行"));
    cxmBZ->installEventFilter(this);
    dtGSDJ = new MoneyEdit(this);
    dtGSDJ->setObjectName(QStringLiteral("dtGSDJ"));
    dtGSDJ->setToolTip(QStringLiteral("每工时的价格：有工时的服务项目开单时按 工时 × 工时单价 计价；0 表示不按工时计价"));
    auto* classes = new QHBoxLayout;
    // The order matters: FormCreate and btnOKClick both treat a box's position in dtGSDJLB as its
    // letter's distance from A, so C is at index 2.
    for (const char* c : { "A", "B", "C", "D", "E" }) {
        auto* e = new MoneyEdit(this);
        e->setObjectName(QStringLiteral("dtGSDJ") + QLatin1String(c));
        e->setToolTip(QStringLiteral("%1类车的工时单价；0 表示按本店工时单价").arg(QLatin1String(c)));
        classes->addWidget(new QLabel(QLatin1String(c), this));
        classes->addWidget(e, 1);
        dtGSDJLB << e;
    }
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnTC = new QPushButton(QStringLiteral("退出"), this);
    btnTC->setObjectName(QStringLiteral("btnTC"));
    // Enter moves between the boxes; it must not press a default button.
    for (QPushButton* b : { btnOK, btnTC })
        b->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("*公司名称"), dtGSMC);
    form->addRow(QStringLiteral("电话"), dtDH);
    form->addRow(QStringLiteral("联系人"), dtLXR);
    form->addRow(QStringLiteral("地址"), dtDZ);
    form->addRow(QStringLiteral("备注"), cxmBZ);
    form->addRow(QStringLiteral("工时单价"), dtGSDJ);
    form->addRow(QStringLiteral("按车辆类别"), classes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    setTabOrder(dtGSMC, dtDH);
    setTabOrder(dtDH, dtLXR);
    setTabOrder(dtLXR, dtDZ);
    setTabOrder(dtDZ, cxmBZ);
    setTabOrder(cxmBZ, dtGSDJ);
    // Chains the class boxes between the shop's rate and the OK button, however many there are.
    QWidget* previous = dtGSDJ;
    for (MoneyEdit* e : dtGSDJLB) {
        setTabOrder(previous, e);
        previous = e;
    }
    setTabOrder(previous, btnOK);
    setTabOrder(btnOK, btnTC);

    connect(btnOK, &QPushButton::clicked, this, &TfrmGS::btnOKClick);
    connect(btnTC, &QPushButton::clicked, this, &TfrmGS::btnTCClick);
    // Shown to everyone, changed only by those who may change data.
    applyRight(btnOK, Rights::Action::ChangeData);
    const bool readOnly = !Rights::can(Rights::Action::ChangeData);
    for (QLineEdit* e : { dtGSMC, dtDH, dtLXR, dtDZ })
        e->setReadOnly(readOnly);
    dtGSDJ->setReadOnly(readOnly);
    for (MoneyEdit* e : dtGSDJLB)
        e->setReadOnly(readOnly);
    cxmBZ->setReadOnly(readOnly);
    KeyFilter::install(this);
    KeyFilter::setConfirmButton(this, btnOK);
    KeyFilter::setSaveButton(this, btnOK);
    resize(520, 380);
    FormCreate();
}

// A failed read returns early and leaves the remaining boxes as they were built. A class without a
// row in GSDJ likewise keeps its box's initial value.
void TfrmGS::FormCreate()
{
    DataSet row;
    row.setTable(QStringLiteral("GS"));
    if (!OpenQuery(row, QStringLiteral("SELECT * FROM GS WHERE GSBH=?"), { kCompanyRow }))
        return;
    dtGSMC->setText(row.text(QStringLiteral("GSMC")));
    dtDH->setText(row.text(QStringLiteral("DH")));
    dtLXR->setText(row.text(QStringLiteral("LXR")));
    dtDZ->setText(row.text(QStringLiteral("DZ")));
    cxmBZ->setPlainText(row.text(QStringLiteral("BZ")));
    DataSet rates;
    if (!OpenQuery(rates, QStringLiteral("SELECT CLLB, DJ FROM GSDJ")))
        return;
    for (int r = 0; r < rates.rowCount(); ++r) {
        const QString cls = rates.value(r, 0).toString();
        const Money rate = Money::fromVariant(rates.value(r, 1));
        // The empty class is the shop's own rate. Other rows count only when the class is a single
        // letter from A to E: the test keeps the index between 0 and 4, and at() must not be given
        // anything beyond the list.
        if (cls.isEmpty())
            dtGSDJ->setValue(rate);
        else if (cls.size() == 1 && cls.at(0) >= QLatin1Char('A') && cls.at(0) <= QLatin1Char('E'))
            dtGSDJLB.at(cls.at(0).unicode() - 'A')->setValue(rate);
    }
}

// Right and name are checked before the transaction starts, so a refusal there touches no data.
// After that, each return before commit() leaves the transaction uncommitted and the dialog open.
void TfrmGS::btnOKClick()
{
    if (!Rights::check(Rights::Action::ChangeData))
        return;
    const QString name = trimmedForCheck(dtGSMC->text());
    if (name.isEmpty()) {
        Messages::show(QStringLiteral("公司名称不能为空值"));
        dtGSMC->setFocus();
        return;
    }
    // In the order of the placeholders. Both statements below take GSBH last, so the same list
    // serves the insert and the update with the key appended.
    const QVariantList values { name, dtDH->text(), dtLXR->text(), dtDZ->text(), cxmBZ->toPlainText() };
    // The company row and the labour rates together, or neither.
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::show(tx.lastError());
        return;
    }
    const int rows = QueryCount(QStringLiteral("SELECT * FROM GS WHERE GSBH=?"), { kCompanyRow });
    if (rows < 0)
        return; // shown; nothing written
    // A database without its company row gets one rather than a save that changes nothing.
    const bool ok = rows == 0
        ? ExecSql(QStringLiteral("INSERT INTO GS (GSMC, DH, LXR, DZ, BZ, GSBH) VALUES (?, ?, ?, ?, ?, ?)"),
            values + QVariantList { kCompanyRow })
        : ExecSql(QStringLiteral("UPDATE GS SET GSMC=?, DH=?, LXR=?, DZ=?, BZ=? WHERE GSBH=?"),
            values + QVariantList { kCompanyRow });
    if (!ok)
        return; // "出错" was shown; the screen stays open with what was typed
    // The shop's own rate is the row of the empty class (an empty text, never NULL).
    QList<QPair<QString, Money>> rates { { QStringLiteral(""), dtGSDJ->value() } };
    // Index 0 becomes class A and index 4 class E, the reverse of the lookup in FormCreate.
    for (int i = 0; i < dtGSDJLB.size(); ++i)
        rates.append({ QString(QChar('A' + i)), dtGSDJLB.at(i)->value() });
    for (const auto& [cls, rate] : rates) {
        bool read = false;
        // Two answers are kept apart: read is false when the query failed, while an invalid value
        // after a good read means that the class has no row yet. The second decides between insert
        // and update below.
        const QVariant was = QueryValue(QStringLiteral("SELECT DJ FROM GSDJ WHERE CLLB=?"), { cls }, &read);
        if (!read)
            return;
        // Skipping also avoids a log entry for a price that did not change. A stored 80.00 with
        // 80.00 in the box is skipped, and so is a class without a row at 0. A stored 80.00 set to
        // 0 is updated, and the row remains.
        if (was.isValid() ? Money::fromVariant(was) == rate : rate.isZero())
            continue; // unchanged, or a class still on the shop's rate
        if (was.isValid() ? !ExecSql(QStringLiteral("UPDATE GSDJ SET DJ=? WHERE CLLB=?"), { rate.toVariant(), cls })
                          : !ExecSql(QStringLiteral("INSERT INTO GSDJ (CLLB, DJ) VALUES (?, ?)"), { cls, rate.toVariant() }))
            return;
        // Logged inside the same transaction, and a failed entry ends the save, so no rate is
        // committed without its record. A rate that had no row is logged with an empty old value.
        if (!Audit::record(QString::fromUtf8(Audit::PriceChange),
                cls.isEmpty() ? QStringLiteral("工时单价") : QStringLiteral("工时单价 %1类车").arg(cls),
                Audit::change(was.isValid() ? Money::fromVariant(was).toPlain() : QString(), rate.toPlain())))
            return;
    }
    if (!tx.commit()) {
        Messages::show(tx.lastError());
        return;
    }
    // Said only after the commit has succeeded.
    Messages::info(QStringLiteral("保存成功"));
    accept();
}

void TfrmGS::btnTCClick()
{
    reject();
}

// Watches the remark box alone. A read-only remark is left out, because insertPlainText would
// change its text regardless of that setting.
bool TfrmGS::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on, as everywhere, and Ctrl+Enter confirms; Shift+Enter starts a new line of the remark.
    if (watched == cxmBZ && event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && (ke->modifiers() & Qt::ShiftModifier)
            && !cxmBZ->isReadOnly()) {
            cxmBZ->insertPlainText(QStringLiteral("\n"));
            // The key press is used up here, so the box does not act on it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
