// kiv-appserver --db <target> [--listen address:port] [--workers N] [--max-body BYTES]
//               [--session-idle-hours H] [--log-level L]   (kiv-appserver --help)
#include "appserver/appserver.h"
#include "appserver/serverlog.h"
#include "framework/core/kiverror.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {
kiv::appserver::AppServer *g_server = nullptr;

// SIGINT and SIGTERM: the server stops taking requests, answers the calls under way and
// run() returns.
void onSignal(int)
{
    if (g_server)
        g_server->requestStop();
}
} // namespace

int main(int argc, char **argv)
{
    // Every local date-time asks the C library for the zone; without TZ it reads the zone
    // file again each time. Naming the system's zone keeps it, read once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kiv-appserver"));
    const auto config = kiv::appserver::ServerConfig::fromArguments(app.arguments());
    kiv::appserver::ServerLog::configureProcess(config.logLevel);
    try {
        kiv::appserver::AppServer server(config);
        server.bind();
        g_server = &server;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        server.run();
        g_server = nullptr;
        return 0;
    } catch (const kiv::Error &e) {
        std::fprintf(stderr, "kiv-appserver: %s\n", e.what());
        return 1;
    }
}
