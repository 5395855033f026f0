/*
 * Converts between typed values, their text and what a record stores. Text entered through SetText
 * or SetAsString goes on to SetValue, where coerce turns it into the field's type (by way of
 * fromText) before it lands in the values the set hands out for writing. Reading goes the other
 * way: Value fetches a variant from the set, and the As readers or TextOf turn it into the form
 * asked for. The free functions at the top hold the shared text forms, so what TextOf writes,
 * fromText can read.
 */
#include "framework/recordset/field.h"
#include "framework/core/kiverror.h"
#include "framework/core/messagetext.h"
#include "framework/recordset/clientdataset.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace kiv {

namespace {
// Half to even, as the workstation rounds whole-number quantities.
int roundToInt(double v)
{
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2, 3.5 gives
    // 4.
    const double r = std::nearbyint(v);
    // Tested before the cast, because casting a double outside int's range is undefined. The
    // negated form also refuses NaN, for which both comparisons are false.
    if (!(r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max())))
        throw ConversionError(QStringLiteral("%1 está fora da faixa dos números inteiros.").arg(v));
    return int(r);
}

// Without group separators a number comes out as plain digits and the local decimal sign: 1234,5
// rather than 1.234,5 where the comma is decimal.
QLocale workstationLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

bool isNumericType(FieldType t) { return t == FieldType::Float || t == FieldType::Int16 || t == FieldType::Integer; }
bool isCalendarType(FieldType t) { return t == FieldType::Date || t == FieldType::DateTime; }

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
} // namespace

QString dateTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    // Midnight is shown as the bare date, which dateTimeFromText reads back as 00:00:00, so the
    // value survives the round trip.
    if (dt.time() == QTime(0, 0))
        return dateText(dt.date());
    return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QDateTime dateTimeFromText(const QString &text)
{
    const QString t = text.trimmed();
    // The first format that matches the whole text wins. Day precedes month in the slashed ones,
    // so 03/04/2024 is 3 April; the d/M forms also take 3/4/2024.
    static const char *const formats[] = {"dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm",    "dd/MM/yyyy",
                                          "d/M/yyyy H:mm:ss",    "d/M/yyyy H:mm",       "d/M/yyyy",
                                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"};
    for (const char *f : formats) {
        const QString format = QString::fromLatin1(f);
        QDateTime dt = QDateTime::fromString(t, format);
        if (!dt.isValid() && !format.contains(QLatin1Char('H')) && !format.contains(QLatin1Char('h'))) {
            const QDate d = QDate::fromString(t, format);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

QString floatText(double v)
{
    // The limit keeps the cast within qint64. Other values get up to 15 significant digits, so 0.1
    // + 0.2 shows as 0.3 (with the local decimal sign) and not with its binary tail.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return workstationLocale().toString(v, 'g', 15);
}

// A text both formats accept gets the workstation's reading. Empty text fails in both, so callers
// test for it first. On failure *out keeps its old value; a null out just tests the text.
bool floatFromText(const QString &text, double *out)
{
    bool ok = false;
    double v = workstationLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && out)
        *out = v;
    return ok;
}

int TField::DisplayWidth() const
{
    if (m_def.displayWidth > 0)
        return m_def.displayWidth;
    switch (m_def.type) {
    case FieldType::String: return m_def.size > 0 ? m_def.size : 20;
    case FieldType::Date: return 10;
    case FieldType::DateTime: return 18;
    case FieldType::Boolean: return 5;
    default: return 10;
    }
}

QVariant TField::Value() const { return m_set->activeValue(m_index); }

void TField::SetValue(const QVariant &value)
{
    QVector<QVariant> *values = m_set->writableValues();
    // During calculation the edit state and the read-only flag are not looked at, so an
    // OnCalcFields handler can fill a read-only calculated field, but writing an ordinary field
    // throws.
    if (m_set->m_calcTarget) {
        if (!m_def.calculated)
            throw Error(QStringLiteral("O campo %1 não pode ser alterado durante o cálculo de %2.")
                            .arg(quoted(m_def.name), m_set->objectName()));
    } else {
        if (!values)
            throw Error(QStringLiteral("%1 não está em edição nem em inclusão.").arg(m_set->objectName()));
        if (m_def.readOnly)
            throw Error(QStringLiteral("O campo %1 não pode ser modificado.").arg(quoted(DisplayLabel())));
    }
    (*values)[m_index] = coerce(value);
    // A value that coerce refuses has thrown by now, with the old value still in place and no
    // change announced. Writes made during calculation are not announced to the set.
    if (!m_set->m_calcTarget)
        m_set->fieldValueSet(this);
}

QVariant TField::fromText(const QString &text) const
{
    auto invalid = [&](const char *what) {
        return ConversionError(QStringLiteral("'%1' não é %2.").arg(text, QString::fromUtf8(what)));
    };
    // A string field takes the text untouched, blanks and empty text included; trimming and the
    // null rule below concern the other types.
    if (m_def.type == FieldType::String)
        return text;
    if (text.trimmed().isEmpty())
        return QVariant();
    switch (m_def.type) {
    case FieldType::String: break;
    case FieldType::Float: {
        double v = 0;
        if (!floatFromText(text, &v))
            throw invalid("um valor de ponto flutuante válido");
        return v;
    }
    case FieldType::Int16:
    case FieldType::Integer: {
        // Read as a double first, so "12.0" is taken as 12 while "12.5" is refused. NaN fails the
        // floor comparison and infinity the range test, so neither reaches the cast.
        double v = 0;
        if (!floatFromText(text, &v) || v != std::floor(v))
            throw invalid("um valor inteiro válido");
        if (m_def.type == FieldType::Int16 && (v < -32768 || v > 32767))
            throw invalid("um valor inteiro curto válido");
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw invalid("um valor inteiro válido");
        return int(v);
    }
    case FieldType::Boolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1") || t == QLatin1String("s")
            || t == QLatin1String("sim") || t == QLatin1String("yes") || t == QLatin1String("y"))
            return true;
        // "não" is a UTF-16 literal because QLatin1String would read the two UTF-8 bytes of its ã
        // as two characters and not match.
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0") || t == QLatin1String("n")
            || t == QStringLiteral("não") || t == QLatin1String("nao") || t == QLatin1String("no"))
            return false;
        throw invalid("um valor lógico válido");
    }
    case FieldType::Date: {
        // A time in the text is accepted and dropped: "05/03/2024 14:30" gives 5 March 2024.
        const QDateTime dt = dateTimeFromText(text);
        if (!dt.isValid())
            throw invalid("uma data válida");
        return dt.date();
    }
    case FieldType::DateTime: {
        const QDateTime dt = dateTimeFromText(text);
        if (!dt.isValid())
            throw invalid("uma data e hora válida");
        return dt;
    }
    }
    return QVariant();
}

