/*
 * Makes the automatic backups at start and exit and turns their outcome into a warning text, where
 * an empty text means there is nothing to say. The functions ending in Warning only return the
 * text; BackupOnStart and BackupOnExit show it. At start a configured server host selects the
 * server's backup, otherwise the local database file is backed up. A start also warns when the
 * last good backup is too old, even if nothing failed today.
 */
#include "core/AutoBackup.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/ServerBackup.h"

#include <QDir>

namespace
{

// Backups are of the open database file. Only its path is read: the start-up backup runs on a thread of
// its own, which must not touch the program's connection.
bool backsUpHere()
{
    return !Store::databasePath().isEmpty();
}

QString lastGoodText(const QDateTime& now)
{
    const Store::BackupFile last = Store::lastGoodBackup();
    if (!last.isValid())
        return QStringLiteral("目前还没有任何成功的备份。");
    // Counts calendar days, not 24-hour spans: a backup from 23:50 yesterday is one day old at
    // 00:10.
    const qint64 days = last.time.date().daysTo(now.date());
    return QStringLiteral("最近一次成功的备份是 %1 天前（%2）。")
        .arg(days)
        .arg(last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

} // namespace

// The server's daily backup, from the PC marked for it; the others say nothing of it.
static QString serverStartupWarning()
{
    if (!Store::makesServerBackups())
        return QString();
    const QDateTime now = Clock::now();
    QString why;
    // When no backup is due the second call is not made, so `failed` stays false and `why` empty.
    const bool failed = Store::serverBackupDueToday(now.date())
        && !Store::makeServerBackup(Store::BackupKind::Automatic, now, nullptr, &why);
    // Looked up after the attempt, so that a backup made just now counts as the last good one.
    const Store::BackupFile last = Store::lastGoodServerBackup();
    const bool stale = !last.isValid() || last.time.date().daysTo(now.date()) >= BackupWarnDays;
    if (!failed && !stale)
        return QString();
    QString text;
    if (failed)
        text = QStringLiteral("今天服务器的自动备份没有成功，可以继续工作。\n%1\n请在“数据备份”中检查备份文件夹。\n").arg(why);
    if (!last.isValid())
        return text + QStringLiteral("服务器的数据目前还没有任何成功的备份。");
    return text
        + QStringLiteral("最近一次成功的服务器备份是 %1 天前（%2）。")
              .arg(last.time.date().daysTo(now.date()))
              .arg(last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString StartupBackupWarning()
{
    if (!Store::currentServer().host.isEmpty())
        return serverStartupWarning();
    if (!backsUpHere())
        return QString();
    const QDateTime now = Clock::now();
    QString why;
    Store::BackupFile made;
    const bool failed = Store::backupDueToday(now.date())
        && !Store::makeBackup(Store::BackupKind::Automatic, now, &made, &why);
    const Store::BackupFile last = Store::lastGoodBackup();
    const bool stale = !last.isValid() || last.time.date().daysTo(now.date()) >= BackupWarnDays;
    // `made` is filled only if a backup ran; a problem with its second part is reported even
    // though the backup itself succeeded.
    if (!failed && !stale)
        return made.secondProblem.isEmpty() ? QString()
                                            : QStringLiteral("今天的自动备份已完成，但%1。").arg(made.secondProblem);
    QString text;
    if (failed)
        text = QStringLiteral("今天的自动备份没有成功，可以继续工作。\n%1\n请在“数据备份”中检查备份文件夹。\n").arg(why);
    // Without a valid backup there is no age to give, and lastGoodText says so itself. With a
    // limit of 7 and a backup 10 days old, this sentence says 7 and the next one 10.
    if (stale && last.isValid())
        text += QStringLiteral("已经 %1 天以上没有成功的数据备份。").arg(BackupWarnDays);
    return text + lastGoodText(now);
}

bool BackupOnStart()
{
    const QString warning = StartupBackupWarning();
    if (warning.isEmpty())
        return true;
    Messages::showTitled(QStringLiteral("数据备份"), warning);
    // False means that a warning was shown, which includes a backup that is merely too old.
    return false;
}

QString ExitBackupWarning()
{
    if (!backsUpHere())
        return QString();
    QString why;
    Store::BackupFile made;
    // Unlike at start, it is not asked whether a backup is due, so each exit with a database file
    // makes one.
    if (Store::makeBackup(Store::BackupKind::Automatic, Clock::now(), &made, &why))
        return made.secondProblem.isEmpty() ? QString()
                                            : QStringLiteral("退出时的自动备份已完成，但%1。").arg(made.secondProblem);
    return QStringLiteral("退出时的自动备份没有成功：\n%1").arg(why);
}

bool BackupOnExit()
{
    const QString warning = ExitBackupWarning();
    if (warning.isEmpty())
        return true;
    Messages::showTitled(QStringLiteral("数据备份"), warning);
    return false;
}
