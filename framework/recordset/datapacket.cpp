#include "framework/recordset/datapacket.h"
#include "framework/core/kiverror.h"

#include <QJsonArray>
#include <cmath>

namespace kiv {

namespace {
const char *const kIsoSeconds = "yyyy-MM-ddTHH:mm:ss";

QString quoted(const QString &s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

QJsonArray fieldsToJson(const QVector<PacketField> &fields)
{
    QJsonArray out;
    for (const PacketField &f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name}, {QStringLiteral("type"), fieldTypeName(f.type)}};
        if (f.size > 0)
            o.insert(QStringLiteral("size"), f.size);
        out.append(o);
    }
    return out;
}

QVector<PacketField> fieldsFromJson(const QJsonValue &v, const char *what)
{
    if (!v.isArray())
        throw Error(QStringLiteral("Bad %1: \"fields\" must be an array").arg(QLatin1String(what)));
    QVector<PacketField> fields;
    const QJsonArray arr = v.toArray();
    fields.reserve(arr.size());
    for (const QJsonValue &fv : arr) {
        const QJsonObject o = fv.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        if (!fv.isObject() || name.isEmpty())
            throw Error(QStringLiteral("Bad %1: every field needs a name").arg(QLatin1String(what)));
        PacketField f;
        f.name = name;
        f.type = fieldTypeFromName(o.value(QLatin1String("type")).toString());
        f.size = o.value(QLatin1String("size")).toInt(0);
        fields.append(f);
    }
    return fields;
}

QJsonArray rowToJson(const QVector<PacketField> &fields, const QVector<QVariant> &row)
{
    QJsonArray out;
    for (int i = 0; i < fields.size(); ++i)
        out.append(packetValueToJson(fields[i].type, i < row.size() ? row[i] : QVariant()));
    return out;
}

QVector<QVariant> rowFromJson(const QVector<PacketField> &fields, const QJsonValue &v, const char *what)
{
    const QJsonArray arr = v.toArray();
    if (!v.isArray() || arr.size() != fields.size())
        throw Error(QStringLiteral("Bad %1: every row needs %2 values").arg(QLatin1String(what)).arg(fields.size()));
    QVector<QVariant> row;
    row.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i)
        row.append(packetValueFromJson(fields[i], arr.at(i)));
    return row;
}

int indexOfName(const QVector<PacketField> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String: return QStringLiteral("string");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::Int16: return QStringLiteral("int16");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::DateTime: return QStringLiteral("datetime");
    }
    return QString();
}

FieldType fieldTypeFromName(const QString &name)
{
    static const FieldType all[] = {FieldType::String, FieldType::Float, FieldType::Int16,
                                    FieldType::Integer, FieldType::Boolean, FieldType::DateTime};
    for (FieldType t : all)
        if (fieldTypeName(t) == name)
            return t;
    throw Error(QStringLiteral("Unknown field type %1 in data packet").arg(quoted(name)));
}

bool fieldTypesCompatible(FieldType fieldType, FieldType packetType)
{
    auto numeric = [](FieldType t) { return t == FieldType::Float || t == FieldType::Int16 || t == FieldType::Integer; };
    return fieldType == packetType || (numeric(fieldType) && numeric(packetType));
}

QJsonValue packetValueToJson(FieldType type, const QVariant &value)
{
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (type) {
    case FieldType::String: return value.toString();
    case FieldType::Float: return value.toDouble();
    case FieldType::Int16:
    case FieldType::Integer: return value.toInt();
    case FieldType::Boolean: return value.toBool();
    case FieldType::DateTime: return value.toDateTime().toString(QLatin1String(kIsoSeconds));
    }
    return QJsonValue(QJsonValue::Null);
}

QVariant packetValueFromJson(const PacketField &field, const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return QVariant();
    auto bad = [&] {
        return Error(QStringLiteral("Bad value for field %1 (%2) in data packet").arg(quoted(field.name), fieldTypeName(field.type)));
    };
    switch (field.type) {
    case FieldType::String:
        if (!v.isString())
            throw bad();
        return v.toString();
    case FieldType::Float:
        if (!v.isDouble())
            throw bad();
        return v.toDouble();
    case FieldType::Int16:
    case FieldType::Integer: {
        if (!v.isDouble())
            throw bad();
        const double d = v.toDouble();
        const double lo = field.type == FieldType::Int16 ? -32768.0 : -2147483648.0;
        const double hi = field.type == FieldType::Int16 ? 32767.0 : 2147483647.0;
        if (d != std::floor(d) || d < lo || d > hi)
            throw bad();
        return int(d);
    }
    case FieldType::Boolean:
        if (!v.isBool())
            throw bad();
        return v.toBool();
    case FieldType::DateTime: {
        // Seconds are the wire's precision; a fraction is tolerated and dropped.
        QString text = v.toString();
        const int dot = text.indexOf(QLatin1Char('.'));
        if (dot > 0)
            text.truncate(dot);
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(kIsoSeconds));
        if (!v.isString() || !dt.isValid())
            throw bad();
        return dt;
    }
    }
    throw bad();
}

