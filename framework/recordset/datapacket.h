#pragma once
// Data packets: the whole content of a record set, or its pending changes, as they travel
// between the application server and its clients. Values are held in their field type:
// QString, double, int, bool or QDateTime (local, no time zone); a null QVariant is a
// missing value. Calculated fields never travel.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kiv {

enum class FieldType { String, Float, Int16, Integer, Boolean, DateTime };

// Wire names: "string", "float", "int16", "integer", "boolean", "datetime".
QString fieldTypeName(FieldType type);
// Throws kiv::Error for an unknown name.
FieldType fieldTypeFromName(const QString &name);
// Integer and float columns load into each other; everything else only into its own type.
bool fieldTypesCompatible(FieldType fieldType, FieldType packetType);

struct PacketField {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
};

struct DataPacket {
    QVector<PacketField> fields;
    QVector<QVector<QVariant>> rows;           // null QVariant = missing value
    int fieldIndex(const QString &name) const; // case-insensitive, -1 if absent
    QJsonObject toJson() const;
    static DataPacket fromJson(const QJsonValue &); // throws kiv::Error on a bad shape
};

struct DeltaChange {
    enum Kind { Modify, Delete, Insert };
    Kind kind = Modify;
    QVector<QVariant> original; // Modify and Delete: the values as last merged
    QVector<QVariant> current;  // Modify and Insert: the values now
};

struct DeltaPacket {
    QVector<PacketField> fields;
    QVector<DeltaChange> changes;
    int fieldIndex(const QString &name) const; // case-insensitive, -1 if absent
    QJsonObject toJson() const;
    static DeltaPacket fromJson(const QJsonValue &); // throws kiv::Error
};

// One value as it goes on the wire, and back (throws kiv::Error naming the column on a value
// that does not fit the type).
QJsonValue packetValueToJson(FieldType type, const QVariant &value);
QVariant packetValueFromJson(const PacketField &field, const QJsonValue &value);

} // namespace kiv
