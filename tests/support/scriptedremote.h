#pragma once
// A scripted remote object: every connection made while it is installed reaches it; it
// records each call with its arguments and answers from per-method scripts (a packet, a
// failure text, or a function of the arguments). Calls sent in one batch are answered each by
// its method's script, in their order, unless the object refuses batches as an older server
// does.
#include "framework/net/netconnection.h"
#include "framework/recordset/recordset.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QQueue>
#include <functional>

namespace kivtest {

struct RecordedCall {
    QString method;
    QJsonArray params;
};

class ScriptedRemote {
public:
    using Answer = std::function<kiv::RemoteResult(const QJsonArray &params)>;

    ScriptedRemote();  // installs itself as the transport of new connections
    ~ScriptedRemote(); // restores the real transport

    // Answers: a queued answer is used once; otherwise the standing answer; otherwise an
    // empty success ("result check only").
    void answerPacket(const QString &method, const kiv::DataPacket &packet); // standing
    void answerFailure(const QString &method, const QString &text);          // standing
    void answerWith(const QString &method, Answer answer);                   // standing
    void queuePacket(const QString &method, const kiv::DataPacket &packet);
    void queueFailure(const QString &method, const QString &text);

    bool refuseConnections = false;
    bool refuseBatches = false;
    QList<QStringList> batches; // the methods of each batch request taken, in order
    int opens = 0;
    int closes = 0;
    QList<RecordedCall> calls;

    QStringList methods() const; // methods called, in order
    QList<RecordedCall> callsOf(const QString &method) const;
    void clearCalls()
    {
        calls.clear();
        batches.clear();
    }

    kiv::RemoteResult dispatch(const QString &method, const QJsonArray &params);
    kiv::rpc::BatchAnswer dispatchBatch(const QList<kiv::rpc::Call> &batch);

private:
    QHash<QString, Answer> m_standing;
    QHash<QString, QQueue<Answer>> m_queued;
};

// Answers built from values.
kiv::RemoteResult packetResult(const kiv::DataPacket &packet, const QJsonArray &params = {});
kiv::RemoteResult failureResult(const QString &text);

} // namespace kivtest
