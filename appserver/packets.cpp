/*
 * Describes the packets' columns and writes packets as JSON text in one pass. PacketWriter's
 * constructor writes the field list and opens the rows; each value then goes through begin(),
 * which writes the bracket or comma and checks the type, and end(), which counts the column and
 * closes a full row. The two share m_column and m_rows, so values must come row by row in the
 * layout's order. finish() closes the text and hands it over, which ends the writer's use.
 */
#include "appserver/packets.h"
#include "framework/core/kiverror.h"
#include "framework/protocol/wiredatetime.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kiv::appserver::packets {

namespace {
using kiv::FieldType;
// The size goes out with the field's description; the writer checks a value's type against the
// layout, not its length.
kiv::PacketField text(const char *name, int size) { return {QString::fromLatin1(name), FieldType::String, size}; }
// Size 0 makes PacketWriter leave "size" out of the field's description.
kiv::PacketField typed(const char *name, FieldType type) { return {QString::fromLatin1(name), type, 0}; }
kiv::DataPacket layout(std::initializer_list<kiv::PacketField> fields)
{
    kiv::DataPacket p;
    for (const kiv::PacketField &f : fields)
        p.fields.append(f);
    return p;
}
} // namespace

QVariant null() { return QVariant(); }

kiv::DataPacket paramComis()
{
    // Same column order as the SELECT of PlanStore::paramComis, whose alias DTHRBLOQDEL goes out
    // here as DTBLOQDEL.
    return layout({typed("DTHRULTGERA", FieldType::DateTime), text("IDTPGERBREAK", 1), text("IDINTKIVPCP", 1),
                   typed("QTMINBREAK", FieldType::Float), typed("QTMININTBD", FieldType::Float),
                   text("CDGRUPOPALTDEL", 2), typed("DTBLOQDEL", FieldType::DateTime)});
}

kiv::DataPacket vooDisp()
{
    return layout({text("SGCIA", 5), text("CDCIA", 4), text("NRVOO", 5), text("CDTRECHO", 4), text("IDTIPVOO", 1),
                   text("SGBASEORI", 5), text("SGBASEDES", 5), text("CDFILIAL", 4), text("HRPRODVOO", 5),
                   text("HRDECOLVOO", 5), typed("DTDECOLVOO", FieldType::DateTime)});
}

kiv::DataPacket vooSelec()
{
    // The fields of vooDisp() with SGBASEDES moved to the end. Both orders hold texts at the
    // places that differ, so begin() would not notice values written in the other's order.
    return layout({text("SGCIA", 5), text("CDCIA", 4), text("NRVOO", 5), text("CDTRECHO", 4), text("IDTIPVOO", 1),
                   text("SGBASEORI", 5), text("CDFILIAL", 4), text("HRPRODVOO", 5), text("HRDECOLVOO", 5),
                   typed("DTDECOLVOO", FieldType::DateTime), text("SGBASEDES", 5)});
}

kiv::DataPacket vooProd()
{
    return layout({text("SGCIA", 5), text("NRVOO", 5), text("SGBASEORI", 5), text("SGBASEDES", 5), text("CDCIA", 4),
                   text("CDTRECHO", 4), text("IDTIPVOO", 1), typed("DTHRPLAVOOPV", FieldType::DateTime),
                   text("IDSITABASPV", 1), text("HRPRODVOO", 5), text("HRDECOLVOO", 5)});
}

kiv::DataPacket vooAtendidos()
{
    // The fields of vooProd() with IDSITDEL in front and without HRPRODVOO.
    return layout({text("IDSITDEL", 1), text("SGCIA", 5), text("NRVOO", 5), text("SGBASEORI", 5), text("SGBASEDES", 5),
                   text("CDCIA", 4), text("CDTRECHO", 4), text("IDTIPVOO", 1),
                   typed("DTHRPLAVOOPV", FieldType::DateTime), text("IDSITABASPV", 1), text("HRDECOLVOO", 5)});
}

