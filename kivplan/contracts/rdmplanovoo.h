#pragma once
// The remote methods on one generated plan as the modules call them: one typed method per
// remote method, each the only place that call is made. They belong to the application
// server's object Kiv21100.rdmGeraPlanVoo. Every result passes the host's result check, which
// raises with the server's text on a failure.
#include "kivplan/data/plankey.h"
#include "kivplan/kivplanexport.h"

#include "framework/recordset/recordset.h"

namespace kiv {
class TNetConnection;
}

namespace kivplan {

class KIVPLAN_EXPORT RdmPlanoVoo {
public:
    static constexpr const char *ServerName = "Kiv21100.rdmGeraPlanVoo";

    explicit RdmPlanoVoo(kiv::TNetConnection &connection) : m_connection(connection) {}

    kiv::DataPacket GetParamComis(const QString &filial);
    // The plans, or the served flights, of a branch's take-off day, by airline.
    kiv::DataPacket GetVooProd(const QString &filial, const QDate &day);
    kiv::DataPacket GetVooAtendidos(const QString &filial, const QDate &day);

    kiv::DataPacket GetPlanoVoo(const PlanKey &plan);
    kiv::DataPacket GetPlanoVooClasse(const PlanKey &plan);
    // versao travels by reference: the plan's version after the change.
    void AlteraPlanoVoo(const PlanKey &plan, int &versao, const kiv::DataPacket &classes);
    void CancelaPlanoVoo(const PlanKey &plan, int &versao);
    void ReativaPlanoVoo(const PlanKey &plan, int &versao);
    // The plan's header as the issue left it.
    kiv::DataPacket EmiteDelivery(const PlanKey &plan, int versao, const QString &operador);
    void FechaDelivery(const PlanKey &plan, const QString &situacaoLida);
    void ReabreDelivery(const PlanKey &plan, const QString &situacaoLida);

private:
    kiv::DataPacket call(const char *method, QJsonArray &params);
    kiv::DataPacket call(const char *method, QJsonArray &&params);
    kiv::TNetConnection &m_connection;
};

} // namespace kivplan
