/*
 * Turns data packets and change packets into JSON and back, checking each incoming row and value
 * against the packet's fields. Fields are decoded first, because a row is only a list of values
 * whose meaning comes from its position among them. Rows then pass through readPacketRows or
 * rowFromJson to a RowReader, which checks each cell and hands it, typed, to a PacketRowSink;
 * VariantRows is the sink that builds QVariant rows. fromWire stops after the fields and keeps the
 * rows undecoded, while both fromJson functions decode everything. What does not fit is thrown as
 * an Error. Writing goes the other way, through rowToJson and valueToJson.
 */
#include "framework/recordset/datapacket.h"
#include "framework/core/kiverror.h"
#include "framework/core/messagetext.h"
#include "framework/protocol/wiredatetime.h"

#include <QHash>
#include <QJsonDocument>
#include <cmath>
#include <vector>

namespace kiv {

namespace {
// Distinct texts kept per column by VariantRows. The limit keeps a column of mostly different
// texts from filling a hash that would seldom give a match.
constexpr int kPoolLimit = 512;
// Making a local moment asks the C library for the time zone, a system call each time: a
// column of a day's moments (a minute each at most) is worth caching whole.
constexpr int kMomentLimit = 4096;

// The two names open the error messages, in the place of %1, so that the shared readers can say
// which kind of packet was refused.
const char *const kDataPacket = "Pacote de dados";
const char *const kDeltaPacket = "Pacote de alterações";

// The inverse of RowReader::readCell: each type is written in the JSON form that readCell accepts
// for it. A date or moment whose wire text is empty becomes null, so it is read back as a missing
// value.
QJsonValue valueToJson(FieldType type, const QVariant &value)
{
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (type) {
    case FieldType::String: return value.toString();
    case FieldType::Float: return value.toDouble();
    case FieldType::Int16:
    case FieldType::Integer: return value.toInt();
    case FieldType::Boolean: return value.toBool();
    case FieldType::Date: {
        const QString text = wire::dateText(value.toDate());
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    }
    case FieldType::DateTime: {
        const QString text = wire::dateTimeText(value.toDateTime());
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    }
    }
    return QJsonValue(QJsonValue::Null);
}

// Packets repeat the same moments down a column (the plan date, take-offs of one day): each
// distinct text is parsed once, while a column has no more than kMomentLimit of them.
class MomentCache {
public:
    // Answers the moment for a text, parsing it only when it is not already kept. The answer is
    // the same with the cache on or off; only the cost differs.
    QDateTime take(const QString &text)
    {
        if (m_off)
            return wire::dateTimeFromText(text);
        const auto it = m_seen.constFind(text);
        if (it != m_seen.constEnd())
            return *it;
        QDateTime value = wire::dateTimeFromText(text);
        // The check comes before the insert, so 4096 texts are kept and the 4097th distinct one
        // turns the cache off for good. A day has 24 x 60 = 1440 minutes, so a column of one day's
        // moments by the minute stays below the limit. Clearing frees entries that will not be
        // looked up again.
        if (m_seen.size() >= kMomentLimit) {
            m_off = true;
            m_seen.clear();
        } else {
            m_seen.insert(text, value);
        }
        return value;
    }

private:
    QHash<QString, QDateTime> m_seen;
    bool m_off = false;
};

// A plain row value seen through the checks that apply to a JSON value.
struct PlainCell {
    // A reference, not a copy: the cell must not outlive the row's vector, which is filled again
    // for the next row.
    const rpc::PlainValue &v;
    bool isNull() const { return v.kind == rpc::PlainValue::Null; }
    static bool isUndefined() { return false; }
    bool isString() const { return v.kind == rpc::PlainValue::String; }
    bool isDouble() const { return v.kind == rpc::PlainValue::Number; }
    bool isBool() const { return v.kind == rpc::PlainValue::Bool; }
    const QString &toString() const { return v.text; }
    double toDouble() const { return v.number; }
    bool toBool() const { return v.flag; }
};

// Checks rows and feeds a sink. Fields and sink are held by reference and must outlive the reader.
// One reader should serve all the rows of a packet, since the moment caches, one per column, live
// in it.
class RowReader {
public:
    RowReader(const QVector<PacketField> &fields, const char *what, PacketRowSink &sink)
        : m_fields(fields), m_what(what), m_sink(sink), m_moments(size_t(fields.size()))
    {
    }

