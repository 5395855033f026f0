/*
 * Converts record sets and their change lists between memory and JSON. Both kinds of packet carry
 * a field list, and each row is a bare array matched to it by position, so the fields are read
 * before the rows and fix their length. Writing converts values to the field's type, while reading
 * throws Error on a cell of the wrong type or range, so a failed read returns no partial packet.
 * Rows of a data packet go through one pool per column, which lets repeated texts and dates share
 * a decoded value; rows of a delta are decoded directly.
 */
#include "framework/recordset/datapacket.h"
#include "framework/core/kiverror.h"

#include <QHash>
#include <QJsonArray>
#include <cmath>
#include <vector>

namespace kiv {

namespace {
const char *const kIsoSeconds = "yyyy-MM-ddTHH:mm:ss";

QString quoted(const QString &s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// "yyyy-MM-ddTHH:mm:ss" by hand: the general date parser and formatter dominate the cost of
// large packets otherwise.
QString isoText(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The hand-written layout has room for four year digits, so other years take the general
    // formatter. An invalid date reports year 0 and goes that way too.
    if (d.year() < 1 || d.year() > 9999)
        return dt.toString(QLatin1String(kIsoSeconds));
    // 19 characters are used; no terminator is needed because fromLatin1 gets the length.
    char buf[20];
    auto put = [&](int at, int value, int digits) {
        // Digits are written from the right and padded with zeros: put(5, 7, 2) stores '7' at 6,
        // then '0' at 5.
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[at + i] = char('0' + value % 10);
    };
    put(0, d.year(), 4);
    buf[4] = '-';
    put(5, d.month(), 2);
    buf[7] = '-';
    put(8, d.day(), 2);
    buf[10] = 'T';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    return QString::fromLatin1(buf, 19);
}

// Answers an invalid QDateTime for text it does not accept and leaves the error to the caller.
// "2024-03-05T10:20:30.123" gives 10:20:30, while "2024-03-05T10:20:30Z" is refused because the
// character at index 19 is not a dot.
QDateTime isoDateTime(const QString &text)
{
    // A fraction of a second is tolerated and dropped; seconds are the wire's precision.
    if (text.size() < 19 || (text.size() > 19 && text.at(19) != QLatin1Char('.')))
        return QDateTime();
    // A '0' in the shape stands for any digit; every other character must match exactly and closes
    // the number being gathered. The five separators take k from 0 to 5, the last index of n.
    static const char shape[] = "0000-00-00T00:00:00";
    int n[6] = {0, 0, 0, 0, 0, 0};
    int k = 0;
    for (int i = 0; i < 19; ++i) {
        const QChar c = text.at(i);
        if (shape[i] == '0') {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDateTime();
            n[k] = n[k] * 10 + (c.unicode() - '0');
        } else if (c != QLatin1Char(shape[i])) {
            return QDateTime();
        } else {
            ++k;
        }
    }
    // The shape alone would let "2023-02-30T00:00:00" through; the validity test of date and time
    // rejects it.
    const QDate d(n[0], n[1], n[2]);
    const QTime t(n[3], n[4], n[5]);
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    // The text has no offset, so it is taken as local time. isoText likewise writes the date and
    // time parts as they stand.
    return QDateTime(d, t);
}

// Packets repeat the same few values down a column (codes, branch, class, plan date): decoded
// values share one copy, and dates are parsed once, while a column has few distinct values.
class ColumnPool {
public:
    // The text alone can serve as key because a pool belongs to one field and so to one type.
    // Cells that are not strings, and fields of other types, go straight to the converter, which
    // also raises the error for a mismatch.
    QVariant take(const PacketField &field, const QJsonValue &cell)
    {
        if (m_off || !cell.isString() || (field.type != FieldType::String && field.type != FieldType::DateTime))
            return packetValueFromJson(field, cell);
        const QString text = cell.toString();
        const auto it = m_seen.constFind(text);
        if (it != m_seen.constEnd())
            return *it;
        // Decoding comes before storing, so a bad date throws without entering the pool.
        QVariant value = packetValueFromJson(field, cell);
        // The 513th distinct text switches the pool off and frees its entries, so a column of
        // mostly unique values stops paying for lookups. Values already handed out are unaffected.
        if (m_seen.size() >= 512) {
            m_off = true;
            m_seen.clear();
        } else {
            m_seen.insert(text, value);
        }
        return value;
    }

private:
    QHash<QString, QVariant> m_seen;
    bool m_off = false;
};

QJsonArray fieldsToJson(const QVector<PacketField> &fields)
{
    QJsonArray out;
    for (const PacketField &f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name}, {QStringLiteral("type"), fieldTypeName(f.type)}};
        // A size of 0 is left out, and fieldsFromJson reads a missing size back as 0.
        if (f.size > 0)
            o.insert(QStringLiteral("size"), f.size);
        out.append(o);
    }
    return out;
}

QVector<PacketField> fieldsFromJson(const QJsonValue &v, const char *what)
{
    if (!v.isArray())
        throw Error(QStringLiteral("%1 inválido: \"fields\" deve ser uma lista.").arg(QLatin1String(what)));
    QVector<PacketField> fields;
    const QJsonArray arr = v.toArray();
    fields.reserve(arr.size());
    for (const QJsonValue fv : arr) {
        const QJsonObject o = fv.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        if (!fv.isObject() || name.isEmpty())
            throw Error(QStringLiteral("%1 inválido: todo campo precisa de um nome.").arg(QLatin1String(what)));
        PacketField f;
        f.name = name;
        // A missing type reads as empty text, which matches no type name, so fieldTypeFromName
        // throws.
        f.type = fieldTypeFromName(o.value(QLatin1String("type")).toString());
        f.size = o.value(QLatin1String("size")).toInt(0);
        fields.append(f);
    }
    return fields;
}

QJsonArray rowToJson(const QVector<PacketField> &fields, const QVector<QVariant> &row)
{
    QJsonArray out;
    // A row shorter than the field list is padded with nulls, because rowFromJson accepts only
    // rows of exactly the field count. Values beyond the fields are not written.
    for (int i = 0; i < fields.size(); ++i)
        out.append(packetValueToJson(fields[i].type, i < row.size() ? row[i] : QVariant()));
    return out;
}

// When pools is given it must hold one entry per field in the same order, since both are indexed
// by i. Without it each cell is decoded on its own.
QVector<QVariant> rowFromJson(const QVector<PacketField> &fields, const QJsonValue &v, const char *what,
                              std::vector<ColumnPool> *pools = nullptr)
{
    const QJsonArray arr = v.toArray();
    // Values have no names in a row, so a missing or extra one would shift the rest into wrong
    // fields: with 3 fields, 2 or 4 values throw. The array test is still needed for an empty
    // field list, as a non-array converts to an empty array.
    if (!v.isArray() || arr.size() != fields.size())
        throw Error(QStringLiteral("%1 inválido: toda linha precisa de %2 valores.")
                        .arg(QLatin1String(what))
                        .arg(fields.size()));
    QVector<QVariant> row;
    row.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const QJsonValue cell = arr.at(i);
        row.append(pools ? (*pools)[size_t(i)].take(fields[i], cell) : packetValueFromJson(fields[i], cell));
    }
    return row;
}

