/*
 * Gathers the state of the program and its store as plain text and packs it with the log files
 * into one zip. exportTo drives the rest: it takes the text from summary, hands each entry to
 * addEntry, and builds the archive under a temporary name that replaces the target only once the
 * zip has closed without error. summary can also be called alone and needs no open database.
 * Failures travel up as booleans, and exportTo turns them into one message for the user.
 */
#include "core/Diagnostics.h"

#include "core/Clock.h"
#include "store/Backup.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSysInfo>

#include <minizip/zip.h>

namespace Diagnostics
{

QString summary()
{
    QStringList out;
    out << QStringLiteral("Varnel汽车维修管理系统 %1").arg(QString::fromLatin1(VARNEL_VERSION))
        << QStringLiteral("导出时间：%1").arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        << QStringLiteral("Qt：%1（编译时 %2）").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR))
        << QStringLiteral("系统：%1，%2，%3")
               .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
    const Store::DataFolder folder = Store::currentDataFolder();
    out << QStringLiteral("数据文件夹：%1（%2）")
               .arg(QDir::toNativeSeparators(folder.path), folder.sourceText())
        << QStringLiteral("设置文件：%1").arg(QDir::toNativeSeparators(Store::settingsPath()));
    // Everything below queries the connection. Without one the report ends here, so an export
    // still carries the versions and paths when the database cannot be reached.
    if (!Store::isOpen()) {
        out << QStringLiteral("数据库：未连接");
        return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    out << QStringLiteral("数据库：%1，%2")
               .arg(Store::isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"), Store::locationText())
        << QStringLiteral("数据库版本：%1（本程序 %2）")
               .arg(Store::schemaVersion(Store::connection()))
               .arg(Store::SchemaVersion);
    // A failed query only drops its own line, here and in the row counts below, so one missing
    // table does not cost the rest of the report.
    QSqlQuery q(Store::connection());
    if (q.exec(Store::isPostgres() ? QStringLiteral("SELECT version()") : QStringLiteral("SELECT sqlite_version()"))
        && q.next())
        out << QStringLiteral("数据库程序：%1").arg(q.value(0).toString());
    if (!Store::isPostgres()) {
        const Store::BackupFile last = Store::lastGoodBackup();
        out << QStringLiteral("备份文件夹：%1").arg(QDir::toNativeSeparators(Store::backupFolder()))
            << QStringLiteral("最近一次成功的备份：%1")
                   .arg(last.isValid() ? last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("没有"));
    }
    out << QString() << QStringLiteral("各表行数：");
    for (const Store::Table& t : Store::tables()) {
        QSqlQuery count(Store::connection());
        const QString name = QString::fromLatin1(t.name);
        if (count.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)) && count.next())
            out << QStringLiteral("  %1 %2：%3").arg(name, QString::fromUtf8(t.caption)).arg(count.value(0).toLongLong());
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace
{

// Returns false when opening, writing or closing the entry fails. The negative window size asks
// for raw deflate data, as zip entries hold it, without a zlib header.
bool addEntry(zipFile zip, const QString& name, const QByteArray& bytes)
{
    zip_fileinfo info {};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_year = uInt(now.date().year());
    // The zip structure counts months from 0, QDate from 1: March is 3 there and 2 here.
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_mday = uInt(now.date().day());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_sec = uInt(now.time().second());
    // Bit 11: the name is UTF-8, so 诊断信息.txt opens under its name on every system.
    if (zipOpenNewFileInZip4(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 << 11)
        != ZIP_OK)
        return false;
    const bool ok = zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
    // The close stands first in the expression so that it also runs after a failed write.
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

} // namespace

// `error` must point to a string: each failure writes to it without a check, and success leaves it
// alone.
bool exportTo(const QString& path, QString* error)
{
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    zipFile zip = zipOpen64(QFile::encodeName(temp).constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    bool ok = addEntry(zip, QStringLiteral("诊断信息.txt"), summary().toUtf8());
    const QString log = Log::path();
    if (!log.isEmpty()) {
        const QFileInfo info(log);
        // Takes the current log and the files that extend its name after a dot: for app.log also
        // app.log.1.
        for (const QFileInfo& f : info.dir().entryInfoList({ info.fileName(), info.fileName() + QStringLiteral(".*") },
                 QDir::Files, QDir::Name)) {
            QFile in(f.filePath());
            // A log that cannot be opened is left out without failing the export. addEntry stands
            // left of the && so that later files are still tried after one has failed.
            if (in.open(QIODevice::ReadOnly))
                ok = addEntry(zip, f.fileName(), in.readAll()) && ok;
        }
    }
    // Closing writes the zip's central directory and releases the handle, so it must run whatever
    // `ok` holds.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) {
        QFile::remove(temp);
        *error = QStringLiteral("写入诊断信息失败（%1），磁盘可能已满").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // QFile::rename does not overwrite, so the old file has to go first, and it goes only now that
    // the new one is complete.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Logged after the log files were read, so this entry is not in the zip it reports.
    Log::info(QStringLiteral("导出诊断信息"), QDir::toNativeSeparators(path));
    return true;
}

} // namespace Diagnostics
