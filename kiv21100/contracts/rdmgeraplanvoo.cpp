/*
 * Turns typed calls into JSON-RPC calls with positional arguments and sends them over one shared
 * connection. Most methods go through packetCall, which sends and checks in one step; the two with
 * by-reference arguments call the connection themselves, because they need the argument array
 * after the call. A refresh instead sends its reads as one batch, and each result is checked only
 * when its packet is taken.
 */
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "framework/host/services.h"
#include "framework/net/netconnection.h"
#include "framework/protocol/jsonrpc.h"

#include <QJsonArray>

namespace kiv21100 {

using kiv::DataPacket;
using kiv::rpc::toWire;

DataPacket RefreshPackets::packet(qsizetype read) const
{
    // Read numbers are fixed at 0 to 4, while the list holds five results or, without the
    // parameters, four. With four, skipped is 1, so vooProd (read 1) takes index 0 and vooSelec
    // (read 4) index 3. Asking for read 0 then would give index -1, so paramComis needs a refresh
    // made with the parameters.
    const qsizetype skipped = 5 - m_results.size(); // the parameters, when they were not read
    return kiv::CheckResultServ(m_results.at(read - skipped), true, 0);
}

kiv::rpc::Call RdmGeraPlanVoo::paramComisCall(const char *method, const QString &filial)
{
    return {QString::fromLatin1(method), {filial}};
}

// Shared by the single reads and the batch, so both send the same four arguments in the same
// order.
kiv::rpc::Call RdmGeraPlanVoo::dayCall(const char *method, int tipoData, int ordena, const QString &filial,
                                       const QDateTime &data)
{
    return {QString::fromLatin1(method), {tipoData, ordena, filial, toWire(data)}};
}

DataPacket RdmGeraPlanVoo::packetCall(const char *method, QJsonArray params)
{
    return packetCall({QString::fromLatin1(method), std::move(params)});
}

DataPacket RdmGeraPlanVoo::packetCall(kiv::rpc::Call call)
{
    // Anything the call writes back into the parameters stays in this local copy and is lost, so
    // methods with by-reference arguments cannot use this helper.
    return kiv::CheckResultServ(m_connection.Call(call.method, call.params), true, 0);
}

DataPacket RdmGeraPlanVoo::GetParamComis(const QString &filial)
{
    return packetCall(paramComisCall("GetParamComis", filial));
}

DataPacket RdmGeraPlanVoo::getParamComis(const QString &filial)
{
    // Differs from GetParamComis only in the case of the first letter of the method name sent.
    return packetCall(paramComisCall("getParamComis", filial));
}

DataPacket RdmGeraPlanVoo::GetVooProd(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall(dayCall("GetVooProd", tipoData, ordena, filial, data));
}

DataPacket RdmGeraPlanVoo::GetVooAtendidos(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall(dayCall("GetVooAtendidos", tipoData, ordena, filial, data));
}

DataPacket RdmGeraPlanVoo::GetVooDisp(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall(dayCall("GetVooDisp", tipoData, ordena, filial, data));
}

DataPacket RdmGeraPlanVoo::GetVooSelec(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall(dayCall("GetVooSelec", tipoData, ordena, filial, data));
}

RefreshPackets RdmGeraPlanVoo::readRefresh(bool withParameters, int tipoData, int ordena, const QString &filial,
                                           const QDateTime &data)
{
    QList<kiv::rpc::Call> reads;
    if (withParameters)
        reads << paramComisCall("GetParamComis", filial);
    // The order is a contract with RefreshPackets, which finds each answer by position: reordering
    // or inserting a name here would hand out the wrong packet.
    for (const char *method : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
        reads << dayCall(method, tipoData, ordena, filial, data);
    return RefreshPackets(m_connection.CallBatch(reads), tipoData);
}

void RdmGeraPlanVoo::GeraPrevPax(const QString &filial, const QString &forecastList, const QString &kind,
                                 const QString &equip, const QString &prefix, const QDateTime &now, int days)
{
    // The returned packet is dropped, but a failed call still raises from the result check, as in
    // the other void methods.
    packetCall("GeraPrevPax", {filial, forecastList, kind, equip, prefix, toWire(now), QString(), QStringLiteral("9"),
                               QStringLiteral("P"), days});
}

void RdmGeraPlanVoo::LimpaTodaPrevPaxTemp(const QString &branchList)
{
    packetCall("LimpaTodaPrevPaxTemp", {branchList});
}

DataPacket RdmGeraPlanVoo::GetPrevPaxTemp(const QString &filial, const QString &cia, const QString &voo,
                                          const QString &trecho, QDateTime &dtDecolVoo)
{
    // A named array, because the connection updates it in place: element 4 carries the date out
    // and is read again after the call.
    QJsonArray params{filial, cia, voo, trecho, toWire(dtDecolVoo)};
    DataPacket packet = kiv::CheckResultServ(m_connection.Call(QStringLiteral("GetPrevPaxTemp"), params), true, 0);
    const QDateTime back = kiv::rpc::dateTimeFromWire(params.at(4).toString());
    // An answer without a readable date leaves the caller's value as it was.
    if (back.isValid())
        dtDecolVoo = back;
    return packet;
}

void RdmGeraPlanVoo::SetPrevPaxTemp(const kiv::DeltaPacket &delta) { packetCall("SetPrevPaxTemp", {delta.toJson()}); }

void RdmGeraPlanVoo::AtualizaPrefEqui(const QString &filial, const QString &branchList, QString &equip, QString &prefix,
                                      int days)
{
    QJsonArray params{filial, branchList, equip, prefix, QStringLiteral("1"), days};
    kiv::CheckResultServ(m_connection.Call(QStringLiteral("AtualizaPrefEqui"), params), true, 0);
    // Positions 2 and 3 are equip and prefix in the array above, so a change to its order must be
    // repeated here. If the check raises, both keep their old values; otherwise they are
    // overwritten unconditionally, and an element that is not a string becomes empty text.
    equip = params.at(2).toString();
    prefix = params.at(3).toString();
}

DataPacket RdmGeraPlanVoo::GetPrevPaxTempZerada(const QString &filial)
{
    return packetCall("GetPrevPaxTempZerada", {filial});
}

void RdmGeraPlanVoo::SetPrevPaxTempZerada(const kiv::DeltaPacket &delta)
{
    packetCall("SetPrevPaxTempZerada", {delta.toJson()});
}

void RdmGeraPlanVoo::GeraPlanoVoo(const QString &flightList, const QString &filial, const QString &operador,
                                  bool cancelado)
{
    packetCall("GeraPlanoVoo", {flightList, filial, operador, cancelado});
}

} // namespace kiv21100
