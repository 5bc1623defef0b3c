#pragma once

#include <QString>

// The program's log file, varnel.log in the data folder, for the shop's helper when something breaks:
// start-ups, errors, refused writes, reconnects and backups. It rotates at 1 MB, keeping five older files
// (varnel.log.1 … .5). What is written is stripped of what could be a customer's data (the rows a server
// quotes in its errors); nothing the program knows of a password reaches it, as none is ever held.
namespace Log
{

enum class Level { Info, Warning, Error };

// Opens (creating) the log in `folder`; without it nothing is written. Tests use their own folder.
void open(const QString& folder);
void close();
QString path(); // empty when closed

void write(Level level, const QString& what, const QString& text = QString());
inline void info(const QString& what, const QString& text = QString())
{
    write(Level::Info, what, text);
}
inline void warning(const QString& what, const QString& text = QString())
{
    write(Level::Warning, what, text);
}
inline void error(const QString& what, const QString& text = QString())
{
    write(Level::Error, what, text);
}

// `text` without what a log must not keep: a server's "DETAIL"/"Failing row contains" lines (they quote the
// row), a password=... or a postgresql:// user:password@ in a connection string.
QString scrub(const QString& text);

// How large one file grows before it is rotated (tests make it small).
void setMaxBytes(qint64 bytes);

} // namespace Log
