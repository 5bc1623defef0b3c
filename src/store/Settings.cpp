/*
 * Keeps one process-wide path; while none is set, it is worked out from the application's folder
 * at each call.
 */
#include "store/Settings.h"

#include <QCoreApplication>

namespace Store
{

namespace
{
QString g_settingsPath;
}

QString settingsPath()
{
    return g_settingsPath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/KVSet.ini")
                                    : g_settingsPath;
}

void setSettingsPath(const QString& path)
{
    g_settingsPath = path;
}

} // namespace Store
