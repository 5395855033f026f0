// The flight lists a client sends to the server, both forms.
#include "appserver/flightlist.h"
#include "framework/core/kiverror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    try {
        (void)kiv::appserver::parseForecastList(text, QStringLiteral("01"));
    } catch (const kiv::Error &) {
    }
    try {
        (void)kiv::appserver::parseBranchList(text);
    } catch (const kiv::Error &) {
    }
    return 0;
}
