#include "orders/uXZKH.h"

#include "core/DbBind.h"
#include "core/KeyFilter.h"
#include "core/Messages.h"
#include "core/uSys.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QString newCustomerCode()
{
    // Codes still named by vehicles of a deleted customer are not issued again.
    return CreateCode(QStringLiteral("KH"), QStringLiteral("KHBH"), { QStringLiteral("CL.KHBH") });
}

} // namespace

TfrmXZKH::TfrmXZKH(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmXZKH"));
    setWindowTitle(QStringLiteral("新增客户"));
    gOK = false;

    auto* form = quickEntryForm();
    auto line = [this, form](QLineEdit*& e, const char* name, const QString& caption) {
        e = addQuickLine(this, form, name, caption);
    };
    line(dtKHBH, "dtKHBH", QStringLiteral("*客户编号"));
    line(dtKHMC, "dtKHMC", QStringLiteral("*客户名称"));
    line(dtJC, "dtJC", QStringLiteral("简称"));
    line(dtPYJM, "dtPYJM", QStringLiteral("拼音简码"));
    line(dtDH, "dtDH", QStringLiteral("电话"));
    line(dtLXR, "dtLXR", QStringLiteral("联系人"));
    line(dtDZ, "dtDZ", QStringLiteral("地址"));
    line(dtBZ, "dtBZ", QStringLiteral("备注"));
    dtKHBH->setEnabled(false);

    layOutQuickEntry(this, form, &btn1, &btnTC);

    connect(btn1, &QPushButton::clicked, this, &TfrmXZKH::btn1Click);
    connect(btnTC, &QPushButton::clicked, this, &TfrmXZKH::btnTCClick);
    dtKHMC->installEventFilter(this);
    KeyFilter::install(this);

    dtKHBH->setText(newCustomerCode());
    dtKHMC->setFocus();
}

bool TfrmXZKH::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dtKHMC && event->type() == QEvent::FocusOut)
        dtKHMCExit();
    return QDialog::eventFilter(watched, event);
}

void TfrmXZKH::dtKHMCExit()
{
    // Recomputed every time the name is left, replacing what was there.
    dtPYJM->setText(GetPYJM(dtKHMC->text()));
    if (trimmedForCheck(dtJC->text()).isEmpty())
        dtJC->setText(dtKHMC->text().left(8));
}

void TfrmXZKH::btn1Click()
{
    gKHBH = trimmedForCheck(dtKHBH->text());
    gKHMC = trimmedForCheck(dtKHMC->text());
    if (gKHBH.isEmpty()) {
        Messages::show(QStringLiteral("客户编号不能为空值"));
        dtKHBH->setFocus();
        return;
    }
    const int n = QueryCount(QStringLiteral("SELECT * FROM KH WHERE KHBH=?"), { gKHBH });
    if (n != 0) { // -1: the check itself failed and was shown; do not go on blind
        if (n > 0)
            Messages::show(QStringLiteral("客户编号已存在"));
        // The code box cannot be typed into: offer the next free code, so that 确定 can succeed.
        dtKHBH->setText(newCustomerCode());
        dtKHBH->setFocus();
        return;
    }
    if (gKHMC.isEmpty()) {
        Messages::show(QStringLiteral("客户名称不能为空值"));
        dtKHMC->setFocus();
        return;
    }
    gJC = trimmedForCheck(dtJC->text());
    gPYJM = trimmedForCheck(dtPYJM->text());
    gDH = trimmedForCheck(dtDH->text());
    gLXR = trimmedForCheck(dtLXR->text());
    gDZ = trimmedForCheck(dtDZ->text());
    gBZ = trimmedForCheck(dtBZ->text());
    gOK = true;
    accept();
}

void TfrmXZKH::btnTCClick()
{
    close();
}

void layOutQuickEntry(QDialog* dialog, QLayout* form, QPushButton** btn1, QPushButton** btnTC)
{
    *btn1 = new QPushButton(QStringLiteral("确定"), dialog);
    (*btn1)->setObjectName(QStringLiteral("btn1"));
    *btnTC = new QPushButton(QStringLiteral("退出"), dialog);
    (*btnTC)->setObjectName(QStringLiteral("btnTC"));
    // Enter moves to the next control; it must not press a button by itself.
    (*btn1)->setAutoDefault(false);
    (*btnTC)->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(*btn1);
    buttons->addWidget(*btnTC);
    auto* root = new QVBoxLayout(dialog);
    root->addLayout(form);
    root->addSpacing(6);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);
}

QFormLayout* quickEntryForm()
{
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

QLineEdit* addQuickLine(QDialog* dialog, QFormLayout* form, const char* name, const QString& caption)
{
    auto* e = new QLineEdit(dialog);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(260);
    form->addRow(caption, e);
    return e;
}
