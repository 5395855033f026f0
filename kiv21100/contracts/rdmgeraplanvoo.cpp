/*
 * Carries the screen's requests to the remote plan object over a connection it only refers to,
 * which must outlive it. Most methods pack their arguments in the server's order and go through
 * packetCall, which makes the call and applies the result check. Methods whose arguments come back
 * changed make the call themselves, because they must read the argument array afterwards. Local
 * variables are written back only after the check has passed.
 */
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "framework/host/services.h"
#include "framework/net/netconnection.h"
#include "framework/protocol/jsonrpc.h"

#include <QJsonArray>

namespace kiv21100 {

using kiv::DataPacket;
using kiv::rpc::toWire;

// params is this function's own copy, so whatever the call writes into it is lost on return. A
// remote method that answers through its arguments cannot use this path; see GetPrevPaxTemp and
// AtualizaPrefEqui.
DataPacket RdmGeraPlanVoo::packetCall(const char *method, QJsonArray params)
{
    return kiv::CheckResultServ(m_connection.Call(QString::fromLatin1(method), params), true, 0);
}

DataPacket RdmGeraPlanVoo::GetParamComis(const QString &filial) { return packetCall("GetParamComis", {filial}); }

// The name sent differs from GetParamComis only in its first letter; keep both spellings as they
// are.
DataPacket RdmGeraPlanVoo::getParamComis(const QString &filial) { return packetCall("getParamComis", {filial}); }

// The four flight queries send the same arguments in the same order, with the date in wire form;
// only the remote name differs.
DataPacket RdmGeraPlanVoo::GetVooProd(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall("GetVooProd", {tipoData, ordena, filial, toWire(data)});
}

DataPacket RdmGeraPlanVoo::GetVooAtendidos(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall("GetVooAtendidos", {tipoData, ordena, filial, toWire(data)});
}

DataPacket RdmGeraPlanVoo::GetVooDisp(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall("GetVooDisp", {tipoData, ordena, filial, toWire(data)});
}

DataPacket RdmGeraPlanVoo::GetVooSelec(int tipoData, int ordena, const QString &filial, const QDateTime &data)
{
    return packetCall("GetVooSelec", {tipoData, ordena, filial, toWire(data)});
}

void RdmGeraPlanVoo::GeraPrevPax(const QString &filial, const QString &forecastList, const QString &kind,
                                 const QString &equip, const QString &prefix, const QDateTime &now, int days)
{
    // The server receives ten arguments by position, with the three fixed ones between the time
    // and days. The returned packet is dropped, but its result has been checked.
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
    // The array stays local so that the date the server leaves in it can be read after the call.
    QJsonArray params{filial, cia, voo, trecho, toWire(dtDecolVoo)};
    DataPacket packet = kiv::CheckResultServ(m_connection.Call(QStringLiteral("GetPrevPaxTemp"), params), true, 0);
    // Index 4 is dtDecolVoo, the fifth argument. If the returned text is no valid date, the caller
    // keeps the date it passed in.
    const QDateTime back = kiv::rpc::dateTimeFromWire(params.at(4).toString());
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
    // Indexes 2 and 3 are equip and prefix; inserting an argument before them means moving these
    // too. Both are overwritten without a test, so an answer that is not text leaves them empty.
    // If the check raises, they keep their former values.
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
