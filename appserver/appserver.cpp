/*
 * Gives each HTTP request an id, routes it by path and method to the health check, login, logout
 * or the remote object, and logs how it ended. bind() comes first: it parses the database target,
 * makes the hash for unknown operators and creates the front that run() serves. Requests enter
 * through serve(), or through refused() when the front turns them away. Both share the throttle,
 * the session store and the request counter across worker threads, while each thread works on its
 * own database connection.
 */
#include "appserver/appserver.h"
#include "appserver/httpfront.h"
#include "appserver/loginthrottle.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/requestcontext.h"
#include "appserver/rpcendpoint.h"
#include "appserver/serverlog.h"
#include "appserver/sessionstore.h"
#include "appserver/workerdatabase.h"
#include "framework/core/kiverror.h"
#include "framework/core/password.h"
#include "framework/core/texthelpers.h"
#include "framework/core/version.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/existingdatabase.h"

#include <QAtomicInteger>
#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace kiv::appserver {

namespace {
// Shared by the servers of one process. fetchAndAdd returns the old value, so the first server
// gets 0 + 1 = 1 and the next 2, which keeps their worker connections apart in WorkerDatabase.
QAtomicInteger<quint64> g_serverNumber;

// QJsonDocument does the escaping, so quotes or line breaks in the text still give valid JSON.
std::string jsonError(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact).toStdString();
}

HttpResponse jsonAnswer(int status, const std::string &body)
{
    HttpResponse res;
    res.status = status;
    res.body = body;
    return res;
}

HttpResponse errorAnswer(int status, const QString &text) { return jsonAnswer(status, jsonError(text)); }

// Two digits per byte: 3 bytes give the 6 characters of a run tag, 16 give 32. The array may start
// uninitialized because every byte is overwritten.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), static_cast<size_t>(raw.size()));
    return QString::fromLatin1(raw.toHex());
}

// Texts for requests that the front refuses before serve() sees them. A status without a case of
// its own shows its number, so 400 ends in "(HTTP 400)".
QString refusalText(int status)
{
    switch (status) {
    case 408: return QStringLiteral("A requisição não chegou inteira a tempo; a conexão foi encerrada.");
    case 413: return QStringLiteral("A chamada excede o tamanho máximo aceito pelo servidor.");
    case 431: return QStringLiteral("O cabeçalho da requisição excede o tamanho máximo aceito pelo servidor.");
    case 501: return QStringLiteral("A codificação de transferência da requisição não é aceita pelo servidor.");
    case 503:
        return QStringLiteral("O servidor não aceita esta requisição agora (conexões deste endereço ou dados em "
                              "espera demais); feche conexões que não usa ou tente novamente em instantes.");
    case 505: return QStringLiteral("A versão de HTTP da requisição não é aceita pelo servidor.");
    default: return QStringLiteral("Requisição HTTP malformada (HTTP %1).").arg(status);
    }
}

// The token of "Authorization: Bearer <token>", the scheme's name in any letter case; empty
// without one.
QString bearerToken(const HttpRequest &req)
{
    // For "Bearer abc" the space is at 6: the left 6 characters are the scheme and the text from 7
    // on is the token. A lone "Bearer " loses its space to trimmed() and counts as no token.
    const QString auth = QString::fromStdString(req.header("authorization")).trimmed();
    const int space = auth.indexOf(QLatin1Char(' '));
    if (space > 0 && auth.left(space).compare(QLatin1String("bearer"), Qt::CaseInsensitive) == 0)
        return auth.mid(space + 1).trimmed();
    return QString();
}

// What the caller reads when the database failed outside a method: the engine's text may quote
// statements and values, so it goes to the log only; the server's own sentences (a database
// file removed under it, say) are written for the caller.
QString databaseFailureText(const kiv::Error &e, const RequestContext &request)
{
    if (!dynamic_cast<const kiv::DatabaseError *>(&e))
        return e.text();
    return QStringLiteral("O banco de dados não respondeu; nada foi feito. A causa está no registro do servidor "
                          "(requisição '%1').")
        .arg(request.requestId);
}

// What the access line tells of a request beyond the request context.
struct Access {
    // Stays empty, and is logged as "-", until login() has read a code or a session has been
    // found.
    QString operatorCode;
    QString outcome; // empty: "ok" for a 2xx status, else "http-<status>"
};
} // namespace