    void read(int row, const QJsonValue &value)
    {
        // toArray gives an empty array for a value that is not one, so isArray is tested as well:
        // without it, such a value would pass as a row of a packet that has no fields.
        const QJsonArray cells = value.toArray();
        if (!value.isArray() || cells.size() != m_fields.size())
            throw Error(QStringLiteral("%1 inválido: toda linha precisa de %2 valores.")
                            .arg(QString::fromUtf8(m_what))
                            .arg(m_fields.size()));
        // The row is begun only once its length is known to be right. A bad cell can still throw
        // halfway, leaving the sink with the rows before it and part of this one.
        m_sink.beginRow(row);
        for (int c = 0; c < m_fields.size(); ++c)
            readCell(c, cells.at(c));
    }

    void read(int row, const std::vector<rpc::PlainValue> &cells)
    {
        if (qsizetype(cells.size()) != m_fields.size())
            throw Error(QStringLiteral("%1 inválido: toda linha precisa de %2 valores.")
                            .arg(QString::fromUtf8(m_what))
                            .arg(m_fields.size()));
        m_sink.beginRow(row);
        for (int c = 0; c < m_fields.size(); ++c)
            readCell(c, PlainCell{cells[size_t(c)]});
    }

private:
    Error invalid(int column) const
    {
        const PacketField &f = m_fields[column];
        return Error(QStringLiteral("Valor inválido para o campo %1 (%2) no pacote de dados.")
                         .arg(quoted(f.name), fieldTypeName(f.type)));
    }

    // A template so that JSON values and PlainCell go through the same checks. Each type accepts
    // one JSON kind with no conversion: the text "12" is refused in an Integer column, as is the
    // number 1 in a Boolean one.
    template <typename Cell>
    void readCell(int c, const Cell &v)
    {
        // Nothing is sent for a null, so the sink's beginRow must already have made every value of
        // the row null.
        if (v.isNull() || v.isUndefined())
            return;
        const FieldType type = m_fields[c].type;
        switch (type) {
        case FieldType::String:
            if (!v.isString())
                throw invalid(c);
            m_sink.text(c, v.toString());
            return;
        case FieldType::Float:
            if (!v.isDouble())
                throw invalid(c);
            m_sink.number(c, v.toDouble());
            return;
        case FieldType::Int16:
        case FieldType::Integer: {
            if (!v.isDouble())
                throw invalid(c);
            const double d = v.toDouble();
            const double lo = type == FieldType::Int16 ? -32768.0 : -2147483648.0;
            const double hi = type == FieldType::Int16 ? 32767.0 : 2147483647.0;
            // Whole numbers in range only: 3.0 passes and 3.5 does not; 40000 fits Integer but not
            // Int16. NaN fails the first test, as it differs from itself, and the infinities fail
            // the range. The test must come before int(d), because converting a double that is out
            // of range is undefined in C++.
            if (d != std::floor(d) || d < lo || d > hi)
                throw invalid(c);
            m_sink.integer(c, int(d));
            return;
        }
        case FieldType::Boolean:
            if (!v.isBool())
                throw invalid(c);
            m_sink.boolean(c, v.toBool());
            return;
        case FieldType::Date: {
            // A value that is not a string becomes an invalid date, so one test refuses both the
            // wrong kind and a text that gives no date.
            const QDate d = v.isString() ? wire::dateFromText(v.toString()) : QDate();
            if (!d.isValid())
                throw invalid(c);
            m_sink.date(c, d);
            return;
        }
        case FieldType::DateTime: {
            const QDateTime dt = v.isString() ? m_moments[size_t(c)].take(v.toString()) : QDateTime();
            if (!dt.isValid())
                throw invalid(c);
            m_sink.dateTime(c, dt);
            return;
        }
        }
        // Reached only by a type outside the cases above, as each of them returns or throws.
        throw invalid(c);
    }

    const QVector<PacketField> &m_fields;
    const char *m_what;
    PacketRowSink &m_sink;
    std::vector<MomentCache> m_moments;
};

// Rows of QVariant values. Pooled, a text repeated down a column (codes, branch, class) is
// kept once, while the column has few distinct texts.
class VariantRows final : public PacketRowSink {
public:
    // Without pooling m_pools stays empty, which is what pooledText tests before it indexes the
    // vector.
    VariantRows(int width, bool pooled) : m_width(width), m_pools(pooled ? size_t(width) : 0) {}

    QVector<QVector<QVariant>> rows;

