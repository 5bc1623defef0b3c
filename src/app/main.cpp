#include "app/MessageBoxSink.h"
#include "core/Messages.h"
#include "ui/uDataM.h"
#include "app/uMain.h"
#include "core/uSys.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel"));
    QApplication::setApplicationDisplayName(Messages::appTitle());
    // Dates and numbers as a Chinese shop reads them, whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    MessageBoxSink boxes;
    Messages::setSink(&boxes);

    TfrmDataM dataModule;
    dataModule.DataModuleCreate(GetAppPath());

    TfrmMain mainWindow(dataModule);
    mainWindow.show();
    const int rc = app.exec();
    Messages::setSink(nullptr);
    return rc;
}
