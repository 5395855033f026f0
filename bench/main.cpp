// kiv-bench <subcommand> [options]: prints the figures of one measurement (kiv-bench --help).
#include "bench/benchregistry.h"

#include "framework/core/version.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QTextStream>

namespace kivbench {

QList<int> sizeList(const QString &text)
{
    QList<int> out;
    // Empty pieces are skipped, so "1000,,5000" and "1000,5000," both give two sizes. An empty
    // text gives an empty list, which callers cannot tell from a bad one.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // One bad part discards the whole list: "1000,x" answers empty, not 1000 alone. A number
        // too large for an int also clears ok and ends here.
        if (!ok || n < 1)
            return {};
        out << n;
    }
    return out;
}

} // namespace kivbench

namespace {

QString programName(const QString &sub) { return QStringLiteral("kiv-bench ") + sub; }

// "query [--db target] [--count N]": a subcommand's line in the list, from its own options.
QString synopsis(const QString &name, const kivbench::Bench &bench)
{
    // This parser is never run. The subcommand's own registration function fills it, so the list
    // shows the same options that main() later parses.
    kiv::CommandLine cl(programName(name), bench.summary);
    if (bench.options)
        bench.options(cl);
    QString line = name;
    for (const QCommandLineOption &o : cl.options()) {
        const QString option = o.names().constLast();
        line += o.valueName().isEmpty() ? QStringLiteral(" [--%1]").arg(option)
                                        : QStringLiteral(" [--%1 %2]").arg(option, o.valueName());
    }
    return line;
}

QString usage()
{
    QString text = QStringLiteral("Usage: kiv-bench <subcommand> [options]\n"
                                  "Prints the figures of one measurement; kiv-bench <subcommand> --help tells more.\n\n"
                                  "Subcommands:\n");
    // The registry is a map ordered by name, so the list comes out sorted whatever order the
    // registrations ran in.
    for (const auto &[name, bench] : kivbench::registry())
        text += QStringLiteral("  %1\n      %2\n").arg(synopsis(name, bench), bench.summary);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // The line is read before Qt starts, so that help and refusals print nothing else.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // value(1) answers an empty string when there is no argument, so a bare kiv-bench falls into
    // the usage branch.
    const QString first = args.value(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (first.isEmpty() || first == QLatin1String("--help") || first == QLatin1String("-h")) {
        out << usage();
        return 0;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        out << kiv::versionLine(QStringLiteral("kiv-bench")) << '\n';
        return 0;
    }
    const auto &reg = kivbench::registry();
    const auto it = reg.find(first);
    // Options and run are registered separately, so an entry may exist with no run; calling an
    // empty std::function would throw.
    if (it == reg.end() || !it->second.run) {
        err << "kiv-bench: unknown subcommand '" << first << "' (kiv-bench --help lists them)\n";
        return 2;
    }
    kiv::CommandLine cl(programName(first), it->second.summary);
    if (it->second.options)
        it->second.options(cl);
    // The first element is taken as the program's name. "kiv-bench query --count 5" is therefore
    // handed over as "kiv-bench query", "--count", "5".
    cl.process(QStringList{programName(first)} + args.mid(2));

    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    // Offscreen lets the screen measurements run without a display; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kiv-bench"));
    return it->second.run(cl);
}
