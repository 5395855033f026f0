#pragma once
// Settings of the application server, from its command line (kiv-appserver --help).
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

    // arguments: the program's name first. --help and --version print and end the program;
    // a bad line ends it with status 2 and one line naming what is wrong.
    static ServerConfig fromArguments(const QStringList &arguments);
};

} // namespace kiv::appserver
