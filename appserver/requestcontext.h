#pragma once
// What the server knows of one request besides its body: where it came from and the id under
// which the log records it. The endpoint fills in what the access line reports of the call.
// Business code logs a failure with requestId and answers the operator a sentence; the error
// answer carries the same id in its "data" object, so a report from a workstation can be
// matched with the server's log.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace kiv::appserver {

struct RequestContext {
    QString requestId;     // made by the server, unique within its log
    QString clientAddress; // the peer's IP address

    // Filled in by the endpoint.
    QJsonValue callId; // the JSON-RPC id, when the call had one
    QString method;    // as the call named it
    int errorCode = 0; // the JSON-RPC error code answered; 0 for a result

    // The "data" object of an error answer.
    QJsonObject errorData() const { return QJsonObject{{QStringLiteral("requestId"), requestId}}; }
};

} // namespace kiv::appserver
