#pragma once
// The suite's database routines on SQLite, registered on every connection the process opens:
//   PARAM(x)      table-valued function: one row whose column PARAM is x
//   NVLSTR(a, b)  b when a is null or empty, a otherwise
// They are registered through SQLite's auto-extension list, so they reach the connections
// Qt's driver opens only when the driver and this library use the same SQLite.
#include "framework/core/kivcoreexport.h"
#include <QString>

class QSqlDatabase;
struct sqlite3;

namespace kiv {

// Idempotent; to be called before the first SQLite connection is opened.
KIVCORE_EXPORT void registerSqliteFunctions();

// The engine's handle of a connection Qt's driver opened; null when the connection is closed
// or its driver gives none.
KIVCORE_EXPORT sqlite3 *sqliteHandle(const QSqlDatabase &db);

// The version of the SQLite library this code is linked with.
KIVCORE_EXPORT QString sqliteLibraryVersion();

} // namespace kiv
