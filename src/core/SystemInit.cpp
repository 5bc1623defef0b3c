#include "core/SystemInit.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>

bool SystemInitialize()
{
    if (!Rights::check(Rights::Action::SystemInit))
        return false;
    if (!Store::isOpen()) {
        Messages::show(QStringLiteral("数据库未连接，无法进行系统初始化"));
        return false;
    }
    if (!Messages::confirmTitled(QStringLiteral("系统初始化"),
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
    if (!Store::writeBackupCopy(backup, &error)) {
        Messages::show(error.isEmpty()
                ? QStringLiteral("无法备份数据库，系统初始化已取消：%1").arg(QDir::toNativeSeparators(backup))
                : QStringLiteral("无法备份数据库，系统初始化已取消：%1\n%2").arg(QDir::toNativeSeparators(backup), error));
        return false;
    }

    Store::Transaction tx;
    bool counted = false;
    const QString what = QStringLiteral("维修单 %1 张，收款 %2 笔")
                             .arg(QueryValue(QStringLiteral("SELECT COUNT(*) FROM WX"), {}, &counted).toLongLong())
                             .arg(QueryValue(QStringLiteral("SELECT COUNT(*) FROM SK"), {}, &counted).toLongLong());
    const bool ok = tx.isActive() && ExecSql(QStringLiteral("DELETE FROM SK"))
        && ExecSql(QStringLiteral("DELETE FROM WX")) && ExecSql(QStringLiteral("DELETE FROM WXL"))
        && Audit::record(QString::fromUtf8(Audit::SystemInit), QDir::toNativeSeparators(backup),
            Audit::change(what, QStringLiteral("清空")))
        && tx.commit();
    if (!ok) {
        tx.rollback();
        Messages::show(QStringLiteral("系统初始化失败，数据未做任何修改"));
        return false;
    }
    Messages::show(QStringLiteral("系统初始化完毕"));
    return true;
}
