// Entry points the host calls and the module's one screen.
#include "kiv01500/module/frmaltplanvoo.h"

#include "kivplan/module/moduleentry.h"

#include "framework/host/moduleabi.h"

extern "C" {
KIV_MODULE_VARIABLE QPointer<kiv01500::TfrmAltPlanVoo> frmAltPlanVoo;
}

KIV_MODULE_EXPORT void Initialize() {}

KIV_MODULE_EXPORT void Finalize() {}

KIV_MODULE_EXPORT void IniProc(const QVariant *param)
{
    kivplan::openModule(frmAltPlanVoo, param, QStringLiteral("KIV01500"));
}
