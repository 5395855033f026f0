#pragma once
// The library kivplan and the modules built on it hide their symbols. kivplan shows the modules
// what is marked KIVPLAN_EXPORT; a module shows its tests its screen class, marked
// KIV_PLAN_SCREEN. The host needs only the entry points of framework/host/moduleabi.h.
#include <QtGlobal>

#if defined(KIVPLAN_LIBRARY)
#define KIVPLAN_EXPORT Q_DECL_EXPORT
#else
#define KIVPLAN_EXPORT Q_DECL_IMPORT
#endif

#define KIV_PLAN_SCREEN Q_DECL_EXPORT