QVariant TField::coerce(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const int typeId = value.typeId();
    // Text is held to stricter rules than numbers: "2.5" into an integer field throws, while the
    // double 2.5 is rounded to 2 further down. A long string is cut, not refused: size 4 turns
    // "ABCDE" into "ABCD".
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == QMetaType::QChar) {
        QVariant v = fromText(value.toString());
        if (m_def.type == FieldType::String && m_def.size > 0)
            return v.toString().left(m_def.size);
        return v;
    }
    switch (m_def.type) {
    case FieldType::String: {
        QString s;
        // Uses the same helpers as TextOf, so the string holds what a field of the source type
        // would show: 12.0 becomes "12".
        if (typeId == QMetaType::QDateTime)
            s = dateTimeText(value.toDateTime());
        else if (typeId == QMetaType::QDate)
            s = dateText(value.toDate());
        else if (typeId == QMetaType::Double || typeId == QMetaType::Float)
            s = floatText(value.toDouble());
        else if (typeId == QMetaType::Bool)
            s = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            s = value.toString();
        return m_def.size > 0 ? s.left(m_def.size) : s;
    }
    case FieldType::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || typeId == QMetaType::QDateTime || typeId == QMetaType::QDate)
            throw ConversionError(QStringLiteral("O campo %1 requer um número.").arg(quoted(m_def.name)));
        return d;
    }
    case FieldType::Int16:
    case FieldType::Integer: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || typeId == QMetaType::QDateTime || typeId == QMetaType::QDate)
            throw ConversionError(QStringLiteral("O campo %1 requer um número.").arg(quoted(m_def.name)));
        const int i = roundToInt(d);
        // Tested after rounding: 32767.4 fits as 32767, but 32767.5 becomes 32768 and is refused.
        if (m_def.type == FieldType::Int16 && (i < -32768 || i > 32767))
            throw ConversionError(QStringLiteral("%1 está fora da faixa do campo %2.").arg(i).arg(quoted(m_def.name)));
        return i;
    }
    case FieldType::Boolean:
        if (typeId == QMetaType::QDateTime || typeId == QMetaType::QDate)
            throw ConversionError(QStringLiteral("O campo %1 requer um valor lógico.").arg(quoted(m_def.name)));
        return value.toBool();
    case FieldType::Date:
        if (typeId == QMetaType::QDate)
            return value.toDate();
        if (typeId == QMetaType::QDateTime)
            return value.toDateTime().date();
        throw ConversionError(QStringLiteral("O campo %1 requer uma data.").arg(quoted(m_def.name)));
    case FieldType::DateTime:
        if (typeId == QMetaType::QDateTime)
            return value.toDateTime();
        if (typeId == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        throw ConversionError(QStringLiteral("O campo %1 requer uma data e hora.").arg(quoted(m_def.name)));
    }
    return QVariant();
}

