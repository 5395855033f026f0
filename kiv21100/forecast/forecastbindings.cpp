// Event wiring of the forecast subsystem: grid, record-set events, sources, equipment change.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/database/adoibquery.h"

namespace kiv21100 {

void TfrmGeraPlanVoo::bindForecastEvents()
{
    qryEquipCia->BeforeOpen = [this](kiv::TADOIBQuery &) { qryEquipCiaBeforeOpen(); };
    qryPrefixo->BeforeOpen = [this](kiv::TADOIBQuery &) { qryPrefixoBeforeOpen(); };
}

} // namespace kiv21100
