// A failure text of the server, as the screen reads it before showing its own message.
#include "kiv21100/module/trataerroservidor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const kiv21100::ServerErrorReading reading = kiv21100::readServerError(text);
    (void)kiv21100::formatMessage(text, reading.argument);
    return 0;
}
