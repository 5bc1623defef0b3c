/*
 * Starts the Qt application, prepares the data module for the executable's directory, then shows
 * the main window and runs the event loop.
 */
#include "core/MessageBoxSink.h"
#include "core/Messages.h"
#include "core/uDataM.h"
#include "core/uMain.h"
#include "core/uSys.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel"));
    QApplication::setApplicationDisplayName(Messages::appTitle());

    MessageBoxSink boxes;
    Messages::setSink(&boxes);

    TfrmDataM dataModule;
    dataModule.DataModuleCreate(GetAppPath());

    TfrmMain mainWindow;
    mainWindow.show();
    const int rc = app.exec();
    // The sink is a local object, so Messages must drop its pointer before main returns.
    Messages::setSink(nullptr);
    return rc;
}
