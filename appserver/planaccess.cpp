// What every method on one generated plan does first: read the plan it names, check the
// operator's access to the module that calls it, and word its refusals.
#include "appserver/failure.h"
#include "appserver/planrecords.h"
#include "appserver/remotemethod.h"

namespace kiv::appserver {

// The first five arguments of a plan method name the plan: branch, airline, flight and leg as
// texts 0 to 3, then the plan's moment as date 4. The branch is checked before the rest is read.
// Arguments particular to one method start at 5.
PlanCall readPlanCall(CallContext &ctx)
{
    const QString cdFilial = ctx.text(0);
    ctx.requireBranch(cdFilial);
    return {{cdFilial, ctx.text(1), ctx.text(2), ctx.text(3)}, ctx.date(4)};
}

// Holding one of the modules is enough. The operator is the session's, not an argument's, and an
// empty module list refuses everybody.
void requireModuleAccess(CallContext &ctx, const QStringList &modules)
{
    PlanRecords records(ctx.sql());
    if (!records.mayUseAny(ctx.session().cdOperador, modules))
        throw MethodFailure(QStringLiteral("O operador %1 não tem acesso ao módulo %2; a operação foi recusada.")
                                .arg(quoted(ctx.session().cdOperador), modules.join(QStringLiteral(" / "))));
}

PlanHeader requirePlan(PlanRecords &records, const PlanCall &call)
{
    const std::optional<PlanHeader> plan = records.header(call.key, call.dthrPlaVooPv);
    if (!plan)
        throw MethodFailure(QStringLiteral("Não há plano de vôo da companhia %1, vôo %2, trecho %3, em %4; "
                                           "atualize a consulta.")
                                .arg(quoted(call.key.cdCia), quoted(call.key.nrVoo), quoted(call.key.cdTrecho),
                                     dateTimeText(call.dthrPlaVooPv)));
    return *plan;
}

// The airline's short form comes from a joined row and may be empty; the message then shows the
// airline code of the call.
QString planText(const PlanHeader &plan, const PlanCall &call)
{
    const QString airline = plan.sgCia.isEmpty() ? call.key.cdCia : plan.sgCia;
    return QStringLiteral("%1 de %2")
        .arg(flightText(airline, call.key.nrVoo, call.key.cdTrecho), dateTimeText(call.dthrPlaVooPv));
}

// Without a delivery row the state says nothing, so the row's presence is tested first; with one,
// each state but "1" counts as issued.
bool deliveryIssued(const PlanHeader &plan) { return plan.hasDelivery && plan.idSitDel != QLatin1String("1"); }

QString planConflictText(const PlanHeader &plan, const PlanCall &call)
{
    return QStringLiteral("O plano do vôo %1 foi alterado em outra estação depois de lido; nada foi gravado. "
                          "Recarregue o plano e repita a operação.")
        .arg(planText(plan, call));
}

} // namespace kiv::appserver
