/*
 * Turns a data packet into a column store with one column per target. Rows already held as
 * variants are copied by load itself; JSON and plain rows are pushed by readPacketRows into a
 * WireSink, which sets cells as values arrive. Both ways pass a value through converted when its
 * target has a converting field, and a conversion failure is raised again with field, set and row
 * named. Row numbers run on across the three kinds.
 */
#include "framework/recordset/packetloader.h"
#include "framework/core/kiverror.h"
#include "framework/core/messagetext.h"
#include "framework/recordset/field.h"

namespace kiv {

// The store's side of the packet decoder: each packet column lands in the field that takes it.
class PacketLoader::WireSink final : public PacketRowSink {
public:
    WireSink(const PacketLoader &loader, const DataPacket &packet, ColumnStore &store, int firstRow)
        : m_loader(loader), m_store(store), m_fieldOf(packet.fields.size(), -1), m_firstRow(firstRow)
    {
        // Turns the targets' column numbers round, since decoding goes by column: targets on
        // columns 2 and 0 of three give 1, -1, 0. A packetColumn must be below the packet's field
        // count; a negative one marks a target that gets no value.
        for (int i = 0; i < loader.m_targets.size(); ++i)
            if (loader.m_targets[i].packetColumn >= 0)
                m_fieldOf[loader.m_targets[i].packetColumn] = i;
    }

    void beginRow(int row) override
    {
        // m_row is the store's row, for writing; m_packetRow is the zero-based row in the whole
        // packet, for error messages.
        m_row = m_store.appendRow();
        m_packetRow = m_firstRow + row;
    }
    void text(int column, const QString &value) override
    {
        // convert also stores: when it answers true the cell is already written and the plain
        // setter must not run. The other callbacks work the same way.
        if (const int f = field(column); f >= 0 && !convert(f, value))
            m_store.setText(m_row, f, value);
    }
    void number(int column, double value) override
    {
        if (const int f = field(column); f >= 0 && !convert(f, value))
            m_store.setNumber(m_row, f, value);
    }
    void integer(int column, int value) override
    {
        if (const int f = field(column); f >= 0 && !convert(f, value))
            m_store.setInteger(m_row, f, value);
    }
    void boolean(int column, bool value) override
    {
        if (const int f = field(column); f >= 0 && !convert(f, value))
            m_store.setInteger(m_row, f, value ? 1 : 0);
    }
    void date(int column, const QDate &value) override
    {
        if (const int f = field(column); f >= 0 && !convert(f, value))
            m_store.setDate(m_row, f, value);
    }
    void dateTime(int column, const QDateTime &value) override
    {
        if (const int f = field(column); f >= 0 && !convert(f, value))
            m_store.setDateTime(m_row, f, value);
    }

private:
    int field(int column) const { return m_fieldOf[column]; }
    // A field of another type takes the value through its conversion; false when the value
    // goes in as it is (then no variant is made of it).
    template <typename T>
    bool convert(int f, const T &value)
    {
        const Target &target = m_loader.m_targets[f];
        if (!target.converting)
            return false;
        m_store.set(m_row, f, m_loader.converted(target, QVariant::fromValue(value), m_packetRow));
        return true;
    }

    const PacketLoader &m_loader;
    ColumnStore &m_store;
    QVector<int> m_fieldOf; // field per packet column, -1 for a column no field takes
    int m_firstRow;         // the packet row of the sink's first
    int m_row = -1;
    int m_packetRow = -1;
};

PacketLoader::PacketLoader(const QString &setName, QVector<Target> targets)
    : m_setName(setName), m_targets(std::move(targets))
{
}

void PacketLoader::checkWidth(const DataPacket &packet, int row, int width) const
{
    // load indexes a row by packetColumn right after this check, so a short row would otherwise be
    // read past its end.
    if (width != packet.fields.size())
        throw Error(QStringLiteral("Pacote de dados inválido para %1: a linha %2 tem %3 valores para %4 campos.")
                        .arg(m_setName)
                        .arg(row + 1)
                        .arg(width)
                        .arg(packet.fields.size()));
}

QVariant PacketLoader::converted(const Target &target, const QVariant &value, int row) const
{
    try {
        // coerce looks at the field's declaration alone, so the set's state and current record
        // play no part.
        return target.converting->coerce(value);
    } catch (const ConversionError &e) {
        throw Error(QStringLiteral("Campo %1 de %2, linha %3: %4")
                        .arg(quoted(target.converting->FieldName()), m_setName)
                        .arg(row + 1)
                        .arg(e.text()));
    }
}

ColumnStore PacketLoader::load(const DataPacket &packet) const
{
    QVector<FieldType> types;
    types.reserve(m_targets.size());
    // Types in target order make store column i belong to target i, which the loop below and the
    // sink rely on.
    for (const Target &t : m_targets)
        types.append(t.type);
    ColumnStore store;
    store.reset(types);
    store.reserve(packet.rowCount());
    // An exception before endLoad discards this local store, so the caller gets no half-filled
    // one.
    store.beginLoad();
    for (int r = 0; r < packet.rows.size(); ++r) {
        const QVector<QVariant> &in = packet.rows[r];
        checkWidth(packet, r, int(in.size()));
        const int row = store.appendRow();
        for (int i = 0; i < m_targets.size(); ++i) {
            const Target &t = m_targets[i];
            // Nulls are passed over before conversion, leaving the cell as appendRow made it.
            if (t.packetColumn < 0 || in[t.packetColumn].isNull())
                continue;
            const QVariant &v = in[t.packetColumn];
            store.set(row, i, t.converting ? converted(t, v, r) : v);
        }
    }
    // The JSON rows follow the decoded ones, and the plain rows follow them.
    if (!packet.wireRows.isEmpty()) {
        WireSink sink(*this, packet, store, int(packet.rows.size()));
        readPacketRows(packet.fields, packet.wireRows, sink);
    }
    if (!packet.plainRows.isEmpty()) {
        // With 2 variant rows and 5 JSON rows the plain ones start at 7, so the first is reported
        // as linha 8.
        WireSink sink(*this, packet, store, int(packet.rows.size() + packet.wireRows.size()));
        readPacketRows(packet.fields, packet.plainRows, sink);
    }
    store.endLoad();
    return store;
}

} // namespace kiv
