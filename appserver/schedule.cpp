#include "appserver/schedule.h"
#include "appserver/failure.h"

namespace kiv::appserver {

QTime timeOfDay(const QString &hhnn)
{
    if (hhnn.size() != 5)
        return QTime();
    return QTime::fromString(hhnn, QStringLiteral("HH:mm"));
}

bool Leg::validTimes() const
{
    return timeOfDay(hrDecolVoo).isValid() && timeOfDay(hrProdVoo).isValid();
}

bool Leg::producedTheDayBefore() const
{
    return timeOfDay(hrProdVoo) > timeOfDay(hrDecolVoo);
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
    return QDateTime(date, timeOfDay(hrDecolVoo));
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
