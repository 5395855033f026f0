#pragma once
// Field layouts of the screen's eight record sets, in declared order.
#include "framework/recordset/recordset.h"

namespace kiv21100 {

void defineVooDisp(kiv::TClientDataSet &ds);
void defineVooSelec(kiv::TClientDataSet &ds);
void defineVooProd(kiv::TClientDataSet &ds);
void defineVooAtendidos(kiv::TClientDataSet &ds);
void definePrevPaxTemp(kiv::TClientDataSet &ds);
void definePrevPaxTempZerada(kiv::TClientDataSet &ds);
void defineParamComis(kiv::TClientDataSet &ds); // cdsParamComis and cdsParamComisAux alike

} // namespace kiv21100
