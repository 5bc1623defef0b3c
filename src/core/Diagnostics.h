#pragma once

#include <QString>

// 帮助 → 导出诊断信息: one zip for the shop's helper, with the log files, the program's and Qt's versions,
// the system, where the data is (never a password), the schema version and how many rows each table has.
// No customer's data goes in it.
namespace Diagnostics
{

// The summary put in the zip as 诊断信息.txt.
QString summary();
// Writes the zip to `path` (replacing it); false with `error` in Chinese.
bool exportTo(const QString& path, QString* error);

} // namespace Diagnostics
