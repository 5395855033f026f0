// Handlers of the forecast subsystem still to be written; each moves to its own file.
#include "kiv21100/module/frmgeraplanvoo.h"

namespace kiv21100 {

// Bodies without effect for the forecast handlers, giving the grid, record-set, button and lookup
// events wired in bindForecastEvents something to call; the key handler reports every key as not
// consumed, which leaves it to the grid.
bool TfrmGeraPlanVoo::dbgPrevPaxTempKeyDown(QKeyEvent *) { return false; }
void TfrmGeraPlanVoo::sbtExcluirClick() {}
void TfrmGeraPlanVoo::dtsPrevPaxTempStateChange() {}
void TfrmGeraPlanVoo::dbgPrevPaxTempDrawColumnCell(QPainter *, const QRect &, int, bool, bool) {}
// Returning normally lets the insert go on; a handler refuses one by raising kiv::Abort, and the
// same holds for the post below.
void TfrmGeraPlanVoo::cdsPrevPaxTempBeforeInsert() {}
void TfrmGeraPlanVoo::cdsPrevPaxTempBeforePost() {}
void TfrmGeraPlanVoo::cdsPrevPaxTempAfterPost() {}
void TfrmGeraPlanVoo::cdsPrevPaxTempAfterDelete() {}
// Neither this handler nor the next writes the typed text to its field.
void TfrmGeraPlanVoo::cdsPrevPaxTempQTTOTPAXATPPTSetText(kiv::TField &, const QString &) {}
void TfrmGeraPlanVoo::cdsPrevPaxTempQTPAXSBYPPTSetText(kiv::TField &, const QString &) {}
void TfrmGeraPlanVoo::cdsPrevPaxTempQTTOTPAXATPPTChange() {}
void TfrmGeraPlanVoo::cdsPrevPaxTempZeradaNewRecord() {}
void TfrmGeraPlanVoo::sbtPrevHistClick(QObject *) {}
void TfrmGeraPlanVoo::btfMediaClick() {}
void TfrmGeraPlanVoo::btpEquipClick() {}
void TfrmGeraPlanVoo::btpPrefixoClick() {}
void TfrmGeraPlanVoo::btpEquipBeforePesq() {}
void TfrmGeraPlanVoo::btpEquipAfterPesq() {}
void TfrmGeraPlanVoo::btpPrefixoBeforePesq() {}
void TfrmGeraPlanVoo::btpPrefixoAfterPesq() {}
void TfrmGeraPlanVoo::AtualizaPrefEqui(const QString &, const QString &) {}

} // namespace kiv21100