kiv::DataPacket prevPaxTemp()
{
    // Field by field the column order of PlanStore::forecastPacketRows(); a change in one needs
    // the same change in the other.
    return layout({text("ORDEM", 1), text("CDCIAPPT", 4), text("NRVOOPPT", 5), text("CDTRECHOPPT", 4),
                   text("CDCLASSEPPT", 4), typed("QTPAXSBYPPT", FieldType::Float),
                   typed("QTTOTPAXATPPT", FieldType::Float), typed("DTHRPLAPPT", FieldType::DateTime),
                   text("SGCLASSE", 5), text("DSEQUIP", 30), text("IDTPPREVPPT", 1), text("CDEQUIPPPT", 4),
                   text("SGPREFIXOPPT", 10), text("SGEQUIP", 10), text("IDTPGERPPT", 1), text("CDFILIAL", 4)});
}

kiv::DataPacket prevPaxTempZerada()
{
    // Follows the first ten columns of PlanStore::zeroForecastRows(); its eleventh, ORDEM, has no
    // field. The passengers come before the stand-by ones, the reverse of prevPaxTemp().
    return layout({text("CDCIAPPT", 4), text("SGCIA", 5), text("NRVOOPPT", 5), text("CDTRECHOPPT", 4),
                   text("CDCLASSEPPT", 4), text("SGBASEORI", 5), text("SGBASEDES", 5), text("SGCLASSE", 5),
                   typed("QTTOTPAXATPPT", FieldType::Int16), typed("QTPAXSBYPPT", FieldType::Int16)});
}

} // namespace kiv::appserver::packets

namespace kiv::appserver {

PacketWriter::PacketWriter(const kiv::DataPacket &layout)
{
    m_out.reserve(4096);
    m_out += "{\"fields\":[";
    for (int i = 0; i < layout.fields.size(); ++i) {
        const kiv::PacketField &f = layout.fields.at(i);
        // Kept by position: begin() looks up the expected type by column number alone.
        m_types.append(f.type);
        m_out += i ? ",{\"name\":" : "{\"name\":";
        appendJsonString(f.name);
        m_out += ",\"type\":\"";
        m_out += kiv::fieldTypeName(f.type).toLatin1();
        m_out += '"';
        if (f.size > 0) {
            m_out += ",\"size\":";
            m_out += QByteArray::number(f.size);
        }
        m_out += '}';
    }
    m_out += "],\"rows\":[";
}

// Opens a value: "[" for the very first, ",[" for the first of a later row, "," inside a row. The
// separator is written before the type is checked, so a writer that raised here must be given up,
// not carried on.
void PacketWriter::begin(kiv::FieldType type)
{
    if (m_types.isEmpty())
        throw kiv::Error(QStringLiteral("A packet without fields has no values."));
    if (m_column == 0)
        m_out += m_rows ? ",[" : "[";
    else
        m_out += ',';
    const kiv::FieldType expected = m_types.at(m_column);
    // A whole number or a double fits any of the three numeric column types; the other types must
    // match exactly.
    const bool numeric = type == kiv::FieldType::Float || type == kiv::FieldType::Integer;
    const bool fits = expected == type
                      || (numeric
                          && (expected == kiv::FieldType::Float || expected == kiv::FieldType::Int16
                              || expected == kiv::FieldType::Integer));
    if (!fits)
        throw kiv::Error(QStringLiteral("Column %1 of the packet is %2, not %3.")
                             .arg(m_column + 1)
                             .arg(kiv::fieldTypeName(expected), kiv::fieldTypeName(type)));
}

void PacketWriter::end()
{
    // After the last column the count returns to 0, which tells begin() to open a new row. m_rows
    // therefore counts complete rows only.
    if (++m_column == m_types.size()) {
        m_out += ']';
        m_column = 0;
        ++m_rows;
    }
}

void PacketWriter::appendJsonString(const QString &value)
{
    static const char hex[] = "0123456789abcdef";
    // Written in place: a UTF-16 unit takes at most six bytes ("\u00XX", or three of UTF-8).
    const qsizetype start = m_out.size();
    // Room for the worst case, cut back at the end: "AB" gets 6 * 2 + 2 = 14 bytes and keeps 4,
    // quotes included.
    const qsizetype most = start + 6 * value.size() + 2;
    // Growing to at least double keeps many small values from reallocating the whole text each
    // time.
    if (most > m_out.capacity())
        m_out.reserve(std::max(most, 2 * m_out.capacity()));
    m_out.resize(most);
    char *o = m_out.data() + start;
    *o++ = '"';
    const char16_t *p = reinterpret_cast<const char16_t *>(value.constData());
    const char16_t *const e = p + value.size();
    for (; p < e; ++p) {
        const char32_t c = *p;
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                *o++ = '\\';
                *o++ = char(c);
            } else if (c < 0x20) {
                *o++ = '\\';
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = hex[c >> 4];
                *o++ = hex[c & 15];
            } else {
                *o++ = char(c);
            }
            continue;
        }
        char32_t code = c;
        // A valid pair becomes one code point and steps p over its second half: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && p + 1 < e && p[1] >= 0xDC00 && p[1] < 0xE000)
            code = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            code = 0xFFFD; // a lone surrogate is no character
        // UTF-8 lead and middle bytes by length; the last byte is the same for each length and
        // follows the branches. U+00E9 gives C3 A9.
        if (code < 0x800) {
            *o++ = char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            *o++ = char(0xE0 | (code >> 12));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (code >> 18));
            *o++ = char(0x80 | ((code >> 12) & 0x3F));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (code & 0x3F));
    }
    *o++ = '"';
    m_out.resize(o - m_out.constData());
}

