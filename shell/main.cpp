// kiv-shell: the suite's host shell. See docs/shell.md.
#include "shell/shellapp.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // A screenshot run (and the help text) needs no display; the platform is chosen before
    // QApplication exists, the options are read after it took Qt's own arguments out.
    for (int i = 1; i < argc; ++i) {
        const bool headless = std::strncmp(argv[i], "--screenshot", 12) == 0 || std::strcmp(argv[i], "--help") == 0
                              || std::strcmp(argv[i], "-h") == 0;
        if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KIV"));
    QApplication::setApplicationName(QStringLiteral("kiv-shell"));

    kiv::shell::ShellOptions options;
    QString error;
    if (!kiv::shell::ShellOptions::parse(QApplication::arguments(), &options, &error)) {
        const bool help = QApplication::arguments().contains(QStringLiteral("--help"))
                          || QApplication::arguments().contains(QStringLiteral("-h"));
        std::fprintf(help ? stdout : stderr, "%s\n", error.toLocal8Bit().constData());
        return help ? 0 : 2;
    }

    kiv::shell::ShellApp shell(std::move(options));
    return shell.run();
}
