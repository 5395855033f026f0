#pragma once
// Which aircraft a leg flies and which passenger configuration applies to it. The leg's own
// configuration (CONFIGVOO) belongs to its registered aircraft (VOO); another aircraft brings
// the configuration of its prefix (CONFIGPREF), else of its equipment (CONFIGEQUI).
#include "appserver/planstore.h"

namespace kiv::appserver {

struct AircraftChoice {
    Aircraft aircraft;
    bool registered = true; // the leg's own registered aircraft
};

// The aircraft for a forecast: the given equipment and prefix when the leg's airline flies
// them at the branch, else the leg's registered one. A prefix alone brings its equipment.
AircraftChoice forecastAircraft(PlanStore &store, const Leg &leg, const QString &cdEquip, const QString &sgPrefixo);

// The classes of the configuration that applies; empty when there is none.
QVector<ClassRow> configurationOf(PlanStore &store, const Leg &leg, const AircraftChoice &choice);

bool sameAircraft(const Aircraft &a, const Aircraft &b);

} // namespace kiv::appserver
