#pragma once
// The remote object Kiv21100.rdmGeraPlanVoo: its methods with their arguments in order.
// The rules each one follows are written down in docs/server-rules.md.
#include "appserver/remotemethod.h"

namespace kiv::appserver {

QVector<RemoteMethod> rdmGeraPlanVooMethods();

// The methods, by area (each in its own file).
QJsonValue getParamComis(CallContext &ctx);
PacketJson getVooDisp(CallContext &ctx);
PacketJson getVooSelec(CallContext &ctx);
PacketJson getVooProd(CallContext &ctx);
PacketJson getVooAtendidos(CallContext &ctx);

QJsonValue geraPrevPax(CallContext &ctx);
QJsonValue limpaTodaPrevPaxTemp(CallContext &ctx);
QJsonValue getPrevPaxTemp(CallContext &ctx);
QJsonValue atualizaPrefEqui(CallContext &ctx);
QJsonValue getPrevPaxTempZerada(CallContext &ctx);

QJsonValue setPrevPaxTemp(CallContext &ctx);
QJsonValue setPrevPaxTempZerada(CallContext &ctx);

QJsonValue geraPlanoVoo(CallContext &ctx);

// One generated plan: its change, its delivery issue and its delivery maintenance (the
// modules KIV01500, KIV02200 and KIV25200).
QJsonValue getPlanoVoo(CallContext &ctx);
QJsonValue getPlanoVooClasse(CallContext &ctx);
QJsonValue alteraPlanoVoo(CallContext &ctx);
QJsonValue cancelaPlanoVoo(CallContext &ctx);
QJsonValue reativaPlanoVoo(CallContext &ctx);
QJsonValue emiteDelivery(CallContext &ctx);
QJsonValue fechaDelivery(CallContext &ctx);
QJsonValue reabreDelivery(CallContext &ctx);

} // namespace kiv::appserver
