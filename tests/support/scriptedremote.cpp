/*
 * Puts answers scripted by a test in place of the network under kiv::TNetConnection. While a
 * ScriptedRemote lives, its factory makes transports that hand their calls to dispatch(), which
 * records each call and then picks the answer. Batches run through the same dispatch() call by
 * call unless they are refused. Method names are lowercased as keys, so scripting and lookup
 * ignore case.
 */
#include "tests/support/scriptedremote.h"

namespace kivtest {

namespace {
// Holds only a reference, so it must not be used after its ScriptedRemote is gone.
class ScriptedTransport final : public kiv::IRemoteTransport {
public:
    explicit ScriptedTransport(ScriptedRemote &remote) : m_remote(remote) {}
    bool open(const QString &host, int port, QString *reason) override
    {
        // A refused attempt is not counted in opens.
        if (m_remote.refuseConnections) {
            if (reason)
                *reason = QStringLiteral("%1:%2 não responde (conexão recusada)").arg(host).arg(port);
            return false;
        }
        ++m_remote.opens;
        return true;
    }
    void close() override { ++m_remote.closes; }
    kiv::RemoteResult call(const QString &, const QString &method, const QJsonArray &params) override
    {
        return m_remote.dispatch(method, params);
    }
    kiv::rpc::BatchAnswer callBatch(const QString &, const QList<kiv::rpc::Call> &calls) override
    {
        return m_remote.dispatchBatch(calls);
    }

private:
    ScriptedRemote &m_remote;
};
} // namespace

// Echoes the call's own params back beside the packet.
kiv::RemoteResult packetResult(const kiv::DataPacket &packet, const QJsonArray &params)
{
    kiv::RemoteResult r;
    r.ok = true;
    r.data = packet.toJson();
    r.params = params;
    return r;
}

kiv::RemoteResult failureResult(const QString &text)
{
    kiv::RemoteResult r;
    r.errorText = text;
    return r;
}

ScriptedRemote::ScriptedRemote()
{
    kiv::TNetConnection::setTransportFactory([this] { return std::make_unique<ScriptedTransport>(*this); });
}

// The factory's lambda captures this object, so it must not stay installed past this point.
ScriptedRemote::~ScriptedRemote() { kiv::TNetConnection::setTransportFactory({}); }

void ScriptedRemote::answerPacket(const QString &method, const kiv::DataPacket &packet)
{
    // The packet is captured by copy, and a later standing answer for the same method replaces
    // this one.
    m_standing[method.toLower()] = [packet](const QJsonArray &params) { return packetResult(packet, params); };
}

void ScriptedRemote::answerFailure(const QString &method, const QString &text)
{
    m_standing[method.toLower()] = [text](const QJsonArray &) { return failureResult(text); };
}

void ScriptedRemote::answerWith(const QString &method, Answer answer)
{
    m_standing[method.toLower()] = std::move(answer);
}

void ScriptedRemote::queuePacket(const QString &method, const kiv::DataPacket &packet)
{
    m_queued[method.toLower()].enqueue([packet](const QJsonArray &params) { return packetResult(packet, params); });
}

void ScriptedRemote::queueFailure(const QString &method, const QString &text)
{
    m_queued[method.toLower()].enqueue([text](const QJsonArray &) { return failureResult(text); });
}

QStringList ScriptedRemote::methods() const
{
    QStringList list;
    for (const RecordedCall &c : calls)
        list << c.method;
    return list;
}

QList<RecordedCall> ScriptedRemote::callsOf(const QString &method) const
{
    QList<RecordedCall> list;
    for (const RecordedCall &c : calls)
        if (c.method.compare(method, Qt::CaseInsensitive) == 0)
            list << c;
    return list;
}

kiv::RemoteResult ScriptedRemote::dispatch(const QString &method, const QJsonArray &params)
{
    // Recorded before the answer is chosen, so failed calls are listed too.
    calls.append({method, params});
    const QString key = method.toLower();
    auto q = m_queued.find(key);
    // Queued answers serve once each, in order, ahead of the standing one: with one queued failure
    // and a standing packet, the first call fails and the second gets the packet.
    if (q != m_queued.end() && !q->isEmpty())
        return q->dequeue()(params);
    auto s = m_standing.constFind(key);
    if (s != m_standing.constEnd())
        return (*s)(params);
    // A method nobody scripted succeeds with no data and its params returned.
    kiv::RemoteResult ok;
    ok.ok = true;
    ok.params = params;
    return ok;
}

kiv::rpc::BatchAnswer ScriptedRemote::dispatchBatch(const QList<kiv::rpc::Call> &batch)
{
    kiv::rpc::BatchAnswer answer;
    // A refused batch leaves no trace in calls or batches.
    if (refuseBatches) {
        answer.refused = true;
        return answer;
    }
    QStringList methods;
    for (const kiv::rpc::Call &c : batch) {
        methods << c.method;
        // Each call consumes queued answers as a single call would, and shows up in calls as well
        // as in the batch's list of methods.
        answer.results << dispatch(c.method, c.params);
    }
    batches << methods;
    return answer;
}

} // namespace kivtest
