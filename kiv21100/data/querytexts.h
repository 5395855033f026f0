#pragma once
// The screen's direct database queries: each routine gives a query its texts, line by line as
// the form holds them, and its declared fields. Parameters are set by the query's users.
#include "framework/database/adoibquery.h"
#include "kiv21100/module/kiv21100export.h"

namespace kiv21100 {

KIV21100_EXPORT void setupQryFilial(kiv::TADOIBQuery &q);     // branches; "" in P_CDFILIAL lists all
KIV21100_EXPORT void setupQryEquipCia(kiv::TADOIBQuery &q);   // equipment of an airline at a branch
KIV21100_EXPORT void setupQryPrefixo(kiv::TADOIBQuery &q);    // prefixes of an equipment of an airline at a branch
KIV21100_EXPORT void setupQryCiafili(kiv::TADOIBQuery &q);    // breakdown flag of an airline at a branch
KIV21100_EXPORT void setupQryConfigVoo(kiv::TADOIBQuery &q);  // capacity of a class on a flight leg
KIV21100_EXPORT void setupQryVerifVoo(kiv::TADOIBQuery &q);   // registered equipment and prefix of a flight
KIV21100_EXPORT void setupQryConfigPref(kiv::TADOIBQuery &q); // capacity of a class on a prefix
KIV21100_EXPORT void setupQryConfigEqui(kiv::TADOIBQuery &q); // capacity of a class on an equipment
KIV21100_EXPORT void setupQryOperador(kiv::TADOIBQuery &q);   // operators of a group; "T" in P_TCDOPERADOR lists all

} // namespace kiv21100
