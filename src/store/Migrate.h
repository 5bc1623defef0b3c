#pragma once

#include "store/Database.h"

#include <QString>
#include <QStringList>

namespace Store
{

// One end of a copy: a SQLite file, or a database on a PostgreSQL server.
struct Endpoint {
    bool server = false;
    QString file;
    ServerSettings serverSettings;
    QString description() const;
};

// An end written as the migrate tool takes it: a file path, or postgresql://user@host:port/name (the
// password comes from libpq's usual means, never from here; one written into it is refused).
bool parseEndpoint(const QString& text, Endpoint* out, QString* error);

// Copies a whole shop from `from` (this program's database at the current version) into `to` (a new file,
// or an empty server database), in one transaction, then compares the row count of every table and the
// total of every money column on both sides; any difference, or any failure, leaves `to` as it was
// (a new file is removed, the tables made on an empty server database are dropped). `report` gets one
// line per table.
bool migrate(const Endpoint& from, const Endpoint& to, QStringList* report, QString* error);

} // namespace Store
