/*
 * Takes a request body through parsing, checks and execution to the JSON-RPC answer. The body is
 * first split into calls or refused as a whole; each call then passes the checks of form, method
 * name, argument count, kinds and control characters before the operator's access is asked and the
 * method runs. Failures become error answers to that one call, so the rest of a batch goes on. The
 * calls of a batch share one set of remembered reads, and each fills in its own record in the
 * request for the access lines.
 */
#include "appserver/rpcendpoint.h"
#include "appserver/failure.h"
#include "appserver/workerdatabase.h"
#include "framework/protocol/jsonrpc.h"

#include <QJsonDocument>
#include <chrono>
#include <cmath>

namespace kiv::appserver {

namespace {
const char *kindName(ArgKind kind)
{
    switch (kind) {
    case ArgKind::Text: return "um texto";
    case ArgKind::Lines: return "um texto de linhas terminadas por CR LF";
    case ArgKind::Int: return "um número inteiro";
    case ArgKind::Bool: return "true ou false";
    case ArgKind::Date: return "uma data \"aaaa-mm-ddThh:nn:ss\"";
    case ArgKind::Packet: return "um pacote de dados (objeto JSON)";
    }
    return "";
}

// Checks the JSON type only. A Date passes as any string here; its content is examined when the
// method calls CallContext::day() or date().
bool matches(ArgKind kind, const QJsonValue &v)
{
    switch (kind) {
    case ArgKind::Text:
    case ArgKind::Lines:
    case ArgKind::Date: return v.isString();
    case ArgKind::Int: {
        if (!v.isDouble())
            return false;
        const double d = v.toDouble();
        // 3.0 passes as an integer, 3.5 and 2147483648 do not. The bounds are those of a 32-bit
        // int, which CallContext::integer() relies on for its cast.
        return std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0;
    }
    case ArgKind::Bool: return v.isBool();
    case ArgKind::Packet: return v.isObject();
    }
    return false;
}
bool isControl(QChar c, bool linesAllowed)
{
    const char16_t u = c.unicode();
    if (linesAllowed && (u == u'\r' || u == u'\n'))
        return false;
    // Covers U+0000 to U+001F, DEL and U+0080 to U+009F. The range must keep including U+001F,
    // which RequestReads uses to separate the parts of its keys.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The first control character in any text of the value (packets: field names and values),
// or -1 when there is none.
int controlCharacter(const QJsonValue &v, bool linesAllowed)
{
    if (v.isString()) {
        for (const QChar c : v.toString())
            if (isControl(c, linesAllowed))
                return c.unicode();
        return -1;
    }
    if (v.isArray()) {
        for (const QJsonValue item : v.toArray())
            if (const int c = controlCharacter(item, linesAllowed); c >= 0)
                return c;
        return -1;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Field names get no exemption: CR and LF are refused in them even where the values
            // may hold lines.
            if (const int c = controlCharacter(it.key(), false); c >= 0)
                return c;
            if (const int c = controlCharacter(it.value(), linesAllowed); c >= 0)
                return c;
        }
    }
    return -1;
}

// A body that is JSON, just not an object (a string or a number at the top).
bool isJsonValue(const QByteArray &body)
{
    QJsonParseError e{};
    // The brackets make a lone value parse as an array: "abc" in quotes becomes a list of one. The
    // size test then turns away an empty body (no elements) and 1,2 (two elements), which stay
    // parse errors.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &e);
    return e.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

// A body as the calls it holds, or the refusal of the whole body.
struct Calls {
    QJsonArray calls; // the one call, or the elements of a batch
    bool batch = false;
    int refusalCode = 0;
    QString refusal;
};

Calls callsOf(const QByteArray &body)
{
    Calls out;
    const auto refuse = [&out](int code, const QString &text) {
        out.refusalCode = code;
        out.refusal = text;
        return out;
    };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Must come before the general parse error below, which would otherwise answer -32700 for a
    // body that is valid JSON but no call.
    if (parseError.error != QJsonParseError::NoError && isJsonValue(body))
        return refuse(rpc::InvalidRequest, QStringLiteral("Uma chamada é um objeto JSON-RPC 2.0, não um valor solto."));
    if (parseError.error != QJsonParseError::NoError)
        return refuse(rpc::ParseError,
                      QStringLiteral("O corpo da chamada não é JSON válido: %1.").arg(parseError.errorString()));
    if (doc.isObject()) {
        out.calls.append(doc.object());
        return out;
    }
    // A parsed document that is not an object is an array. A list of one call is still a batch and
    // is answered with a list.
    out.calls = doc.array();
    out.batch = true;
    if (out.calls.isEmpty())
        return refuse(rpc::InvalidRequest, QStringLiteral("Um lote de chamadas traz ao menos uma chamada."));
    // Checked before anything runs, so a batch of 17 is refused whole instead of being cut after
    // its 16th call.
    if (out.calls.size() > RpcEndpoint::kMaxBatchCalls)
        return refuse(rpc::InvalidRequest,
                      QStringLiteral("Um lote traz no máximo %1 chamadas; este trouxe %2, e nenhuma foi feita.")
                          .arg(RpcEndpoint::kMaxBatchCalls)
                          .arg(out.calls.size()));
    return out;
}

// The one answer to a body refused as a whole: nothing of it ran.
QByteArray refusedBody(const Calls &in, RequestContext &request)
{
    // No call has been recorded at this point, so current() adds the one record, without a method,
    // that stands for the whole body.
    request.current().errorCode = in.refusalCode;
    return rpc::failure(QJsonValue(), in.refusalCode, in.refusal, request.errorData());
}

// The id of a call, when it has a valid one.
QJsonValue callId(const QJsonValue &call)
{
    // A value that is not an object converts to an empty one, so it has no id here. A missing id,
    // null, true or a list all come back as null, which answerCall() treats as an invalid call.
    const QJsonValue id = call.toObject().value(QLatin1String("id"));
    return id.isDouble() || id.isString() ? id : QJsonValue();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

RpcEndpoint::RpcEndpoint(QString objectName, const QVector<RemoteMethod> &methods, Logger log)
    : m_objectName(std::move(objectName)), m_methods(methods), m_log(std::move(log))
{
    // Keyed by the lower-case name, as find() looks it up. Two names differing only in case would
    // share one key, and the later method would replace the earlier.
    for (int i = 0; i < m_methods.size(); ++i)
        m_byName.insert(m_methods.at(i).name.toLower(), i);
}

const RemoteMethod *RpcEndpoint::find(const QString &method) const
{
    const auto it = m_byName.constFind(method.toLower());
    // The pointer leads into m_methods, so it is good for as long as the endpoint lives.
    return it == m_byName.constEnd() ? nullptr : &m_methods.at(*it);
}

QByteArray RpcEndpoint::handle(const QByteArray &body, SqlExec &sql, SessionStore &sessions, const SessionInfo &session,
                               RequestContext &request) const
{
    const Calls in = callsOf(body);
    if (in.refusalCode != 0)
        return refusedBody(in, request);
    // One object for the whole body, so that the second call of a batch can use what the first one
    // read.
    RequestReads reads(sql, in.batch);
    if (!in.batch)
        return answerCall(in.calls.first(), sql, reads, sessions, session, request);
    QByteArray out = "[";
    for (int i = 0; i < in.calls.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        // answerCall() writes to the last record, so each call needs its own appended first;
        // without this the second call would overwrite the record of the first.
        request.calls.append(CallRecord());
        if (i > 0)
            out += ',';
        out += answerCall(in.calls.at(i), sql, reads, sessions, session, request);
        request.calls.last().milliseconds = millisecondsSince(start);
    }
    out += ']';
    return out;
}

QByteArray RpcEndpoint::failEveryCall(const QByteArray &body, RequestContext &request, const QString &text) const
{
    // The body is still parsed, so a malformed one gets its own refusal code rather than the given
    // text. Methods are not looked up and arguments not checked: an element without a valid id
    // fails too, under a null id.
    const Calls in = callsOf(body);
    if (in.refusalCode != 0)
        return refusedBody(in, request);
    QByteArrayList answers;
    for (const QJsonValue call : in.calls) {
        CallRecord record;
        record.id = callId(call);
        record.method = call.toObject().value(QLatin1String("method")).toString();
        record.errorCode = rpc::MethodFailed;
        request.calls.append(record);
        answers << rpc::failure(record.id, rpc::MethodFailed, text, request.errorData());
    }
    // first() is sure to exist: a body that is not a batch holds exactly one call.
    return in.batch ? "[" + answers.join(',') + "]" : answers.first();
}

QByteArray RpcEndpoint::answerCall(const QJsonValue &value, SqlExec &sql, RequestReads &reads, SessionStore &sessions,
                                   const SessionInfo &session, RequestContext &request) const
{
    // This reference points into request.calls and is used until the answer is made, so nothing
    // may append a record while the call runs. Methods see the request as const.
    CallRecord &record = request.current();
    const auto refuse = [&request, &record](const QJsonValue &id, int code, const QString &text) {
        record.errorCode = code;
        return rpc::failure(id, code, text, request.errorData());
    };
    if (!value.isObject())
        return refuse(QJsonValue(), rpc::InvalidRequest,
                      QStringLiteral("Cada elemento de um lote é uma chamada: um objeto JSON-RPC 2.0."));
    const QJsonObject call = value.toObject();
    const QJsonValue id = callId(call);
    const bool idOk = !id.isNull();
    // Recorded before the checks below, so that the access line of a refused call can still name
    // its id.
    record.id = id;
    if (call.value(QLatin1String("jsonrpc")).toString() != QLatin1String("2.0") || !idOk
        || !call.value(QLatin1String("method")).isString())
        return refuse(id, rpc::InvalidRequest,
                      QStringLiteral("Uma chamada leva \"jsonrpc\":\"2.0\", um \"id\" (número ou texto) e o "
                                     "nome do método em \"method\"."));
    const QString methodName = call.value(QLatin1String("method")).toString();
    record.method = methodName;
    const RemoteMethod *method = find(methodName);
    if (!method)
        return refuse(id, rpc::MethodNotFound,
                      QStringLiteral("O objeto %1 não tem o método %2.").arg(m_objectName, quoted(methodName)));

    const QJsonValue rawParams = call.value(QLatin1String("params"));
    // Leaving "params" out equals sending an empty list, which suits a method without arguments.
    // An explicit null is not the same as leaving it out and is refused.
    if (!rawParams.isUndefined() && !rawParams.isArray())
        return refuse(
            id, rpc::InvalidParams,
            QStringLiteral("Os argumentos de %1 são posicionais: \"params\" deve ser uma lista.").arg(method->name));
    QJsonArray params = rawParams.toArray();
    if (params.size() != method->args.size())
        return refuse(id, rpc::InvalidParams,
                      QStringLiteral("%1 recebe %2 argumentos; a chamada trouxe %3.")
                          .arg(method->name)
                          .arg(method->args.size())
                          .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const ArgDef &entry = method->args.at(i);
        // The kind is tested first, so the scan for control characters below deals with a value of
        // the expected type. The first bad argument ends the call, and nothing has run yet.
        if (!matches(entry.kind, params.at(i)))
            return refuse(
                id, rpc::InvalidParams,
                QStringLiteral("O argumento %1 (%2) de %3 deve ser %4.")
                    .arg(i + 1)
                    .arg(QString::fromUtf8(entry.name), method->name, QString::fromUtf8(kindName(entry.kind))));
        // Codes with NUL or other control characters would be stored and copied on.
        const int control = controlCharacter(params.at(i), entry.kind == ArgKind::Lines);
        // The test is >= 0 because NUL has code 0; -1 stands for none found. The message shows the
        // code in four hex digits: a tab gives U+0009.
        if (control >= 0)
            return refuse(id, rpc::InvalidParams,
                          QStringLiteral("O argumento %1 (%2) de %3 contém um caractere de controle (U+%4); "
                                         "nenhum texto pode tê-lo.")
                              .arg(i + 1)
                              .arg(QString::fromUtf8(entry.name), method->name)
                              .arg(control, 4, 16, QLatin1Char('0')));
    }

    // For failures whose text may go both to the log and to the operator. The database and
    // internal handlers below don't use it, because they log one text and answer another.
    const auto failed = [&](int code, const QString &text) {
        if (m_log)
            m_log(QStringLiteral("%1 by %2 failed (request %3): %4")
                      .arg(method->name, session.cdOperador, request.requestId, text));
        return refuse(id, code, text);
    };
    try {
        // The screen is not the only guard: every method asks for the module's access.
        if (!method->module.isEmpty() && !reads.moduleAccess(session.cdOperador, method->module))
            return failed(rpc::MethodFailed, QStringLiteral("Operador não possui acesso a esta opção."));
        // Done before the run, so that the writer itself doesn't work from lists an earlier call
        // of the batch left behind. The operator's access just looked up is kept.
        if (!method->readsOnly)
            reads.dropDayData();
        // A fresh store for each call, unlike reads, which lives as long as the request.
        PlanStore store(sql);
        CallContext ctx(*method, params, store, reads, sessions, session, request);
        const MethodAnswer answer = method->run(ctx);
        // params goes back with the result because run() may have changed it through setParam():
        // that is how by-reference arguments reach the caller. It must therefore be read after the
        // run. A packet already written as text takes the first path, a plain JSON value the
        // second.
        return answer.isWritten() ? rpc::successWritten(id, answer.json(), params)
                                  : rpc::success(id, answer.value(), params);
    } catch (const InvalidParams &e) {
        // A method that finds an argument unusable after it has started gets the same -32602 as
        // the checks above, but this one is also logged.
        return failed(rpc::InvalidParams, e.text());
    } catch (const DatabaseError &e) {
        // The engine's text may quote statements and values: it goes to the log only.
        WorkerDatabase::noteFailure(e.text());
        // The logger may be empty, and calling an empty std::function throws; thrown from inside a
        // handler, that would escape handle().
        if (m_log)
            m_log(QStringLiteral("%1 by %2 failed in the database (request %3): %4")
                      .arg(method->name, session.cdOperador, request.requestId, e.text()));
        // The operator gets the request's id instead of the engine's text; the log line above
        // carries the same id, so the two can be matched.
        return refuse(id, rpc::MethodFailed,
                      QStringLiteral("O banco de dados recusou a operação %1; nada foi gravado. A causa está no "
                                     "registro do servidor (requisição %2).")
                          .arg(method->name, quoted(request.requestId)));
    } catch (const kiv::Error &e) {
        // Business failures and bad input: sentences written for the operator.
        return failed(rpc::MethodFailed, e.text());
    } catch (const std::exception &e) {
        // The text of what() goes to the log only. The answer names just the method and the
        // request, under -32603, which sets a server fault apart from a method's own failure.
        if (m_log)
            m_log(QStringLiteral("%1 by %2: internal fault (request %3): %4")
                      .arg(method->name, session.cdOperador, request.requestId, QString::fromLocal8Bit(e.what())));
        return refuse(id, rpc::InternalError,
                      QStringLiteral("Falha interna do servidor de aplicação em %1 (requisição %2).")
                          .arg(method->name, quoted(request.requestId)));
    }
}

} // namespace kiv::appserver
