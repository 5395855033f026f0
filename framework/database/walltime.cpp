/*
 * Converts between engine text, zone-free wall times and local QDateTime values; an invalid date
 * stands for "no value" throughout.
 */
#include "framework/database/walltime.h"
#include "framework/database/sqlvalues.h"

namespace kiv {

WallTime wallTimeOfEngineText(QStringView s)
{
    const QDate d = dateOfEngineText(s);
    if (!d.isValid())
        return {};
    if (s.size() == 10)
        return {d, 0};
    // Whatever follows the nineteenth character, such as a fraction of a second, is ignored.
    if (s.size() < 19 || (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')) || s.at(13) != QLatin1Char(':')
        || s.at(16) != QLatin1Char(':'))
        return {};
    const int h = digitsAt(s, 11, 2), m = digitsAt(s, 14, 2), sec = digitsAt(s, 17, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return {};
    return {d, h * 3600 + m * 60 + sec};
}

QDateTime WallTime::toDateTime() const
{
    if (!date.isValid())
        return QDateTime();
    // Where a clock change skips midnight, startOfDay() gives the day's first existing moment.
    if (secondsOfDay == 0)
        return date.startOfDay();
    return QDateTime(date, QTime(0, 0).addSecs(secondsOfDay));
}

WallTime WallTime::of(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    return {moment.date(), moment.time().msecsSinceStartOfDay() / 1000};
}

} // namespace kiv
