// The order editor's part in reminders: the mileage at intake, the next service that a service line
// proposes, the notice of what the chosen vehicle is due for, and the vehicle's history. What is due and
// what is proposed is the reminders feature's, registered through setReminders.
#include "orders/uWX.h"

#include "core/Rights.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "masterdata/Vehicles.h"
#include "ui/DbBind.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Made on first use: the registration may run during another unit's static initialisation.
TfrmWX::Reminders& reminders()
{
    static TfrmWX::Reminders registered;
    return registered;
}
} // namespace

void TfrmWX::setReminders(const Reminders& registered)
{
    reminders() = registered;
}

void TfrmWX::setUpReminders()
{
    if (reminders().dueDays)
        m_dueDays = reminders().dueDays();
    dbedtJCLC = new QLineEdit(this);
    dbedtJCLC->setObjectName(QStringLiteral("dbedtJCLC"));
    bindField(dbedtJCLC, qryWX, QStringLiteral("JCLC"), QStringLiteral("进厂里程必须是数字，请重新输入"));
    dbdtXCBY = new QDateEdit(this);
    dbdtXCBY->setObjectName(QStringLiteral("dbdtXCBY"));
    bindDate(dbdtXCBY, qryWX, QStringLiteral("XCBY"));
    dbdtXCBY->setToolTip(QStringLiteral("有保养项目时按保养间隔自动填写，可以修改；按 Delete 键清空"));
    dbedtXCBYLC = new QLineEdit(this);
    dbedtXCBYLC->setObjectName(QStringLiteral("dbedtXCBYLC"));
    bindField(dbedtXCBYLC, qryWX, QStringLiteral("XCBYLC"), QStringLiteral("下次保养里程必须是数字，请重新输入"));
    dbedtXCBYLC->setToolTip(QStringLiteral("有保养项目时按进厂里程加保养间隔自动填写，可以修改"));
    addEditor(QStringLiteral("进厂里程"), dbedtJCLC);
    addEditor(QStringLiteral("下次保养"), dbdtXCBY);
    addEditor(QStringLiteral("下次保养里程"), dbedtXCBYLC);

    lblTX = new QLabel(this);
    lblTX->setObjectName(QStringLiteral("lblTX"));
    lblTX->setWordWrap(true);
    lblTX->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #e0b800; padding: 4px; }"));
    // Its line stays when there is no notice, so that stepping through orders never moves the lines up
    // and down (and repaints the whole window).
    QSizePolicy keep = lblTX->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblTX->setSizePolicy(keep);
    lblTX->hide();
    m_root->addWidget(lblTX);

    btnLS = addToolButton(QStringLiteral("btnLS"), QStringLiteral("车辆历史"), BtnPrint, false, false);
    btnLS->setToolTip(QStringLiteral("这辆车的全部维修单"));
    btnLS->setEnabled(false);
    connect(btnLS, &QToolButton::clicked, this, &TfrmWX::btnLSClick);

    connect(qryWX, &DataSet::currentChanged, this, &TfrmWX::showVehicleNotice);
    // A saved order has moved the vehicle on; a cancelled one leaves it as it was.
    connect(qryWX, &DataSet::stateChanged, this, [this] {
        if (!qryWX->isEditing())
            showVehicleNotice();
    });
    connect(qryWX, &DataSet::fieldChanged, this, [this](const QString& field) {
        if (field == QLatin1String("CLBH") || field == QLatin1String("JCLC"))
            showVehicleNotice();
        if (field == QLatin1String("JCLC"))
            proposeNextService();
    });
}

void TfrmWX::remindersStateChange(bool editing)
{
    for (QWidget* e : { static_cast<QWidget*>(dbedtJCLC), static_cast<QWidget*>(dbdtXCBY),
             static_cast<QWidget*>(dbedtXCBYLC) })
        if (FieldBinding* b = FieldBinding::of(e))
            b->setReadOnly(!editing);
    if (!editing)
        m_proposedKm.clear();
}

void TfrmWX::showVehicleNotice()
{
    if (!lblTX)
        return;
    const QString clbh = qryWX->isActive() && qryWX->currentRow() >= 0 ? qryWX->text(QStringLiteral("CLBH")) : QString();
    btnLS->setEnabled(!clbh.isEmpty());
    const double intake = qryWX->isActive() ? qryWX->text(QStringLiteral("JCLC")).toDouble() : 0;
    const QString text = clbh.isEmpty() || !reminders().notice ? QString() : reminders().notice(clbh, m_dueDays, intake);
    lblTX->setText(text);
    lblTX->setVisible(!text.isEmpty());
}

void TfrmWX::proposeNextService()
{
    if (!qryWX->isEditing() || !reminders().nextService)
        return;
    QStringList items;
    for (int r = 0; r < qryWXL->rowCount(); ++r)
        items << qryWXL->value(r, QStringLiteral("XMMC")).toString();
    const NextService next = reminders().nextService(
        items, qryWX->value(QStringLiteral("ZDRQ")), qryWX->text(QStringLiteral("JCLC")).toDouble());
    if (next.date.isValid() && qryWX->text(QStringLiteral("XCBY")).trimmed().isEmpty())
        qryWX->setValue(QStringLiteral("XCBY"), DateText(next.date));
    // A mileage the clerk typed stays; one proposed earlier follows the intake mileage.
    const QVariant shown = qryWX->value(QStringLiteral("XCBYLC"));
    const bool untouched = shown.isNull() || shown.toString().trimmed().isEmpty()
        || (m_proposedKm.isValid() && shown.toDouble() == m_proposedKm.toDouble());
    if (next.km > 0 && untouched) {
        m_proposedKm = next.km;
        qryWX->setValue(QStringLiteral("XCBYLC"), next.km);
    }
}

bool TfrmWX::checkNextService()
{
    proposeNextService();
    const QString clbh = qryWX->text(QStringLiteral("CLBH"));
    const QVariant recorded = clbh.isEmpty()
        ? QVariant()
        : QueryValue(QStringLiteral("SELECT XSLC FROM CL WHERE KHBH=? AND CLBH=?"), { qryWX->text(QStringLiteral("KHBH")), clbh });
    QVariant current = qryWX->value(QStringLiteral("JCLC"));
    bool intakeOk = false;
    const double intake = current.toString().trimmed().toDouble(&intakeOk);
    bool recordedOk = false;
    const double before = recorded.isNull() ? 0 : recorded.toDouble(&recordedOk);
    if (intakeOk && recordedOk && intake < before) {
        // Lower than the vehicle has shown before: a mistyped reading, or a new odometer.
        if (!Vehicles::confirmLowerMileage(intake, before)) {
            dbedtJCLC->setFocus();
            return false;
        }
        if (reminders().odometerReplaced)
            reminders().odometerReplaced(clbh, intake);
    } else if (!intakeOk) {
        current = recorded; // the vehicle's mileage is what the order leaves it at
    }
    const QString refusal = Vehicles::checkNextServiceKm(qryWX->value(QStringLiteral("XCBYLC")), current);
    if (refusal.isEmpty())
        return true;
    Messages::show(refusal);
    dbedtXCBYLC->setFocus();
    return false;
}

void TfrmWX::btnLSClick()
{
    const QString clbh = qryWX->currentRow() >= 0 ? qryWX->text(QStringLiteral("CLBH")) : QString();
    if (clbh.isEmpty() || !reminders().history)
        return;
    // While an order is being entered its history only shows: another editor must not open beside it.
    reminders().history(this, qryWX->text(QStringLiteral("KHBH")), clbh, qryWX->isEditing());
}