// The first match wins when two names differ only in case; -1 means absent.
int indexOfName(const QVector<PacketField> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

// These names are the wire format, and fieldTypeFromName compares against them, so both directions
// stay in step. Changing one makes packets already written with it unreadable.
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
    // A new FieldType must be added here as well as in fieldTypeName, or packets could be written
    // with it but not read. The comparison is case-sensitive, so "String" throws.
    static const FieldType all[] = {FieldType::String,  FieldType::Float,   FieldType::Int16,
                                    FieldType::Integer, FieldType::Boolean, FieldType::DateTime};
    for (FieldType t : all)
        if (fieldTypeName(t) == name)
            return t;
    throw Error(QStringLiteral("Tipo de campo %1 desconhecido no pacote de dados.").arg(quoted(name)));
}

// Numeric types mix freely with each other, while the rest match only themselves: Float with Int16
// is true, Boolean with Integer is false. Only types are compared, so a value may still not fit
// the narrower one.
bool fieldTypesCompatible(FieldType fieldType, FieldType packetType)
{
    auto numeric = [](FieldType t) {
        return t == FieldType::Float || t == FieldType::Int16 || t == FieldType::Integer;
    };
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
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A value that does not convert to a date is written as null, unlike a number that does
        // not convert, which becomes 0.
        return dt.isValid() ? QJsonValue(isoText(dt)) : QJsonValue(QJsonValue::Null);
    }
    }
    return QJsonValue(QJsonValue::Null);
}

