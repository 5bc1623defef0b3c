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
#include <chrono>
#include <future>

namespace
{

// Waits for work running beside the caller, reporting meanwhile so that a window keeps itself painted.
bool waitFor(std::future<bool>& result, const InitProgress& progress, const QString& step)
{
    while (result.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
        if (progress)
            progress(-1, step);
    return result.get();
}

qint64 dataVersion()
{
    bool ok = false;
    const qint64 v = QueryValue(QStringLiteral("PRAGMA data_version"), {}, &ok).toLongLong();
    return ok ? v : -1;
}

void backupFailed(const QString& backup, const QString& error)
{
    Messages::error(error.isEmpty()
            ? QStringLiteral("无法备份数据库，系统初始化已取消：%1").arg(QDir::toNativeSeparators(backup))
            : QStringLiteral("无法备份数据库，系统初始化已取消：%1\n%2").arg(QDir::toNativeSeparators(backup), error));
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
    const bool onFile = !Store::databasePath().isEmpty();
    const QString folder = !onFile
        ? QFileInfo(Store::settingsPath()).absolutePath() + QStringLiteral("/Data")
        : QFileInfo(Store::databasePath()).absolutePath();
    const QString backup = folder
        + QStringLiteral("/DB_backup_%1.db").arg(Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString backingUp = QStringLiteral("正在备份数据库…");
    if (progress)
        progress(-1, backingUp);
    QString error;
    // A file's copy is written beside this thread through a handle of its own while the file itself is
    // checked beside that: the copy's pages are the file's pages, so they are read and checked once, at
    // the same time as they are copied. The copy is then found whole and holding every order it is to keep.
    Store::CheckedCopy copy(backup);
    // Changes only when another copy of the program commits: a save after the backup began may be
    // missing from it, and must not be deleted.
    const qint64 before = onFile ? dataVersion() : -1;
    if (!onFile) {
        // A server's copy reads the connection's settings: on this thread, and checked as it is written.
        if (!Store::writeBackupCopy(backup, &error)) {
            backupFailed(backup, error);
            return false;
        }
    } else {
        QString checkError;
        std::future<bool> written = std::async(std::launch::async, [&] { return copy.write(&error); });
        std::future<bool> sound = std::async(std::launch::async, [&] { return Store::checkDatabase(&checkError); });
        const bool wrote = waitFor(written, progress, backingUp);
        if (!waitFor(sound, progress, backingUp)) {
            // Its copy would be as damaged: the orders stay where they are.
            Messages::error(QStringLiteral("数据库文件有损坏，系统初始化已取消，数据未做任何修改。\n%1").arg(checkError));
            return false;
        }
        if (!wrote) {
            backupFailed(backup, error);
            return false;
        }
    }

    if (progress)
        progress(90, QStringLiteral("正在清空维修单和收款记录…"));
    // Emptied at once, not row by row, so another copy's save waits only a moment for it.
    Store::Transaction tx;
    bool ordersCounted = false, receiptsCounted = false;
    const qint64 orders = QueryValue(QStringLiteral("SELECT COUNT(*) FROM WX"), {}, &ordersCounted).toLongLong();
    const qint64 receipts = QueryValue(QStringLiteral("SELECT COUNT(*) FROM SK"), {}, &receiptsCounted).toLongLong();
    const QString what = QStringLiteral("维修单 %1 张，收款 %2 笔").arg(orders).arg(receipts);
    // Read under the write lock: nothing can be saved between it and the deletion.
    const bool unchanged = !onFile || !tx.isActive() || (before >= 0 && dataVersion() == before);
    // Found whole and holding every order and receipt that goes, before any goes.
    QString checkError = QStringLiteral("无法统计维修单和收款");
    if (onFile && unchanged && tx.isActive()
        && !(ordersCounted && receiptsCounted
            && copy.check({ { QStringLiteral("WX"), orders }, { QStringLiteral("SK"), receipts } }, &checkError))) {
        tx.rollback();
        backupFailed(backup, checkError);
        return false;
    }
    QString why;
    // Logged first: on a server the emptying is refused in a transaction that has not logged it.
    const bool cleared = tx.isActive() && unchanged
        && Audit::record(QString::fromUtf8(Audit::SystemInit), QDir::toNativeSeparators(backup),
            Audit::change(what, QStringLiteral("清空")))
        && Store::clearOrders(Store::connection(), &why);
    if (!unchanged) {
        tx.rollback();
        Messages::error(QStringLiteral("备份期间其他电脑保存了数据，备份中没有这些数据。\n"
                                       "系统初始化已取消，数据未做任何修改，请稍后再试。"));
        return false;
    }
    if (cleared && onFile && !copy.keep(&error)) {
        tx.rollback();
        backupFailed(backup, error);
        return false;
    }
    const bool ok = cleared && tx.commit();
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
    Messages::info(!onFile
            ? QStringLiteral("系统初始化完毕。\n初始化前的数据已备份为：\n%1\n"
                             "这是一份 SQLite 数据库副本；如需找回，可用 varnel-migrate 把它导入服务器。")
                  .arg(where)
            : QStringLiteral("系统初始化完毕。\n初始化前的数据已备份为：\n%1\n"
                             "如需找回，请在主窗口点“数据备份”，再点“从文件恢复…”，选择这个文件。")
                  .arg(where));
    return true;
}