// The state behind AppServer. Members are built in the order of declaration, and the constructor
// relies on it: config has to stand before sessions. The callbacks keep a pointer to this object,
// which lives behind a unique_ptr and so keeps its address.
struct AppServer::Private {
    ServerConfig config;
    DbTarget target;
    ServerLog log;
    quint64 serverId = g_serverNumber.fetchAndAddRelaxed(1) + 1;
    SessionStore sessions;
    LoginThrottle throttle;
    RpcEndpoint endpoint;
    std::unique_ptr<HttpFront> front;
    // -1 until bind() has succeeded in listening.
    int boundPort = -1;
    std::thread thread;
    // Unknown operators are checked against this hash, made at start like a stored one.
    QString dummyHash;
    std::atomic<quint64> passwordChecks{0};
    // Request ids: a tag of this run of the server and a counter.
    QString runTag = randomHex(3);
    // Atomic because several workers number their requests at the same time.
    QAtomicInteger<quint64> requestCount;
    const std::string objectPath = "/" + objectName().toStdString();

    // The idle time is read from config, not from c, which has already been moved from. Hours may
    // be fractions: 0.5 becomes 1800 seconds, and what is left below a second is cut off. The
    // session store gets a function instead of a connection, since the target is not parsed yet
    // and each thread needs its own.
    Private(ServerConfig c, Logger sink)
        : config(std::move(c)), log(std::move(sink)),
          sessions(std::chrono::seconds(static_cast<qint64>(config.sessionIdleHours * 3600.0)),
                   [this]() -> SqlExec & { return workerSql(); }),
          endpoint(objectName(), rdmGeraPlanVooMethods(),
                   [this](const QString &line) { log.warning(lcServer(), line); })
    {
    }

    // Belongs to the calling thread, so the reference must not be handed to another one. It can
    // raise kiv::Error, which is why the callers ask for it inside their try blocks.
    SqlExec &workerSql() { return WorkerDatabase::forThread(target, serverId); }

    // Ids look like "a1b2c3-1", "a1b2c3-2". The random tag tells apart the runs of a server whose
    // counter starts again at 1.
    RequestContext newRequest(const std::string &client)
    {
        RequestContext request;
        request.requestId = QStringLiteral("%1-%2").arg(runTag).arg(requestCount.fetchAndAddRelaxed(1) + 1);
        request.clientAddress = QString::fromStdString(client);
        return request;
    }

    HttpLimits limits() const
    {
        HttpLimits l;
        l.maxHeadBytes = static_cast<std::size_t>(config.maxHeadBytes);
        l.maxBodyBytes = static_cast<std::size_t>(config.maxBodyBytes);
        l.headTimeout = config.headTimeout;
        l.bodyTimeout = config.bodyTimeout;
        l.idleTimeout = config.idleTimeout;
        l.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
        l.maxConnections = config.maxConnections;
        l.maxBufferedBodyBytes = static_cast<std::size_t>(config.maxBufferedBodyBytes);
        l.workers = config.workers;
        return l;
    }

    // The request is not const because call() empties its body once it has a copy.
    HttpResponse serve(HttpRequest &req, const std::string &client);
    HttpResponse route(HttpRequest &req, RequestContext &request, Access &access);
    HttpResponse refused(const HttpRefusal &refusal);
    HttpResponse health();
    HttpResponse login(const HttpRequest &req, const RequestContext &request, Access &access);
    HttpResponse call(HttpRequest &req, RequestContext &request, Access &access);
    HttpResponse logout(const HttpRequest &req, const RequestContext &request, Access &access);
    void logAccess(const QString &httpMethod, const QString &path, const RequestContext &request, const Access &access,
                   int status, double milliseconds);
};

// One name for the URL path, the endpoint and the start line of the log; changing it moves the
// address that clients post to.
QString AppServer::objectName() { return QStringLiteral("Kiv21100.rdmGeraPlanVoo"); }

AppServer::AppServer(ServerConfig config, Logger log) : d(std::make_unique<Private>(std::move(config), std::move(log)))
{
}

// The thread of start() uses this object, so it has to end before the members go. Destroying a
// std::thread that is still joinable would also terminate the process.
AppServer::~AppServer() { stop(); }

