#pragma once
// ORDER BY names on SQLite. Firebird and PostgreSQL resolve a bare name in ORDER BY against
// the output columns first ("SELECT O.CDOPERADOR ... ORDER BY CDOPERADOR" orders by that
// column even when another table of the join has a CDOPERADOR too); SQLite does so only for
// aliases and calls the name ambiguous. The same texts run on SQLite once each such name is
// replaced by the position of the output column it names.
#include "framework/core/kivcoreexport.h"
#include <QString>

namespace kiv {

KIVCORE_EXPORT QString resolveOrderByNames(const QString &sql);

} // namespace kiv
