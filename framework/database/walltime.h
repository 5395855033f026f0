#pragma once
// A date and a time of day as the database keeps them, in no time zone. Readers of many rows
// take these rather than QDateTime: making a local QDateTime consults the process's time-zone
// rules under a lock every thread shares, which queues the workers behind each other.
#include "framework/core/kivcoreexport.h"
#include <QDate>
#include <QDateTime>
#include <QStringView>

namespace kiv {

struct KIVCORE_EXPORT WallTime {
    QDate date;           // invalid: no value
    int secondsOfDay = 0; // 0 .. 86399

    bool isValid() const { return date.isValid(); }
    // Minutes since the calendar's start: equal moments have equal keys, later ones larger.
    qint64 minuteKey() const { return date.toJulianDay() * 1440 + secondsOfDay / 60; }
    // The moment as a local QDateTime (invalid for no value).
    QDateTime toDateTime() const;
    static WallTime of(const QDateTime &moment); // to the second
    bool operator==(const WallTime &o) const { return date == o.date && secondsOfDay == o.secondsOfDay; }
};

// "YYYY-MM-DD HH:MM:SS" (or with a T), or the date alone at midnight; no value for any other
// text.
KIVCORE_EXPORT WallTime wallTimeOfEngineText(QStringView text);

} // namespace kiv
