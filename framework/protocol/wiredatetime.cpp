/*
 * Converts dates and times to and from text of fixed width, character by character. Writing goes
 * through putDate and putDigits into a small buffer, with Qt's formatter taking over for years
 * outside 1 to 9999. Reading goes through readShape, which checks length, digits and separators
 * and leaves the ranges of month, day and hour to QDate and QTime.
 */
#include "framework/protocol/wiredatetime.h"

namespace kiv::wire {

namespace {
// Reads the digits of text where shape has '0' and the same character elsewhere; the numbers
// between separators land in out, in order. False on any other character.
template <int N>
bool readShape(QStringView text, const char (&shape)[N], int *out)
{
    // N counts the shape's terminating zero. out needs one place more than the shape has
    // separators: "2004-03-05" gives 2004, 3, 5.
    if (text.size() != N - 1)
        return false;
    int k = 0;
    out[0] = 0;
    for (int i = 0; i < N - 1; ++i) {
        const char16_t c = text[i].unicode();
        if (shape[i] == '0') {
            if (c < u'0' || c > u'9')
                return false;
            out[k] = out[k] * 10 + int(c - u'0');
        } else if (c != char16_t(shape[i])) {
            return false;
        } else {
            out[++k] = 0;
        }
    }
    return true;
}

// Fills from the right and pads with zeros: 5 in two digits is "05".
void putDigits(char *at, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

// Years of four digits only: others go through Qt's formatter, which knows their signs.
bool fourDigitYear(const QDate &d) { return d.year() >= 1 && d.year() <= 9999; }

void putDate(char *buf, const QDate &d)
{
    putDigits(buf, d.year(), 4);
    buf[4] = '-';
    putDigits(buf + 5, d.month(), 2);
    buf[7] = '-';
    putDigits(buf + 8, d.day(), 2);
}
} // namespace

QString dateText(const QDate &d)
{
    if (!d.isValid())
        return QString();
    if (!fourDigitYear(d))
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    char buf[10];
    putDate(buf, d);
    return QString::fromLatin1(buf, 10);
}

// out needs room for 19 characters, and no terminating zero is added. 24300 seconds give 06:45:00.
bool writeDateTime(char *out, const QDate &day, int secondsOfDay)
{
    if (!day.isValid() || !fourDigitYear(day))
        return false;
    putDate(out, day);
    out[10] = 'T';
    putDigits(out + 11, secondsOfDay / 3600, 2);
    out[13] = ':';
    putDigits(out + 14, secondsOfDay / 60 % 60, 2);
    out[16] = ':';
    putDigits(out + 17, secondsOfDay % 60, 2);
    return true;
}

QString dateTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    char buf[19];
    if (!writeDateTime(buf, dt.date(), dt.time().msecsSinceStartOfDay() / 1000))
        return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return QString::fromLatin1(buf, 19);
}

QDate dateFromText(QStringView text)
{
    int n[3];
    if (!readShape(text, "0000-00-00", n))
        return QDate();
    // 2004-02-30 has the right shape but comes back invalid, as QDate checks the day against the
    // month.
    return QDate(n[0], n[1], n[2]);
}

QTime timeFromText(QStringView text)
{
    int n[3];
    if (!readShape(text, "00:00:00", n))
        return QTime();
    return QTime(n[0], n[1], n[2]);
}

QDateTime dateTimeFromText(QStringView text)
{
    // The length is tested first, so that positions 10 and 19 exist when they are read.
    if (text.size() < 19 || text[10] != u'T' || (text.size() > 19 && text[19] != u'.'))
        return QDateTime();
    const QDate d = dateFromText(text.first(10));
    const QTime t = timeFromText(text.sliced(11, 8));
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

void keepSystemZone()
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace kiv::wire