    void beginRow(int) override { rows.append(QVector<QVariant>(m_width)); }
    void text(int column, const QString &value) override { put(column, pooledText(column, value)); }
    void number(int column, double value) override { put(column, value); }
    void integer(int column, int value) override { put(column, value); }
    void boolean(int column, bool value) override { put(column, value); }
    void date(int column, const QDate &value) override { put(column, value); }
    void dateTime(int column, const QDateTime &value) override { put(column, value); }

private:
    struct Pool {
        QHash<QString, QVariant> seen;
        bool off = false;
    };
    // Writes into the last row, so beginRow must have been called first, and column must be below
    // the width given to the constructor.
    void put(int column, QVariant value) { rows.last()[column] = std::move(value); }
    // Answers a QVariant equal to the text. On a repeat it is a copy of the first one seen, and as
    // QString shares its data between copies, a code repeated in 10000 rows keeps its characters
    // once.
    QVariant pooledText(int column, const QString &value)
    {
        if (m_pools.empty() || m_pools[size_t(column)].off)
            return value;
        Pool &pool = m_pools[size_t(column)];
        const auto it = pool.seen.constFind(value);
        if (it != pool.seen.constEnd())
            return *it;
        // The 513th distinct text finds 512 kept and turns pooling off for this column alone. Rows
        // already built keep their shared texts, since they hold their own copies of the QVariant.
        if (pool.seen.size() >= kPoolLimit) {
            pool.off = true;
            pool.seen.clear();
        } else {
            pool.seen.insert(value, value);
        }
        return value;
    }

    int m_width;
    std::vector<Pool> m_pools;
};

// Decodes a single row, for the changes of a delta. Pooling would gain nothing here, as the sink
// lives for one row only. An absent value is refused by read, so rows.first() is reached only with
// a row in place.
QVector<QVariant> rowFromJson(const QVector<PacketField> &fields, const QJsonValue &v, const char *what)
{
    VariantRows sink(int(fields.size()), false);
    RowReader(fields, what, sink).read(0, v);
    return sink.rows.first();
}

QJsonArray fieldsToJson(const QVector<PacketField> &fields)
{
    QJsonArray out;
    for (const PacketField &f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name}, {QStringLiteral("type"), fieldTypeName(f.type)}};
        // Zero stands for no size and is left out; fieldsFromJson reads an absent size back as 0.
        if (f.size > 0)
            o.insert(QStringLiteral("size"), f.size);
        out.append(o);
    }
    return out;
}

// Every field needs a name and a known type; a missing type arrives as an empty name, which
// fieldTypeFromName refuses. The order of the list is kept, since the cells of each row follow it.
QVector<PacketField> fieldsFromJson(const QJsonValue &v, const char *what)
{
    if (!v.isArray())
        throw Error(QStringLiteral("%1 inválido: \"fields\" deve ser uma lista.").arg(QString::fromUtf8(what)));
    QVector<PacketField> fields;
    const QJsonArray arr = v.toArray();
    fields.reserve(arr.size());
    for (const QJsonValue fv : arr) {
        const QJsonObject o = fv.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        if (!fv.isObject() || name.isEmpty())
            throw Error(QStringLiteral("%1 inválido: todo campo precisa de um nome.").arg(QString::fromUtf8(what)));
        PacketField f;
        f.name = name;
        f.type = fieldTypeFromName(o.value(QLatin1String("type")).toString());
        f.size = o.value(QLatin1String("size")).toInt(0);
        fields.append(f);
    }
    return fields;
}

// Writes exactly one value per field, as RowReader demands. With 4 fields, a row of 3 values gets
// a null at the end, and a row of 5 loses its last.
QJsonArray rowToJson(const QVector<PacketField> &fields, const QVector<QVariant> &row)
{
    QJsonArray out;
    for (int i = 0; i < fields.size(); ++i)
        out.append(valueToJson(fields[i].type, i < row.size() ? row[i] : QVariant()));
    return out;
}

// If two fields have names that differ only in case, the first one is found.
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
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::DateTime: return QStringLiteral("datetime");
    }
    return QString();
}

// Searches by way of fieldTypeName, so the two directions cannot disagree. The comparison is
// case-sensitive, and a new type must be added to this list as well as to the switch, or its name
// is refused on reading.
FieldType fieldTypeFromName(const QString &name)
{
    static const FieldType all[] = {FieldType::String,  FieldType::Float, FieldType::Int16,   FieldType::Integer,
                                    FieldType::Boolean, FieldType::Date,  FieldType::DateTime};
    for (FieldType t : all)
        if (fieldTypeName(t) == name)
            return t;
    throw Error(QStringLiteral("Tipo de campo %1 desconhecido no pacote de dados.").arg(quoted(name)));
}

bool fieldTypesCompatible(FieldType fieldType, FieldType packetType)
{
    auto numeric = [](FieldType t) {
        return t == FieldType::Float || t == FieldType::Int16 || t == FieldType::Integer;
    };
    // Float with Int16 is compatible, but Date with DateTime or Boolean with Integer is not.
    return fieldType == packetType || (numeric(fieldType) && numeric(packetType));
}

void readPacketRows(const QVector<PacketField> &fields, const QJsonArray &rows, PacketRowSink &sink)
{
    RowReader reader(fields, kDataPacket, sink);
    int r = 0;
    for (const QJsonValue row : rows)
        reader.read(r++, row);
}

