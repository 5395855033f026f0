#pragma once
// Opening the suite's database for use (shell, server): a target whose database does not exist,
// or holds no schema, is refused with a sentence that says how to create it, and opening never
// creates an empty file the way the embedded engines would.
#include "framework/core/dbtarget.h"
#include "framework/core/kivcoreexport.h"
#include "framework/database/dmdbgeral.h"

#include <memory>

namespace kiv {

// Raises kiv::DatabaseError with the sentence for an absent database or schema.
KIVCORE_EXPORT std::unique_ptr<TDMDBGeral> openExistingDatabase(const DbTarget &target,
                                                                const QString &connectionName = QString());

// The sentence for a database that is not there (names kiv-seed --db <target>).
KIVCORE_EXPORT QString missingDatabaseText(const DbTarget &target);

// An embedded Firebird file is held by the one process that opened it: the shell and the
// application server cannot share it. The shell refuses such a target with this sentence.
KIVCORE_EXPORT bool isEmbeddedFirebird(const DbTarget &target);
KIVCORE_EXPORT QString embeddedFirebirdRefusal(const DbTarget &target);

} // namespace kiv
