#pragma once
// What a module library of the suite exports, and the metadata file beside it.
//
// A module is one shared library in the shell's modules folder plus "<code>.json":
//   {"code": "KIV21100", "caption": "Geração do Plano de Vôo", "library": "kiv21100",
//    "version": "0.1", "menu": "Produção"}
// "library" is the base name QLibrary resolves (libkiv21100.so on Linux).
// The library exports, with C linkage:
//   void Initialize();                   run once after loading
//   void Finalize();                     run once before unloading
//   void IniProc(const QVariant *param); open the module's screen; param is null (menu) or a
//                                        variant list [mode text, caller's 32-bit form handle]
#include <QVariant>

#if defined(_WIN32)
#define KIV_MODULE_VARIABLE __declspec(dllexport)
#else
#define KIV_MODULE_VARIABLE __attribute__((visibility("default")))
#endif
#define KIV_MODULE_EXPORT extern "C" KIV_MODULE_VARIABLE

namespace kiv {

using ModuleInitialize = void (*)();
using ModuleFinalize = void (*)();
using ModuleIniProc = void (*)(const QVariant *param);

constexpr const char *kModuleInitializeSymbol = "Initialize";
constexpr const char *kModuleFinalizeSymbol = "Finalize";
constexpr const char *kModuleIniProcSymbol = "IniProc";

} // namespace kiv
