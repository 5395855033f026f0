#pragma once
// Firebird has no statement a connection could create its database with; the client
// library creates the file (embedded, or on a server) with the UTF-8 character set.
#include "framework/core/dbtarget.h"

namespace kivseed {

// Raises kiv::DatabaseError with the engine's text when the file cannot be created.
void createFirebirdDatabase(const kiv::DbTarget &target);
// Deletes the database file (no other attachment may be open). Raises like the above.
void dropFirebirdDatabase(const kiv::DbTarget &target);

} // namespace kivseed
