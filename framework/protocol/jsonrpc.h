#pragma once
// Shapes of the wire protocol (JSON-RPC 2.0 over HTTP/1.1), shared by the connection and the
// application server. docs/protocol.md describes them with examples.
#include "framework/core/kivcoreexport.h"
#include "framework/protocol/remoteresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace kiv::rpc {

// Standard JSON-RPC error codes, and the one code for a failing method.
enum ErrorCode {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
    MethodFailed = -32000,
};

// Date-time arguments in the wire's form (wiredatetime.h): "2004-03-05T06:45:00"; a date alone
// ("2004-03-05") reads as midnight.
KIVCORE_EXPORT QString toWire(const QDateTime &dt);
KIVCORE_EXPORT QDateTime dateTimeFromWire(const QString &text); // invalid on a bad text

KIVCORE_EXPORT QByteArray request(qint64 id, const QString &method, const QJsonArray &params);
KIVCORE_EXPORT QByteArray success(const QJsonValue &id, const QJsonValue &data, const QJsonArray &params);
// The same, with the data already written as JSON text (placed in the answer as it is).
KIVCORE_EXPORT QByteArray successWritten(const QJsonValue &id, const QByteArray &dataJson, const QJsonArray &params);
KIVCORE_EXPORT QByteArray failure(const QJsonValue &id, int code, const QString &message, const QJsonObject &data = {});

// Reads an answer body into a result; a body that is not a JSON-RPC answer gives a failure
// that says so.
KIVCORE_EXPORT RemoteResult parseAnswer(const QByteArray &body);

// One call of a batch: a method of the remote object and its arguments.
struct Call {
    QString method;
    QJsonArray params;
};

// Several calls in one request body (a JSON array); the calls get the ids firstId, firstId + 1, ...
KIVCORE_EXPORT QByteArray batchRequest(qint64 firstId, const QList<Call> &calls);

// The outcome of a batch request: each call's result in the calls' order, or refused when the
// server does not take batches (it executed none of the calls).
struct BatchAnswer {
    bool refused = false;
    RemoteResult::Reach reach = RemoteResult::Answered; // of the request as a whole
    QList<RemoteResult> results;

    // The whole request failed: every call gets its failure.
    static BatchAnswer failedWhole(const RemoteResult &failure, qsizetype calls)
    {
        return {false, failure.reach, QList<RemoteResult>(calls, failure)};
    }
};

// Reads the answer to batchRequest(firstId, calls): answers matched to the calls by id, in any
// order. A call without an answer fails with a text that names its method; a body that is no
// array of answers fails every call as parseAnswer fails; a single -32600 refusal is refused.
KIVCORE_EXPORT BatchAnswer parseBatchAnswer(const QByteArray &body, qint64 firstId, const QList<Call> &calls);

} // namespace kiv::rpc
