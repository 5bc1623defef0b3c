#include "app/Screens.h"

#include "intake/IntakeScreens.h"
#include "reminders/ScreenHooks.h"
#include "workshop/uWXGZ.h"

namespace App
{

void installScreens()
{
    Workshop::installEditorCommands();
    Reminders::installScreenHooks();
    Intake::installScreenHooks();
}

} // namespace App
