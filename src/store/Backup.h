#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace Store
{

// Writes a consistent copy of the open database to `path` through SQLite's online backup API, while
// the program (and another copy of it) goes on working, then checks the copy's integrity. The copy is
// written under a temporary name and only takes `path` once it has passed, so a file of that name is
// always a good one. Refuses an existing file. On failure `error` holds the reason.
bool writeBackupCopy(const QString& path, QString* error);

// The same copy in steps, for work that deletes what the copy keeps: written (while the database itself
// is checked beside it, `checkDatabase`), then found whole and holding what is about to be deleted, and
// given its name only once it has. Until then it lies under a temporary name, removed when the object
// goes without `keep`. For a database file only.
class CheckedCopy
{
public:
    explicit CheckedCopy(const QString& path);
    ~CheckedCopy();
    CheckedCopy(const CheckedCopy&) = delete;
    CheckedCopy& operator=(const CheckedCopy&) = delete;

    // Writes the copy under its temporary name. Touches no connection of the program: any thread.
    bool write(QString* error);
    // The full integrity check of the written copy, every index against its table. Any thread.
    bool checkIntegrity(QString* error) const;
    // The written copy opens, has every page that was copied, and holds each table's number of rows
    // (table name, rows). Its pages are those of a database found sound as they were read; this finds
    // that they all arrived.
    bool check(const QList<QPair<QString, qint64>>& rows, QString* error) const;
    // Gives the checked copy its name.
    bool keep(QString* error);

    QString path() const { return m_path; }

private:
    QString m_path;
    QString m_part;
    bool m_written = false;
    bool m_kept = false;
    qint64 m_pages = -1; // as the copy was written
};

// The integrity check of the open database's file, without comparing each index with its table (which an
// index made again mends), through a read-only handle of its own: any thread, while the program works on.
bool checkDatabase(QString* error);

// Checks that `path` is a sound database of this program that it can open: the integrity check, every
// table and column of the schema, a version no newer than the program's. On failure `error` says why.
bool checkBackupFile(const QString& path, QString* error);

// ---- Backups into the backup folder and a second destination (KVSet.ini [Backup] Folder, Folder2, Daily,
// Weekly, Monthly).
// Automatic backups are kept by age; manual ones, the copies made before a restore and those of
// 系统初始化 (DB_backup_<time>.db beside the database) stay until someone deletes them.
enum class BackupKind { Automatic, Manual, BeforeRestore, SystemInit };

struct BackupFile {
    QString path;
    QDateTime time; // when it was written, from its name
    BackupKind kind = BackupKind::Manual;
    qint64 size = 0;
    QString place; // 备份文件夹, 第二位置, 数据文件夹 or 以前的备份文件夹, in the full list
    QString check; // 通过, 未通过：…, or empty when this program did not record a check
    QString secondProblem; // after makeBackup: why the copy to the second destination failed, if it did
    bool isValid() const { return !path.isEmpty(); }
};

struct BackupPrefs {
    QString folder; // empty: Backup/ beside the program
    QString second; // the second destination (a USB stick, a network folder); empty: none
    int daily = 14; // the newest automatic backup of each of the last `daily` days
    int weekly = 8; // then of each week for `weekly` weeks
    int monthly = 12; // then of each month for `monthly` months
};

BackupPrefs backupPrefs();
bool setBackupPrefs(const BackupPrefs& prefs, QString* error);
// The folder backups go to: the preference, or Backup/ beside the program.
QString backupFolder();
// Backup/ beside the program.
QString defaultBackupFolder();

QString backupKindText(BackupKind kind); // 自动 手动 恢复前 系统初始化

// This program's backups in `folder`, newest first; other files are left out.
QList<BackupFile> listBackups(const QString& folder);
// Every backup the shop has: the backup folder, the second destination, the folders used before and the
// 系统初始化 copies beside the database, each with its place and recorded check, newest first.
QList<BackupFile> listAllBackups();
// Why the second destination cannot be written now (not plugged in, no right); empty when it can or
// when there is none.
QString secondDestinationProblem();

// The automatic backups of `backups` that their age no longer keeps at `now`: of each day of the last
// `daily` days the newest stays, then of each week (Monday to Sunday) of the `weekly` weeks before, then
// of each month of the `monthly` months before; anything older goes. Other kinds always stay.
QList<BackupFile> expiredBackups(const QList<BackupFile>& backups, const QDateTime& now, const BackupPrefs& prefs);

// Writes a backup into the backup folder named after `now`, checks it, records it as the last good one,
// copies it to the second destination and checks that copy, then removes what the age rules no longer
// keep in both. On failure nothing is recorded and `error` says why (a folder that cannot be written, a
// full disk, a failed check); a second destination that fails leaves the backup good and says why in
// `made->secondProblem`.
bool makeBackup(BackupKind kind, const QDateTime& now, BackupFile* made, QString* error);

// The last backup that was written and passed its check (recorded in KVSet.ini), if any.
BackupFile lastGoodBackup();

// True when no backup has been made yet on `today`'s date: the first start of a day makes one.
bool backupDueToday(const QDate& today);

// What a backup file holds, for the question before it is restored: when it was written (from its name,
// else the file's time), its size, how many repair orders it has and the newest of them.
struct BackupSummary {
    QDateTime time;
    qint64 size = 0;
    qint64 orders = 0;
    QString lastOrder; // number and date: "WX_202401050003（2024-01-05）"; empty without orders
};
bool summarizeBackup(const QString& path, BackupSummary* out, QString* error);

// What a restore keeps of the current data, on either engine: the users, the whole log and the shop's
// rights (their rows of XTSZ, `where` selecting them).
struct CarriedTable {
    const char* table;
    const char* where;
};
const QList<CarriedTable>& carriedOnRestore();

// Puts the backup at `path` in place of the open database: checks it first, backs up the current file
// (its copy is given in `safety`), then replaces the content in one transaction and reopens the
// database (upgrading an older version). Any failure before the replacement leaves the current file
// untouched; the replacement itself either completes or leaves the file as it was.
// The backup is brought to this version on a copy and compared object by object (tables, columns,
// indexes, triggers, views) with what this version creates; anything missing, extra or different
// refuses it, named. One restore at a time across copies of the program.
// The restored data keeps the current users, their rights and the whole current log: they are written
// into the copy before it takes the file's place, with the restore's own log row (by `user`), so that
// no history is lost and the restore and its row cannot be split.
bool restoreBackup(const QString& path, const QDateTime& now, BackupFile* safety, QString* error,
    const QString& user = QString());

} // namespace Store
