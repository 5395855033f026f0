/*
 * Carries values between Qt variants and the SQL drivers. On the way in, toEngine() turns dates
 * into plain text and flags into 1 or 0 for every dialect but Firebird, and MomentTexts keeps the
 * last such result per column. On the way back, convertValue() goes by a declared type and
 * fromEngine() by the column's name; both trim blanks when told the column is padded, which
 * isPaddedText() can tell. The readers near the end take text apart by character position instead
 * of using Qt's format parser.
 */
#include "framework/database/sqlvalues.h"
#include "framework/database/walltime.h"

#include <QDateTime>
#include <QSqlField>

namespace kiv {

namespace {
constexpr int kFirebirdSqlText = 452; // CHAR; the low bit marks a nullable column

QDateTime parseDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QDate parseDate(const QString &text)
{
    // The cut to ten characters lets a text with a time through: "2024-03-05 10:15:00" gives
    // 2024-03-05.
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

QString rightTrimmed(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}
} // namespace

QString columnName(const QString &engineName)
{
    QString name = engineName.trimmed().toUpper();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot inside an expression is no qualifier: "t.name" becomes "NAME", but "sum(t.qty)" stays
    // whole as "SUM(T.QTY)".
    if (dot >= 0 && !name.contains(QLatin1Char('(')))
        name = name.mid(dot + 1);
    return name;
}

bool isPaddedText(Dialect dialect, const QSqlField &field)
{
    // Clearing the low bit makes 452 and 453 compare equal, so nullable and mandatory columns both
    // match.
    return dialect == Dialect::Firebird && (field.typeID() & ~1) == kFirebirdSqlText;
}

FieldType fieldTypeOf(QMetaType engineType)
{
    switch (engineType.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QDateTime: return FieldType::DateTime;
    default: return FieldType::String;
    }
}

QVariant convertValue(const QVariant &value, FieldType type, bool padded)
{
    // The null keeps a type matching the declared one, so a null Integer is still a LongLong
    // variant. Boolean has no case of its own and gets a null string.
    if (value.isNull()) {
        switch (type) {
        case FieldType::Int16:
        case FieldType::Integer: return QVariant(QMetaType(QMetaType::LongLong));
        case FieldType::Float: return QVariant(QMetaType(QMetaType::Double));
        case FieldType::Date: return QVariant(QMetaType(QMetaType::QDate));
        case FieldType::DateTime: return QVariant(QMetaType(QMetaType::QDateTime));
        default: return QVariant(QMetaType(QMetaType::QString));
        }
    }
    switch (type) {
    case FieldType::String: {
        const QString s = value.toString();
        return padded ? rightTrimmed(s) : s;
    }
    case FieldType::Int16:
    case FieldType::Integer: return value.toLongLong();
    case FieldType::Float: return value.toDouble();
    case FieldType::Boolean: return value.toBool();
    case FieldType::Date:
        if (value.typeId() == QMetaType::QString)
            return parseDate(value.toString());
        return value.toDate();
    // Text that cannot be read gives an invalid date-time here, whereas fromEngine() hands back
    // the original text.
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QString)
            return parseDateTime(value.toString());
        return value.toDateTime();
    }
    return value;
}

namespace {
// "yyyy-MM-dd", then " HH:mm:ss" when a time is given, written by hand: the writers bind
// moments by the thousand, and Qt's formatting goes through the locale for each. Years Qt
// writes otherwise (before 1 or after 9999) and invalid dates take Qt's own text.
QString engineText(const QDate &date, const QTime *time)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999 || (time && !time->isValid()))
        return time ? QDateTime(date, *time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    : date.toString(QStringLiteral("yyyy-MM-dd"));
    // The buffer starts uninitialized, so the writes below must fill it exactly: 4+1+2+1+2 = 10
    // characters for the date, and 9 more for the time.
    QString text(time ? 19 : 10, Qt::Uninitialized);
    QChar *out = text.data();
    // Fills the digits from right to left, then moves past them: put(7, 2) writes "07". Higher
    // digits that don't fit are dropped, which is why years above 9999 must not get here.
    auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
        out += digits;
    };
    auto sep = [&out](char16_t c) { *out++ = QChar(c); };
    put(date.year(), 4);
    sep(u'-');
    put(date.month(), 2);
    sep(u'-');
    put(date.day(), 2);
    if (time) {
        sep(u' ');
        put(time->hour(), 2);
        sep(u':');
        put(time->minute(), 2);
        sep(u':');
        put(time->second(), 2);
    }
    return text;
}
} // namespace

QVariant toEngine(Dialect dialect, const QVariant &value)
{
    if (value.isNull() || dialect == Dialect::Firebird)
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        // Needs a name of its own because engineText() takes its address; a null pointer there
        // means a date alone. Milliseconds are not written.
        const QTime time = moment.time();
        return engineText(moment.date(), &time);
    }
    case QMetaType::QDate: return engineText(value.toDate(), nullptr);
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    default: return value;
    }
}

QVariant fromEngine(Dialect dialect, const QString &column, const QVariant &value, bool padded)
{
    if (value.isNull())
        return value;
    if (padded)
        return rightTrimmed(value.toString());
    if (dialect == Dialect::SQLite && value.typeId() == QMetaType::QString) {
        // Must be tested before "DT", which also matches these names and would lose the time. The
        // match is case-sensitive, so the name has to come in upper case, as columnName() returns
        // it.
        if (column.startsWith(QLatin1String("DTHR"))) {
            const QDateTime dt = parseDateTime(value.toString());
            return dt.isValid() ? QVariant(dt) : value;
        }
        if (column.startsWith(QLatin1String("DT"))) {
            const QDate d = parseDate(value.toString());
            return d.isValid() ? QVariant(d) : value;
        }
    }
    return value;
}

// The caller makes sure that from + count lies within the text. A result of -1 cannot be mistaken
// for a number, since no sign is accepted.
int digitsAt(QStringView s, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

QDate dateOfEngineText(QStringView s)
{
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return QDate();
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    // QDate itself refuses impossible days, so "2023-02-30" comes out invalid.
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QDateTime dateTimeOfEngineText(QStringView s) { return wallTimeOfEngineText(s).toDateTime(); }

const QVariant &MomentTexts::of(Dialect dialect, int column, const QDateTime &moment)
{
    // The null test covers a column's first use, when an invalid moment would equal the empty
    // entry and skip the conversion. The dialect is not compared, so one object must serve a
    // single dialect. The returned reference shows the new text once another moment comes for that
    // column.
    if (m_engine.at(column).isNull() || moment != m_last.at(column)) {
        m_last[column] = moment;
        m_engine[column] = toEngine(dialect, QVariant(moment));
    }
    return m_engine.at(column);
}

} // namespace kiv
