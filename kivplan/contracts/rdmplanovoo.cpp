/*
 * Turns typed calls on a plan into positional JSON parameters and passes each through one checked
 * call. Plan methods send the five key values first and their own values after them, while the day
 * lists send two fixed zeros, the branch and the day. Methods that change the version read it back
 * from the same array once the call has succeeded.
 */
#include "kivplan/contracts/rdmplanovoo.h"

#include "framework/host/services.h"
#include "framework/net/netconnection.h"
#include "framework/protocol/jsonrpc.h"

#include <QJsonArray>

namespace kivplan {

using kiv::DataPacket;
using kiv::rpc::toWire;

namespace {
// The key takes positions 0 to 4, so the first extra value lands at position 5. The order is the
// contract with the server and must not change.
QJsonArray planArgs(const PlanKey &plan, std::initializer_list<QJsonValue> more = {})
{
    QJsonArray args{plan.filial, plan.cdCia, plan.nrVoo, plan.cdTrecho, toWire(plan.dthrPlaVooPv)};
    for (const QJsonValue &v : more)
        args.append(v);
    return args;
}

// Plans of a take-off day (date type 0), by airline (ordering 0).
QJsonArray dayArgs(const QString &filial, const QDate &day) { return {0, 0, filial, toWire(day.startOfDay())}; }
} // namespace

// The array is taken by reference because the connection may write returned values into it, which
// the version methods then read.
DataPacket RdmPlanoVoo::call(const char *method, QJsonArray &params)
{
    return kiv::CheckResultServ(m_connection.Call(QString::fromLatin1(method), params), true, 0);
}

// A named rvalue reference is an lvalue, so this reaches the overload above and does not call
// itself. It serves callers that need nothing back from the array.
DataPacket RdmPlanoVoo::call(const char *method, QJsonArray &&params) { return call(method, params); }

DataPacket RdmPlanoVoo::GetParamComis(const QString &filial) { return call("GetParamComis", QJsonArray{filial}); }

DataPacket RdmPlanoVoo::GetVooProd(const QString &filial, const QDate &day)
{
    return call("GetVooProd", dayArgs(filial, day));
}

DataPacket RdmPlanoVoo::GetVooAtendidos(const QString &filial, const QDate &day)
{
    return call("GetVooAtendidos", dayArgs(filial, day));
}

DataPacket RdmPlanoVoo::GetPlanoVoo(const PlanKey &plan) { return call("GetPlanoVoo", planArgs(plan)); }

DataPacket RdmPlanoVoo::GetPlanoVooClasse(const PlanKey &plan) { return call("GetPlanoVooClasse", planArgs(plan)); }

// The version goes in at position 5 and the classes at 6. If the result check raises, the
// assignment is skipped and the caller's versao stays as it was.
void RdmPlanoVoo::AlteraPlanoVoo(const PlanKey &plan, int &versao, const DataPacket &classes)
{
    QJsonArray params = planArgs(plan, {versao, classes.toJson()});
    call("AlteraPlanoVoo", params);
    versao = params.at(5).toInt();
}

void RdmPlanoVoo::CancelaPlanoVoo(const PlanKey &plan, int &versao)
{
    QJsonArray params = planArgs(plan, {versao});
    call("CancelaPlanoVoo", params);
    versao = params.at(5).toInt();
}

void RdmPlanoVoo::ReativaPlanoVoo(const PlanKey &plan, int &versao)
{
    QJsonArray params = planArgs(plan, {versao});
    call("ReativaPlanoVoo", params);
    versao = params.at(5).toInt();
}

// Here the version is only sent; the caller gets the new state of the plan from the returned
// packet.
DataPacket RdmPlanoVoo::EmiteDelivery(const PlanKey &plan, int versao, const QString &operador)
{
    return call("EmiteDelivery", planArgs(plan, {versao, operador}));
}

void RdmPlanoVoo::FechaDelivery(const PlanKey &plan, const QString &situacaoLida)
{
    call("FechaDelivery", planArgs(plan, {situacaoLida}));
}

// Like closing, this sends the delivery state the caller last read, and no plan version.
void RdmPlanoVoo::ReabreDelivery(const PlanKey &plan, const QString &situacaoLida)
{
    call("ReabreDelivery", planArgs(plan, {situacaoLida}));
}

} // namespace kivplan
