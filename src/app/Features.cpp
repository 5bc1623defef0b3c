/*
 * Runs each feature's own registration in turn; main calls this before the data folder is resolved
 * and the database opened, so the store is not open yet.
 */
#include "app/Features.h"

#include "cards/CardLogic.h"
#include "intake/Intake.h"
#include "orders/OrderHooks.h"
#include "reminders/Reminders.h"
#include "workshop/PartsAwaited.h"
#include "web/Floor.h"
#include "workshop/WorkStatus.h"

namespace App
{

void installFeatures()
{
    Orders::installParticipants();
    Reminders::installOrderParticipants();
    Cards::installOrderParticipants();
    Workshop::installOrderParticipants();
    Workshop::installPartsAwaited();
    Intake::installOrderParticipants();
    Web::installOrderParticipants();
}

} // namespace App
