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

} // namespace kiv::appserver
