#pragma once
// JSON-RPC 2.0 over one remote object: reads a request body, finds the method (names match
// without regard to case), checks the arguments and answers the body to send back.
//   -32700 body is not JSON          -32600 not a JSON-RPC call
//   -32601 no such method            -32602 wrong count or kinds of arguments
//   -32000 the method failed; the message is the text the operator must see
//   -32603 a fault of the server itself
#include "appserver/remotemethod.h"
#include "appserver/requestcontext.h"

#include <QByteArray>
#include <QHash>

namespace kiv::appserver {

class RpcEndpoint {
public:
    using Logger = std::function<void(const QString &line)>;

    RpcEndpoint(QString objectName, const QVector<RemoteMethod> &methods, Logger log);

    const QString &objectName() const { return m_objectName; }
    const RemoteMethod *find(const QString &method) const;

    // One call; never raises. Records the call's id, method and outcome in the request; an
    // error answer carries the request's id.
    QByteArray handle(const QByteArray &body, PlanStore &store, SessionStore &sessions, const SessionInfo &session,
                      RequestContext &request) const;

private:
    QString m_objectName;
    QVector<RemoteMethod> m_methods;
    QHash<QString, int> m_byName; // lower-case name -> index
    Logger m_log;
};

} // namespace kiv::appserver
