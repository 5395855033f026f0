#pragma once
// The module library hides its symbols; the classes and functions its tests reach from outside
// are marked KIV21100_EXPORT. The host itself needs only the entry points and variables of
// framework/host/moduleabi.h.
#include <QtGlobal>

#if defined(KIV21100_LIBRARY)
#define KIV21100_EXPORT Q_DECL_EXPORT
#else
#define KIV21100_EXPORT Q_DECL_IMPORT
#endif
