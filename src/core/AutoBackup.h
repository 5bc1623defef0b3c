#pragma once

#include <QString>

// The automatic backups: on the first start of each day and on every exit. A backup that cannot be
// written is reported as a warning and the work goes on.

// Makes the day's first backup when none was made today. Returns the warning to show: the backup
// failed, or there has been no good backup for seven days; empty when all is well. Shows nothing
// itself, so that it can run beside the window while the shop starts working.
QString StartupBackupWarning();
// The same, with the warning shown. Returns false when a warning was shown.
bool BackupOnStart();

// Makes a backup when the program closes. Returns the warning to show, empty when it worked.
QString ExitBackupWarning();
bool BackupOnExit();

// Days without a good backup after which start-up warns.
constexpr int BackupWarnDays = 7;
