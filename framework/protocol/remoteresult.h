#pragma once
// The outcome of one remote call, as the connection hands it to the result check.
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace kiv {

struct RemoteResult {
    bool ok = false;
    QString errorText;   // the server's text, exactly as the operator must see it
    QJsonValue data;     // a data packet, or null for "result check only"
    QJsonArray params;   // the arguments after the call (by-reference ones may have changed)
};

} // namespace kiv