// Everything a request needs is ready before listen(): the target, the session table and the dummy
// hash. A failure on the way leaves as an exception.
void AppServer::bind()
{
    d->target = DbTarget::parse(d->config.dbTarget);
    if (d->target.dialect == Dialect::SQLite) {
        // SQLite counts its memory under one lock taken by every allocation of every
        // connection; the workers would queue on it. Only possible before SQLite's first use
        // in the process (else it stays as it is).
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    }
    {
        // Fail at start, not at the first call, when the database is unreachable or empty.
        std::unique_ptr<TDMDBGeral> db;
        try {
            // This connection serves the check alone and is released at the end of the block. The
            // SqlExec works on its raw pointer, so db is declared outside the try and outlives it.
            db = openExistingDatabase(d->target);
            SqlExec sql(db.get());
            // The result is not looked at: the query has to run, which takes a database that has
            // the FILIAL table.
            sql.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL"), {}, 1);
            SessionStore::ensureTable(sql);
        } catch (const kiv::Error &e) {
            // Adds the target to the cause, so that the message at start names the database
            // concerned.
            throw Error(QStringLiteral("The database %1 cannot be used: %2").arg(d->target.display(), e.text()));
        }
    }
    // The random text is dropped at once and only its hash is kept. It comes from hashPassword()
    // so that verifyPassword() has the same work with it as with a stored hash.
    d->dummyHash = hashPassword(randomHex(16));

    d->front = std::make_unique<HttpFront>(
        d->limits(), [this](HttpRequest &req, const std::string &client) { return d->serve(req, client); },
        [this](const HttpRefusal &refusal) { return d->refused(refusal); });
    // The port that listen() reports is kept, and logged below, instead of the configured one.
    d->boundPort = d->front->listen(d->config.host.toStdString(), d->config.port);
    d->log.info(lcServer(),
                QStringLiteral("listening on %1:%2 for %3, database %4, %5 workers, body limit %6 bytes, sessions end "
                               "after %7 idle hours")
                    .arg(d->config.host)
                    .arg(d->boundPort)
                    .arg(objectName(), d->target.display())
                    .arg(d->config.workers)
                    .arg(d->config.maxBodyBytes)
                    .arg(d->config.sessionIdleHours));
}

int AppServer::port() const { return d->boundPort; }

// Blocks the calling thread until the front stops. It needs the front that bind() creates.
void AppServer::run()
{
    d->front->run();
    d->log.info(lcServer(), QStringLiteral("stopped after answering the calls under way; %1 requests served")
                                .arg(d->front->requestsServed()));
}

// Call stop() before starting again: assigning to a std::thread that is still joinable terminates
// the process.
void AppServer::start()
{
    d->thread = std::thread([this] { run(); });
}

// Before bind() there is no front, and the request for a stop has no effect.
void AppServer::requestStop() noexcept
{
    if (d->front)
        d->front->requestStop();
}

// May be called repeatedly, as the destructor does after an explicit stop: a joined thread is no
// longer joinable. When run() was called directly there is no thread to wait for, and this returns
// at once. It must not be called on the thread of start(), which would wait for itself.
void AppServer::stop()
{
    requestStop();
    if (d->thread.joinable())
        d->thread.join();
}

HttpResponse AppServer::answer(HttpRequest &req, const std::string &client) { return d->serve(req, client); }

quint64 AppServer::passwordChecks() const { return d->passwordChecks.load(); }

// The last stop for exceptions: whatever route() raises as a kiv::Error or std::exception becomes
// a 500, and the request still gets its access line. What route() had put into request and access
// before the failure is kept for that line.
HttpResponse AppServer::Private::serve(HttpRequest &req, const std::string &client)
{
    RequestContext request = newRequest(client);
    Access access;
    HttpResponse res;
    try {
        res = route(req, request, access);
    } catch (const kiv::Error &e) {
        log.warning(lcServer(), QStringLiteral("request %1 failed: %2").arg(request.requestId, e.text()));
        res = errorAnswer(500, e.text());
    } catch (const std::exception &e) {
        // The text of what() goes to the log only; the caller gets a fixed sentence.
        log.warning(lcServer(),
                    QStringLiteral("request %1 failed: %2").arg(request.requestId, QString::fromLocal8Bit(e.what())));
        res = errorAnswer(500, QStringLiteral("Falha interna do servidor de aplicação."));
    }
    // Counted from req.received, not from the entry into serve(), so time spent between the two is
    // included.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - req.received).count();
    logAccess(QString::fromStdString(req.method), ServerLog::clientText(QString::fromStdString(req.path())), request,
              access, res.status, ms);
    return res;
}

