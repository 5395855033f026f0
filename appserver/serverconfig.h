#pragma once
// Settings of the application server, from its command line (kiv-appserver --help).
#include <QString>
#include <QStringList>

#include <chrono>

namespace kiv::appserver {

struct ServerConfig {
    QString dbTarget;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8211;                // 0: any free port
    int workers = defaultWorkers(); // threads serving calls, one database connection each
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    double sessionIdleHours = 8;
    QString logLevel = QStringLiteral("info"); // debug, info, warning or error

    // Limits of the HTTP front; docs/protocol.md lists them.
    int maxHeadBytes = 16 * 1024;
    std::chrono::milliseconds headTimeout{10000};
    std::chrono::milliseconds bodyTimeout{30000};
    std::chrono::milliseconds idleTimeout{60000};
    int maxConnectionsPerAddress = 64;
    int maxConnections = 4096;
    qint64 maxBufferedBodyBytes = 256 * 1024 * 1024;

    // One worker per processor: a call is mostly the server's own work on the rows, and each
    // worker holds a database connection, so more workers than processors would only add
    // connections. At least 4, so that a slow call never leaves the server without a free one.
    static int defaultWorkers();

    // arguments: the program's name first. --help and --version print and end the program;
    // a bad line ends it with status 2 and one line naming what is wrong.
    static ServerConfig fromArguments(const QStringList &arguments);
};

} // namespace kiv::appserver
