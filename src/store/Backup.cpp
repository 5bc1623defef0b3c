#include "store/Backup.h"

#include "store/Database.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace Store
{

bool writeBackupCopy(const QString& path, QString* error)
{
    if (error)
        error->clear();
    // VACUUM INTO writes a consistent copy, including what still sits in the WAL file.
    QSqlQuery q(connection());
    if (QFileInfo::exists(path) || !q.prepare(QStringLiteral("VACUUM INTO ?")))
        return false;
    q.addBindValue(path);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace Store
