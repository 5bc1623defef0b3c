#pragma once

#include <QString>
#include <QStringList>

namespace Store
{

// Where the shop's data lives: its database file, KVSet.ini, Layout.ini, the backups and the log.
struct DataFolder {
    enum class Source { Argument, Environment, Package, Portable };
    QString path; // absolute, without a trailing separator
    Source source = Source::Portable;
    // Portable: Data/ beside the program, KVSet.ini beside the program, as a copy carried on a stick keeps
    // them. Otherwise everything is in `path`.
    bool portable() const { return source == Source::Portable; }
    QString databaseFile() const { return path + QStringLiteral("/DB.db"); }
    QString settingsFile(const QString& appDir) const;
    // The shop's own print templates (and their pictures): Rep/ in the folder, beside the program in a
    // portable copy. An installed program's Rep/ is read-only and holds only the shipped ones.
    QString templateFolder(const QString& appDir) const;
    // How it was chosen, for the diagnostics and the log.
    QString sourceText() const;
};

// Decided in this order: `--data DIR` (or --data=DIR) among `arguments`, then VARNEL_DATA, then the
// installed package's folder (`appDir`/package.ini marks an installed copy: /etc/varnel/varnel.ini or
// package.ini [Data] Folder for a shared PC, else the user's own ~/.local/share/varnel), else Data/ beside
// the program. `appDir` is the program's folder.
DataFolder resolveDataFolder(const QStringList& arguments, const QString& appDir);

// The files a portable copy beside the program keeps (Data/, KVSet.ini, Layout.ini, Backup/), when
// `folder` has no database yet and they exist: what can be moved there. Empty when there is nothing.
QStringList portableDataToMove(const QString& appDir, const DataFolder& folder);
// Moves them into the folder: the database and its backups from Data/, the rest as they are. Nothing is
// overwritten; on a failure what was moved stays moved and `error` names what was not.
bool movePortableData(const QString& appDir, const DataFolder& folder, QString* error);

// The folder of the running program (set at start-up), for the log and the diagnostics.
void setCurrentDataFolder(const DataFolder& folder);
DataFolder currentDataFolder();

} // namespace Store
