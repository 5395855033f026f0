// The delivery of a generated plan: its issue (state "2", with the branch's next number, the
// operator and the moment) and its maintenance, closing it ("4") or reopening it ("1"). A
// reopened delivery may be issued again; the plan may be changed again while it is reopened.
#include "appserver/failure.h"
#include "appserver/planrecords.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/workerdatabase.h"
#include "framework/core/texthelpers.h"

namespace kiv::appserver {

namespace {

// Rebuilding the time from hour, minute and second drops the milliseconds: 06:45:12.789 becomes
// 06:45:12.
QDateTime wholeSeconds(const QDateTime &dt)
{
    return QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
}

QString stateText(const QString &state)
{
    if (state == QLatin1String("1"))
        return QStringLiteral("aberto");
    if (state == QLatin1String("2"))
        return QStringLiteral("emitido");
    if (state == QLatin1String("4"))
        return QStringLiteral("fechado");
    // A state without a word of its own is shown as its quoted code, so the message still tells
    // what was found.
    return quoted(state);
}

// Closes or reopens the delivery, from the state the operator read.
QJsonValue changeDelivery(CallContext &ctx, const QString &state)
{
    const PlanCall call = readPlanCall(ctx);
    const QString stateRead = ctx.text(5);
    // The checks and the write share one transaction, so the state is judged on the same plan that
    // is then changed.
    inTransaction(ctx.sql(), WriteScope{{}, {call.key}}, [&] {
        PlanRecords records(ctx.sql());
        const PlanHeader plan = requirePlan(records, call);
        if (!plan.hasDelivery)
            throw MethodFailure(QStringLiteral("O vôo %1 não tem delivery emitido.").arg(planText(plan, call)));
        // Tested before the check for an equal state. If the operator read "2" and another station
        // has closed the delivery since, closing it again reports the change, not that it is
        // already closed; that second message needs a state read that is still current.
        if (plan.idSitDel != stateRead)
            throw MethodFailure(QStringLiteral("O delivery do vôo %1 foi alterado em outra estação depois de lido "
                                               "(agora está %2); nada foi gravado. Recarregue e repita a operação.")
                                    .arg(planText(plan, call), stateText(plan.idSitDel)));
        if (plan.idSitDel == state)
            throw MethodFailure(
                QStringLiteral("O delivery do vôo %1 já está %2.").arg(planText(plan, call), stateText(state)));
        // The write is given the state read as well, and a false result is treated like the
        // mismatch above.
        if (!records.changeDeliveryState(call.key, call.dthrPlaVooPv, stateRead, state))
            throw MethodFailure(QStringLiteral("O delivery do vôo %1 foi alterado em outra estação depois de lido; "
                                               "nada foi gravado. Recarregue e repita a operação.")
                                    .arg(planText(plan, call)));
    });
    return QJsonValue::Null;
}
} // namespace

QJsonValue emiteDelivery(CallContext &ctx)
{
    const PlanCall call = readPlanCall(ctx);
    const int versionRead = ctx.integer(5);
    const QString cdOperador = Ajusta(ctx.text(6), 12);
    // The operator sent must be the one logged in, so a delivery cannot be issued in another's
    // name. This needs no database and is settled before the transaction begins.
    if (cdOperador != ctx.session().cdOperador)
        throw MethodFailure(QStringLiteral("O operador do delivery (%1) não é o operador desta sessão (%2); "
                                           "a emissão foi recusada.")
                                .arg(quoted(cdOperador), quoted(ctx.session().cdOperador)));
    const QDateTime now = wholeSeconds(QDateTime::currentDateTime());
    QJsonObject answer;
    inTransaction(ctx.sql(), WriteScope{{}, {call.key}}, [&] {
        PlanRecords records(ctx.sql());
        const PlanHeader plan = requirePlan(records, call);
        if (plan.idSitAbasPv == QLatin1String("3"))
            throw MethodFailure(QStringLiteral("O plano do vôo %1 está cancelado; não há delivery a emitir.")
                                    .arg(planText(plan, call)));
        // The number may be null, and the message then shows the state alone; with number 57 and
        // state "2" it reads "nº 57, emitido".
        if (deliveryIssued(plan))
            throw MethodFailure(
                QStringLiteral("O delivery do vôo %1 já foi emitido (%2).")
                    .arg(planText(plan, call),
                         plan.nrDelivery.isNull()
                             ? stateText(plan.idSitDel)
                             : QStringLiteral("nº %1, %2").arg(plan.nrDelivery.toInt()).arg(stateText(plan.idSitDel))));
        // The version moves: the note printed is the plan as read, and a change under way on
        // another workstation waits for this issue and then finds the plan delivered.
        if (plan.versao != versionRead || !records.advanceVersion(call.key, call.dthrPlaVooPv, versionRead))
            throw MethodFailure(planConflictText(plan, call));
        // Asked for after the other checks, so an issue refused by them takes no number from the
        // branch's sequence.
        const std::optional<int> number = records.nextDeliveryNumber(call.key.cdFilial);
        if (!number)
            throw MethodFailure(QStringLiteral("A filial %1 não tem parâmetros comerciais (PARAMCOMIS); o delivery "
                                               "não pode ser numerado.")
                                    .arg(quoted(call.key.cdFilial)));
        // hasDelivery tells a first issue from a repeated one, where a reopened delivery is
        // already on record.
        records.recordIssue(call.key, call.dthrPlaVooPv, plan.hasDelivery, *number, cdOperador, now);
        // The plan is read again because plan still holds the values from before the issue; the
        // answer must carry the new number, state and version.
        answer = planHeaderPacket(call, requirePlan(records, call));
    });
    return answer;
}

// Closing and reopening differ only in the state aimed at. The state read may be any other one,
// provided it is still current.
QJsonValue fechaDelivery(CallContext &ctx) { return changeDelivery(ctx, QStringLiteral("4")); }

QJsonValue reabreDelivery(CallContext &ctx) { return changeDelivery(ctx, QStringLiteral("1")); }

} // namespace kiv::appserver
