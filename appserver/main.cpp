// kiv-appserver --db <target> --listen <address:port> [--workers N] [--max-body BYTES]
//               [--session-idle-hours H]
#include "appserver/appserver.h"
#include "framework/core/kiverror.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {
kiv::appserver::AppServer *g_server = nullptr;

void onSignal(int)
{
    if (g_server)
        g_server->stop();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        const auto config = kiv::appserver::ServerConfig::fromArguments(app.arguments().mid(1));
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
