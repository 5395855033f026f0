// kiv-shell: the suite's host shell. See docs/shell.md.
#include "shell/shellapp.h"

#include "framework/core/commandline.h"
#include "framework/core/version.h"
#include "framework/protocol/wiredatetime.h"

#include <QApplication>

#include <cstdio>

namespace {
bool hasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

bool isScreenshotRun(const QStringList &arguments)
{
    for (const QString &a : arguments)
        if (a == QLatin1String("--screenshot") || a.startsWith(QLatin1String("--screenshot=")))
            return true;
    return false;
}

// Qt's own options (-platform, -style, ...) are single-dash; QApplication takes them out.
bool hasQtOptions(const QStringList &arguments)
{
    for (const QString &a : arguments.mid(1))
        if (a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--")) && a != QLatin1String("-h")
            && a != QLatin1String("-v"))
            return true;
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    kiv::CommandLine cl(QStringLiteral("kiv-shell"), kiv::shell::ShellOptions::programDescription());
    kiv::shell::ShellOptions::define(cl);

    // Help, version and refusals need no display: answered before Qt looks for one, unless
    // Qt's own options are in the line (QApplication must take them out first).
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    if (!hasQtOptions(raw))
        cl.process(raw);

    // Without any display Qt would abort before a word could be said, so the offscreen
    // platform carries the run up to the check below.
    const bool choosePlatform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool noDisplay = choosePlatform && !hasDisplay();
    if (choosePlatform && (noDisplay || isScreenshotRun(raw)))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    kiv::wire::keepSystemZone(); // the screens' packets are full of moments
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KIV"));
    QApplication::setApplicationName(QStringLiteral("kiv-shell"));
    QApplication::setApplicationVersion(QStringLiteral(KIV_VERSION));
    cl.process(QApplication::arguments());

    kiv::shell::ShellOptions options;
    QString error;
    if (!kiv::shell::ShellOptions::read(cl, &options, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 2;
    }
    if (noDisplay && options.screenshot.isEmpty()) {
        std::fputs("kiv-shell: the shell needs a display (none is set in DISPLAY or WAYLAND_DISPLAY); run it in a "
                   "desktop session, with QT_QPA_PLATFORM=offscreen to run it without one, or take a picture with "
                   "--screenshot FILE.png.\n",
                   stderr);
        return 1;
    }

    kiv::shell::ShellApp shell(std::move(options));
    return shell.run();
}