// Paths are compared exactly and together with the method. A known path with another method
// therefore ends in 404: PUT /health is answered as an unknown path, and POST /health as a remote
// object that does not exist.
HttpResponse AppServer::Private::route(HttpRequest &req, RequestContext &request, Access &access)
{
    const std::string path = req.path();
    if (path == "/health" && req.method == "GET")
        return health();
    if (path == "/session" && req.method == "POST")
        return login(req, request, access);
    if (path == "/session" && req.method == "DELETE")
        return logout(req, request, access);
    if (path == objectPath && req.method == "POST")
        return call(req, request, access);
    if (req.method == "POST")
        return errorAnswer(
            404,
            QStringLiteral("Não há objeto remoto em %1.").arg(ServerLog::clientText(QString::fromStdString(path))));
    return errorAnswer(404, QStringLiteral("Caminho desconhecido."));
}

// A refused request never reaches serve(), so it gets its id and access line here, with a time of
// 0 and an outcome such as "refused-413".
HttpResponse AppServer::Private::refused(const HttpRefusal &refusal)
{
    const RequestContext request = newRequest(refusal.client);
    Access access;
    access.outcome = QStringLiteral("refused-%1").arg(refusal.status);
    // A malformed request may carry a method of any length; 16 characters are enough to recognise
    // it in the line.
    logAccess(QString::fromStdString(refusal.method).left(16),
              ServerLog::clientText(QString::fromStdString(refusal.path)), request, access, refusal.status, 0);
    HttpResponse res = errorAnswer(refusal.status, refusalText(refusal.status));
    // Of these refusals only 503 describes a passing state, so it alone tells the client to come
    // back, after 1 second.
    if (refusal.status == 503)
        res.headers.emplace_back("Retry-After", "1");
    return res;
}

HttpResponse AppServer::Private::health()
{
    // Load balancers ask here: a database removed under the server must take it out of turn.
    const QString problem = WorkerDatabase::databaseProblem(target, serverId);
    if (!problem.isEmpty())
        return errorAnswer(503, problem);
    HttpResponse res;
    res.contentType = "text/plain";
    res.body = "ok";
    res.headers.emplace_back("X-Kiv-Version", KIV_VERSION);
    return res;
}

