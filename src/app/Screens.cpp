#include "app/Screens.h"

#include "reminders/ScreenHooks.h"
#include "workshop/uWXGZ.h"

namespace App
{

void installScreens()
{
    Workshop::installEditorCommands();
    Reminders::installScreenHooks();
}

} // namespace App
