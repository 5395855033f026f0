#include "appserver/schedule.h"
#include "appserver/failure.h"

namespace kiv::appserver {

namespace {
int digits(QStringView s, int from, int count)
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
} // namespace

bool yearInRange(const QDate &date)
{
    return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear;
}

int minutesOfDay(const QString &hhnn)
{
    if (hhnn.size() != 5 || hhnn.at(2) != QLatin1Char(':'))
        return -1;
    const int h = digits(hhnn, 0, 2), m = digits(hhnn, 3, 2);
    return h < 0 || m < 0 || h > 23 || m > 59 ? -1 : h * 60 + m;
}

QDate isoDate(QStringView s)
{
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return QDate();
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QDateTime isoDateTime(QStringView s)
{
    const QDate d = isoDate(s);
    if (!d.isValid() || s.size() != 19 || (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T'))
        || s.at(13) != QLatin1Char(':') || s.at(16) != QLatin1Char(':'))
        return QDateTime();
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
    const QTime t(h, mi, sec);
    return h < 0 || mi < 0 || sec < 0 || !t.isValid() ? QDateTime() : QDateTime(d, t);
}

void Leg::setTimes(const QString &hrDecol, const QString &hrProd)
{
    hrDecolVoo = hrDecol;
    hrProdVoo = hrProd;
    decolMinutes = minutesOfDay(hrDecol);
    prodMinutes = minutesOfDay(hrProd);
}

bool Leg::operatesOn(const QDate &date) const
{
    if (!date.isValid() || !validTimes() || !dtIniVig.isValid() || date < dtIniVig)
        return false;
    if (dtFimVig.isValid() && date > dtFimVig)
        return false;
    const int weekday = date.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7; the schedule: Sunday 0
    return dsDiasSemana.size() == 7 && dsDiasSemana.at(weekday).toUpper() == QLatin1Char('X');
}

QDateTime Leg::takeOffOn(const QDate &date) const
{
    return QDateTime(date, QTime(decolMinutes / 60, decolMinutes % 60));
}

QDate Leg::productionDate(const QDate &takeOffDate) const
{
    return producedTheDayBefore() ? takeOffDate.addDays(-1) : takeOffDate;
}

QDate Leg::takeOffDateForProduction(const QDate &production) const
{
    return producedTheDayBefore() ? production.addDays(1) : production;
}

QString Leg::text() const
{
    return flightText(sgCia, nrVoo, cdTrecho);
}

} // namespace kiv::appserver
