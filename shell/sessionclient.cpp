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

SessionResult SessionClient::open(const QString &operador, const QString &password) const
{
    SessionResult r;
    httplib::Client client(m_host.toStdString(), m_port);
    client.set_connection_timeout(m_connectTimeout, 0);
    client.set_read_timeout(m_readTimeout, 0);

    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("operator"), operador},
                                                      {QStringLiteral("password"), password}})
                                .toJson(QJsonDocument::Compact);
    auto res = client.Post("/session", body.constData(), static_cast<size_t>(body.size()), "application/json");
    if (!res) {
        r.error = msgG(QStringLiteral("Serv_N_Resp"))
                      .arg(address(), QString::fromStdString(httplib::to_string(res.error())));
        return r;
    }
    r.reached = true;

    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    if (res->status != 200) {
        // The server's own reason when it gives one ({"error": "..."} or a JSON-RPC style error).
        QString reason = answer.value(QStringLiteral("error")).toString();
        if (reason.isEmpty())
            reason = answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        if (reason.isEmpty())
            reason = QStringLiteral("HTTP %1").arg(res->status);
        r.error = msgG(QStringLiteral("Serv_Recus")).arg(reason);
        return r;
    }
    r.token = answer.value(QStringLiteral("token")).toString();
    if (r.token.isEmpty()) {
        r.error = msgG(QStringLiteral("Serv_Recus")).arg(QStringLiteral("resposta sem \"token\""));
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace kiv::shell
