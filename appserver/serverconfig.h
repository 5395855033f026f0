#pragma once
// Settings of the application server, from its command line:
//   kiv-appserver --db <target> --listen <address:port> [--workers N] [--max-body BYTES]
//                 [--session-idle-hours H]
#include <QString>
#include <QStringList>

namespace kiv::appserver {

struct ServerConfig {
    QString dbTarget;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8211;                    // 0: any free port
    int workers = 8;                    // threads serving calls, one database connection each
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    double sessionIdleHours = 8;

    // Raises kiv::Error naming the option that is wrong.
    static ServerConfig fromArguments(const QStringList &args);
    static QString usage();
};

} // namespace kiv::appserver
