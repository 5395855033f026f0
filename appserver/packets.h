#pragma once
// Layouts of the data packets the remote object answers, field by field as the screen's
// record sets declare them.
#include "framework/recordset/datapacket.h"

namespace kiv::appserver::packets {

kiv::DataPacket paramComis();
kiv::DataPacket vooDisp();
kiv::DataPacket vooSelec();
kiv::DataPacket vooProd();
kiv::DataPacket vooAtendidos();
kiv::DataPacket prevPaxTemp();
kiv::DataPacket prevPaxTempZerada();

// A null value of a packet field.
QVariant null();

} // namespace kiv::appserver::packets
