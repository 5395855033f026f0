/*
 * Builds the server's settings from the command line. The defaults of a fresh ServerConfig are
 * shown as the option defaults, process parses the arguments, and the values are then read back
 * and checked into the same object. Limits without an option keep their defaults.
 */
#include "appserver/serverconfig.h"
#include "framework/core/commandline.h"

#include <algorithm>
#include <thread>

namespace kiv::appserver {

// hardware_concurrency may answer 0 when the count is unknown, which becomes 4; 128 processors
// give 64.
int ServerConfig::defaultWorkers() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 4, 64); }

ServerConfig ServerConfig::fromArguments(const QStringList &arguments)
{
    ServerConfig c;
    CommandLine cl(QStringLiteral("kiv-appserver"), QStringLiteral("The suite's application server."));
    cl.add(QStringLiteral("db"),
           QStringLiteral("Database target (file path, firebird://..., postgresql://...). Required."),
           QStringLiteral("target"));
    cl.add(QStringLiteral("listen"), QStringLiteral("Address and port to listen on; port 0 takes any free port."),
           QStringLiteral("address:port"), QStringLiteral("%1:%2").arg(c.host).arg(c.port));
    cl.add(QStringLiteral("workers"), QStringLiteral("Threads serving calls, one database connection each."),
           QStringLiteral("N"), QString::number(c.workers));
    cl.add(QStringLiteral("max-body"), QStringLiteral("Largest request body accepted, in bytes (at least 1024)."),
           QStringLiteral("bytes"), QString::number(c.maxBodyBytes));
    cl.add(QStringLiteral("session-idle-hours"), QStringLiteral("Hours without a call after which a session ends."),
           QStringLiteral("H"), QString::number(c.sessionIdleHours));
    cl.add(QStringLiteral("log-level"),
           QStringLiteral("Lowest level written to the log: debug, info, warning or error."), QStringLiteral("level"),
           c.logLevel);
    cl.process(arguments);
    cl.require(QStringLiteral("db"));

    c.dbTarget = cl.value(QStringLiteral("db"));
    const QString listen = cl.value(QStringLiteral("listen"));
    // The last colon separates the port, so an address with colons of its own stays whole:
    // "[::1]:8211" gives "[::1]" and 8211.
    const int colon = listen.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // A colon at position 0 means no address; ok then stays false and the line is refused, as it
    // is for a port that is not a number.
    c.port = colon > 0 ? listen.mid(colon + 1).toInt(&ok) : -1;
    if (!ok || c.port < 0 || c.port > 65535)
        cl.refuse(QStringLiteral("--listen takes address:port, not '%1'.").arg(listen));
    c.host = listen.left(colon);
    // An explicit count may go beyond the 64 that the default stops at.
    c.workers = cl.intValue(QStringLiteral("workers"), 1, 256);
    c.maxBodyBytes = cl.intValue(QStringLiteral("max-body"), 1024, 2147483647);
    c.sessionIdleHours = cl.doubleValue(QStringLiteral("session-idle-hours"), 0.001);
    c.logLevel = cl.value(QStringLiteral("log-level"));
    // These are the names ServerLog::configureProcess accepts, so a level that passes here does
    // not raise there.
    if (!QStringList{"debug", "info", "warning", "error"}.contains(c.logLevel))
        cl.refuse(QStringLiteral("--log-level takes debug, info, warning or error, not '%1'.").arg(c.logLevel));
    return c;
}

} // namespace kiv::appserver
