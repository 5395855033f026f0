#pragma once
// A subcommand of kiv-bench registers its options and its run at file scope:
//   KIV_BENCH_OPTIONS(name, "what it measures") { cl.add(...); }
//   KIV_BENCH(name) { ... args.value("rounds") ... }
// kiv-bench parses the subcommand's line with kiv::CommandLine before the run: --help, the
// defaults and the refusals of unknown options come from there.
#include "framework/core/commandline.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace kivbench {

struct Bench {
    QString summary;
    std::function<void(kiv::CommandLine &cl)> options;
    std::function<int(const kiv::CommandLine &args)> run;
};

inline std::map<QString, Bench> &registry()
{
    static std::map<QString, Bench> r;
    return r;
}

struct OptionsRegistrar {
    OptionsRegistrar(const char *name, const char *summary, std::function<void(kiv::CommandLine &)> fn)
    {
        Bench &b = registry()[QString::fromLatin1(name)];
        b.summary = QString::fromUtf8(summary);
        b.options = std::move(fn);
    }
};

struct Registrar {
    Registrar(const char *name, std::function<int(const kiv::CommandLine &)> fn)
    {
        registry()[QString::fromLatin1(name)].run = std::move(fn);
    }
};

// A list of positive whole numbers, "1000,5000"; empty when any is not one.
QList<int> sizeList(const QString &text);

} // namespace kivbench

#define KIV_BENCH_CAT2(a, b) a##b
#define KIV_BENCH_CAT(a, b) KIV_BENCH_CAT2(a, b)
#define KIV_BENCH_OPTIONS(name, summary)                                                                               \
    static void KIV_BENCH_CAT(kivBenchOptions_, name)(kiv::CommandLine & cl);                                          \
    static kivbench::OptionsRegistrar KIV_BENCH_CAT(kivBenchOptionsReg_,                                               \
                                                    name)(#name, summary, &KIV_BENCH_CAT(kivBenchOptions_, name));     \
    static void KIV_BENCH_CAT(kivBenchOptions_, name)(kiv::CommandLine & cl)
#define KIV_BENCH(name)                                                                                                \
    static int KIV_BENCH_CAT(kivBench_, name)(const kiv::CommandLine &args);                                           \
    static kivbench::Registrar KIV_BENCH_CAT(kivBenchReg_, name)(#name, &KIV_BENCH_CAT(kivBench_, name));              \
    static int KIV_BENCH_CAT(kivBench_, name)(const kiv::CommandLine &args)
