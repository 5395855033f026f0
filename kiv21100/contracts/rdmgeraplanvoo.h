#pragma once
// The remote object Kiv21100.rdmGeraPlanVoo as the screen calls it: one typed method per
// remote method, each the only place that call is made. Every result passes the host's result
// check, which raises with the server's text on a failure.
#include "framework/protocol/jsonrpc.h"
#include "framework/recordset/recordset.h"
#include "kiv21100/module/kiv21100export.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kiv {
class TNetConnection;
}

namespace kiv21100 {

// The answers of a refresh's reads, made in one request: the parameters (when they were read
// too), then the day's plans, served, available and selected flights. Each packet passes the
// result check when it is taken, so a failed read raises there exactly as its own call would.
class KIV21100_EXPORT RefreshPackets {
public:
    RefreshPackets(QList<kiv::RemoteResult> results, int tipoData) : m_results(std::move(results)), m_tipoData(tipoData)
    {
    }
    kiv::DataPacket paramComis() const { return packet(0); } // read with the parameters only
    kiv::DataPacket vooProd() const { return packet(1); }
    kiv::DataPacket vooAtendidos() const { return packet(2); }
    kiv::DataPacket vooDisp() const { return packet(3); }
    kiv::DataPacket vooSelec() const { return packet(4); }
    int tipoData() const { return m_tipoData; } // the date type the day was read for

private:
    kiv::DataPacket packet(qsizetype read) const;
    QList<kiv::RemoteResult> m_results;
    int m_tipoData = 0;
};

class KIV21100_EXPORT RdmGeraPlanVoo {
public:
    static constexpr const char *ServerName = "Kiv21100.rdmGeraPlanVoo";

    explicit RdmGeraPlanVoo(kiv::TNetConnection &connection) : m_connection(connection) {}

    kiv::DataPacket GetParamComis(const QString &filial);
    // The same method under the name the billing-period check uses.
    kiv::DataPacket getParamComis(const QString &filial);

    kiv::DataPacket GetVooProd(int tipoData, int ordena, const QString &filial, const QDateTime &data);
    kiv::DataPacket GetVooAtendidos(int tipoData, int ordena, const QString &filial, const QDateTime &data);
    kiv::DataPacket GetVooDisp(int tipoData, int ordena, const QString &filial, const QDateTime &data);
    kiv::DataPacket GetVooSelec(int tipoData, int ordena, const QString &filial, const QDateTime &data);
    // GetVooProd, GetVooAtendidos, GetVooDisp and GetVooSelec in one request, after
    // GetParamComis when withParameters.
    RefreshPackets readRefresh(bool withParameters, int tipoData, int ordena, const QString &filial,
                               const QDateTime &data);

    // kind: "1" selection, "2" history, "3" maximum, "5" average; the three fixed arguments
    // that follow the workstation's time (empty, "9", "P") are the server's and go from here.
    void GeraPrevPax(const QString &filial, const QString &forecastList, const QString &kind, const QString &equip,
                     const QString &prefix, const QDateTime &now, int days);
    void LimpaTodaPrevPaxTemp(const QString &branchList);
    // dtDecolVoo travels by reference.
    kiv::DataPacket GetPrevPaxTemp(const QString &filial, const QString &cia, const QString &voo, const QString &trecho,
                                   QDateTime &dtDecolVoo);
    void SetPrevPaxTemp(const kiv::DeltaPacket &delta);
    // equip and prefix travel by reference; the fixed "1" after them goes from here.
    void AtualizaPrefEqui(const QString &filial, const QString &branchList, QString &equip, QString &prefix, int days);
    kiv::DataPacket GetPrevPaxTempZerada(const QString &filial);
    void SetPrevPaxTempZerada(const kiv::DeltaPacket &delta);
    void GeraPlanoVoo(const QString &flightList, const QString &filial, const QString &operador, bool cancelado);

private:
    static kiv::rpc::Call paramComisCall(const char *method, const QString &filial);
    static kiv::rpc::Call dayCall(const char *method, int tipoData, int ordena, const QString &filial,
                                  const QDateTime &data);
    kiv::DataPacket packetCall(const char *method, QJsonArray params);
    kiv::DataPacket packetCall(kiv::rpc::Call call);
    kiv::TNetConnection &m_connection;
};

} // namespace kiv21100
