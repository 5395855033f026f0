// The equipment and prefix lookups: they list what the airline of the forecast on display has
// at its branch, and take their branch from the forecast row.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/database/adoibquery.h"
#include "framework/host/services.h"
#include "framework/widgets/btnpesquisa.h"

namespace kiv21100 {

namespace {
QString forecastBranch(const kiv::TClientDataSet &forecast)
{
    if (!forecast.Active() || forecast.IsEmpty())
        return {};
    return forecast.FieldByName(QStringLiteral("CDFILIAL"))->AsString();
}

QString rowText(const kiv::TClientDataSet &forecast, const char *field)
{
    return forecast.FieldByName(QString::fromLatin1(field))->AsString();
}

// Raises (the lookup does not open) when no selected flight has the focus.
void requireCurrentFlight(TfrmGeraPlanVoo &f)
{
    if (f.lstSelec->itemIndex() < 0)
        kiv::MensErro(f.msgPadrao->Msg(QStringLiteral("No_Voo_Selec")), true);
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

void TfrmGeraPlanVoo::btpEquipClick() { btpEquip->Pesquisa(); }

void TfrmGeraPlanVoo::btpPrefixoClick() { btpPrefixo->Pesquisa(); }

void TfrmGeraPlanVoo::btpEquipBeforePesq()
{
    requireCurrentFlight(*this);
    qryEquipCia->Close();
    qryEquipCia->ParamByName(QStringLiteral("P_CDCIAPPT")).SetAsString(rowText(*cdsPrevPaxTemp, "CDCIAPPT"));
    qryEquipCia->Open();
}

void TfrmGeraPlanVoo::btpPrefixoBeforePesq()
{
    requireCurrentFlight(*this);
    qryPrefixo->Close();
    qryPrefixo->ParamByName(QStringLiteral("P_CDCIA")).SetAsString(rowText(*cdsPrevPaxTemp, "CDCIAPPT"));
    // The prefixes of the equipment already on the row; a row without one lists none.
    qryPrefixo->ParamByName(QStringLiteral("P_CDEQUIP")).SetAsString(rowText(*cdsPrevPaxTemp, "CDEQUIPPPT"));
    qryPrefixo->Open();
}

} // namespace kiv21100
