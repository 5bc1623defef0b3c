#include "app/Features.h"
#include "app/Screens.h"
#include "app/LinkStatus.h"
#include "app/MessageBoxSink.h"
#include "app/uMain.h"
#include "core/AutoBackup.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Link.h"
#include "store/Log.h"
#include "users/Users.h"
#include "users/uLogin.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QThread>

#include <cstdio>
#include <memory>

namespace
{

// Everything once the application object exists; the font preload goes when this returns, before the
// application object does.
int run(std::unique_ptr<StartupPreload> preload)
{
    QApplication::setApplicationName(QStringLiteral("varnel"));
    QApplication::setApplicationVersion(QString::fromLatin1(VARNEL_VERSION));
    // No display name: the platform would append it to every window title, doubling the main window's.
    // Message boxes carry the application title themselves.
    // Dates and numbers as a Chinese shop reads them, whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt's own file and colour dialogs, which speak Chinese through Qt's translations; a desktop's native
    // one speaks the desktop's language, English on a machine set to C.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    // --check: opens (creating or upgrading, after its checked backup) the data, says where it is and ends,
    // without a window: for whoever installs or upgrades the program on a PC.
    const bool checkOnly = QCoreApplication::arguments().contains(QStringLiteral("--check"));
    MessageBoxSink boxes;
    if (!checkOnly)
        Messages::setSink(&boxes);
    App::installFeatures();
    App::installScreens();

    const Store::DataFolder folder = Store::resolveDataFolder(QCoreApplication::arguments(), GetAppPath());
    Log::open(folder.path);
    Log::info(QStringLiteral("启动"),
        QStringLiteral("版本 %1，Qt %2，数据文件夹 %3（%4）")
            .arg(QString::fromLatin1(VARNEL_VERSION), QString::fromLatin1(qVersion()), folder.path, folder.sourceText()));
    TfrmDataM dataModule;
    dataModule.DataModuleCreate(GetAppPath(), &folder);
    if (Store::isOpen())
        Log::info(QStringLiteral("数据库已打开"), Store::locationText());
    else
        Log::error(QStringLiteral("数据库打不开，程序结束"));
    if (checkOnly) {
        std::printf("%s\n", qPrintable(QStringLiteral("数据文件夹：%1（%2）").arg(folder.path, folder.sourceText())));
        if (Store::isOpen())
            std::printf("%s\n", qPrintable(Store::locationText()));
        Messages::setSink(nullptr);
        return Store::isOpen() ? 0 : 1;
    }
    // Without its data no screen can work: the reason was shown, the program ends there.
    if (!Store::isOpen()) {
        Messages::setSink(nullptr);
        return 1;
    }

    // Once users are defined, someone signs in before anything is shown; closing the box ends the program.
    if (Store::isOpen() && Users::anyUsers()) {
        TfrmLogin login;
        if (login.exec() != QDialog::Accepted) {
            Messages::setSink(nullptr);
            return 0;
        }
    }

    TfrmMain mainWindow(dataModule);
    preload.reset();
    // A server that goes while nobody types shows within seconds, not at the next save.
    LinkStatus linkStatus;
    if (Store::isPostgres())
        Store::Link::instance().watch(15000);

    // The day's first backup is written beside the window (it reads through its own connection), so the
    // front desk can start working at once; it starts once the window is painted, and its warning, if
    // any, comes when it is done.
    QString startWarning;
    QThread* startBackup = QThread::create([&startWarning] { startWarning = StartupBackupWarning(); });
    QObject::connect(startBackup, &QThread::finished, &mainWindow, [&startWarning] {
        if (!startWarning.isEmpty())
            Messages::showTitled(QStringLiteral("数据备份"), startWarning);
    });
    QObject::connect(&mainWindow, &TfrmMain::firstShown, startBackup, [startBackup] { startBackup->start(); });
    mainWindow.show();

    const int rc = QApplication::exec();
    startBackup->wait();
    delete startBackup;

    QLabel busy(QStringLiteral("正在备份数据，请稍候…"), nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    busy.setObjectName(QStringLiteral("lblExitBackup"));
    busy.setMargin(24);
    busy.show();
    QApplication::processEvents();
    const QString exitWarning = ExitBackupWarning();
    busy.hide();
    if (!exitWarning.isEmpty())
        Messages::showTitled(QStringLiteral("数据备份"), exitWarning);

    Log::info(QStringLiteral("退出"));
    Messages::setSink(nullptr);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // The fonts' configuration is read while the application object is made.
    auto preload = std::make_unique<StartupPreload>();
    QApplication app(argc, argv);
    preload->applicationCreated();
    return run(std::move(preload));
}
