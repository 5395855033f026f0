// kiv-bench <subcommand> [args]: prints the figures of one measurement.
#include "bench/benchregistry.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    auto &reg = kivbench::registry();
    if (args.isEmpty() || !reg.count(args.first())) {
        out << "usage: kiv-bench <subcommand> [args]\nsubcommands:";
        for (const auto &entry : reg)
            out << ' ' << entry.first;
        out << '\n';
        return args.isEmpty() ? 0 : 2;
    }
    const QString name = args.takeFirst();
    return reg.at(name)(args);
}
