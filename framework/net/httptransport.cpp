#include "framework/net/remotetransport.h"
#include "framework/net/uiwait.h"
#include "framework/protocol/jsonrpc.h"

#include <httplib.h>

#include <QElapsedTimer>

namespace kiv {

namespace {

// Why a request did not reach the server, in the operator's words.
QString reasonText(httplib::Error error)
{
    switch (error) {
    case httplib::Error::Connection: return QStringLiteral("conexão recusada");
    case httplib::Error::ConnectionTimeout: return QStringLiteral("tempo de conexão esgotado");
    case httplib::Error::Read: return QStringLiteral("a resposta não chegou");
    case httplib::Error::Write: return QStringLiteral("o pedido não pôde ser enviado");
    case httplib::Error::Canceled: return QStringLiteral("operação interrompida");
    case httplib::Error::BindIPAddress: return QStringLiteral("endereço local indisponível");
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification: return QStringLiteral("falha na conexão segura");
    default: return QStringLiteral("falha de comunicação");
    }
}

// Whether a failed request may have reached the server: only a connection that was never made
// sent nothing, so only then may the call go to another server.
bool requestSent(httplib::Error error)
{
    // Any other error counts as sent, so doubt ends as AnswerLost rather than as a second run
    // elsewhere: a read timeout gives true, a refused connection false.
    return error != httplib::Error::Connection && error != httplib::Error::ConnectionTimeout
           && error != httplib::Error::BindIPAddress;
}

class HttpTransport final : public IRemoteTransport {
public:
    explicit HttpTransport(QString token) : m_token(std::move(token)) {}

    bool open(const QString &host, int port, QString *reason) override
    {
        m_host = host;
        m_port = port;
        auto client = newClient();
        m_address = QStringLiteral("%1:%2").arg(host).arg(port);
        // Starts as an error, so a request that never fills it in reads as failed.
        httplib::Result res{nullptr, httplib::Error::Unknown};
        runWhileUiWaits([&] { res = client->Get("/health"); }, [client] { client->stop(); });
        // Only a missing response fails the probe; the HTTP status is not looked at, so a 404 also
        // counts as a server that responds.
        if (!res) {
            if (reason)
                *reason = QStringLiteral("%1 não responde (%2)").arg(m_address, reasonText(res.error()));
            return false;
        }
        m_client = std::move(client);
        m_sinceUse.start();
        return true;
    }

    void close() override { m_client.reset(); }

    void setSessionToken(const QString &token) override { m_token = token; }

    RemoteResult call(const QString &object, const QString &method, const QJsonArray &params) override
    {
        const Exchange x = post(object, rpc::request(++m_nextId, method, params));
        if (!x.answered)
            return x.failed;
        if (x.response->status != 200)
            return statusFailure(x);
        return rpc::parseAnswer(x.body());
    }

    rpc::BatchAnswer callBatch(const QString &object, const QList<rpc::Call> &calls) override
    {
        const qint64 firstId = m_nextId + 1;
        m_nextId += calls.size();
        const Exchange x = post(object, rpc::batchRequest(firstId, calls));
        if (!x.answered)
            return rpc::BatchAnswer::failedWhole(x.failed, calls.size());
        rpc::BatchAnswer answer = rpc::parseBatchAnswer(x.body(), firstId, calls);
        if (x.response->status != 200 && !answer.refused)
            return rpc::BatchAnswer::failedWhole(statusFailure(x), calls.size());
        return answer;
    }

private:
    // A request's answer, or the failure of a request that got none (or was refused for the
    // operator's session).
    struct Exchange {
        bool answered = false;
        RemoteResult failed;
        httplib::Result response{nullptr, httplib::Error::Unknown};
        // Read in place: the answer's text is not copied on its way to the parser.
        QByteArray body() const
        {
            return QByteArray::fromRawData(response->body.data(), qsizetype(response->body.size()));
        }
    };

    // An answer with a status other than 200 fails the request, with the server's text when it
    // sent one.
    static RemoteResult statusFailure(const Exchange &x)
    {
        RemoteResult failed;
        const QString serverText = rpc::parseAnswer(x.body()).errorText;
        failed.errorText = serverText.isEmpty()
                               ? QStringLiteral("O servidor de aplicação respondeu HTTP %1.").arg(x.response->status)
                               : serverText;
        return failed;
    }

    // The one place a request is made.
    Exchange post(const QString &object, const QByteArray &request)
    {
        Exchange x;
        RemoteResult &failed = x.failed;
        if (!m_client) {
            failed.reach = RemoteResult::Unreached;
            failed.errorText = QStringLiteral("Não há conexão com o servidor de aplicação.");
            return x;
        }
        httplib::Headers headers;
        if (!m_token.isEmpty())
            headers.emplace("Authorization", "Bearer " + m_token.toStdString());
        const std::string path = "/" + object.toStdString();
        // A connection left idle may have been closed by the server or a balancer; a request
        // written into it would look lost. An idle workstation starts on a new connection.
        if (m_sinceUse.hasExpired(kIdleReconnectMs))
            m_client = newClient();
        m_sinceUse.start();
        std::shared_ptr<httplib::Client> client = m_client;
        httplib::Result &res = x.response;
        runWhileUiWaits(
            [&] { res = client->Post(path, headers, request.constData(), size_t(request.size()), "application/json"); },
            [client] { client->stop(); });
        if (!res) {
            if (!requestSent(res.error())) {
                failed.reach = RemoteResult::Unreached;
                failed.errorText = QStringLiteral("O servidor de aplicação %1 não pôde ser alcançado (%2).")
                                       .arg(m_address, reasonText(res.error()));
            } else {
                failed.reach = RemoteResult::AnswerLost;
                failed.errorText = QStringLiteral("A resposta do servidor de aplicação %1 não chegou (%2): a operação "
                                                  "pode ter sido executada. A tela será lida de novo.")
                                       .arg(m_address, reasonText(res.error()));
            }
            return x;
        }
        if (res->status == 401) {
            failed.reach = RemoteResult::SessionRefused;
            failed.errorText = QStringLiteral("O servidor de aplicação recusou a sessão do operador; entre novamente.");
            return x;
        }
        x.answered = true;
        return x;
    }

    static constexpr qint64 kIdleReconnectMs = 30000; // under the server's idle limit for a connection

    std::shared_ptr<httplib::Client> newClient() const
    {
        auto client = std::make_shared<httplib::Client>(m_host.toStdString(), m_port);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        // Seconds, then microseconds: an address that does not answer is given up after 5 seconds,
        // while a connected server may stay silent for 300 before the read fails.
        client->set_connection_timeout(5, 0);
        client->set_read_timeout(300, 0); // long generations block their operation, by design
        return client;
    }

    QString m_token;
    QString m_host;
    int m_port = 0;
    QElapsedTimer m_sinceUse;
    QString m_address;
    qint64 m_nextId = 0;
    // Shared with a request on its way, which keeps it while the connection is closed.
    std::shared_ptr<httplib::Client> m_client;
};

} // namespace

std::unique_ptr<IRemoteTransport> makeHttpTransport(const QString &sessionToken)
{
    return std::make_unique<HttpTransport>(sessionToken);
}

} // namespace kiv