void readPacketRows(const QVector<PacketField> &fields, const rpc::PlainRows &rows, PacketRowSink &sink)
{
    if (rows.isEmpty())
        return;
    RowReader reader(fields, kDataPacket, sink);
    // The reader works through the text one row at a time, reusing cells, so the rows are never
    // all held as JSON values.
    rpc::PlainRowsReader text(rows.json);
    std::vector<rpc::PlainValue> cells;
    for (int r = 0; text.nextRow(cells); ++r)
        reader.read(r, cells);
}

int DataPacket::fieldIndex(const QString &name) const { return indexOfName(fields, name); }

QJsonObject DataPacket::toJson() const
{
    QJsonArray jrows;
    for (const QVector<QVariant> &row : rows)
        jrows.append(rowToJson(fields, row));
    // With no decoded rows the wire array is taken whole instead of being appended value by value.
    // Rows still in wire form are written as they came, without a check against the fields.
    if (jrows.isEmpty())
        jrows = wireRows;
    else
        for (const QJsonValue row : wireRows)
            jrows.append(row);
    if (!plainRows.isEmpty())
        for (const QJsonValue row : QJsonDocument::fromJson(plainRows.json).array())
            jrows.append(row);
    return QJsonObject{{QStringLiteral("fields"), fieldsToJson(fields)}, {QStringLiteral("rows"), jrows}};
}

DataPacket DataPacket::fromWire(const QJsonValue &value)
{
    if (!value.isObject())
        throw Error(QStringLiteral("Pacote de dados inválido: não é um objeto."));
    const QJsonObject o = value.toObject();
    DataPacket p;
    p.fields = fieldsFromJson(o.value(QLatin1String("fields")), kDataPacket);
    const QJsonValue rows = o.value(QLatin1String("rows"));
    // An absent "rows" counts as no rows, which lets a packet bring them apart as plain text. An
    // explicit null is not the same as absent and is refused.
    if (!rows.isArray() && !rows.isUndefined())
        throw Error(QStringLiteral("Pacote de dados inválido: \"rows\" deve ser uma lista."));
    p.wireRows = rows.toArray();
    return p;
}

DataPacket DataPacket::fromWire(const QJsonValue &value, const rpc::PlainRows &plainRows)
{
    DataPacket p = fromWire(value);
    p.plainRows = plainRows;
    return p;
}

DataPacket DataPacket::fromJson(const QJsonValue &value)
{
    DataPacket p = fromWire(value);
    VariantRows sink(int(p.fields.size()), true);
    sink.rows.reserve(p.wireRows.size());
    readPacketRows(p.fields, p.wireRows, sink);
    p.rows = std::move(sink.rows);
    // The rows are now held decoded. Left in wireRows too, they would be counted and written
    // twice: 3 rows would give a rowCount of 6.
    p.wireRows = QJsonArray();
    return p;
}

int DeltaPacket::fieldIndex(const QString &name) const { return indexOfName(fields, name); }

QJsonObject DeltaPacket::toJson() const
{
    QJsonArray jchanges;
    for (const DeltaChange &c : changes) {
        QJsonObject o;
        // Only the sides that a kind has are written, and fromJson demands the same ones: both for
        // a modify, the original for a delete, the current for an insert.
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

// Unlike a data packet, a delta is decoded and checked in full at once. One bad change throws away
// the whole result, so a caller never gets part of the changes.
DeltaPacket DeltaPacket::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw Error(QStringLiteral("Pacote de alterações inválido: não é um objeto."));
    const QJsonObject o = value.toObject();
    DeltaPacket d;
    d.fields = fieldsFromJson(o.value(QLatin1String("fields")), kDeltaPacket);
    const QJsonValue changes = o.value(QLatin1String("changes"));
    if (!changes.isArray() && !changes.isUndefined())
        throw Error(QStringLiteral("Pacote de alterações inválido: \"changes\" deve ser uma lista."));
    const QJsonArray arr = changes.toArray();
    d.changes.reserve(arr.size());
    for (const QJsonValue cv : arr) {
        const QJsonObject co = cv.toObject();
        // A change that is not an object, or has no kind, gives an empty text here and ends in the
        // unknown kind error below.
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
        if (c.kind != DeltaChange::Insert)
            c.original = rowFromJson(d.fields, co.value(QLatin1String("original")), kDeltaPacket);
        if (c.kind != DeltaChange::Delete)
            c.current = rowFromJson(d.fields, co.value(QLatin1String("current")), kDeltaPacket);
        d.changes.append(c);
    }
    return d;
}

} // namespace kiv
