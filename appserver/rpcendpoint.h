#pragma once
// JSON-RPC 2.0 over one remote object: reads a request body, finds the method (names match
// without regard to case), checks the arguments and answers the body to send back.
//   -32700 body is not JSON          -32600 not a JSON-RPC call
//   -32601 no such method            -32602 wrong count or kinds of arguments
//   -32000 the method failed; the message is the text the operator must see
//   -32603 a fault of the server itself
// A body may be a batch: a list of up to kMaxBatchCalls calls, run one after another in their
// order, each exactly as it runs alone, answered by the list of their answers in that order.
#include "appserver/remotemethod.h"
#include "appserver/requestcontext.h"

#include <QByteArray>
#include <QHash>

namespace kiv::appserver {

class RpcEndpoint {
public:
    using Logger = std::function<void(const QString &line)>;

    // The calls a batch may hold: one request's work stays bounded.
    static constexpr int kMaxBatchCalls = 16;

    RpcEndpoint(QString objectName, const QVector<RemoteMethod> &methods, Logger log);

    const QString &objectName() const { return m_objectName; }
    const RemoteMethod *find(const QString &method) const;

    // One request of one call or a batch, over the worker's connection; never raises. Records
    // each call's id, method and outcome in the request; an error answer carries the
    // request's id.
    QByteArray handle(const QByteArray &body, SqlExec &sql, SessionStore &sessions, const SessionInfo &session,
                      RequestContext &request) const;

    // The answer to a request that could not be run (its database was out of reach): every
    // call it holds fails with the text, under its own id.
    QByteArray failEveryCall(const QByteArray &body, RequestContext &request, const QString &text) const;

private:
    QByteArray answerCall(const QJsonValue &call, SqlExec &sql, RequestReads &reads, SessionStore &sessions,
                          const SessionInfo &session, RequestContext &request) const;

    QString m_objectName;
    QVector<RemoteMethod> m_methods;
    QHash<QString, int> m_byName; // lower-case name -> index
    Logger m_log;
};

} // namespace kiv::appserver
