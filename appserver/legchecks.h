#pragma once
// Checks every method that acts on listed legs makes before it writes anything.
#include "appserver/flightlist.h"
#include "appserver/planstore.h"
#include "appserver/workerdatabase.h"

namespace kiv::appserver {

LegKey keyOf(const ListedLeg &listed);
// The legs a writer of these listed legs works on.
WriteScope scopeOf(const QVector<ListedLeg> &legs);

// The leg of the branch's schedule that takes off at the listed moment; raises MethodFailure
// when the schedule has no such leg or the leg does not take off then.
Leg scheduledLeg(PlanStore &store, const ListedLeg &listed);

// Raises MethodFailure when the leg already has a plan for that take-off: "Voo_Ja_Can" for a
// cancelled plan, a sentence for a normal one.
void refuseIfPlanned(PlanStore &store, const Leg &leg, const QDateTime &takeOff);
// The same, on the situations of a whole list's plans read at once.
void refuseIfPlanned(const QHash<LegMoment, QString> &plans, const Leg &leg, const QDateTime &takeOff);

QVector<LegKey> keysOf(const QVector<ListedLeg> &legs);
QVector<LegTakeOff> takeOffsOf(const QVector<ListedLeg> &legs);
LegMoment momentOf(const ListedLeg &listed);
QString alreadyPlannedText(const Leg &leg, const QDateTime &takeOff);

// Raises MethodFailure when a line of a branch list names another branch than the call.
void requireSameBranch(const ListedLeg &listed, const QString &cdFilial);

} // namespace kiv::appserver
