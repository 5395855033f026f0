// Entry points the host calls and the module's one screen.
#include "kiv25200/module/frmmanutdelivery.h"

#include "kivplan/module/moduleentry.h"

#include "framework/host/moduleabi.h"

extern "C" {
KIV_MODULE_VARIABLE QPointer<kiv25200::TfrmManutDelivery> frmManutDelivery;
}

KIV_MODULE_EXPORT void Initialize() {}

KIV_MODULE_EXPORT void Finalize() {}

KIV_MODULE_EXPORT void IniProc(const QVariant *param)
{
    kivplan::openModule(frmManutDelivery, param, QStringLiteral("KIV25200"));
}
