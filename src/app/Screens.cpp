#include "app/Screens.h"

#include "masterdata/uCL.h"
#include "reminders/uCLLS.h"
#include "workshop/uWXGZ.h"

namespace App
{

void installScreens()
{
    Workshop::installEditorCommands();
    TfrmCL::setHistoryOpener([](QWidget* parent, const QString& khbh, const QString& clbh) {
        TfrmCLLS history(khbh, clbh, parent);
        history.exec();
    });
}

} // namespace App
