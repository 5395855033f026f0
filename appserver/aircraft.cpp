/*
 * Settles which aircraft a forecast uses and then which class rows describe it. forecastAircraft
 * drops what the store does not confirm and marks a result equal to the registered aircraft;
 * configurationOf reads that mark to decide whether the leg's own rows are tried first.
 */
#include "appserver/aircraft.h"

namespace kiv::appserver {

bool sameAircraft(const Aircraft &a, const Aircraft &b) { return a.cdEquip == b.cdEquip && a.sgPrefixo == b.sgPrefixo; }

AircraftChoice forecastAircraft(PlanStore &store, const Leg &leg, const QString &cdEquip, const QString &sgPrefixo)
{
    const Aircraft registered = store.registeredAircraft(leg.cdFilial, leg.cdCia, leg.nrVoo);
    Aircraft given{cdEquip, sgPrefixo};
    if (!sgPrefixo.isEmpty()) {
        const std::optional<QString> equip = store.prefixEquipment(leg.cdFilial, leg.cdCia, sgPrefixo);
        if (!equip || (!cdEquip.isEmpty() && *equip != cdEquip))
            given.sgPrefixo.clear(); // not a registration of this airline's fleet of that type
        else
            given.cdEquip = *equip;
    }
    // Runs after the prefix check, so equipment brought by a prefix is tested too; a refusal drops
    // both fields and the registered aircraft is used.
    if (!given.cdEquip.isEmpty() && !store.airlineFlies(leg.cdFilial, leg.cdCia, given.cdEquip))
        given = Aircraft{};
    if ((given.cdEquip.isEmpty() && given.sgPrefixo.isEmpty()) || sameAircraft(given, registered))
        return {registered, true};
    return {given, false};
}

QVector<ClassRow> configurationOf(PlanStore &store, const Leg &leg, const AircraftChoice &choice)
{
    // A lookup that finds no rows falls through to the next, so a registered aircraft without rows
    // of its own still gets those of its prefix or equipment.
    if (choice.registered) {
        QVector<ClassRow> own = store.configVoo({leg.cdFilial, leg.cdCia, leg.nrVoo, leg.cdTrecho});
        if (!own.isEmpty())
            return own;
    }
    if (!choice.aircraft.sgPrefixo.isEmpty()) {
        QVector<ClassRow> pref = store.configPref(leg.cdFilial, leg.cdCia, choice.aircraft.sgPrefixo);
        if (!pref.isEmpty())
            return pref;
    }
    if (!choice.aircraft.cdEquip.isEmpty())
        return store.configEqui(leg.cdFilial, leg.cdCia, choice.aircraft.cdEquip);
    return {};
}

} // namespace kiv::appserver
