// A query text with named parameters, as the queries of a module hold them.
#include "framework/database/sqlparams.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const kiv::ParsedSql parsed = kiv::parseNamedParams(text);
    // One marker per name found, whatever the text.
    if (parsed.sql.count(QLatin1Char('?')) < parsed.names.size())
        std::abort();
    (void)kiv::paramNames(text);
    return 0;
}
