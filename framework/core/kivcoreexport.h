#pragma once
// The library kivcore shows its users only what is marked KIVCORE_EXPORT: its public classes and
// functions. Everything else stays inside the library.
#include <QtGlobal>

#if defined(KIVCORE_LIBRARY)
#define KIVCORE_EXPORT Q_DECL_EXPORT
#else
#define KIVCORE_EXPORT Q_DECL_IMPORT
#endif
