// Deleting a class of the forecast on display; the deletion is sent at once.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/trataerroservidor.h"

#include "framework/host/services.h"

namespace kiv21100 {

void TfrmGeraPlanVoo::sbtExcluirClick()
{
    if (cdsPrevPaxTemp->RecordCount() == 0) {
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("No_Dados")), true);
        return;
    }
    const QString question = formatMessage(msgPadrao->Msg(QStringLiteral("Excl")),
                                           cdsPrevPaxTemp->FieldByName(QStringLiteral("SGCLASSE"))->AsString());
    if (kiv::host().messageBox(question, kiv::MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0) == kiv::mrYes)
        cdsPrevPaxTemp->Delete(); // cdsPrevPaxTempAfterDelete sends it
}

} // namespace kiv21100