QVariant packetValueFromJson(const PacketField &field, const QJsonValue &v)
{
    // Null is accepted for every field type, so this comes before the type checks that would
    // refuse it.
    if (v.isNull() || v.isUndefined())
        return QVariant();
    auto bad = [&] {
        return Error(QStringLiteral("Valor inválido para o campo %1 (%2) no pacote de dados.")
                         .arg(quoted(field.name), fieldTypeName(field.type)));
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
        // JSON numbers arrive as doubles, and converting one outside the range of int is
        // undefined, so whole value and range are checked before the cast. 3.0 is read as 3, 3.5
        // throws, and 40000 passes for Integer but throws for Int16.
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
        // A cell that is not a string converts to empty text, which isoDateTime refuses by its
        // length, so parsing ahead of the type test does not change the outcome.
        const QDateTime dt = isoDateTime(v.toString());
        if (!v.isString() || !dt.isValid())
            throw bad();
        return dt;
    }
    }
    // Reached only when type holds a value outside the enumerators.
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
        throw Error(QStringLiteral("Pacote de dados inválido: não é um objeto."));
    const QJsonObject o = value.toObject();
    DataPacket p;
    p.fields = fieldsFromJson(o.value(QLatin1String("fields")), "Pacote de dados");
    // A packet without "rows" is read as having none, but "rows" present as null or another type
    // throws.
    const QJsonValue rows = o.value(QLatin1String("rows"));
    if (!rows.isArray() && !rows.isUndefined())
        throw Error(QStringLiteral("Pacote de dados inválido: \"rows\" deve ser uma lista."));
    const QJsonArray arr = rows.toArray();
    p.rows.reserve(arr.size());
    // The pools are sized from the fields just read and live for this call, so values are not
    // shared between packets through them.
    std::vector<ColumnPool> pools(size_t(p.fields.size()));
    for (const QJsonValue r : arr)
        p.rows.append(rowFromJson(p.fields, r, "data packet", &pools));
    return p;
}

int DeltaPacket::fieldIndex(const QString &name) const { return indexOfName(fields, name); }

QJsonObject DeltaPacket::toJson() const
{
    QJsonArray jchanges;
    for (const DeltaChange &c : changes) {
        QJsonObject o;
        // Each kind carries only the row images it has, and fromJson requires the same ones: both
        // for modify, the original for delete, the current for insert.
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
        throw Error(QStringLiteral("Pacote de alterações inválido: não é um objeto."));
    const QJsonObject o = value.toObject();
    DeltaPacket d;
    d.fields = fieldsFromJson(o.value(QLatin1String("fields")), "Pacote de alterações");
    const QJsonValue changes = o.value(QLatin1String("changes"));
    // As with rows, a missing list means no changes, while a null one throws.
    if (!changes.isArray() && !changes.isUndefined())
        throw Error(QStringLiteral("Pacote de alterações inválido: \"changes\" deve ser uma lista."));
    const QJsonArray arr = changes.toArray();
    d.changes.reserve(arr.size());
    for (const QJsonValue cv : arr) {
        const QJsonObject co = cv.toObject();
        // A missing kind, or an element that is not an object, gives empty text here and ends in
        // the unknown kind error.
        const QString kind = co.value(QLatin1String("kind")).toString();
        DeltaChange c;
        if (kind == QLatin1String("modify"))
            c.kind = DeltaChange::Modify;
        else if (kind == QLatin1String("delete"))
            c.kind = DeltaChange::Delete;
        else if (kind == QLatin1String("insert"))
            c.kind = DeltaChange::Insert;
        else
            throw Error(
                QStringLiteral("Pacote de alterações inválido: tipo de alteração %1 desconhecido.").arg(quoted(kind)));
        // A modify passes this test and the next, so both images are read; the others read one and
        // leave the other list empty. A required image that is absent is not an array, so
        // rowFromJson throws.
        if (c.kind != DeltaChange::Insert)
            c.original = rowFromJson(d.fields, co.value(QLatin1String("original")), "Pacote de alterações");
        if (c.kind != DeltaChange::Delete)
            c.current = rowFromJson(d.fields, co.value(QLatin1String("current")), "Pacote de alterações");
        d.changes.append(c);
    }
    return d;
}

} // namespace kiv
