// Event wiring of the generation subsystem: generation buttons, panels, linked screens.
#include "kiv21100/module/frmgeraplanvoo.h"

namespace kiv21100 {

void TfrmGeraPlanVoo::bindGenerationEvents() {}

} // namespace kiv21100
