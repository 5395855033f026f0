#pragma once
// The flight schedule of a branch (TRECHOVOO) and the date rules of a leg:
//  - a leg operates on a take-off date when DTINIVIG <= date <= DTFIMVIG (or no end) and
//    DSDIASSEMANA has 'X' at the date's weekday, Sunday first;
//  - its take-off on that date is the date at HRDECOLVOO;
//  - its production date is the take-off date, or the day before when HRPRODVOO is later
//    than HRDECOLVOO (production starts the evening before).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kiv::appserver {

struct Leg {
    QString cdFilial, cdCia, sgCia, nrVoo, cdTrecho, idTipVoo, sgBaseOri, sgBaseDes;
    QString hrDecolVoo, hrProdVoo, dsDiasSemana;
    QDate dtIniVig, dtFimVig; // dtFimVig invalid: open-ended

    bool validTimes() const;
    bool producedTheDayBefore() const;
    bool operatesOn(const QDate &takeOffDate) const;
    QDateTime takeOffOn(const QDate &takeOffDate) const;
    QDate productionDate(const QDate &takeOffDate) const;
    // The take-off date whose production falls on the given date.
    QDate takeOffDateForProduction(const QDate &productionDate) const;
    // "AB 1234/01"
    QString text() const;
};

// "hh:nn" as a time of day; invalid for any other text.
QTime timeOfDay(const QString &hhnn);

} // namespace kiv::appserver
