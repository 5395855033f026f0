#pragma once
// A method of a remote object: its name, the kinds of its positional arguments and the
// function that runs it. The dispatcher checks the count and kinds before the method runs,
// so a method reads its arguments without checking their JSON types again.
#include "appserver/packets.h"
#include "appserver/planstore.h"
#include "appserver/requestcontext.h"
#include "appserver/requestreads.h"
#include "appserver/sessionstore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QVector>
#include <functional>

namespace kiv::appserver {

// Lines: a text of lines each ended by CR LF (the flight lists); the only text in which
// control characters (CR and LF) are accepted.
enum class ArgKind { Text, Lines, Int, Bool, Date, Packet };

struct ArgDef {
    ArgKind kind;
    const char *name; // as messages name it
};

class CallContext;

// The data of a method's result: a JSON value (null for "result check only"), or a data
// packet already written as JSON text.
class MethodAnswer {
public:
    MethodAnswer(const QJsonValue &value) : m_value(value) {}
    MethodAnswer(PacketJson packet) : m_json(std::move(packet.text)), m_written(true) {}
    bool isWritten() const { return m_written; }
    const QJsonValue &value() const { return m_value; }
    const QByteArray &json() const { return m_json; }

private:
    QJsonValue m_value;
    QByteArray m_json;
    bool m_written = false;
};

struct RemoteMethod {
    QString name;
    QVector<ArgDef> args;
    std::function<MethodAnswer(CallContext &)> run;
    // The module whose access (ACESSOMODULO) the operator needs for the method.
    QString module = QString();
    // A method that writes nothing: what it reads once for its request (requestreads.h) the
    // request's later calls may use. Any other method drops that before it runs.
    bool readsOnly = false;
};

// What a method sees of its call.
class CallContext {
public:
    CallContext(const RemoteMethod &method, QJsonArray &params, PlanStore &store, RequestReads &reads,
                SessionStore &sessions, const SessionInfo &session, const RequestContext &request)
        : m_method(method), m_params(params), m_store(store), m_reads(reads), m_sessions(sessions), m_session(session),
          m_request(request)
    {
    }

    // The call's own store: what a writer reads ahead in it is the call's alone.
    PlanStore &store() { return m_store; }
    // What the request read once for all its calls.
    RequestReads &reads() { return m_reads; }
    SqlExec &sql() { return m_store.sql(); }
    SessionStore &sessions() { return m_sessions; }
    const SessionInfo &session() const { return m_session; }
    // The request's id and client address, for the log.
    const RequestContext &request() const { return m_request; }

    QString text(int index) const;
    int integer(int index) const;
    bool boolean(int index) const;
    // Raises MethodFailure (with the key Dt_Inv) when the text is not a date and time, or lies
    // outside the years every engine keeps (see kFirstYear).
    QDateTime date(int index) const;
    // A calendar day: the date part of a date argument, whatever its time (a midnight that
    // does not exist in the server's time zone included). Raises as date() does.
    QDate day(int index) const;
    QJsonObject object(int index) const;
    // By-reference arguments: the value the caller gets back.
    void setParam(int index, const QJsonValue &value) { m_params[index] = value; }

    // Raises MethodFailure for a branch that does not exist.
    void requireBranch(const QString &cdFilial);

private:
    const RemoteMethod &m_method;
    QJsonArray &m_params;
    PlanStore &m_store;
    RequestReads &m_reads;
    SessionStore &m_sessions;
    SessionInfo m_session;
    const RequestContext &m_request;
};

} // namespace kiv::appserver
