#include "framework/net/netconnection.h"
#include "framework/core/kiverror.h"
#include "framework/host/host.h"

namespace kiv {

static TNetConnection::TransportFactory &transportFactory()
{
    static TNetConnection::TransportFactory f;
    return f;
}

void TNetConnection::setTransportFactory(TransportFactory factory) { transportFactory() = std::move(factory); }

TNetConnection::TNetConnection(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

TNetConnection::~TNetConnection() = default;

bool TNetConnection::open()
{
    if (BeforeConnect)
        BeforeConnect(*this);
    const QString token = hasHost() ? host().user().sessionToken : QString();
    std::unique_ptr<IRemoteTransport> transport = transportFactory() ? transportFactory()() : makeHttpTransport(token);
    QString reason;
    if (!transport->open(Host, Port, &reason)) {
        if (hasHost())
            host().serverState(false, false);
        const QString text = QStringLiteral("Não foi possível conectar ao servidor de aplicação: %1.").arg(reason);
        if (ThrowException)
            throw ServerError(text);
        if (hasHost())
            host().errorBox(text);
        return false;
    }
    m_transport = std::move(transport);
    m_token = token;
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
    if (!m_transport) {
        const bool saved = ThrowException;
        ThrowException = true; // a call fails with the reason instead of a second box
        try {
            open();
        } catch (const ServerError &e) {
            ThrowException = saved;
            RemoteResult r;
            r.reach = RemoteResult::Unreached;
            r.errorText = e.text();
            return r;
        }
        ThrowException = saved;
    }
    RemoteResult r = callOnce(method, params);
    if (r.reach == RemoteResult::SessionRefused && hasHost() && host().renewSession(m_token)) {
        m_token = host().user().sessionToken;
        m_transport->setSessionToken(m_token);
        r = callOnce(method, params);
    }
    if (r.ok && r.params.size() == params.size())
        params = r.params;
    return r;
}

RemoteResult TNetConnection::callOnce(const QString &method, const QJsonArray &params)
{
    RemoteResult r = m_transport->call(ServerName, method, params);
    if (hasHost())
        host().serverState(r.reach != RemoteResult::Unreached, r.reach == RemoteResult::Answered);
    return r;
}

} // namespace kiv
