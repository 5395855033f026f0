// Handlers of the generation subsystem still to be written; each moves to its own file.
#include "kiv21100/module/frmgeraplanvoo.h"

namespace kiv21100 {

void TfrmGeraPlanVoo::sbtGeraPlanoClick() {}
void TfrmGeraPlanVoo::GerPlanCancelClick() {}
bool TfrmGeraPlanVoo::Vd_PeriodoFaturamento() { return false; }
void TfrmGeraPlanVoo::revisaVoosZerados() {}
void TfrmGeraPlanVoo::cdsVooProdAfterScroll() {}
void TfrmGeraPlanVoo::dbgVooProdDrawColumnCell(QPainter *, const QRect &, int, bool, bool) {}
void TfrmGeraPlanVoo::dbgVoo_AtendidosDrawColumnCell(QPainter *, const QRect &, int, bool, bool) {}
void TfrmGeraPlanVoo::sbtAltPlanVooClick() {}
void TfrmGeraPlanVoo::sbtEmiteDeliveryClick() {}
void TfrmGeraPlanVoo::btfManutDelClick() {}
void TfrmGeraPlanVoo::dbgVooProdDblClick() {}
void TfrmGeraPlanVoo::dbgVoo_AtendidosDblClick() {}
void TfrmGeraPlanVoo::ValidaOperador(const QString &) {}

} // namespace kiv21100