int DataPacket::fieldIndex(const QString &name) const { return indexOfName(fields, name); }

QJsonObject DataPacket::toJson() const
{
    QJsonArray jrows;
    for (const QVector<QVariant> &row : rows)
        jrows.append(rowToJson(fields, row));
    return QJsonObject{{QStringLiteral("fields"), fieldsToJson(fields)}, {QStringLiteral("rows"), jrows}};
}

DataPacket DataPacket::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw Error(QStringLiteral("Bad data packet: not an object"));
    const QJsonObject o = value.toObject();
    DataPacket p;
    p.fields = fieldsFromJson(o.value(QLatin1String("fields")), "data packet");
    const QJsonValue rows = o.value(QLatin1String("rows"));
    if (!rows.isArray() && !rows.isUndefined())
        throw Error(QStringLiteral("Bad data packet: \"rows\" must be an array"));
    const QJsonArray arr = rows.toArray();
    p.rows.reserve(arr.size());
    for (const QJsonValue &r : arr)
        p.rows.append(rowFromJson(p.fields, r, "data packet"));
    return p;
}

int DeltaPacket::fieldIndex(const QString &name) const { return indexOfName(fields, name); }

QJsonObject DeltaPacket::toJson() const
{
    QJsonArray jchanges;
    for (const DeltaChange &c : changes) {
        QJsonObject o;
        switch (c.kind) {
        case DeltaChange::Modify:
            o.insert(QStringLiteral("kind"), QStringLiteral("modify"));
            o.insert(QStringLiteral("original"), rowToJson(fields, c.original));
            o.insert(QStringLiteral("current"), rowToJson(fields, c.current));
            break;
        case DeltaChange::Delete:
            o.insert(QStringLiteral("kind"), QStringLiteral("delete"));
            o.insert(QStringLiteral("original"), rowToJson(fields, c.original));
            break;
        case DeltaChange::Insert:
            o.insert(QStringLiteral("kind"), QStringLiteral("insert"));
            o.insert(QStringLiteral("current"), rowToJson(fields, c.current));
            break;
        }
        jchanges.append(o);
    }
    return QJsonObject{{QStringLiteral("fields"), fieldsToJson(fields)}, {QStringLiteral("changes"), jchanges}};
}

DeltaPacket DeltaPacket::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw Error(QStringLiteral("Bad delta packet: not an object"));
    const QJsonObject o = value.toObject();
    DeltaPacket d;
    d.fields = fieldsFromJson(o.value(QLatin1String("fields")), "delta packet");
    const QJsonValue changes = o.value(QLatin1String("changes"));
    if (!changes.isArray() && !changes.isUndefined())
        throw Error(QStringLiteral("Bad delta packet: \"changes\" must be an array"));
    const QJsonArray arr = changes.toArray();
    d.changes.reserve(arr.size());
    for (const QJsonValue &cv : arr) {
        const QJsonObject co = cv.toObject();
        const QString kind = co.value(QLatin1String("kind")).toString();
        DeltaChange c;
        if (kind == QLatin1String("modify"))
            c.kind = DeltaChange::Modify;
        else if (kind == QLatin1String("delete"))
            c.kind = DeltaChange::Delete;
        else if (kind == QLatin1String("insert"))
            c.kind = DeltaChange::Insert;
        else
            throw Error(QStringLiteral("Bad delta packet: unknown change kind %1").arg(quoted(kind)));
        if (c.kind != DeltaChange::Insert)
            c.original = rowFromJson(d.fields, co.value(QLatin1String("original")), "delta packet");
        if (c.kind != DeltaChange::Delete)
            c.current = rowFromJson(d.fields, co.value(QLatin1String("current")), "delta packet");
        d.changes.append(c);
    }
    return d;
}

} // namespace kiv
