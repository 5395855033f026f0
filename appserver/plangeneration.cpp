// GeraPlanoVoo: the plan of every listed leg, from its forecast, in one transaction.
#include "appserver/failure.h"
#include "appserver/legchecks.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/serverlog.h"
#include "appserver/workerdatabase.h"
#include "framework/core/texthelpers.h"

namespace kiv::appserver {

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
    QVector<Leg> scheduled;
    try {
        inTransaction(ctx.sql(), scopeOf(legs), [&] {
            PlanStore &store = ctx.store();
            scheduled.clear();
            // What the checks need is read for the whole list at once. The forecasts are read
            // before the plans are looked for: where each statement sees what others committed
            // just before it, a forecast gone means its plan is seen.
            store.readAhead(cdFilial, keysOf(legs), ListFacts::Schedule);
            const QVector<LegTakeOff> takeOffs = takeOffsOf(legs);
            const ForecastsForPlans read = store.forecastsForPlans(takeOffs);
            const QHash<LegMoment, ForecastForPlan> &forecasts = read.byLeg;
            const QHash<LegMoment, QString> plans = store.planSituationsOf(takeOffs);
            // Every leg passes its checks, in list order, before the plans are written together.
            QVector<NewPlan> newPlans;
            newPlans.reserve(legs.size());
            for (const ListedLeg &listed : legs) {
                const Leg leg = scheduledLeg(store, listed);
                scheduled.append(leg);
                const auto forecast = forecasts.constFind(momentOf(listed));
                refuseIfPlanned(plans, leg, listed.takeOff);
                if (!store.cycleCovers(cdFilial, leg.cdCia, listed.takeOff.date()))
                    throw MethodFailure(shortMarker(QStringLiteral("Evoo_Ciclo"), leg.sgCia));
                if (forecast == forecasts.constEnd())
                    throw MethodFailure(QStringLiteral("O vôo %1 não tem previsão de passageiros para %2; "
                                                       "selecione-o antes de gerar o plano.")
                                            .arg(leg.text(), dateTimeText(listed.takeOff)));
                if (forecast->passengers == 0 && !cancelled)
                    throw MethodFailure(longMarker(QStringLiteral("Qtde_Zerad"), leg.text()));
                const NewPlan plan{{keyOf(listed), listed.takeOff},
                                   cancelled ? QStringLiteral("3") : QStringLiteral("1"),
                                   forecast->aircraft,
                                   cdOperador,
                                   stamp,
                                   forecast->classes};
                newPlans.append(plan);
            }
            store.insertPlans(newPlans);
            store.deleteForecastsRead(read, takeOffs);
        });
    } catch (const DatabaseError &e) {
        // Another server generating the same leg at the same moment wins on the plan's key
        // (inside one server the branch's writers take turns); the loser is told which leg,
        // never the engine's constraint text.
        if (!isKeyViolation(e.text()))
            throw;
        for (int i = 0; i < scheduled.size(); ++i)
            if (ctx.store().planSituation(keyOf(legs.at(i)), legs.at(i).takeOff))
                throw MethodFailure(alreadyPlannedText(scheduled.at(i), legs.at(i).takeOff));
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
