#pragma once
// Data packets: the whole content of a record set, or its pending changes, as they travel
// between the application server and its clients. Values are held in their field type (see
// FieldType); a null QVariant is a missing value. Calculated fields never travel.
#include "framework/core/kivcoreexport.h"
#include "framework/protocol/plainrows.h"
#include "framework/recordset/fielddef.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kiv {

// Wire names: "string", "float", "int16", "integer", "boolean", "date", "datetime".
KIVCORE_EXPORT QString fieldTypeName(FieldType type);
// Throws kiv::Error for an unknown name.
KIVCORE_EXPORT FieldType fieldTypeFromName(const QString &name);
// Integer and float columns load into each other; everything else only into its own type.
KIVCORE_EXPORT bool fieldTypesCompatible(FieldType fieldType, FieldType packetType);

struct PacketField {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
};

struct KIVCORE_EXPORT DataPacket {
    QVector<PacketField> fields;
    QVector<QVector<QVariant>> rows; // null QVariant = missing value
    // The rows of a packet read by fromWire, still as JSON: a record set decodes them straight
    // into its own storage when it loads the packet, and rows stays empty.
    QJsonArray wireRows;
    // The same for rows that came as plain text (see plainrows.h); they follow wireRows.
    rpc::PlainRows plainRows;

    int rowCount() const { return int(rows.size() + wireRows.size()) + plainRows.count; }
    int fieldIndex(const QString &name) const; // case-insensitive, -1 if absent
    QJsonObject toJson() const;
    // Every row decoded into rows; throws kiv::Error on a bad shape or value.
    static DataPacket fromJson(const QJsonValue &);
    // The fields decoded and the rows kept as JSON; throws kiv::Error on a bad shape of the
    // packet itself (a bad row or value is refused when the rows are loaded).
    static DataPacket fromWire(const QJsonValue &);
    // The same, with the rows that were cut out of the value as plain text.
    static DataPacket fromWire(const QJsonValue &, const rpc::PlainRows &plainRows);
};

struct DeltaChange {
    enum Kind { Modify, Delete, Insert };
    Kind kind = Modify;
    QVector<QVariant> original; // Modify and Delete: the values as last merged
    QVector<QVariant> current;  // Modify and Insert: the values now
};

struct KIVCORE_EXPORT DeltaPacket {
    QVector<PacketField> fields;
    QVector<DeltaChange> changes;
    int fieldIndex(const QString &name) const; // case-insensitive, -1 if absent
    QJsonObject toJson() const;
    static DeltaPacket fromJson(const QJsonValue &); // throws kiv::Error
};

// Takes the values of JSON rows as the decoder reads them, each in its column's type; a null
// leaves nothing, so a row starts with every value missing.
class KIVCORE_EXPORT PacketRowSink {
public:
    virtual ~PacketRowSink() = default;
    virtual void beginRow(int row) = 0;
    virtual void text(int column, const QString &value) = 0;
    virtual void number(int column, double value) = 0;
    virtual void integer(int column, int value) = 0; // Int16 and Integer columns
    virtual void boolean(int column, bool value) = 0;
    virtual void date(int column, const QDate &value) = 0;
    virtual void dateTime(int column, const QDateTime &value) = 0;
};

// The one reader of a packet's JSON rows: checks every row and value against the fields and
// hands the values to the sink. Throws kiv::Error naming what does not fit.
// The sink's rows are numbered from 0 for each call.
KIVCORE_EXPORT void readPacketRows(const QVector<PacketField> &fields, const QJsonArray &rows, PacketRowSink &sink);
KIVCORE_EXPORT void readPacketRows(const QVector<PacketField> &fields, const rpc::PlainRows &rows, PacketRowSink &sink);

} // namespace kiv
