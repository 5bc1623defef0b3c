/*
 * Takes down a new vehicle's details and passes them on through the shared g variables, without
 * writing to the database. btn1Click runs the checks in order, fills the variables once the typed
 * values pass, then looks for vehicles with the same plate. gOK becomes true only at the very end,
 * so a caller must test it before using the other values, and then existingVehicle to see whether
 * a known vehicle was taken instead.
 */
#include "orders/uXZCL.h"

#include "orders/uXZKH.h"

#include "ui/DbBind.h"
#include "ui/QuickEntry.h"
#include "ui/KeyFilter.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "masterdata/CustomerSearch.h"
#include "store/Schema.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

TfrmXZCL::TfrmXZCL(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmXZCL"));
    setWindowTitle(QStringLiteral("新增车辆"));
    // Cleared for each new dialog, since the variable outlives it: closing the window by any way
    // other than confirming must not leave an earlier true behind.
    gOK = false;

    auto* form = quickEntryForm();
    // The pointer is taken by reference, so the call sets the member itself; dtXSLC can be used
    // right after its line is added.
    auto line = [this, form](QLineEdit*& e, const char* name, const QString& caption) {
        e = addQuickLine(this, form, name, caption);
    };
    auto date = [this, form](QDateEdit*& e, const char* name, const QString& caption) {
        e = new QDateEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        makeOptionalDate(e);
        form->addRow(caption, e);
    };
    line(dtCPHM, "dtCPHM", QStringLiteral("*车牌号码"));
    line(dtCJH, "dtCJH", QStringLiteral("车架号"));
    line(dtQCXH, "dtQCXH", QStringLiteral("汽车型号"));
    line(dtDPH, "dtDPH", QStringLiteral("底盘号"));
    line(dtFDJH, "dtFDJH", QStringLiteral("发动机号"));
    line(dtXSLC, "dtXSLC", QStringLiteral("行驶里程"));
    dtXSLC->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Preset so that an untouched mileage passes the number check; an emptied box does not.
    dtXSLC->setText(QStringLiteral("0"));
    date(dtXCBY, "dtXCBY", QStringLiteral("下次保养"));
    date(dtNJSJ, "dtNJSJ", QStringLiteral("年检时间"));
    date(dtCXDQ, "dtCXDQ", QStringLiteral("车险到期"));

    // Creates both buttons through the pointers passed in, so it has to run before they are
    // connected.
    layOutQuickEntry(this, form, &btn1, &btnTC);

    connect(btn1, &QPushButton::clicked, this, &TfrmXZCL::btn1Click);
    connect(btnTC, &QPushButton::clicked, this, &TfrmXZCL::btnTCClick);
    KeyFilter::install(this);
    dtCPHM->setFocus();
}

void TfrmXZCL::btn1Click()
{
    if (trimmedForCheck(dtCPHM->text()).isEmpty()) {
        Messages::show(QStringLiteral("车牌号码不能为空值"));
        dtCPHM->setFocus();
        return;
    }
    // A mileage that is not a number would be written as 0 or fail the insert: ask for a number.
    // Full-width digits and points from an input method are digits.
    QString mileage = trimmedForCheck(HalfWidth(dtXSLC->text()).replace(QChar(0x3002), QLatin1Char('.')));
    // Commas count as digit grouping: 12,345 is read as 12345, and 1,5 would be 15.
    mileage.remove(QLatin1Char(','));
    bool ok = false;
    // The C locale keeps the point as decimal sign whatever the system's settings. It also accepts
    // words such as inf and nan, which is why isfinite is tested too.
    const double xslc = QLocale::c().toDouble(mileage, &ok);
    if (!ok || !std::isfinite(xslc) || xslc < 0) {
        Messages::show(QStringLiteral("行驶里程必须是不小于0的数字"));
        dtXSLC->setFocus();
        dtXSLC->selectAll();
        return;
    }
    // Refused here, naming the field, before the customer typed in the dialog before is lost.
    const QList<QPair<QLineEdit*, const char*>> columns
        = { { dtCPHM, "CPHM" }, { dtCJH, "CJH" }, { dtQCXH, "QCXH" }, { dtDPH, "DPH" }, { dtFDJH, "FDJH" } };
    // Checks the boxes from top to bottom and stops at the first refusal, with the focus on that
    // box. None of the shared values has been touched up to here.
    for (const auto& [box, column] : columns) {
        const QString why
            = Store::checkValue(QStringLiteral("CL"), QString::fromLatin1(column), trimmedForCheck(box->text()));
        if (!why.isEmpty()) {
            Messages::show(why);
            box->setFocus();
            return;
        }
    }
    gCPHM = NormalPlate(trimmedForCheck(dtCPHM->text()));
    gCJH = trimmedForCheck(dtCJH->text());
    gQCXH = trimmedForCheck(dtQCXH->text());
    gDPH = trimmedForCheck(dtDPH->text());
    gFDJH = trimmedForCheck(dtFDJH->text());
    gXSLC = xslc;
    gXCBY = optionalDate(dtXCBY);
    gNJSJ = optionalDate(dtNJSJ);
    gCXDQ = optionalDate(dtCXDQ);
    // A plate that a vehicle has already is asked about: that vehicle, with its owner, may be taken.
    QList<MasterData::VehicleHit> same;
    // Searches by the normalised plate. If the search fails, the dialog stays open and gOK remains
    // false, although the values above are already filled in.
    if (!MasterData::VehiclesWithPlate(gCPHM, -1, &same))
        return; // shown
    // Emptied first, so that declining leaves no vehicle behind. Declining does not stop the
    // entry: the dialog still accepts, and the typed vehicle counts as new. With several matches
    // only the first is offered.
    m_existing = {};
    if (!same.isEmpty()
        && Messages::confirmTitled(QStringLiteral("车牌号码已存在"), MasterData::SamePlateQuestion(same.first())))
        m_existing = same.first();
    gOK = true;
    accept();
}

// Leaves gOK at the false set in the constructor, which tells the caller that nothing was
// confirmed.
void TfrmXZCL::btnTCClick()
{
    close();
}
