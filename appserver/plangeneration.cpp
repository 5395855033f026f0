// GeraPlanoVoo: the plan of every listed leg, from its forecast, in one transaction.
#include "appserver/failure.h"
#include "appserver/legchecks.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/serverlog.h"
#include "appserver/workerdatabase.h"
#include "framework/core/texthelpers.h"

namespace kiv::appserver {

namespace {
// Refuses the first of the first `count` listed legs that has a plan for its listed take-off,
// in list order, with the sentence of a planned leg; their plans are read at once.
void refuseFirstPlanned(PlanStore &store, const QVector<LegTakeOff> &takeOffs, const QVector<Leg> &scheduled, int count)
{
    if (count == 0)
        return;
    const QHash<LegMoment, QString> plans = store.planSituationsOf(takeOffs.first(count));
    for (int i = 0; i < count; ++i)
        refuseIfPlanned(plans, scheduled.at(i), takeOffs.at(i).takeOff);
}
} // namespace

QJsonValue geraPlanoVoo(CallContext &ctx)
{
    const QString list = ctx.text(0);
    const QString cdFilial = ctx.text(1);
    const QString cdOperador = Ajusta(ctx.text(2), 12);
    const bool cancelled = ctx.boolean(3);
    if (cdOperador != ctx.session().cdOperador)
        throw MethodFailure(QStringLiteral("O operador da geração (%1) não é o operador desta sessão (%2); "
                                           "a geração foi recusada.")
                                .arg(quoted(cdOperador), quoted(ctx.session().cdOperador)));
    ctx.requireBranch(cdFilial);
    const QVector<ListedLeg> legs = parseBranchList(list);
    for (const ListedLeg &l : legs)
        requireSameBranch(l, cdFilial);

    const QDateTime generatedAt = QDateTime::currentDateTime();
    const QDateTime stamp(generatedAt.date(),
                          QTime(generatedAt.time().hour(), generatedAt.time().minute(), generatedAt.time().second()));
    const QVector<LegTakeOff> takeOffs = takeOffsOf(legs);
    QVector<Leg> scheduled;
    int attempts = 0;
    try {
        inTransaction(ctx.sql(), scopeOf(legs), [&] {
            PlanStore &store = ctx.store();
            const bool runAgain = ++attempts > 1;
            scheduled.clear();
            // What the checks need is read for the whole list at once, but the plans only when
            // a check fails: a planned leg has no forecast, and a second plan of a take-off
            // breaks the plan's key. The forecasts are read before any plan is looked for.
            // Another server's generation of a leg drops its forecast and writes its plan in
            // one commit: where each statement sees what was committed before it ran
            // (PostgreSQL), a forecast gone means its plan is seen; in Firebird's snapshot both
            // reads see the same commits. A leg planned by another server after its forecast
            // was read here breaks the key on insert, and the attempt run again answers its plan.
            store.readAhead(cdFilial, keysOf(legs), ListFacts::Schedule);
            const ForecastsForPlans read = store.forecastsForPlans(takeOffs);
            const QHash<LegMoment, ForecastForPlan> &forecasts = read.byLeg;
            // The checks that follow the plan's: its cycle, its forecast and the forecast's
            // passengers.
            auto planOf = [&](const ListedLeg &listed, const Leg &leg) {
                const auto forecast = forecasts.constFind(momentOf(listed));
                if (!store.cycleCovers(cdFilial, leg.cdCia, listed.takeOff.date()))
                    throw MethodFailure(shortMarker(QStringLiteral("Evoo_Ciclo"), leg.sgCia));
                if (forecast == forecasts.constEnd())
                    throw MethodFailure(QStringLiteral("O vôo %1 não tem previsão de passageiros para %2; "
                                                       "selecione-o antes de gerar o plano.")
                                            .arg(leg.text(), dateTimeText(listed.takeOff)));
                if (forecast->passengers == 0 && !cancelled)
                    throw MethodFailure(longMarker(QStringLiteral("Qtde_Zerad"), leg.text()));
                return NewPlan{{keyOf(listed), listed.takeOff},
                               cancelled ? QStringLiteral("3") : QStringLiteral("1"),
                               forecast->aircraft,
                               cdOperador,
                               stamp,
                               forecast->classes};
            };
            // Every leg passes its checks in list order, the plan's between the schedule's and
            // the cycle's, before the plans are written together: a check that fails answers
            // instead the first leg before it, or past its schedule the leg itself, that is
            // planned.
            QVector<NewPlan> newPlans;
            newPlans.reserve(legs.size());
            for (int i = 0; i < legs.size(); ++i) {
                try {
                    scheduled.append(scheduledLeg(store, legs.at(i)));
                } catch (const MethodFailure &) {
                    refuseFirstPlanned(store, takeOffs, scheduled, i);
                    throw;
                }
                try {
                    newPlans.append(planOf(legs.at(i), scheduled.constLast()));
                } catch (const MethodFailure &) {
                    refuseFirstPlanned(store, takeOffs, scheduled, i + 1);
                    throw;
                }
            }
            // An attempt run again may follow a plan's key taken first.
            if (runAgain)
                refuseFirstPlanned(store, takeOffs, scheduled, int(legs.size()));
            store.insertPlans(newPlans);
            store.deleteForecastsRead(read, takeOffs);
        });
    } catch (const DatabaseError &e) {
        // Another server generating the same leg at the same moment wins on the plan's key
        // (inside one server the branch's writers take turns); the loser is told which leg,
        // never the engine's constraint text. The plans are read after the rollback: on
        // PostgreSQL nothing more runs in a transaction whose statement failed.
        if (!isKeyViolation(e.text()))
            throw;
        refuseFirstPlanned(ctx.store(), takeOffs, scheduled, int(scheduled.size()));
        throw MethodFailure(QStringLiteral("Outra estação gerou ao mesmo tempo o plano de um destes vôos; nada foi "
                                           "gravado. Atualize a tela e repita a geração."));
    }
    stampLastGeneration(ctx.sql(), cdFilial, stamp);
    qCInfo(lcServer).noquote() << QStringLiteral("generation by %1 at branch %2: %3 plan(s)%4 (request %5)")
                                      .arg(cdOperador, cdFilial)
                                      .arg(legs.size())
                                      .arg(cancelled ? QStringLiteral(" as cancelled") : QString())
                                      .arg(ctx.request().requestId);
    return QJsonValue::Null;
}

} // namespace kiv::appserver
