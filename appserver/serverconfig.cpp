#include "appserver/serverconfig.h"
#include "framework/core/kiverror.h"

namespace kiv::appserver {

QString ServerConfig::usage()
{
    return QStringLiteral("usage: kiv-appserver --db <target> --listen <address:port> [--workers N] "
                          "[--max-body BYTES] [--session-idle-hours H]");
}

ServerConfig ServerConfig::fromArguments(const QStringList &args)
{
    ServerConfig c;
    bool haveDb = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &opt = args.at(i);
        if (i + 1 >= args.size())
            throw Error(QStringLiteral("%1 needs a value.\n%2").arg(opt, usage()));
        const QString value = args.at(++i);
        bool ok = true;
        if (opt == QLatin1String("--db")) {
            c.dbTarget = value;
            haveDb = !value.isEmpty();
        } else if (opt == QLatin1String("--listen")) {
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            if (colon <= 0)
                throw Error(QStringLiteral("--listen takes address:port, not \"%1\".").arg(value));
            c.host = value.left(colon);
            c.port = value.mid(colon + 1).toInt(&ok);
            if (!ok || c.port < 0 || c.port > 65535)
                throw Error(QStringLiteral("--listen: \"%1\" is not a port.").arg(value.mid(colon + 1)));
        } else if (opt == QLatin1String("--workers")) {
            c.workers = value.toInt(&ok);
            if (!ok || c.workers < 1 || c.workers > 256)
                throw Error(QStringLiteral("--workers takes a number from 1 to 256, not \"%1\".").arg(value));
        } else if (opt == QLatin1String("--max-body")) {
            c.maxBodyBytes = value.toLongLong(&ok);
            if (!ok || c.maxBodyBytes < 1024)
                throw Error(QStringLiteral("--max-body takes a number of bytes (at least 1024), not \"%1\".")
                                .arg(value));
        } else if (opt == QLatin1String("--session-idle-hours")) {
            c.sessionIdleHours = value.toDouble(&ok);
            if (!ok || c.sessionIdleHours <= 0)
                throw Error(QStringLiteral("--session-idle-hours takes a positive number, not \"%1\".").arg(value));
        } else {
            throw Error(QStringLiteral("Unknown option %1.\n%2").arg(opt, usage()));
        }
    }
    if (!haveDb)
        throw Error(QStringLiteral("--db is required.\n%1").arg(usage()));
    return c;
}

} // namespace kiv::appserver
