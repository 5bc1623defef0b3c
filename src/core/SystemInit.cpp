#include "core/SystemInit.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// The backup of a file runs beside the caller, which reports progress meanwhile; it reads the file
// through its own handle and never touches the program's connection. A server's copy reads the
// connection's settings and runs here.
bool backUp(const QString& path, QString* error, const InitProgress& progress)
{
    const QString step = QStringLiteral("正在备份数据库…");
    if (progress)
        progress(-1, step);
    if (Store::databasePath().isEmpty())
        return Store::writeBackupCopy(path, error);
    std::atomic<bool> done { false };
    bool ok = false;
    QString why;
    std::thread worker([&] {
        ok = Store::writeBackupCopy(path, &why);
        done = true;
    });
    while (!done) {
        if (progress)
            progress(-1, step);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    worker.join();
    *error = why;
    return ok;
}

} // namespace

bool SystemInitialize(const InitProgress& progress)
{
    if (!Rights::check(Rights::Action::SystemInit))
        return false;
    if (!Store::isOpen()) {
        Messages::show(QStringLiteral("数据库未连接，无法进行系统初始化"));
        return false;
    }
    if (!Messages::confirmRisky(QStringLiteral("系统初始化"),
            QStringLiteral("系统初始化将删除全部维修单、维修明细和收款记录，基础资料保留。\n"
                           "删除前会在 Data 文件夹中保存一份数据库备份。\n确定要继续吗？")))
        return false;

    // Beside the file; for a server database in Data/ beside the program, as a SQLite copy.
    const QString folder = Store::databasePath().isEmpty()
        ? QFileInfo(Store::settingsPath()).absolutePath() + QStringLiteral("/Data")
        : QFileInfo(Store::databasePath()).absolutePath();
    const QString backup = folder
        + QStringLiteral("/DB_backup_%1.db").arg(Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString error;
    if (!backUp(backup, &error, progress)) {
        Messages::error(error.isEmpty()
                ? QStringLiteral("无法备份数据库，系统初始化已取消：%1").arg(QDir::toNativeSeparators(backup))
                : QStringLiteral("无法备份数据库，系统初始化已取消：%1\n%2").arg(QDir::toNativeSeparators(backup), error));
        return false;
    }

    if (progress)
        progress(90, QStringLiteral("正在清空维修单和收款记录…"));
    // Emptied at once, not row by row, so another copy's save waits only a moment for it.
    Store::Transaction tx;
    bool counted = false;
    const QString what = QStringLiteral("维修单 %1 张，收款 %2 笔")
                             .arg(QueryValue(QStringLiteral("SELECT COUNT(*) FROM WX"), {}, &counted).toLongLong())
                             .arg(QueryValue(QStringLiteral("SELECT COUNT(*) FROM SK"), {}, &counted).toLongLong());
    QString why;
    const bool cleared = tx.isActive() && Store::clearOrders(Store::connection(), &why);
    const bool ok = cleared
        && Audit::record(QString::fromUtf8(Audit::SystemInit), QDir::toNativeSeparators(backup),
            Audit::change(what, QStringLiteral("清空")))
        && tx.commit();
    if (ok) {
        // The emptied pages go back to the disk; the orders are already gone, so a file that another
        // copy keeps busy stays as large as it was and nothing else changes.
        if (progress)
            progress(95, QStringLiteral("正在释放磁盘空间…"));
        Store::giveSpaceBack(nullptr);
    }
    if (progress)
        progress(100, QString());
    if (!ok) {
        if (why.isEmpty())
            why = tx.lastError();
        tx.rollback();
        Messages::error(why.isEmpty() ? QStringLiteral("系统初始化失败，数据未做任何修改")
                                     : QStringLiteral("系统初始化失败，数据未做任何修改\n%1").arg(why));
        return false;
    }
    // The shop must know where yesterday's orders went and how to get them back.
    const QString where = QDir::toNativeSeparators(backup);
    Messages::info(Store::databasePath().isEmpty()
            ? QStringLiteral("系统初始化完毕。\n初始化前的数据已备份为：\n%1\n"
                             "这是一份 SQLite 数据库副本；如需找回，可用 varnel-migrate 把它导入服务器。")
                  .arg(where)
            : QStringLiteral("系统初始化完毕。\n初始化前的数据已备份为：\n%1\n"
                             "如需找回，请在主窗口点“数据备份”，再点“从文件恢复…”，选择这个文件。")
                  .arg(where));
    return true;
}
