#pragma once
// How dates and moments travel, in packets and in call arguments: ISO 8601 local time to the
// second with no zone ("2004-03-05T06:45:00"), and dates alone as "2004-03-05". Written and
// read by hand: Qt's general date formatter and parser dominate the cost of large packets.
#include "framework/core/kivcoreexport.h"
#include <QDateTime>
#include <QString>
#include <QStringView>

namespace kiv::wire {

// The empty text for an invalid value.
KIVCORE_EXPORT QString dateTimeText(const QDateTime &dt);
KIVCORE_EXPORT QString dateText(const QDate &d);
// The 19 characters of a moment's text, for writers that hold a day and a time of day rather
// than a QDateTime; false, with nothing written, for an invalid day or one outside the years
// 1 to 9999.
KIVCORE_EXPORT bool writeDateTime(char *out, const QDate &day, int secondsOfDay);

// Each answers an invalid value for a text of another shape or a moment that does not exist.
// A fraction of a second after the seconds is accepted and dropped.
KIVCORE_EXPORT QDateTime dateTimeFromText(QStringView text);
KIVCORE_EXPORT QDate dateFromText(QStringView text); // exactly "yyyy-MM-dd"
KIVCORE_EXPORT QTime timeFromText(QStringView text); // exactly "HH:mm:ss"

// Every local moment made asks the C library for the zone, which without TZ reads the zone
// file again each time: a process that reads many moments names the system's zone once, at
// its start (unless TZ already says which).
KIVCORE_EXPORT void keepSystemZone();

} // namespace kiv::wire
