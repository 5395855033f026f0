// A data packet as the screen receives it: any bytes, read as JSON, then as a packet.
#include "framework/core/kiverror.h"
#include "framework/recordset/datapacket.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    try {
        const kiv::DataPacket packet = kiv::DataPacket::fromJson(doc.object());
        // What was read must write back.
        (void)packet.toJson();
    } catch (const kiv::Error &) {
        // a refused packet is the expected answer to a bad one
    }
    return 0;
}
