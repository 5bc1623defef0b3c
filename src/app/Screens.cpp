/*
 * Runs the screens' registrations in turn; main calls this right after installFeatures, before
 * creating the main window.
 */
#include "app/Screens.h"

#include "intake/IntakeScreens.h"
#include "orders/uWXJY.h"
#include "reminders/ScreenHooks.h"
#include "workshop/uWXGZ.h"

namespace App
{

void installScreens()
{
    Workshop::installEditorCommands();
    Reminders::installScreenHooks();
    Intake::installScreenHooks();
    Orders::installSuggestionCommands();
}

} // namespace App
