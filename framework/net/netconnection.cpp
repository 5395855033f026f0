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
    std::unique_ptr<IRemoteTransport> transport =
        transportFactory() ? transportFactory()()
                           : makeHttpTransport(hasHost() ? host().user().sessionToken : QString());
    QString reason;
    if (!transport->open(Host, Port, &reason)) {
        const QString text = QStringLiteral("Não foi possível conectar ao servidor de aplicação: %1.").arg(reason);
        if (ThrowException)
            throw ServerError(text);
        if (hasHost())
            host().errorBox(text);
        return false;
    }
    m_transport = std::move(transport);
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
            r.errorText = e.text();
            return r;
        }
        ThrowException = saved;
    }
    RemoteResult r = m_transport->call(ServerName, method, params);
    if (r.ok && r.params.size() == params.size())
        params = r.params;
    return r;
}

} // namespace kiv