void PacketWriter::text(const QString &value)
{
    begin(kiv::FieldType::String);
    appendJsonString(value);
    end();
}

void PacketWriter::textOrNull(const QString &value)
{
    // Goes through begin() and end() like any value, so the column is counted even when it holds
    // null.
    if (value.isEmpty()) {
        begin(kiv::FieldType::String);
        m_out += "null";
        end();
    } else {
        text(value);
    }
}

void PacketWriter::number(double value)
{
    begin(kiv::FieldType::Float);
    // JSON has no infinity or NaN, so they go out as null. The shortest form still reads back as
    // the same double.
    m_out += std::isfinite(value) ? QByteArray::number(value, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
    end();
}

void PacketWriter::integer(int value)
{
    begin(kiv::FieldType::Integer);
    m_out += QByteArray::number(value);
    end();
}

void PacketWriter::dateTime(const kiv::WallTime &value)
{
    char text[19];
    // Tried before begin(): the other overload opens the value itself, and a second separator
    // would break the row.
    if (!kiv::wire::writeDateTime(text, value.date, value.secondsOfDay)) {
        dateTime(value.toDateTime());
        return;
    }
    begin(kiv::FieldType::DateTime);
    m_out += '"';
    // The buffer has no terminating zero, so the length is given.
    m_out.append(text, 19);
    m_out += '"';
    end();
}

void PacketWriter::dateTime(const QDateTime &value)
{
    begin(kiv::FieldType::DateTime);
    const QString text = kiv::wire::dateTimeText(value);
    if (text.isEmpty()) {
        m_out += "null";
    } else {
        m_out += '"';
        m_out += text.toLatin1(); // digits and separators only
        m_out += '"';
    }
    end();
}

void PacketWriter::null()
{
    // Checked here as well as in begin(), because the column's type is looked up before begin()
    // runs.
    if (m_types.isEmpty())
        throw kiv::Error(QStringLiteral("A packet without fields has no values."));
    begin(m_types.at(m_column));
    m_out += "null";
    end();
}

PacketJson PacketWriter::finish()
{
    // A column count other than 0 means a row was begun and not filled; its bracket is still open.
    if (m_column != 0)
        throw kiv::Error(
            QStringLiteral("The last row of the packet has %1 of its %2 values.").arg(m_column).arg(m_types.size()));
    m_out += "]}";
    return {std::move(m_out)};
}

} // namespace kiv::appserver
