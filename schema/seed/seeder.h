#pragma once
// Demo data of the flight-plan database: a believable operation of a few branches, airlines
// and a week of flights around a day, the same for the same seed.
#include <QDate>
#include <QString>

namespace kiv {
class TDMDBGeral;
}

namespace kivseed {

struct SeedOptions {
    int flightsPerDay = 40; // about this many legs operate on each day
    int days = 7;           // the period, centred on the day (3 back, 3 ahead)
    quint32 seed = 1;
    QString demoPassword = QStringLiteral("demo");
    QDate today = QDate::currentDate();
};

struct SeedReport {
    int legs = 0;    // TRECHOVOO rows: the schedule, each leg on its days of the week
    int legDays = 0; // legs operating, summed over the days of the period
    int days = 0;
    int legsToday = 0; // legs operating on the centre day
    int plans = 0;     // PLANOVOO rows
    int planClasses = 0;
    int deliveries = 0;
};

// Creates the schema when missing, empties every table and fills them, in one transaction
// (Firebird: the schema steps commit by themselves, the data in one transaction).
SeedReport seed(kiv::TDMDBGeral &db, const SeedOptions &options);

// True when any table of the schema exists and holds a row.
bool holdsData(kiv::TDMDBGeral &db);

} // namespace kivseed
