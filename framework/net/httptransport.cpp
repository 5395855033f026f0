#include "framework/net/remotetransport.h"
#include "framework/protocol/jsonrpc.h"

#include <httplib.h>

namespace kiv {

namespace {

class HttpTransport final : public IRemoteTransport {
public:
    explicit HttpTransport(QString token) : m_token(std::move(token)) {}

    bool open(const QString &host, int port, QString *reason) override
    {
        m_client = std::make_unique<httplib::Client>(host.toStdString(), port);
        m_client->set_keep_alive(true);
        m_client->set_tcp_nodelay(true);
        m_client->set_connection_timeout(5, 0);
        m_client->set_read_timeout(300, 0); // long generations block their operation, by design
        m_address = QStringLiteral("%1:%2").arg(host).arg(port);
        auto res = m_client->Get("/health");
        if (!res) {
            if (reason)
                *reason = QStringLiteral("the application server at %1 does not answer (%2)")
                              .arg(m_address, QString::fromStdString(httplib::to_string(res.error())));
            m_client.reset();
            return false;
        }
        return true;
    }

    void close() override { m_client.reset(); }

    RemoteResult call(const QString &object, const QString &method, const QJsonArray &params) override
    {
        RemoteResult failed;
        if (!m_client) {
            failed.errorText = QStringLiteral("Not connected to the application server.");
            return failed;
        }
        httplib::Headers headers;
        if (!m_token.isEmpty())
            headers.emplace("Authorization", "Bearer " + m_token.toStdString());
        const QByteArray body = rpc::request(++m_nextId, method, params);
        auto res = m_client->Post(("/" + object).toStdString(), headers, body.constData(),
                                  static_cast<size_t>(body.size()), "application/json");
        if (!res) {
            failed.errorText = QStringLiteral("The application server at %1 could not be reached (%2).")
                                   .arg(m_address, QString::fromStdString(httplib::to_string(res.error())));
            return failed;
        }
        if (res->status == 401) {
            failed.errorText = QStringLiteral("The application server refused the session; log in again.");
            return failed;
        }
        if (res->status != 200) {
            const RemoteResult parsed = rpc::parseAnswer(QByteArray::fromStdString(res->body));
            failed.errorText = parsed.errorText.isEmpty()
                                   ? QStringLiteral("The application server answered HTTP %1.").arg(res->status)
                                   : parsed.errorText;
            return failed;
        }
        return rpc::parseAnswer(QByteArray::fromStdString(res->body));
    }

private:
    QString m_token;
    QString m_address;
    qint64 m_nextId = 0;
    std::unique_ptr<httplib::Client> m_client;
};

} // namespace

std::unique_ptr<IRemoteTransport> makeHttpTransport(const QString &sessionToken)
{
    return std::make_unique<HttpTransport>(sessionToken);
}

} // namespace kiv
