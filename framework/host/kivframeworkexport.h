#pragma once
// The library kivframework shows its users only what is marked KIVFRAMEWORK_EXPORT: its public
// classes and functions. Everything else stays inside the library.
#include <QtGlobal>

#if defined(KIVFRAMEWORK_LIBRARY)
#define KIVFRAMEWORK_EXPORT Q_DECL_EXPORT
#else
#define KIVFRAMEWORK_EXPORT Q_DECL_IMPORT
#endif
