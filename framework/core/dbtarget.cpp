#include "framework/core/dbtarget.h"
#include "framework/core/kiverror.h"

#include <QUrl>

namespace kiv {

QString dialectName(Dialect dialect)
{
    switch (dialect) {
    case Dialect::SQLite: return QStringLiteral("SQLite");
    case Dialect::Firebird: return QStringLiteral("Firebird");
    case Dialect::PostgreSQL: return QStringLiteral("PostgreSQL");
    }
    return QString();
}

static Error badTarget(const QString &text, const QString &why)
{
    return Error(QStringLiteral("Invalid database target \"%1\": %2.").arg(text, why));
}

static QUrl parseUrl(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw badTarget(text, url.errorString());
    if (url.hasQuery() || url.hasFragment())
        throw badTarget(text, QStringLiteral("options after '?' or '#' are not understood"));
    return url;
}

DbTarget DbTarget::parse(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        throw Error(QStringLiteral("No database target given."));

    DbTarget t;
    const int schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd < 0) {
        // A plain path: SQLite. "sqlite:" in front is accepted for symmetry.
        t.dialect = Dialect::SQLite;
        t.database = text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive) ? text.mid(7) : text;
        if (t.database.isEmpty())
            throw badTarget(text, QStringLiteral("the file path is empty"));
        return t;
    }

    const QString scheme = text.left(schemeEnd).toLower();
    if (scheme == QLatin1String("firebird")) {
        const QUrl url = parseUrl(text);
        t.dialect = Dialect::Firebird;
        t.host = url.host();
        t.port = url.port(-1);
        t.database = url.path(QUrl::FullyDecoded);
        t.user = url.userName(QUrl::FullyDecoded);
        t.password = url.password(QUrl::FullyDecoded);
        if (t.database.size() < 2)
            throw badTarget(text, QStringLiteral("the database file path is missing"));
        if (t.host.isEmpty() && t.port != -1)
            throw badTarget(text, QStringLiteral("a port needs a host"));
        if (t.user.isEmpty())
            t.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        if (t.password.isEmpty())
            t.password = qEnvironmentVariable("ISC_PASSWORD");
        return t;
    }
    if (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres")) {
        const QUrl url = parseUrl(text);
        t.dialect = Dialect::PostgreSQL;
        t.host = url.host();
        t.port = url.port(-1);
        t.database = url.path(QUrl::FullyDecoded).mid(1);
        t.user = url.userName(QUrl::FullyDecoded);
        t.password = url.password(QUrl::FullyDecoded);
        if (t.host.isEmpty())
            throw badTarget(text, QStringLiteral("the host is missing"));
        if (t.user.isEmpty())
            throw badTarget(text, QStringLiteral("the user is missing"));
        if (t.database.isEmpty() || t.database.contains(QLatin1Char('/')))
            throw badTarget(text, QStringLiteral("one database name is expected after the host"));
        if (t.password.isEmpty())
            t.password = qEnvironmentVariable("PGPASSWORD");
        return t;
    }
    throw badTarget(text, QStringLiteral("unknown kind \"%1\" (file path, firebird:// or postgresql://)").arg(scheme));
}

QString DbTarget::display() const
{
    const QString hostPort = port >= 0 ? QStringLiteral("%1:%2").arg(host).arg(port) : host;
    switch (dialect) {
    case Dialect::SQLite: return database;
    case Dialect::Firebird: return QStringLiteral("firebird://%1%2").arg(hostPort, database);
    case Dialect::PostgreSQL: return QStringLiteral("postgresql://%1@%2/%3").arg(user, hostPort, database);
    }
    return QString();
}

} // namespace kiv
