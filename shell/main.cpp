// kiv-shell: the suite's host shell. See docs/shell.md.
#include "shell/shellapp.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    kiv::shell::ShellOptions options;
    QString error;
    if (!kiv::shell::ShellOptions::parse(args, &options, &error)) {
        const bool help = args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
        std::fprintf(help ? stdout : stderr, "%s\n", error.toLocal8Bit().constData());
        return help ? 0 : 2;
    }
    // A screenshot run needs no display.
    if (!options.screenshot.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KIV"));
    QApplication::setApplicationName(QStringLiteral("kiv-shell"));

    kiv::shell::ShellApp shell(std::move(options));
    return shell.run();
}
