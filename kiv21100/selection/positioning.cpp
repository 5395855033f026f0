// Opening from another screen: take its date, build everything, and put the focus on the
// caller's flight in the available list, else in the selected list.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/module/operatorfocus.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/core/kiverror.h"
#include "framework/widgets/dateeditplus.h"

namespace kiv21100 {

namespace {
// Focus on the first entry with that text (letter case ignored); the list gets the focus
// even when none has it, and the selection never changes.
void focusEntry(TFlightListBox *list, const QString &text)
{
    list->setFocus();
    for (int i = 0; i < list->count(); ++i) {
        if (list->entry(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
            list->setItemIndex(i);
            return;
        }
    }
}
} // namespace

void TfrmGeraPlanVoo::positionOnCaller()
{
    QWidget *caller = frmOrig.data();
    auto *callerDate = caller ? caller->findChild<kiv::TDateEditPlus *>(QStringLiteral("depProxData")) : nullptr;
    auto *pending = caller ? caller->findChild<kiv::TClientDataSet *>(QStringLiteral("cdsVoo_Pendentes")) : nullptr;
    if (!callerDate || !pending)
        throw kiv::Error(QStringLiteral("A tela chamadora não informou a data e o vôo a posicionar."));

    depProxData->SetDate(callerDate->Date());
    panFiltroExit();

    const QVariantList leg{pending->FieldByName(QStringLiteral("CDCIA"))->AsString(),
                           pending->FieldByName(QStringLiteral("NRVOO"))->AsString(),
                           pending->FieldByName(QStringLiteral("CDTRECHO"))->AsString()};
    const QString fields = QStringLiteral("CDCIA;NRVOO;CDTRECHO");
    // The panel's exit has just run: putting the focus on the flight is no second exit.
    m_operatorFocus->placeWithout([&] {
        if (cdsVooDisp->Active() && cdsVooDisp->Locate(fields, leg, true)) {
            focusEntry(lstDisp, cdsVooDisp->FieldByName(QStringLiteral("CIAVOOTRECHO"))->AsString());
        } else if (cdsVooSelec->Active() && cdsVooSelec->Locate(fields, leg, true)) {
            focusEntry(lstSelec, cdsVooSelec->FieldByName(QStringLiteral("CIAVOOTRECHO"))->AsString());
        }
    });
}

} // namespace kiv21100
