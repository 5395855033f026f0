// The equipment and prefix lookups take their branch from the forecast row on display.
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/database/adoibquery.h"

namespace kiv21100 {

namespace {
QString forecastBranch(const kiv::TClientDataSet &forecast)
{
    if (!forecast.Active() || forecast.IsEmpty())
        return {};
    return forecast.FieldByName(QStringLiteral("CDFILIAL"))->AsString();
}
} // namespace

void TfrmGeraPlanVoo::qryEquipCiaBeforeOpen()
{
    qryEquipCia->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(forecastBranch(*cdsPrevPaxTemp));
}

void TfrmGeraPlanVoo::qryPrefixoBeforeOpen()
{
    qryPrefixo->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(forecastBranch(*cdsPrevPaxTemp));
}

} // namespace kiv21100