QString TField::TextOf(const QVariant &value) const
{
    if (value.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::String: return value.toString();
    case FieldType::Float: return floatText(value.toDouble());
    case FieldType::Int16:
    case FieldType::Integer: return QString::number(value.toInt());
    case FieldType::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date: return dateText(value.toDate());
    case FieldType::DateTime: return dateTimeText(value.toDateTime());
    }
    return value.toString();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0.0;
    if (m_def.type == FieldType::String) {
        if (v.toString().trimmed().isEmpty())
            return 0.0;
        double d = 0;
        if (!floatFromText(v.toString(), &d))
            throw ConversionError(QStringLiteral("'%1' não é um valor de ponto flutuante válido.").arg(v.toString()));
        return d;
    }
    // Past this check the value is a number or a boolean; a boolean reads as 1 or 0.
    if (isCalendarType(m_def.type))
        throw ConversionError(QStringLiteral("O campo %1 não é numérico.").arg(quoted(m_def.name)));
    return v.toDouble();
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (m_def.type == FieldType::String) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        // toInt takes whole digits with an optional sign, so "12.0" raises here although text
        // entry into an integer field accepts it.
        const int i = t.toInt(&ok);
        if (!ok)
            throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(v.toString()));
        return i;
    }
    if (isCalendarType(m_def.type))
        throw ConversionError(QStringLiteral("O campo %1 não é numérico.").arg(quoted(m_def.name)));
    if (m_def.type == FieldType::Float)
        return roundToInt(v.toDouble());
    return v.toInt();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (m_def.type == FieldType::DateTime)
        return v.toDateTime();
    if (m_def.type == FieldType::Date)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (m_def.type == FieldType::String) {
        // Blank text answers an invalid QDateTime, as a null does, so callers need to test
        // isValid(); text that does not parse throws.
        if (v.toString().trimmed().isEmpty())
            return QDateTime();
        QDateTime dt = dateTimeFromText(v.toString());
        if (!dt.isValid())
            throw ConversionError(QStringLiteral("'%1' não é uma data e hora válida.").arg(v.toString()));
        return dt;
    }
    throw ConversionError(QStringLiteral("O campo %1 não é uma data.").arg(quoted(m_def.name)));
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (m_def.type == FieldType::String) {
        if (v.toString().trimmed().isEmpty())
            return false;
        // A temporary field declared Boolean lends its fromText, so the accepted words stay in one
        // list. m_def is left unchanged and nothing is read from the set.
        FieldDef def = m_def;
        def.type = FieldType::Boolean;
        return TField(m_set, def, m_index).fromText(v.toString()).toBool();
    }
    if (isNumericType(m_def.type))
        return v.toDouble() != 0.0;
    if (m_def.type == FieldType::Boolean)
        return v.toBool();
    throw ConversionError(QStringLiteral("O campo %1 não é um valor lógico.").arg(quoted(m_def.name)));
}

void TField::SetAsString(const QString &text) { SetValue(QVariant(text)); }

void TField::SetText(const QString &text)
{
    // A handler replaces the default store altogether: unless it writes the value itself, for
    // instance through SetAsString, nothing is stored. Calling SetText on this field from inside
    // it would run the handler again.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

// The set emits on the field's behalf, since TField is not a QObject and has no signals of its
// own.
void TField::FocusControl() { emit m_set->focusRequested(this); }

} // namespace kiv
