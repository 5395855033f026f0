#pragma once
// A passenger or stand-by quantity as the operator types it: read as a number of the
// workstation's locale and kept as a whole number (an exact half goes to the even
// neighbour); an empty text is 0. Raises kiv::ConversionError for any other text.
#include "framework/core/kivcoreexport.h"
#include <QString>

namespace kiv {

KIVCORE_EXPORT double QuantidadeDigitada(const QString &typed);

} // namespace kiv
