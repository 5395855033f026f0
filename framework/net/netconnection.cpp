/*
 * Carries calls to the application server over one transport, opened when a call first needs it.
 * Call and CallBatch both go through deliver, which connects, sends, moves to another server or
 * has the session renewed, and so decides in one place whether a request may be sent again. The
 * server index and the refusal of batches outlive a closed transport, so a reconnection starts
 * with the server used last and does not try batches again.
 */
#include "framework/net/netconnection.h"
#include "framework/core/kiverror.h"
#include "framework/host/host.h"

#include <QScopedValueRollback>

namespace kiv {

static TNetConnection::TransportFactory &transportFactory()
{
    static TNetConnection::TransportFactory f;
    return f;
}

void TNetConnection::setTransportFactory(TransportFactory factory) { transportFactory() = std::move(factory); }

TNetConnection::TNetConnection(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

TNetConnection::~TNetConnection() = default;

QList<TNetConnection::Server> TNetConnection::servers() const
{
    QList<Server> list{{Host, Port}};
    if (!hasHost())
        return list;
    for (const QString &other : host().user().otherServers) {
        // Split at the last colon: "app2:8080" gives app2 and 8080. An entry without a colon,
        // without a host or without a positive port is left out, as is one already listed.
        const int colon = other.lastIndexOf(QLatin1Char(':'));
        const Server s{other.left(colon), other.mid(colon + 1).toInt()};
        if (colon > 0 && s.port > 0 && !list.contains(s))
            list << s;
    }
    return list;
}

bool TNetConnection::open()
{
    // Has to run before servers() reads Host and Port, which it may set.
    if (BeforeConnect)
        BeforeConnect(*this);
    const QString token = hasHost() ? host().user().sessionToken : QString();
    // The server that served last first, then the others in their order.
    const QList<Server> candidates = servers();
    QStringList reasons;
    for (int i = 0; i < candidates.size(); ++i) {
        // Wraps round the list: with three servers and m_serverIndex 2 the order is 2, 0, 1.
        const int index = (m_serverIndex + i) % int(candidates.size());
        std::unique_ptr<IRemoteTransport> transport =
            transportFactory() ? transportFactory()() : makeHttpTransport(token);
        QString reason;
        if (transport->open(candidates.at(index).host, candidates.at(index).port, &reason)) {
            m_transport = std::move(transport);
            m_serverIndex = index;
            m_token = token;
            return true;
        }
        reasons << reason;
    }
    if (hasHost())
        host().serverState(false, false);
    const QString text = QStringLiteral("Não foi possível conectar ao servidor de aplicação: %1.")
                             .arg(reasons.join(QStringLiteral("; ")));
    if (ThrowException)
        throw ServerError(text);
    if (hasHost())
        host().errorBox(text);
    return false;
}

bool TNetConnection::ensureOpen(RemoteResult *failure)
{
    if (m_transport)
        return true;
    const QScopedValueRollback<bool> raising(ThrowException, true); // the call fails with the reason, no second box
    try {
        open();
    } catch (const ServerError &e) {
        failure->reach = RemoteResult::Unreached;
        failure->errorText = e.text();
        return false;
    }
    return true;
}

void TNetConnection::SetConnected(bool connected)
{
    if (connected == Connected())
        return;
    if (connected) {
        open();
    } else {
        m_transport->close();
        m_transport.reset();
    }
}

RemoteResult TNetConnection::Call(const QString &method, QJsonArray &params)
{
    RemoteResult r;
    deliver(
        [&] {
            r = m_transport->call(ServerName, method, params);
            return noted(r.reach);
        },
        &r);
    // The arguments are replaced only after a success that returns as many as were sent; otherwise
    // the caller keeps its own.
    if (r.ok && r.params.size() == params.size())
        params = r.params;
    return r;
}

QList<RemoteResult> TNetConnection::CallBatch(const QList<rpc::Call> &calls)
{
    if (calls.isEmpty())
        return {}; // an empty batch is no request
    if (!m_batchesRefused) {
        rpc::BatchAnswer answer;
        RemoteResult openFailure;
        if (!deliver(
                [&] {
                    answer = m_transport->callBatch(ServerName, calls);
                    return noted(answer.reach);
                },
                &openFailure))
            return QList<RemoteResult>(calls.size(), openFailure);
        if (!answer.refused)
            return answer.results;
        m_batchesRefused = true; // a server of an older version
    }
    QList<RemoteResult> results;
    results.reserve(calls.size());
    // Copied for each turn, since Call writes by-reference arguments back into params and the
    // caller's list is const.
    for (rpc::Call call : calls)
        results.append(Call(call.method, call.params));
    return results;
}

bool TNetConnection::deliver(const std::function<RemoteResult::Reach()> &send, RemoteResult *openFailure)
{
    if (!ensureOpen(openFailure))
        return false;
    RemoteResult::Reach reach = send();
    // A request that never left goes to the next server; one that may have reached a server
    // is never sent again.
    for (int tried = 1; reach == RemoteResult::Unreached && tried < servers().size(); ++tried) {
        // Without the reset ensureOpen would keep the old transport. The index moves on before it,
        // so open() begins with the next server and comes to the one that just failed last.
        m_transport.reset();
        m_serverIndex = (m_serverIndex + 1) % int(servers().size());
        if (!ensureOpen(openFailure))
            return false;
        reach = send();
    }
    if (reach == RemoteResult::SessionRefused && hasHost() && host().renewSession(m_token)) {
        m_token = host().user().sessionToken;
        m_transport->setSessionToken(m_token);
        // Sent again once only: a second refusal goes back to the caller as the call's result.
        reach = send();
    }
    if (reach == RemoteResult::AnswerLost)
        emit answerLost();
    return true;
}

RemoteResult::Reach TNetConnection::noted(RemoteResult::Reach reach)
{
    // A lost answer is reported as a server not reached; a refused session as a server reached
    // with no open session.
    if (hasHost())
        host().serverState(reach != RemoteResult::Unreached && reach != RemoteResult::AnswerLost,
                           reach == RemoteResult::Answered);
    return reach;
}

} // namespace kiv