// Steps go from cheap to costly: form of the body, lock, operator row, password hash, session.
// Each one answers by itself when it fails, so a token is made only after all the checks.
HttpResponse AppServer::Private::login(const HttpRequest &req, const RequestContext &request, Access &access)
{
    // Text that is not JSON gives a null document, whose object() is empty. Reading values from it
    // is harmless, and isObject() sends it to the 400.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
    const QJsonObject body = doc.object();
    if (!doc.isObject() || !body.value(QLatin1String("operator")).isString()
        || !body.value(QLatin1String("password")).isString())
        return errorAnswer(400, QStringLiteral("Informe {\"operator\": \"...\", \"password\": \"...\"}."));
    // Throttle and operator lookup both use the code after Ajusta(), so that texts it makes equal
    // share one count of failures. Log lines use shownCode instead.
    const QString code = Ajusta(body.value(QLatin1String("operator")).toString(), 12);
    const QString shownCode = ServerLog::clientText(code);
    // Set before the checks, so that refused and throttled logins also show their code in the
    // access line.
    access.operatorCode = shownCode;
    const QString &address = request.clientAddress;

    // Asked before the database and the hash are used: a locked attempt costs neither and is not
    // counted in passwordChecks.
    if (const auto wait = throttle.lockedFor(code, address)) {
        access.outcome = QStringLiteral("throttled");
        log.warning(lcLogin(), QStringLiteral("login of %1 from %2 refused without a check: locked for %3 s after "
                                              "failed logins (request %4)")
                                   .arg(shownCode, address)
                                   .arg(wait->count())
                                   .arg(request.requestId));
        HttpResponse res = errorAnswer(
            429, QStringLiteral("Tentativas de entrada sem sucesso demais; aguarde %1 segundo(s) e tente novamente.")
                     .arg(wait->count()));
        res.headers.emplace_back("Retry-After", std::to_string(wait->count()));
        return res;
    }

    const QString password = body.value(QLatin1String("password")).toString();
    std::optional<OperatorRow> op;
    try {
        PlanStore store(workerSql());
        op = store.operatorByCode(code);
    } catch (const kiv::Error &e) {
        // Only the worker's connection is concerned. The throttle is not told, so a database
        // outage does not lock operators out.
        WorkerDatabase::noteFailure(e.text());
        log.warning(lcLogin(),
                    QStringLiteral("login of %1 failed (request %2): %3").arg(shownCode, request.requestId, e.text()));
        return errorAnswer(500, databaseFailureText(e, request));
    }
    // An unknown code costs the same check as a known one: the time of the answer does not
    // tell which codes exist.
    const bool passwordMatches = verifyPassword(password, op ? op->passwordHash : dummyHash);
    passwordChecks.fetch_add(1);
    // Both cases count as a failure and get the same 401; the log alone tells them apart. A lock
    // that begins with this attempt shows in the log now, and to the caller as a 429 at the next
    // attempt.
    if (!op || !passwordMatches) {
        const auto lock = throttle.noteFailure(code, address);
        access.outcome = QStringLiteral("refused");
        log.warning(lcLogin(), QStringLiteral("login of %1 from %2 refused: %3%4 (request %5)")
                                   .arg(shownCode, address,
                                        op ? QStringLiteral("wrong password") : QStringLiteral("unknown operator"),
                                        lock ? QStringLiteral("; locked for %1 s").arg(lock->count()) : QString(),
                                        request.requestId));
        return errorAnswer(401, QStringLiteral("Operador ou senha inválidos."));
    }
    // Stands before the session is opened: the password was right, even if the database fails in
    // the next step.
    throttle.noteSuccess(code);
    QString token;
    try {
        // The session carries the code of the operator's row, not the text the client typed, and
        // later calls are logged under it.
        token = sessions.open(op->cdOperador);
    } catch (const kiv::Error &e) {
        WorkerDatabase::noteFailure(e.text());
        log.warning(
            lcLogin(),
            QStringLiteral("session of %1 not opened (request %2): %3").arg(shownCode, request.requestId, e.text()));
        return errorAnswer(500, QStringLiteral("A sessão não pôde ser aberta; tente novamente."));
    }
    // Names the code, the address and the request, but not the token, which would open the session
    // to a reader of the log.
    log.info(lcLogin(), QStringLiteral("login of %1 from %2 (request %3)").arg(shownCode, address, request.requestId));
    return jsonAnswer(
        200, QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact).toStdString());
}

// Checks the session, then hands the body to the endpoint. Database failures are answered with
// HTTP 200 and a JSON-RPC failure inside, so a client finds them where it looks for the errors of
// its calls. A missing session is answered with 401 before any method runs.
HttpResponse AppServer::Private::call(HttpRequest &req, RequestContext &request, Access &access)
{
    const QString token = bearerToken(req);
    std::optional<SessionInfo> session;
    QString expiredOperator;
    try {
        // Without a token the database is not asked; session stays empty and the 401 below
        // answers.
        if (!token.isEmpty())
            session = sessions.touch(token, &expiredOperator);
    } catch (const kiv::Error &e) {
        // The sessions are in the database: a worker that lost its connection fails this one
        // call and opens a new connection for the next.
        WorkerDatabase::noteFailure(e.text());
        log.warning(lcServer(),
                    QStringLiteral("session check failed (request %1): %2").arg(request.requestId, e.text()));
        return jsonAnswer(
            200, endpoint.failEveryCall(QByteArray::fromStdString(req.body), request, databaseFailureText(e, request))
                     .toStdString());
    }
    // Unknown and expired sessions get the same answer. Only for an expired one is the operator
    // known, and then the log says whose it was.
    if (!session) {
        if (!expiredOperator.isEmpty())
            log.info(lcLogin(), QStringLiteral("session of %1 expired after %2 idle hours (request %3)")
                                    .arg(expiredOperator)
                                    .arg(config.sessionIdleHours)
                                    .arg(request.requestId));
        HttpResponse res = errorAnswer(401, QStringLiteral("Sessão inexistente ou expirada: entre novamente."));
        res.headers.emplace_back("WWW-Authenticate", "Bearer");
        return res;
    }
    access.operatorCode = session->cdOperador;
    const QByteArray body = QByteArray::fromStdString(req.body);
    // Releases the first copy before the method runs: a body of 8 MB would otherwise take 16 MB
    // for the whole call. From here on only the local copy may be used, as the catch block does.
    // Assigning a new string gives the memory back, where clear() would usually keep it.
    req.body = std::string();
    QByteArray answer;
    try {
        // The request goes along so that its calls can be recorded for logAccess(). workerSql() is
        // inside the try because opening the connection may fail.
        answer = endpoint.handle(body, workerSql(), sessions, *session, request);
    } catch (const kiv::Error &e) {
        // The worker could not reach the database.
        WorkerDatabase::noteFailure(e.text());
        log.warning(
            lcServer(),
            QStringLiteral("call by %1 failed (request %2): %3").arg(session->cdOperador, request.requestId, e.text()));
        return jsonAnswer(200, endpoint.failEveryCall(body, request, databaseFailureText(e, request)).toStdString());
    }
    return jsonAnswer(200, answer.toStdString());
}

