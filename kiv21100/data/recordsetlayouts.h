#pragma once
// Field layouts of the screen's eight record sets, in declared order.
#include "framework/recordset/recordset.h"
#include "kiv21100/module/kiv21100export.h"

namespace kiv21100 {

KIV21100_EXPORT void defineVooDisp(kiv::TClientDataSet &ds);
KIV21100_EXPORT void defineVooSelec(kiv::TClientDataSet &ds);
KIV21100_EXPORT void defineVooProd(kiv::TClientDataSet &ds);
KIV21100_EXPORT void defineVooAtendidos(kiv::TClientDataSet &ds);
KIV21100_EXPORT void definePrevPaxTemp(kiv::TClientDataSet &ds);
KIV21100_EXPORT void definePrevPaxTempZerada(kiv::TClientDataSet &ds);
KIV21100_EXPORT void defineParamComis(kiv::TClientDataSet &ds); // cdsParamComis and cdsParamComisAux alike

} // namespace kiv21100
