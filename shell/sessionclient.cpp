/*
 * Posts the operator's credentials to one server after another until one answers, and turns that
 * answer into a SessionResult. open() chooses the servers and openAt() handles a single exchange;
 * the reached flag links them, since it decides whether the next server is tried. Each attempt
 * uses its own HTTP client, and the object keeps nothing from a call.
 */
#include "shell/sessionclient.h"
#include "shell/msgg.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

namespace kiv::shell {

SessionClient::SessionClient(QString host, int port) : m_host(std::move(host)), m_port(port) {}

void SessionClient::setTimeouts(int connectSeconds, int readSeconds)
{
    m_connectTimeout = connectSeconds;
    m_readTimeout = readSeconds;
}

QString SessionClient::address() const { return QStringLiteral("%1:%2").arg(m_host).arg(m_port); }

SessionClient SessionClient::forServers(const QString &host, int port, const QStringList &otherServers)
{
    SessionClient client(host, port);
    client.setFallbacks(otherServers);
    return client;
}

SessionResult SessionClient::open(const QString &operador, const QString &password) const
{
    // A server that cannot be reached gets nothing; the next one is asked. A refusal is final.
    SessionResult r = openAt(m_host, m_port, operador, password);
    // When no server answers, the result is that of the last one tried, so the error names that
    // address.
    for (const QString &other : m_fallbacks) {
        if (r.reached)
            break;
        // Splits at the last colon: "srv2:8080" has it at index 4, giving host "srv2" and port
        // 8080.
        const int colon = other.lastIndexOf(QLatin1Char(':'));
        r = openAt(other.left(colon), other.mid(colon + 1).toInt(), operador, password);
    }
    return r;
}

SessionResult SessionClient::openAt(const QString &host, int port, const QString &operador,
                                    const QString &password) const
{
    SessionResult r;
    httplib::Client client(host.toStdString(), port);
    client.set_connection_timeout(m_connectTimeout, 0);
    client.set_read_timeout(m_readTimeout, 0);

    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("operator"), operador}, {QStringLiteral("password"), password}})
            .toJson(QJsonDocument::Compact);
    auto res = client.Post("/session", body.constData(), static_cast<size_t>(body.size()), "application/json");
    // The result is empty when no response came back, whether connecting or reading failed.
    // reached then stays false and open() moves on.
    if (!res) {
        r.error = msgG(QStringLiteral("Serv_N_Resp"))
                      .arg(QStringLiteral("%1:%2").arg(host).arg(port),
                           QString::fromStdString(httplib::to_string(res.error())));
        return r;
    }
    // Set for any HTTP response, even an error status, so a refusal ends the search in open().
    r.reached = true;

    // A body that is not a JSON object gives an empty object, so the lookups below yield empty
    // texts and need no separate parse check.
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    if (res->status != 200) {
        // The server's own reason when it gives one ({"error": "..."} or a JSON-RPC style error).
        QString reason = answer.value(QStringLiteral("error")).toString();
        // toString() is empty when "error" is an object, so its "message" is tried next. A 503
        // without either ends up as "HTTP 503".
        if (reason.isEmpty())
            reason = answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        if (reason.isEmpty())
            reason = QStringLiteral("HTTP %1").arg(res->status);
        r.error = msgG(QStringLiteral("Serv_Recus")).arg(reason);
        return r;
    }
    r.token = answer.value(QStringLiteral("token")).toString();
    // Status 200 alone is not enough: without a token the answer counts as a refusal, with reached
    // true and ok false.
    if (r.token.isEmpty()) {
        r.error = msgG(QStringLiteral("Serv_Recus")).arg(QStringLiteral("resposta sem \"token\""));
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace kiv::shell
