#pragma once
// How a connection reaches the application server. The real transport speaks HTTP; tests put
// a scripted remote object in its place (TNetConnection::setTransportFactory).
#include "framework/host/kivframeworkexport.h"
#include "framework/protocol/jsonrpc.h"
#include "framework/protocol/remoteresult.h"

#include <QString>
#include <memory>

namespace kiv {

class KIVFRAMEWORK_EXPORT IRemoteTransport {
public:
    virtual ~IRemoteTransport() = default;
    // Reaches the server; false with a reason when it cannot.
    virtual bool open(const QString &host, int port, QString *reason) = 0;
    virtual void close() = 0;
    // The operator's session changed (a new login): later calls carry the new token.
    virtual void setSessionToken(const QString &) {}
    // One call of a method of the remote object; never throws for a server's failure.
    virtual RemoteResult call(const QString &object, const QString &method, const QJsonArray &params) = 0;
    // Several calls of the remote object's methods in one request; never throws either.
    virtual rpc::BatchAnswer callBatch(const QString &object, const QList<rpc::Call> &calls) = 0;
};

// HTTP transport: JSON-RPC 2.0, POST /<object>, bearer token of the operator's session.
KIVFRAMEWORK_EXPORT std::unique_ptr<IRemoteTransport> makeHttpTransport(const QString &sessionToken);

} // namespace kiv
