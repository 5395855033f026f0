#pragma once
// The outcome of one remote call, as the connection hands it to the result check.
#include "framework/protocol/plainrows.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace kiv {

struct RemoteResult {
    // How far the call got: answered by the server, refused for the operator's session (not
    // executed), the server not reached (the request was never sent), or the request sent and
    // its answer lost (the server may have carried it out).
    enum Reach { Answered, SessionRefused, Unreached, AnswerLost };

    bool ok = false;
    Reach reach = Answered;
    QString errorText; // the server's text, exactly as the operator must see it
    QJsonValue data;   // a data packet, or null for "result check only"
    // A packet's rows left as text (data's "rows" is then empty), when they came plain.
    rpc::PlainRows dataRows;
    QJsonArray params; // the arguments after the call (by-reference ones may have changed)
};

} // namespace kiv
