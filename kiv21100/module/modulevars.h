#pragma once
// The module's exported state. Only the user-interface thread touches it.
#include "framework/host/moduleabi.h"
#include "kiv21100/module/kiv21100export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kiv21100 {
class TfrmGeraPlanVoo;
}

extern "C" {
// The single screen instance while it exists (cleared when it is destroyed).
extern KIV_MODULE_VARIABLE kiv21100::TfrmGeraPlanVoo *frmGeraPlanVoo;
// True while a screen exists; set right after creation, cleared by FormClose and Initialize.
extern KIV_MODULE_VARIABLE bool boStCriado;
// Opening mode of the last entry, upper-cased; cleared by Finalize.
extern KIV_MODULE_VARIABLE QString StLocalCriacao;
// The calling form of the last entry, may be none.
extern KIV_MODULE_VARIABLE QPointer<QWidget> frmOrig;
// Set by the delivery-maintenance action; consumed by the next activation of the screen.
extern KIV_MODULE_VARIABLE bool boManutDelClick;
}

namespace kiv21100 {
// Creates the screen, or brings the existing one to the front, for an opening mode and a
// calling form. Failures reach the caller.
KIV21100_EXPORT void CriaGeraPlanVoo(const QString &mode, QWidget *caller);
// A 640 x 480 display: the screen is kept maximized there.
KIV21100_EXPORT bool isSmallDisplay();
} // namespace kiv21100
