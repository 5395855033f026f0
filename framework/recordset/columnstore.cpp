/*
 * Holds a table by column: each column has a null flag per row, plus one value vector chosen by
 * its type, and texts are an offset and length into one character buffer per column. Rows are
 * appended as nulls and then filled through set, setRow or the typed setters, while value and row
 * turn the slots back into variants. Equal texts can share characters, with the row above at any
 * time and with earlier rows during a load. Characters are only ever added to a buffer, so
 * replaced texts stay in it until pick copies the wanted rows into a new store.
 */
#include "framework/recordset/columnstore.h"

#include <algorithm>

namespace kiv {

namespace {
// Distinct texts a column remembers during a load; beyond this the values repeat too rarely to be
// worth the map.
constexpr int kSeenLimit = 512;
} // namespace

// Also switches load mode off, so beginLoad has to come after reset.
void ColumnStore::reset(const QVector<FieldType> &types)
{
    m_columns.clear();
    m_columns.resize(size_t(types.size()));
    for (int i = 0; i < types.size(); ++i)
        m_columns[size_t(i)].type = types.at(i);
    m_rows = 0;
    m_loading = false;
}

void ColumnStore::clear()
{
    // The types are copied out first because reset empties m_columns before it reads its argument.
    QVector<FieldType> types;
    for (const Column &c : m_columns)
        types.append(c.type);
    reset(types);
}

// Pushes a placeholder even though the cell is null, so the flag and value vectors keep the same
// length and one row index fits both.
void ColumnStore::grow(Column &c)
{
    c.nulls.push_back(true);
    switch (c.type) {
    case FieldType::String: c.texts.emplace_back(); break;
    case FieldType::Float: c.floats.push_back(0); break;
    case FieldType::Int16:
    case FieldType::Integer:
    case FieldType::Boolean: c.ints.push_back(0); break;
    case FieldType::Date: c.days.emplace_back(); break;
    case FieldType::DateTime: c.moments.emplace_back(); break;
    }
}

void ColumnStore::reserve(int rows)
{
    const size_t n = size_t(rows);
    for (Column &c : m_columns) {
        c.nulls.reserve(n);
        switch (c.type) {
        case FieldType::String: c.texts.reserve(n); break;
        case FieldType::Float: c.floats.reserve(n); break;
        case FieldType::Int16:
        case FieldType::Integer:
        case FieldType::Boolean: c.ints.reserve(n); break;
        case FieldType::Date: c.days.reserve(n); break;
        case FieldType::DateTime: c.moments.reserve(n); break;
        }
    }
}

// Returns the index of the new row, which is the row count before the append.
int ColumnStore::appendRow()
{
    for (Column &c : m_columns)
        grow(c);
    return m_rows++;
}

int ColumnStore::appendRow(const QVector<QVariant> &values)
{
    const int r = appendRow();
    setRow(r, values);
    return r;
}

void ColumnStore::storeText(Column &c, size_t row, const QString &text)
{
    // Down a column the same text often follows itself: it shares the row above's characters.
    if (row > 0) {
        // A null cell above still has its old or empty text entry, and comparing with it is
        // harmless because its characters are still in the buffer.
        const Text above = c.texts[row - 1];
        if (above.length == quint32(text.size())
            && std::equal(text.constData(), text.constData() + text.size(),
                          reinterpret_cast<const QChar *>(c.chars.data() + above.at))) {
            c.texts[row] = above;
            return;
        }
    }
    // For Oslo, Oslo, Rome, Oslo in a load, the entries are {0,4}, {0,4}, {4,4}, {0,4} and the
    // buffer holds 8 characters. Outside a load the last Oslo is appended again as {8,4}.
    if (m_loading && !c.seenFull) {
        const auto it = c.seen.constFind(text);
        if (it != c.seen.constEnd()) {
            c.texts[row] = *it;
            return;
        }
    }
    const Text t{quint32(c.chars.size()), quint32(text.size())};
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    c.chars.insert(c.chars.end(), p, p + text.size());
    c.texts[row] = t;
    if (m_loading && !c.seenFull) {
        // The 513th distinct text ends the lookup for this column: the map is freed, and from then
        // on only the row above is checked until endLoad.
        if (c.seen.size() >= kSeenLimit) {
            c.seenFull = true;
            c.seen.clear();
        } else {
            c.seen.insert(text, t);
        }
    }
}

void ColumnStore::set(int row, int column, const QVariant &value)
{
    Column &c = m_columns[size_t(column)];
    const size_t r = size_t(row);
    // Only the flag changes; the old value stays in its slot, which is why readers must test the
    // flag first.
    if (value.isNull()) {
        c.nulls[r] = true;
        return;
    }
    c.nulls[r] = false;
    switch (c.type) {
    case FieldType::String: storeText(c, r, value.toString()); break;
    case FieldType::Float: c.floats[r] = value.toDouble(); break;
    case FieldType::Int16:
    case FieldType::Integer: c.ints[r] = value.toInt(); break;
    case FieldType::Boolean: c.ints[r] = value.toBool() ? 1 : 0; break;
    case FieldType::Date: c.days[r] = value.toDate(); break;
    case FieldType::DateTime: c.moments[r] = value.toDateTime(); break;
    }
}

// Marks the cell as not null for the typed setters. They don't check the column type: the caller
// must pick the setter that matches, since the other value vectors of the column are empty.
ColumnStore::Column &ColumnStore::present(int row, int column)
{
    Column &c = m_columns[size_t(column)];
    c.nulls[size_t(row)] = false;
    return c;
}

void ColumnStore::setText(int row, int column, const QString &value)
{
    storeText(present(row, column), size_t(row), value);
}
void ColumnStore::setNumber(int row, int column, double value) { present(row, column).floats[size_t(row)] = value; }
void ColumnStore::setInteger(int row, int column, int value) { present(row, column).ints[size_t(row)] = value; }
void ColumnStore::setDate(int row, int column, const QDate &value) { present(row, column).days[size_t(row)] = value; }

void ColumnStore::setDateTime(int row, int column, const QDateTime &value)
{
    present(row, column).moments[size_t(row)] = value;
}

QVariant ColumnStore::value(int row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    const size_t r = size_t(row);
    if (c.nulls[r])
        return QVariant();
    switch (c.type) {
    case FieldType::String: {
        const Text t = c.texts[r];
        // The QString copies the characters, so it stays valid when a later append moves the
        // buffer.
        return QString(reinterpret_cast<const QChar *>(c.chars.data() + t.at), qsizetype(t.length));
    }
    case FieldType::Float: return c.floats[r];
    case FieldType::Int16:
    case FieldType::Integer: return int(c.ints[r]);
    case FieldType::Boolean: return c.ints[r] != 0;
    case FieldType::Date: return c.days[r];
    case FieldType::DateTime: return c.moments[r];
    }
    return QVariant();
}

QVector<QVariant> ColumnStore::row(int r) const
{
    QVector<QVariant> out;
    out.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out.append(value(r, c));
    return out;
}

// Columns beyond the end of a short list become null; surplus values are ignored.
void ColumnStore::setRow(int r, const QVector<QVariant> &values)
{
    for (int c = 0; c < columnCount(); ++c)
        set(r, c, c < values.size() ? values.at(c) : QVariant());
}

// Row i of the result is rows[i], so the list sets the order and may repeat a row. Every index
// must exist in this store.
ColumnStore ColumnStore::pick(const QVector<int> &rows) const
{
    ColumnStore out;
    out.m_columns.resize(m_columns.size());
    out.m_rows = int(rows.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column &from = m_columns[i];
        Column &to = out.m_columns[i];
        to.type = from.type;
        to.nulls.reserve(size_t(rows.size()));
        for (int r : rows)
            to.nulls.push_back(from.nulls[size_t(r)]);
        switch (from.type) {
        case FieldType::String: {
            // Texts are copied into a fresh buffer, what edits left behind dropped; a text the
            // rows shared stays shared.
            QHash<quint64, Text> copied;
            to.texts.reserve(size_t(rows.size()));
            for (int r : rows) {
                const Text t = from.texts[size_t(r)];
                // Offset and length together identify a stored text: {8,4} gives 8 in the upper 32
                // bits and 4 in the lower. Equal texts stored at different offsets are therefore
                // copied separately.
                const quint64 key = (quint64(t.at) << 32) | t.length;
                auto it = copied.constFind(key);
                if (it == copied.constEnd()) {
                    it = copied.insert(key, {quint32(to.chars.size()), t.length});
                    to.chars.insert(to.chars.end(), from.chars.begin() + t.at, from.chars.begin() + t.at + t.length);
                }
                to.texts.push_back(*it);
            }
            break;
        }
        case FieldType::Float:
            for (int r : rows)
                to.floats.push_back(from.floats[size_t(r)]);
            break;
        case FieldType::Int16:
        case FieldType::Integer:
        case FieldType::Boolean:
            for (int r : rows)
                to.ints.push_back(from.ints[size_t(r)]);
            break;
        case FieldType::Date:
            for (int r : rows)
                to.days.push_back(from.days[size_t(r)]);
            break;
        case FieldType::DateTime:
            for (int r : rows)
                to.moments.push_back(from.moments[size_t(r)]);
            break;
        }
    }
    return out;
}

void ColumnStore::beginLoad() { m_loading = true; }

void ColumnStore::endLoad()
{
    m_loading = false;
    for (Column &c : m_columns) {
        // Assigning a new map releases its memory, and the next load starts remembering afresh.
        c.seen = QHash<QString, Text>();
        c.seenFull = false;
        // reserve sizes only the per-row vectors, so the character buffer has grown by appending
        // and may have spare capacity to give back.
        c.chars.shrink_to_fit();
    }
}

} // namespace kiv
