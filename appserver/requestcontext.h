#pragma once
// What the server knows of one request besides its body: where it came from and the id under
// which the log records it. The endpoint fills in what the access lines report of its calls.
// Business code logs a failure with requestId and answers the operator a sentence; the error
// answer carries the same id in its "data" object, so a report from a workstation can be
// matched with the server's log.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

namespace kiv::appserver {

// One call of a request as its access line reports it.
struct CallRecord {
    QJsonValue id;     // the JSON-RPC id, when the call had one
    QString method;    // as the call named it
    int errorCode = 0; // the JSON-RPC error code answered; 0 for a result
    // The call's own time within a batch; negative for a request of one call, whose line
    // reports the whole request's time.
    double milliseconds = -1;
};

struct RequestContext {
    QString requestId;     // made by the server, unique within its log
    QString clientAddress; // the peer's IP address

    // Filled in by the endpoint: one record per call, in the order of a batch; one without
    // a method for a body refused as a whole.
    QVector<CallRecord> calls;

    // The record the endpoint is answering now.
    CallRecord &current()
    {
        if (calls.isEmpty())
            calls.append(CallRecord());
        return calls.last();
    }

    // The "data" object of an error answer.
    QJsonObject errorData() const { return QJsonObject{{QStringLiteral("requestId"), requestId}}; }
};

} // namespace kiv::appserver
