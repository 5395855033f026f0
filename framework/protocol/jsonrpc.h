#pragma once
// Shapes of the wire protocol (JSON-RPC 2.0 over HTTP/1.1), shared by the connection and the
// application server. docs/protocol.md describes them with examples.
#include "framework/core/kivcoreexport.h"
#include "framework/protocol/remoteresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>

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

} // namespace kiv::rpc
