#pragma once

#include "store/Backup.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace Store
{

// Backups of the PostgreSQL database, with the server's own tools: pg_dump's custom format, checked by
// pg_restore reading the whole archive back, into the same backup folder and kept by age as the file's
// backups are (SRV_<database>_<time>_<kind>.dump). A restore goes into a new, empty database
// first and is swapped in for the shop's only when it is complete and this program's.

// Whether this PC makes the server's daily backup (KVSet.ini [Backup] Server=1): one PC of the shop is
// marked for it under 数据备份, so the others do not each dump the database.
bool makesServerBackups();
bool setMakesServerBackups(bool on, QString* error);

// The server backups in `folder`, newest first.
QList<BackupFile> listServerBackups(const QString& folder);
// Dumps the open server database into the backup folder, checks the dump, lets the automatic ones go by
// age as the file's do (expiredBackups) and records it as the last good one. False with `error` in Chinese.
bool makeServerBackup(BackupKind kind, const QDateTime& now, BackupFile* made, QString* error);
BackupFile lastGoodServerBackup();
// True when this PC is marked and no server backup was made on `today`.
bool serverBackupDueToday(const QDate& today);
// Checks that `path` is a complete dump pg_restore can read.
bool checkServerBackup(const QString& path, QString* error);
// What a dump holds, for the question before it is restored, as summarizeBackup tells of a file: when it
// was made (from its name, else the file's time), its size, how many repair orders it has and the newest.
bool summarizeServerBackup(const QString& path, BackupSummary* out, QString* error);
// Restores `path` in place of the shop's database: a backup of the current data first (`safety`), then
// the dump into a new empty database, checked to be this program's of no newer version, then swapped in
// under the shop's name (the other PCs' connections are ended; they reconnect by themselves) and opened.
// Any failure before the swap leaves the shop's database as it was. As the file's restore, the restored
// data keeps the current users, their rights and the whole log, with the restore's own row (by `user`).
bool restoreServerBackup(const QString& path, const QDateTime& now, BackupFile* safety, QString* error,
    const QString& user = QString());

} // namespace Store
