#pragma once
// Where the data lives, in one text form shared by the shell, the server and the tools:
//   a file path                                   SQLite (the embedded default)
//   firebird://[user[:password]@]host:port/path   Firebird server (path on the server)
//   firebird:///path/to/file.fdb                  embedded Firebird (no server)
//   postgresql://user[:password]@host:port/dbname PostgreSQL (password also from PGPASSWORD)
#include "framework/core/kivcoreexport.h"
#include <QString>

namespace kiv {

enum class Dialect { SQLite, Firebird, PostgreSQL };

KIVCORE_EXPORT QString dialectName(Dialect dialect);

struct KIVCORE_EXPORT DbTarget {
    Dialect dialect = Dialect::SQLite;
    QString host;     // empty: embedded Firebird; always empty for SQLite
    int port = -1;    // -1: the engine's default
    QString database; // file path (SQLite, Firebird) or database name (PostgreSQL)
    QString user;
    QString password;

    // Raises kiv::Error on a text of no known form.
    static DbTarget parse(const QString &text);
    // The target in its text form without the password, fit for logs and status bars.
    QString display() const;
};

} // namespace kiv
