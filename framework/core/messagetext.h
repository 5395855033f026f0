#pragma once
// Pieces of the texts shown to the operator.
#include "framework/core/kivcoreexport.h"
#include <QString>
#include <exception>

namespace kiv {

// A value named in a sentence: 'value'.
KIVCORE_EXPORT QString quoted(const QString &value);

// The text a failure shows: a kiv::Error's own text, the message of any other exception.
KIVCORE_EXPORT QString failureText(const std::exception_ptr &failure);

} // namespace kiv
