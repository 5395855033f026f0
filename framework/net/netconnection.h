#pragma once
// Connection of a screen to one remote object of the application server. Opened and closed
// through its connected state; BeforeConnect runs first and sets Host and Port. The host's
// other servers stand in when one cannot be reached. With
// ThrowException false a failure to connect is reported in the host's error box and the
// connection stays closed; each call then tries to connect again.
#include "framework/host/kivframeworkexport.h"
#include "framework/net/remotetransport.h"

#include <QJsonArray>
#include <QObject>
#include <functional>

namespace kiv {

class KIVFRAMEWORK_EXPORT TNetConnection : public QObject {
    Q_OBJECT
public:
    using TransportFactory = std::function<std::unique_ptr<IRemoteTransport>()>;

    explicit TNetConnection(const QString &name, QObject *parent = nullptr);
    ~TNetConnection() override;

    QString ServerName; // the remote object, e.g. "Kiv21100.rdmGeraPlanVoo"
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

    // Several calls in one request and one wait; their results in the calls' order, each as
    // Call would give it. A server that does not take batches gets the calls one by one, in
    // this batch and in every later one of this connection.
    QList<RemoteResult> CallBatch(const QList<rpc::Call> &calls);

    // Every connection made afterwards uses this factory (tests); an empty one restores HTTP.
    static void setTransportFactory(TransportFactory factory);

signals:
    // A call's request may have reached the server but its answer was lost: what the screen
    // shows may no longer be what the database holds.
    void answerLost();

private:
    struct Server {
        QString host;
        int port = 0;
        bool operator==(const Server &o) const { return host == o.host && port == o.port; }
    };
    // Host and Port first, then the host's other servers: a server that cannot be reached is
    // passed over for the next.
    QList<Server> servers() const;
    bool open();
    bool ensureOpen(RemoteResult *failure);
    // Makes one request through send, which tells how far it got: to the next server while
    // none was reached, once more after the host renewed a refused session. False, with the
    // failure, when no server could be connected.
    bool deliver(const std::function<RemoteResult::Reach()> &send, RemoteResult *openFailure);
    RemoteResult::Reach noted(RemoteResult::Reach reach); // the host learns the server's state
    std::unique_ptr<IRemoteTransport> m_transport;
    bool m_batchesRefused = false;
    QString m_token;       // the session the transport carries
    int m_serverIndex = 0; // in servers(): the one that served last
};

} // namespace kiv
