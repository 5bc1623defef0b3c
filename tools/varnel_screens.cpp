// Takes the pictures of the user manual (docs/images) from the running program: the main window and the
// screens the front desk and the owner use, each opened through its own button as a person would, on a
// generated demo shop, at the screen's size (tools/screenshots.sh runs it at 1366x768 with a window manager).
//   varnel-screens --data DIR --out DIR
//   varnel-screens --data DIR --out DIR --every    every window the main window opens, named by its class
#include "app/uMain.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "ui/uDataM.h"
#include "users/Users.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace
{

// Nobody answers: every question is declined, every message printed.
class QuietSink final : public Messages::Sink
{
public:
    void show(const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
    }
    bool confirm(const QString& title, const QString& text) override
    {
        show(title, text);
        return false;
    }
};

struct Shot {
    const char* button; // objectName on the main window; empty: the main window itself
    const char* file;
};

const Shot kShots[] = {
    { "", "main.png" },
    { "btnWXKD", "order.png" },
    { "btnXSCX", "receivables.png" },
    { "btnKHZL", "customers.png" },
    { "btnFWXM", "items.png" },
    { "btnTX", "reminders.png" },
    { "btnKC", "stock.png" },
    { "btnBF", "backup.png" },
};

void save(const QString& out, const char* file)
{
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString path = QDir(out).filePath(QString::fromLatin1(file));
    if (!screen.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCommandLineParser parser;
    parser.addOption({ QStringLiteral("data"), QStringLiteral("the shop's data folder"), QStringLiteral("dir") });
    parser.addOption({ QStringLiteral("out"), QStringLiteral("where the pictures go"), QStringLiteral("dir") });
    parser.addOption({ QStringLiteral("user"), QStringLiteral("who signs in"), QStringLiteral("name"), QStringLiteral("老板") });
    parser.addOption({ QStringLiteral("password"), QStringLiteral("their password"), QStringLiteral("pw"), QStringLiteral("8888") });
    parser.addOption({ QStringLiteral("every"), QStringLiteral("every window the main window opens") });
    parser.process(app);
    const QString out = parser.value(QStringLiteral("out"));
    QDir().mkpath(out);

    QuietSink quiet;
    Messages::setSink(&quiet);
    const Store::DataFolder folder = Store::resolveDataFolder(QCoreApplication::arguments(), GetAppPath());
    TfrmDataM dm;
    dm.DataModuleCreate(GetAppPath(), &folder);
    if (!Store::isOpen())
        return 1;
    if (Users::anyUsers() && !Users::signIn(parser.value(QStringLiteral("user")), parser.value(QStringLiteral("password"))).ok)
        return 1;

    TfrmMain main(dm);
    main.show();
    // Every button and report of the main window, each window's picture named by its class.
    QList<std::function<void()>> openers;
    if (parser.isSet(QStringLiteral("every"))) {
        for (QPushButton* b : main.findChildren<QPushButton*>())
            if (b != main.btnTC && b != main.btnXTCSH && b != main.btnQHYH && b->isEnabled() && !b->menu())
                openers << [b] { b->click(); };
        if (main.pmBB)
            for (QAction* a : main.pmBB->actions())
                if (!a->isSeparator() && a->isEnabled())
                    openers << [a] { a->trigger(); };
    }
    std::function<void()> every;
    every = [&] {
        if (openers.isEmpty()) {
            save(out, "TfrmMain.png");
            QApplication::quit();
            return;
        }
        const auto open = openers.takeFirst();
        QTimer::singleShot(1500, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                const QRect frame = modal->frameGeometry();
                const QRect room = modal->screen()->availableGeometry();
                std::printf("%s %dx%d%s\n", qPrintable(modal->objectName()), frame.width(), frame.height(),
                    room.contains(frame) ? "" : " OUTSIDE THE SCREEN");
                save(out, qPrintable(modal->objectName() + QStringLiteral(".png")));
                modal->close();
            }
        });
        open();
        QTimer::singleShot(300, every);
    };
    if (parser.isSet(QStringLiteral("every"))) {
        QTimer::singleShot(1500, every);
        const int rc = QApplication::exec();
        Messages::setSink(nullptr);
        return rc;
    }
    int next = 0;
    std::function<void()> step;
    step = [&] {
        if (next >= int(std::size(kShots))) {
            QApplication::quit();
            return;
        }
        const Shot shot = kShots[next++];
        if (!*shot.button) {
            save(out, shot.file);
            QTimer::singleShot(300, step);
            return;
        }
        auto* button = main.findChild<QPushButton*>(QString::fromLatin1(shot.button));
        if (!button || !button->isEnabled()) {
            QTimer::singleShot(0, step);
            return;
        }
        // Once the screen is up and painted: its picture, then it closes and the next one opens.
        QTimer::singleShot(1500, [&, shot] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                save(out, shot.file);
                modal->close();
            }
        });
        button->click();
        QTimer::singleShot(300, step);
    };
    QTimer::singleShot(1500, step);
    const int rc = QApplication::exec();
    Messages::setSink(nullptr);
    return rc;
}
