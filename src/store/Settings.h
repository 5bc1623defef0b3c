#pragma once

#include <QString>

namespace Store
{

// KVSet.ini, the small preferences file beside the program; the data module points it there at start-up,
// tests at their own folder.
QString settingsPath();
void setSettingsPath(const QString& path);

} // namespace Store
