/*
 * Turns a leg's hh:nn texts into minutes of the day and answers its date questions from them. Call
 * setTimes first: operatesOn refuses a leg without valid times, but takeOffOn and the production
 * date methods use the minutes as they are.
 */
#include "appserver/schedule.h"
#include "appserver/failure.h"
#include "framework/database/sqlvalues.h"

namespace kiv::appserver {

bool yearInRange(const QDate &date) { return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear; }

int minutesOfDay(const QString &hhnn)
{
    if (hhnn.size() != 5 || hhnn.at(2) != QLatin1Char(':'))
        return -1;
    const int h = kiv::digitsAt(hhnn, 0, 2), m = kiv::digitsAt(hhnn, 3, 2);
    // "23:59" gives 1439; "24:00" gives -1.
    return h < 0 || m < 0 || h > 23 || m > 59 ? -1 : h * 60 + m;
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
    // A missing start date rules the leg out, whereas a missing end date leaves it open-ended.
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
    // Take-off at 01:30 (90) with production at 22:00 (1320): the take-off of the 10th is produced
    // on the 9th.
    return producedTheDayBefore() ? takeOffDate.addDays(-1) : takeOffDate;
}

QDate Leg::takeOffDateForProduction(const QDate &production) const
{
    return producedTheDayBefore() ? production.addDays(1) : production;
}

QString Leg::text() const { return flightText(sgCia, nrVoo, cdTrecho); }

} // namespace kiv::appserver
