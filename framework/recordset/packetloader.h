#pragma once
// Fills the column store of a record set from a data packet: decoded rows value by value, or
// a packet's JSON rows decoded straight into the store, with no row of QVariant between. The
// packet column of each field is resolved once per load; a field whose numeric type differs
// from its column's converts each value by its own rules.
#include "framework/recordset/columnstore.h"
#include "framework/recordset/datapacket.h"

namespace kiv {

class TField;

class PacketLoader {
public:
    struct Target {
        FieldType type = FieldType::String;
        int packetColumn = -1;              // -1: filled later (a calculated field)
        const TField *converting = nullptr; // set when the column's type differs
    };

    PacketLoader(const QString &setName, QVector<Target> targets);

    // Throws kiv::Error naming the set, the row and the field that do not fit.
    ColumnStore load(const DataPacket &packet) const;

private:
    class WireSink;
    void checkWidth(const DataPacket &packet, int row, int width) const;
    QVariant converted(const Target &target, const QVariant &value, int row) const;

    QString m_setName;
    QVector<Target> m_targets;
};

} // namespace kiv
