#include "orders/uXZKH.h"

#include "ui/DbBind.h"
#include "ui/QuickEntry.h"
#include "ui/KeyFilter.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "ui/Controls.h"
#include "masterdata/CustomerSearch.h"
#include "store/Schema.h"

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
    Controls::setAlwaysReadOnly(dtKHBH); // the code the program issues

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
    dtPYJM->setText(GetPYJM(dtKHMC->text(), PinyinName::Guess));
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
    // Refused whole, naming the field: the customer table holds no longer text.
    const QList<QPair<QLineEdit*, const char*>> columns = { { dtKHMC, "KHMC" }, { dtJC, "JC" }, { dtPYJM, "PYJM" },
        { dtDH, "DH" }, { dtLXR, "LXR" }, { dtDZ, "DZ" }, { dtBZ, "BZ" } };
    for (const auto& [box, column] : columns) {
        const QString why
            = Store::checkValue(QStringLiteral("KH"), QString::fromLatin1(column), trimmedForCheck(box->text()));
        if (!why.isEmpty()) {
            Messages::show(why);
            box->setFocus();
            return;
        }
    }
    gJC = trimmedForCheck(dtJC->text());
    gPYJM = trimmedForCheck(dtPYJM->text());
    gDH = trimmedForCheck(dtDH->text());
    gLXR = trimmedForCheck(dtLXR->text());
    gDZ = trimmedForCheck(dtDZ->text());
    gBZ = trimmedForCheck(dtBZ->text());
    // The same customer entered twice is asked about: the one there may be taken instead.
    QList<MasterData::CustomerHit> same;
    if (!MasterData::CustomersNamed(gKHMC, gDH, -1, &same))
        return; // shown
    m_existing.clear();
    if (!same.isEmpty()
        && Messages::confirmTitled(QStringLiteral("客户已存在"), MasterData::SameCustomerQuestion(same.first())))
        m_existing = same.first().khbh;
    gOK = true;
    accept();
}

void TfrmXZKH::btnTCClick()
{
    close();
}
