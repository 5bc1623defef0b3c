#include "reminders/ScreenHooks.h"

#include "core/Clock.h"
#include "masterdata/uCL.h"
#include "orders/uWX.h"
#include "reminders/Reminders.h"
#include "reminders/uCLLS.h"

#include <algorithm>

namespace Reminders
{

void installScreenHooks()
{
    TfrmWX::Reminders editor;
    editor.dueDays = [] { return readPreferences().days; };
    editor.notice = [](const QString& clbh, int dueDays, double intakeKm) {
        return vehicleNotice(clbh, Clock::today(), dueDays, intakeKm);
    };
    editor.nextService = [](const QStringList& itemNames, const QVariant& orderDate, double intakeKm) {
        TfrmWX::NextService proposed;
        if (std::none_of(itemNames.begin(), itemNames.end(), isServiceItem))
            return proposed;
        QDate day = storedDate(orderDate);
        if (!day.isValid())
            day = Clock::today();
        const NextService next = nextService(day, intakeKm, readPreferences());
        proposed.date = next.date;
        proposed.km = next.km;
        return proposed;
    };
    editor.odometerReplaced = markOdometerReplaced;
    editor.history = [](QWidget* parent, const QString& khbh, const QString& clbh, bool readOnly) {
        TfrmCLLS history(khbh, clbh, parent, !readOnly);
        history.exec();
    };
    TfrmWX::setReminders(editor);

    TfrmCL::setHistoryOpener([](QWidget* parent, const QString& khbh, const QString& clbh) {
        TfrmCLLS history(khbh, clbh, parent);
        history.exec();
    });
}

} // namespace Reminders
