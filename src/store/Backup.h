#pragma once

#include <QString>

namespace Store
{

// Writes a consistent copy of the open database to `path`, including what still sits in the WAL file.
// Refuses an existing file. On failure `error` holds the database's reason (empty when refused before
// the copy began).
bool writeBackupCopy(const QString& path, QString* error);

} // namespace Store
