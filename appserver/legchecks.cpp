/*
 * Ties the lines of a flight list to the schedule and to existing plans, and turns a mismatch into
 * a MethodFailure that the caller can show. scheduledLeg finds the leg behind a line;
 * refuseIfPlanned then takes that leg and stops when a plan exists for the take-off, asking the
 * store or a map read beforehand. The small converters give the key shapes that those reads and
 * lookups use.
 */
#include "appserver/legchecks.h"
#include "appserver/failure.h"

namespace kiv::appserver {

LegKey keyOf(const ListedLeg &l) { return {l.cdFilial, l.cdCia, l.nrVoo, l.cdTrecho}; }

WriteScope scopeOf(const QVector<ListedLeg> &legs)
{
    WriteScope scope;
    for (const ListedLeg &l : legs)
        scope.legs << keyOf(l);
    return scope;
}

namespace {
// Whether the leg takes off at the listed moment of its date. The listed time of day being the
// leg's is enough, and the common case: making the leg's moment to compare consults the
// time-zone rules.
bool takesOffAt(const Leg &leg, const QDateTime &takeOff)
{
    // decolMinutes counts from midnight: 125 is compared as 02:05.
    if (takeOff.time() == QTime(leg.decolMinutes / 60, leg.decolMinutes % 60))
        return true;
    return leg.takeOffOn(takeOff.date()) == takeOff;
}
} // namespace

Leg scheduledLeg(PlanStore &store, const ListedLeg &listed)
{
    std::optional<Leg> leg = store.leg(keyOf(listed));
    // Built on demand, so a line that passes costs no text.
    auto line = [&] { return QStringLiteral("Linha %1 da lista de vôos").arg(listed.line); };
    if (!leg)
        throw MethodFailure(QStringLiteral("%1: a filial %2 não tem na escala o vôo %3, trecho %4, da companhia %5.")
                                .arg(line(), quoted(listed.cdFilial), quoted(listed.nrVoo), quoted(listed.cdTrecho),
                                     quoted(listed.cdCia)));
    // The date is checked first, because takesOffAt can accept on the time of day alone.
    if (!leg->operatesOn(listed.takeOff.date()) || !takesOffAt(*leg, listed.takeOff))
        throw MethodFailure(
            QStringLiteral("%1: o vôo %2 não decola em %3.").arg(line(), leg->text(), dateTimeText(listed.takeOff)));
    // Returning *leg plainly would copy the leg out of the optional.
    return std::move(*leg);
}

QString alreadyPlannedText(const Leg &leg, const QDateTime &takeOff)
{
    return QStringLiteral("O vôo %1 já possui plano de vôo gerado para %2.").arg(leg.text(), dateTimeText(takeOff));
}

namespace {
// No value means no plan. Any situation other than "3", an empty one included, counts as a normal
// plan.
void refuseSituation(const std::optional<QString> &situation, const Leg &leg, const QDateTime &takeOff)
{
    if (!situation)
        return;
    if (*situation == QLatin1String("3"))
        throw MethodFailure(longMarker(QStringLiteral("Voo_Ja_Can"), leg.text()));
    throw MethodFailure(alreadyPlannedText(leg, takeOff));
}
} // namespace

void refuseIfPlanned(PlanStore &store, const Leg &leg, const QDateTime &takeOff)
{
    refuseSituation(store.planSituation({leg.cdFilial, leg.cdCia, leg.nrVoo, leg.cdTrecho}, takeOff), leg, takeOff);
}

// The map's key carries no branch, so plans must hold only those of the leg's own branch.
void refuseIfPlanned(const QHash<LegMoment, QString> &plans, const Leg &leg, const QDateTime &takeOff)
{
    const auto it = plans.constFind(LegMoment(leg.cdCia, leg.nrVoo, leg.cdTrecho, takeOff));
    refuseSituation(it == plans.constEnd() ? std::nullopt : std::optional<QString>(*it), leg, takeOff);
}

// One key per line in list order, repeats kept.
QVector<LegKey> keysOf(const QVector<ListedLeg> &legs)
{
    QVector<LegKey> keys;
    keys.reserve(legs.size());
    for (const ListedLeg &l : legs)
        keys.append(keyOf(l));
    return keys;
}

QVector<LegTakeOff> takeOffsOf(const QVector<ListedLeg> &legs)
{
    QVector<LegTakeOff> out;
    out.reserve(legs.size());
    for (const ListedLeg &l : legs)
        out.append({keyOf(l), l.takeOff});
    return out;
}

// Leaves the branch out: equal flights of two branches give the same moment.
LegMoment momentOf(const ListedLeg &listed)
{
    return LegMoment(listed.cdCia, listed.nrVoo, listed.cdTrecho, listed.takeOff);
}

void requireSameBranch(const ListedLeg &listed, const QString &cdFilial)
{
    // An exact comparison, so a difference in case or spacing also refuses the line.
    if (listed.cdFilial != cdFilial)
        throw MethodFailure(QStringLiteral("Linha %1 da lista de vôos: o vôo é da filial %2, a chamada é da filial %3.")
                                .arg(listed.line)
                                .arg(quoted(listed.cdFilial), quoted(cdFilial)));
}

} // namespace kiv::appserver
