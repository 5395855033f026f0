// Plan generation: the highlighted selected flights go to the server in one call, normally
// or as already cancelled, and the whole screen is refreshed afterwards.
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/trataerroservidor.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/core/kiverror.h"
#include "framework/host/busyscope.h"
#include "framework/host/services.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace kiv21100 {

namespace {
// Lets pending window messages run when the generation ends, on every path.
struct ProcessMessagesAtEnd {
    ~ProcessMessagesAtEnd()
    {
        try {
            kiv::ProcessMessages();
        } catch (...) {
            // handlers run by the event loop report their own failures
        }
    }
};

void noFlightSelected(TfrmGeraPlanVoo &form)
{
    kiv::MensErro(form.msgPadrao->Msg(QStringLiteral("No_Voo_Selec")), true);
}
} // namespace

void TfrmGeraPlanVoo::sbtGeraPlanoClick()
{
    ProcessMessagesAtEnd atEnd;

    if (lstSelec->count() == 0)
        noFlightSelected(*this);
    if (lstSelec->selectedCount() == 0)
        noFlightSelected(*this);

    // A forecast cell still being edited is saved first; a refused check ends here.
    if (cdsPrevPaxTemp->State() == kiv::TClientDataSet::dsEdit
        || cdsPrevPaxTemp->State() == kiv::TClientDataSet::dsInsert)
        cdsPrevPaxTemp->Post();

    // Last entry first: the lines stand in the reverse of the display order.
    QString flightList;
    {
        QList<const TCiaVooTrecho *> keys;
        for (int i = lstSelec->count() - 1; i >= 0; --i) {
            if (lstSelec->isSelected(i))
                keys.append(&lstSelec->entry(i)->key());
        }
        flightList = branchFlightList(keys);
    }

    if (boGeraCancelado
        && msgPadrao->ShowMsg(QStringLiteral("conf_GerCancel"), kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0)
               != kiv::mrYes)
        return;

    if (!Vd_PeriodoFaturamento())
        return;

    kiv::ProcessMessages();
    kiv::BusyScope busy(kiv::MainForm(), 1);
    try {
        server().GeraPlanoVoo(flightList, medFilial->text(), kiv::Operador(), boGeraCancelado);
        panFiltroExit();
        busy.hide();
    } catch (...) {
        busy.hide();
        kiv::ProcessMessages();
        TrataErroServidor(std::current_exception(), *msgPadrao);
    }
}

void TfrmGeraPlanVoo::GerPlanCancelClick()
{
    // The busy animation of the generation is hidden by its own scope on every path; the flag
    // goes back on every path too.
    const QScopedValueRollback<bool> cancelled(boGeraCancelado, true);
    sbtGeraPlanoClick();
}

} // namespace kiv21100
