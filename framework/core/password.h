#pragma once
// Operator passwords are stored as salted Argon2id hashes (libsodium's crypto_pwhash_str
// format), never in the clear.
#include "framework/core/kivcoreexport.h"
#include <QString>

namespace kiv {

KIVCORE_EXPORT QString hashPassword(const QString &password);
// True when the typed password matches the stored hash. A stored value that is not a hash
// never matches.
KIVCORE_EXPORT bool verifyPassword(const QString &typed, const QString &stored);

} // namespace kiv
