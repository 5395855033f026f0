#pragma once
// The flight schedule of a branch (TRECHOVOO) and the date rules of a leg:
//  - a leg operates on a take-off date when DTINIVIG <= date <= DTFIMVIG (or no end) and
//    DSDIASSEMANA has 'X' at the date's weekday, Sunday first;
//  - its take-off on that date is the date at HRDECOLVOO;
//  - its production date is the take-off date, or the day before when HRPRODVOO is later
//    than HRDECOLVOO (production starts the evening before).
#include "framework/database/walltime.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kiv::appserver {

struct Leg {
    QString cdFilial, cdCia, sgCia, nrVoo, cdTrecho, idTipVoo, sgBaseOri, sgBaseDes;
    QString hrDecolVoo, hrProdVoo, dsDiasSemana;
    QDate dtIniVig, dtFimVig; // dtFimVig invalid: open-ended

    // The two times as minutes of the day, -1 when not "hh:nn"; set by setTimes().
    int decolMinutes = -1;
    int prodMinutes = -1;
    void setTimes(const QString &hrDecol, const QString &hrProd);

    bool validTimes() const { return decolMinutes >= 0 && prodMinutes >= 0; }
    bool producedTheDayBefore() const { return prodMinutes > decolMinutes; }
    bool operatesOn(const QDate &takeOffDate) const;
    QDateTime takeOffOn(const QDate &takeOffDate) const;
    kiv::WallTime takeOffAt(const QDate &takeOffDate) const { return {takeOffDate, decolMinutes * 60}; }
    QDate productionDate(const QDate &takeOffDate) const;
    // The take-off date whose production falls on the given date.
    QDate takeOffDateForProduction(const QDate &productionDate) const;
    // "AB 1234/01"
    QString text() const;
};

// The years a date argument may have: every engine keeps them, with room for the days a
// method reaches back (at most kMaxDays) or ahead.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 9998;
constexpr int kMaxDays = 99999;
bool yearInRange(const QDate &date);

// "hh:nn" as minutes of the day; -1 for any other text.
int minutesOfDay(const QString &hhnn);

} // namespace kiv::appserver

// Texts and dates only: a list of legs grows by moving its bytes.
Q_DECLARE_TYPEINFO(kiv::appserver::Leg, Q_RELOCATABLE_TYPE);
