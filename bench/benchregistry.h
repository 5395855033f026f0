#pragma once
// A subcommand of kiv-bench registers itself with a file-scope KIV_BENCH(name) { ... }.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace kivbench {

using BenchMain = std::function<int(const QStringList &args)>;

inline std::map<QString, BenchMain> &registry()
{
    static std::map<QString, BenchMain> r;
    return r;
}

struct Registrar {
    Registrar(const char *name, BenchMain fn) { registry()[QString::fromLatin1(name)] = std::move(fn); }
};

} // namespace kivbench

#define KIV_BENCH_CAT2(a, b) a##b
#define KIV_BENCH_CAT(a, b) KIV_BENCH_CAT2(a, b)
#define KIV_BENCH(name)                                                                     \
    static int KIV_BENCH_CAT(kivBench_, name)(const QStringList &args);                    \
    static kivbench::Registrar KIV_BENCH_CAT(kivBenchReg_, name)(#name, &KIV_BENCH_CAT(kivBench_, name)); \
    static int KIV_BENCH_CAT(kivBench_, name)(const QStringList &args)
