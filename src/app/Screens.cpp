#include "app/Screens.h"

#include "workshop/uWXGZ.h"

namespace App
{

void installScreens()
{
    Workshop::installEditorCommands();
}

} // namespace App
