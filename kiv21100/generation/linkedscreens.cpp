// The suite's modules opened on the current plan or served flight: plan change, delivery
// issue and delivery maintenance. Each receives this screen as its caller.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"

#include "framework/host/formregistry.h"
#include "framework/host/services.h"
#include "framework/widgets/dbgrid.h"

namespace kiv21100 {

namespace {
bool hasRows(const kiv::TClientDataSet &ds) { return ds.Active() && ds.RecordCount() > 0; }

// Start parameters of a module opened from here: the mode and this screen's handle, as the
// module's own entry point reads them.
void openModule(TfrmGeraPlanVoo &screen, const QString &module)
{
    kiv::LoadBPL(module, QVariantList{QStringLiteral("PROGRAMA"), kiv::FormHandles::handleOf(&screen)});
}
} // namespace

void TfrmGeraPlanVoo::sbtAltPlanVooClick()
{
    // The side-bar button takes no focus: it opens the module only while the grid holds it.
    if (focusWidget() != dbgVooProd || !hasRows(*cdsVooProd))
        return;
    openModule(*this, QStringLiteral("KIV01500"));
}

void TfrmGeraPlanVoo::sbtEmiteDeliveryClick()
{
    if (!hasRows(*cdsVooProd))
        return;
    openModule(*this, QStringLiteral("KIV02200"));
}

void TfrmGeraPlanVoo::btfManutDelClick()
{
    boManutDelClick = true; // the next activation refreshes, whatever happens here
    ValidaOperador(QStringLiteral("KIV25200"));
    if (!hasRows(*cdsVooAtendidos))
        return;
    openModule(*this, QStringLiteral("KIV25200"));
}

void TfrmGeraPlanVoo::dbgVooProdDblClick()
{
    dbgVooProd->setFocus();
    sbtAltPlanVooClick();
}

void TfrmGeraPlanVoo::dbgVoo_AtendidosDblClick() { btfManutDelClick(); }

void TfrmGeraPlanVoo::ValidaOperador(const QString &module)
{
    if (kiv::ControlaAcesso() && !kiv::ExisteAcesso(kiv::Operador(), module))
        kiv::MensErro(kiv::MsgG(QStringLiteral("Ope_N_Aces")), true);
}

} // namespace kiv21100
