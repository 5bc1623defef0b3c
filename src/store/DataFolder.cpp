#include "store/DataFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace Store
{

namespace
{

DataFolder g_current;

QString cleaned(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The shared PC's choice first, then the one the package was built with.
QString packageFolder(const QString& appDir)
{
    for (const QString& ini : { QStringLiteral("/etc/varnel/varnel.ini"), appDir + QStringLiteral("/package.ini") }) {
        if (!QFileInfo::exists(ini))
            continue;
        const QString folder = QSettings(ini, QSettings::IniFormat).value(QStringLiteral("Data/Folder")).toString().trimmed();
        if (!folder.isEmpty())
            return folder;
    }
    return QDir::homePath() + QStringLiteral("/.local/share/varnel");
}

bool moveEntry(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to))
        return false;
    if (QFile::rename(from, to) || QDir().rename(from, to))
        return true;
    // Another file system: copied, then the original removed.
    const QFileInfo info(from);
    if (info.isFile())
        return QFile::copy(from, to) && QFile::remove(from);
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    bool ok = true;
    while (it.hasNext()) {
        it.next();
        ok = moveEntry(it.filePath(), to + QLatin1Char('/') + it.fileName()) && ok;
    }
    return ok && QDir(from).removeRecursively();
}

} // namespace

QString DataFolder::settingsFile(const QString& appDir) const
{
    return portable() ? cleaned(appDir) + QStringLiteral("/KVSet.ini") : path + QStringLiteral("/KVSet.ini");
}

QString DataFolder::templateFolder(const QString& appDir) const
{
    return portable() ? cleaned(appDir) + QStringLiteral("/Rep") : path + QStringLiteral("/Rep");
}

QString DataFolder::sourceText() const
{
    switch (source) {
    case Source::Argument:
        return QStringLiteral("--data");
    case Source::Environment:
        return QStringLiteral("VARNEL_DATA");
    case Source::Package:
        return QStringLiteral("安装包的数据文件夹");
    case Source::Portable:
        break;
    }
    return QStringLiteral("程序旁边的 Data 文件夹");
}

DataFolder resolveDataFolder(const QStringList& arguments, const QString& appDir)
{
    DataFolder out;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        QString value;
        if (a == QLatin1String("--data") && i + 1 < arguments.size())
            value = arguments.at(i + 1);
        else if (a.startsWith(QLatin1String("--data=")))
            value = a.mid(7);
        if (!value.trimmed().isEmpty()) {
            out.path = cleaned(value);
            out.source = DataFolder::Source::Argument;
            return out;
        }
    }
    const QString env = qEnvironmentVariable("VARNEL_DATA").trimmed();
    if (!env.isEmpty()) {
        out.path = cleaned(env);
        out.source = DataFolder::Source::Environment;
        return out;
    }
    if (QFileInfo::exists(appDir + QStringLiteral("/package.ini"))) {
        out.path = cleaned(packageFolder(appDir));
        out.source = DataFolder::Source::Package;
        return out;
    }
    out.path = cleaned(appDir + QStringLiteral("/Data"));
    out.source = DataFolder::Source::Portable;
    return out;
}

QStringList portableDataToMove(const QString& appDir, const DataFolder& folder)
{
    if (folder.portable() || QFileInfo::exists(folder.databaseFile()))
        return {};
    const QString app = cleaned(appDir);
    if (!QFileInfo::exists(app + QStringLiteral("/Data/DB.db")) || cleaned(app + QStringLiteral("/Data")) == folder.path)
        return {};
    QStringList out;
    for (const QString& name : { QStringLiteral("Data"), QStringLiteral("KVSet.ini"), QStringLiteral("Layout.ini"),
             QStringLiteral("Backup") })
        if (QFileInfo::exists(app + QLatin1Char('/') + name))
            out << app + QLatin1Char('/') + name;
    return out;
}

bool movePortableData(const QString& appDir, const DataFolder& folder, QString* error)
{
    const QString app = cleaned(appDir);
    if (!QDir().mkpath(folder.path)) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder.path));
        return false;
    }
    QStringList failed;
    // Data/'s files (the database with its log, the dated copies) go straight into the folder.
    const QDir data(app + QStringLiteral("/Data"));
    for (const QFileInfo& f : data.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (!moveEntry(f.filePath(), folder.path + QLatin1Char('/') + f.fileName()))
            failed << f.filePath();
    if (failed.isEmpty())
        QDir().rmdir(data.path());
    for (const QString& name : { QStringLiteral("KVSet.ini"), QStringLiteral("Layout.ini"), QStringLiteral("Backup") }) {
        const QString from = app + QLatin1Char('/') + name;
        if (QFileInfo::exists(from) && !moveEntry(from, folder.path + QLatin1Char('/') + name))
            failed << from;
    }
    if (failed.isEmpty())
        return true;
    QStringList shown;
    for (const QString& f : failed)
        shown << QDir::toNativeSeparators(f);
    *error = QStringLiteral("以下文件没有搬过去（目标处已有同名文件，或没有权限）：\n%1").arg(shown.join(QLatin1Char('\n')));
    return false;
}

void setCurrentDataFolder(const DataFolder& folder)
{
    g_current = folder;
}

DataFolder currentDataFolder()
{
    return g_current;
}

} // namespace Store
