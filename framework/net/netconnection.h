#pragma once
// Connection of a screen to one remote object of the application server. Opened and closed
// through its connected state; BeforeConnect runs first and sets Host and Port. With
// ThrowException false a failure to connect is reported in the host's error box and the
// connection stays closed; each call then tries to connect again.
#include "framework/net/remotetransport.h"

#include <QJsonArray>
#include <QObject>
#include <functional>

namespace kiv {

class TNetConnection : public QObject {
    Q_OBJECT
public:
    using TransportFactory = std::function<std::unique_ptr<IRemoteTransport>()>;

    explicit TNetConnection(const QString &name, QObject *parent = nullptr);
    ~TNetConnection() override;

    QString ServerName;       // the remote object, e.g. "Kiv21100.rdmGeraPlanVoo"
    bool ThrowException = true;
    QString Host;
    int Port = 0;
    std::function<void(TNetConnection &)> BeforeConnect;

    bool Connected() const { return m_transport != nullptr; }
    void SetConnected(bool connected);

    // Calls a method by name. By-reference arguments come back in params. A call refused for
    // the operator's session (never executed by the server) is made once more after the host
    // opened a new session.
    RemoteResult Call(const QString &method, QJsonArray &params);

    // Every connection made afterwards uses this factory (tests); an empty one restores HTTP.
    static void setTransportFactory(TransportFactory factory);

private:
    bool open();
    RemoteResult callOnce(const QString &method, const QJsonArray &params);
    std::unique_ptr<IRemoteTransport> m_transport;
    QString m_token; // the session the transport carries
};

} // namespace kiv
