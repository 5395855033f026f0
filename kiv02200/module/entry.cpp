// Entry points the host calls and the module's one screen.
#include "kiv02200/module/frmemitedelivery.h"

#include "kivplan/module/moduleentry.h"

#include "framework/host/moduleabi.h"

extern "C" {
KIV_MODULE_VARIABLE QPointer<kiv02200::TfrmEmiteDelivery> frmEmiteDelivery;
}

KIV_MODULE_EXPORT void Initialize() {}

KIV_MODULE_EXPORT void Finalize() {}

KIV_MODULE_EXPORT void IniProc(const QVariant *param)
{
    kivplan::openModule(frmEmiteDelivery, param, QStringLiteral("KIV02200"));
}