HttpResponse AppServer::Private::logout(const HttpRequest &req, const RequestContext &request, Access &access)
{
    // The session ends on every server at once: they all read it from the database.
    const QString token = bearerToken(req);
    bool ended = false;
    try {
        // touch() comes before close() because it tells whose session it is, which the log lines
        // need.
        const std::optional<SessionInfo> session = token.isEmpty() ? std::nullopt : sessions.touch(token);
        if (session) {
            access.operatorCode = session->cdOperador;
            ended = sessions.close(token);
        }
    } catch (const kiv::Error &e) {
        WorkerDatabase::noteFailure(e.text());
        log.warning(lcLogin(), QStringLiteral("logout failed (request %1): %2").arg(request.requestId, e.text()));
        return errorAnswer(500, databaseFailureText(e, request));
    }
    // Reached without a token, with an unknown or expired session, and when close() finds nothing
    // left to end, say after a second logout at the same moment.
    if (!ended) {
        HttpResponse res = errorAnswer(401, QStringLiteral("Sessão inexistente ou expirada: entre novamente."));
        res.headers.emplace_back("WWW-Authenticate", "Bearer");
        return res;
    }
    log.info(lcLogin(), QStringLiteral("logout of %1 (request %2)").arg(access.operatorCode, request.requestId));
    return jsonAnswer(200, "{\"ended\":true}");
}

// The outcome is chosen in order: the one set for the whole request, then the error of the call,
// then the HTTP status. A call that failed with -32000 inside a 200 shows "error-32000", and an
// unknown path "http-404".
void AppServer::Private::logAccess(const QString &httpMethod, const QString &path, const RequestContext &request,
                                   const Access &access, int status, double milliseconds)
{
    // One line per call, so that the calls of a batch show as the same calls sent alone would.
    const QVector<CallRecord> calls = request.calls.isEmpty() ? QVector<CallRecord>{CallRecord()} : request.calls;
    // A request without recorded calls, such as a login or a health check, has one empty record
    // here and so still gets its line.
    for (const CallRecord &call : calls) {
        QString outcome = access.outcome;
        if (outcome.isEmpty()) {
            if (call.errorCode != 0)
                outcome = QStringLiteral("error%1").arg(call.errorCode);
            else
                outcome = status >= 200 && status < 300 ? QStringLiteral("ok") : QStringLiteral("http-%1").arg(status);
        }
        // Stays "-" for an id that is neither number nor string. 17 significant digits keep
        // different doubles apart, while a plain 7 still prints as "7".
        QString callId = QStringLiteral("-");
        if (call.id.isDouble())
            callId = QString::number(call.id.toDouble(), 'g', 17);
        else if (call.id.isString())
            callId = ServerLog::clientText(call.id.toString());
        // The nine texts fill %1 to %9 in one arg() and leave %10 for the time. A call with its
        // own time shows that one; a negative value means it has none, and the time of the request
        // is used.
        log.info(lcAccess(),
                 QStringLiteral("client=%1 operator=%2 http=\"%3 %4\" method=%5 id=%6 request=%7 status=%8 outcome=%9 "
                                "ms=%10")
                     .arg(request.clientAddress.isEmpty() ? QStringLiteral("-") : request.clientAddress,
                          access.operatorCode.isEmpty() ? QStringLiteral("-") : access.operatorCode,
                          httpMethod.isEmpty() ? QStringLiteral("-") : ServerLog::clientText(httpMethod), path,
                          call.method.isEmpty() ? QStringLiteral("-") : ServerLog::clientText(call.method), callId,
                          request.requestId, QString::number(status), outcome)
                     .arg(call.milliseconds >= 0 ? call.milliseconds : milliseconds, 0, 'f', 2));
    }
}

} // namespace kiv::appserver
