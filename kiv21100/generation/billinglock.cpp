// The billing-period lock: plans dated on or before the branch's lock date belong to a closed
// billing period and are generated only with the password of an operator of the authorising
// group.
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/generation/frmconfoper.h"
#include "kiv21100/module/frmgeraplanvoo.h"

#include "framework/host/busyscope.h"
#include "framework/host/services.h"
#include "framework/widgets/dateeditplus.h"

#include <QLineEdit>

namespace kiv21100 {

bool TfrmGeraPlanVoo::Vd_PeriodoFaturamento()
{
    {
        kiv::BusyScope busy(kiv::MainForm(), 6);
        cdsParamComisAux->SetData(server().getParamComis(medFilial->text()));
    }
    const kiv::TField *lockDate = cdsParamComisAux->FieldByName(QStringLiteral("DTBLOQDEL"));
    if (kiv::EmptyString(lockDate->AsString()))
        return true;
    if (depProxData->Date() > lockDate->AsDateTime().date())
        return true;

    const QString group = cdsParamComisAux->FieldByName(QStringLiteral("CDGRUPOPALTDEL"))->AsString();
    if (group.isEmpty())
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("Periodo_bloq")), true);
    CriaConfOper(group);
    // Read before any further window message: the closed dialog is released by then.
    return frmConfOper && frmConfOper->boConfirmado;
}

} // namespace kiv21100
