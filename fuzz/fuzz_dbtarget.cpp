// A database target as given on a command line or in the settings.
#include "framework/core/dbtarget.h"
#include "framework/core/kiverror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    try {
        const kiv::DbTarget target = kiv::DbTarget::parse(text);
        (void)target.display();
    } catch (const kiv::Error &) {
    }
    return 0;
}
