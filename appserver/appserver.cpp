#include "appserver/appserver.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/rpcendpoint.h"
#include "appserver/sessionstore.h"
#include "appserver/workerdatabase.h"
#include "framework/core/kiverror.h"
#include "framework/core/password.h"
#include "framework/core/texthelpers.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/existingdatabase.h"
#include "framework/protocol/jsonrpc.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <httplib.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <cstdio>
#include <thread>

namespace kiv::appserver {

namespace {
QAtomicInteger<quint64> g_serverNumber;

// httplib listens with a short fixed backlog; a burst of workstations connecting at once
// should wait in the kernel's queue rather than be refused.
class ListeningServer : public httplib::Server {
public:
    bool widenBacklog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

std::string jsonError(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact).toStdString();
}

void logToStderr(const QString &line)
{
    const QByteArray text = QStringLiteral("kiv-appserver: %1\n").arg(line).toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}
} // namespace

struct AppServer::Private {
    ServerConfig config;
    DbTarget target;
    Logger log;
    quint64 serverId = g_serverNumber.fetchAndAddRelaxed(1) + 1;
    SessionStore sessions;
    RpcEndpoint endpoint;
    ListeningServer http;
    int boundPort = -1;
    std::thread thread;

    Private(ServerConfig c, Logger l)
        : config(std::move(c)), log(l ? std::move(l) : Logger(logToStderr)),
          sessions(std::chrono::seconds(static_cast<qint64>(config.sessionIdleHours * 3600.0)),
                   [this]() -> SqlExec & { return workerSql(); }),
          endpoint(objectName(), rdmGeraPlanVooMethods(), log)
    {
    }

    // Request ids: a tag of this run of the server and a counter.
    QString runTag = QString::number(QDateTime::currentMSecsSinceEpoch() % 0xFFFFFF, 16);
    QAtomicInteger<quint64> requestCount;

    SqlExec &workerSql() { return WorkerDatabase::forThread(target, serverId); }
    RequestContext newRequest(const httplib::Request &req)
    {
        RequestContext request;
        request.requestId = QStringLiteral("%1-%2").arg(runTag).arg(requestCount.fetchAndAddRelaxed(1) + 1);
        request.clientAddress = QString::fromStdString(req.remote_addr);
        return request;
    }

    void routes();
    void login(const httplib::Request &req, httplib::Response &res);
    void call(const httplib::Request &req, httplib::Response &res);
};

QString AppServer::objectName()
{
    return QStringLiteral("Kiv21100.rdmGeraPlanVoo");
}

AppServer::AppServer(ServerConfig config, Logger log) : d(std::make_unique<Private>(std::move(config), std::move(log)))
{
}

AppServer::~AppServer()
{
    stop();
}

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
            db = openExistingDatabase(d->target);
            SqlExec sql(db.get());
            sql.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL"), {}, 1);
            SessionStore::ensureTable(sql);
        } catch (const kiv::Error &e) {
            throw Error(QStringLiteral("The database %1 cannot be used: %2").arg(d->target.display(), e.text()));
        }
    }

    const int workers = d->config.workers;
    d->http.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
    d->http.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, with which a second server on the same
    // port would start silently and take half the connections; a restart only needs
    // SO_REUSEADDR.
    d->http.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A worker serves one connection at a time. A connection hands its worker on after 100
    // calls (busy workstations take turns) or after a second without a call (an idle one
    // does not keep it).
    d->http.set_keep_alive_max_count(100);
    d->http.set_keep_alive_timeout(1);
    d->http.set_payload_max_length(static_cast<size_t>(d->config.maxBodyBytes));
    d->routes();

    const std::string host = d->config.host.toStdString();
    const int port = d->config.port == 0 ? d->http.bind_to_any_port(host)
                                         : (d->http.bind_to_port(host, d->config.port) ? d->config.port : -1);
    if (port <= 0)
        throw Error(QStringLiteral("Cannot listen on %1:%2 (address in use or not local).")
                        .arg(d->config.host)
                        .arg(d->config.port));
    d->boundPort = port;
    if (!d->http.widenBacklog())
        d->log(QStringLiteral("could not raise the listen backlog; keeping the default"));
    d->log(QStringLiteral("listening on %1:%2 for %3, database %4, %5 workers, body limit %6 bytes, sessions end "
                          "after %7 idle hours")
               .arg(d->config.host)
               .arg(d->boundPort)
               .arg(objectName(), d->target.display())
               .arg(workers)
               .arg(d->config.maxBodyBytes)
               .arg(d->config.sessionIdleHours));
}

int AppServer::port() const
{
    return d->boundPort;
}

void AppServer::run()
{
    d->http.listen_after_bind();
}

void AppServer::start()
{
    d->thread = std::thread([this] { run(); });
}

void AppServer::stop()
{
    if (d->boundPort > 0)
        d->http.stop();
    if (d->thread.joinable())
        d->thread.join();
}

void AppServer::Private::routes()
{
    http.Get("/health", [this](const httplib::Request &, httplib::Response &res) {
        const QString problem = WorkerDatabase::databaseProblem(target, serverId);
        if (problem.isEmpty()) {
            res.set_content("ok", "text/plain");
            return;
        }
        res.status = 503;
        res.set_content(jsonError(problem), "application/json");
    });
    http.Post("/session", [this](const httplib::Request &req, httplib::Response &res) { login(req, res); });
    const std::string objectPath =
        "/" + QRegularExpression::escape(objectName()).toStdString();
    http.Post(objectPath, [this](const httplib::Request &req, httplib::Response &res) { call(req, res); });
    http.Post(".*", [](const httplib::Request &req, httplib::Response &res) {
        res.status = 404;
        res.set_content(jsonError(QStringLiteral("Não há objeto remoto em %1.").arg(QString::fromStdString(req.path))),
                        "application/json");
    });
    http.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        QString text;
        switch (res.status) {
        case 404: text = QStringLiteral("Caminho desconhecido."); break;
        case 413: text = QStringLiteral("A chamada excede o tamanho máximo aceito pelo servidor."); break;
        default: text = QStringLiteral("Requisição recusada (HTTP %1).").arg(res.status); break;
        }
        res.set_content(jsonError(text), "application/json");
    });
    http.set_exception_handler([this](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        QString text = QStringLiteral("unknown fault");
        try {
            std::rethrow_exception(ep);
        } catch (const kiv::Error &e) {
            text = e.text();
        } catch (const std::exception &e) {
            text = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        log(QStringLiteral("request failed: %1").arg(text));
        res.status = 500;
        res.set_content(jsonError(text), "application/json");
    });
}

void AppServer::Private::login(const httplib::Request &req, httplib::Response &res)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
    const QJsonObject body = doc.object();
    if (!doc.isObject() || !body.value(QLatin1String("operator")).isString()
        || !body.value(QLatin1String("password")).isString()) {
        res.status = 400;
        res.set_content(jsonError(QStringLiteral("Informe {\"operator\": \"...\", \"password\": \"...\"}.")),
                        "application/json");
        return;
    }
    const QString code = Ajusta(body.value(QLatin1String("operator")).toString(), 12);
    const QString password = body.value(QLatin1String("password")).toString();
    std::optional<OperatorRow> op;
    try {
        PlanStore store(workerSql());
        op = store.operatorByCode(code);
    } catch (const kiv::Error &e) {
        WorkerDatabase::noteFailure();
        log(QStringLiteral("login of %1 failed: %2").arg(code, e.text()));
        res.status = 500;
        res.set_content(jsonError(e.text()), "application/json");
        return;
    }
    if (!op || !verifyPassword(password, op->passwordHash)) {
        log(QStringLiteral("login of %1 refused").arg(code));
        res.status = 401;
        res.set_content(jsonError(QStringLiteral("Operador ou senha inválidos.")), "application/json");
        return;
    }
    QString token;
    try {
        token = sessions.open(op->cdOperador);
    } catch (const kiv::Error &e) {
        WorkerDatabase::noteFailure();
        log(QStringLiteral("session of %1 not opened: %2").arg(code, e.text()));
        res.status = 500;
        res.set_content(jsonError(QStringLiteral("A sessão não pôde ser aberta; tente novamente.")), "application/json");
        return;
    }
    res.set_content(QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

void AppServer::Private::call(const httplib::Request &req, httplib::Response &res)
{
    const std::string auth = req.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    std::optional<SessionInfo> session;
    try {
        if (auth.compare(0, bearer.size(), bearer) == 0)
            session = sessions.touch(QString::fromStdString(auth.substr(bearer.size())).trimmed());
    } catch (const kiv::Error &e) {
        // The sessions are in the database: a worker that lost its connection fails this one
        // call and opens a new connection for the next.
        WorkerDatabase::noteFailure();
        log(QStringLiteral("session check failed: %1").arg(e.text()));
        const QJsonObject call = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        res.set_content(rpc::failure(call.value(QLatin1String("id")), rpc::MethodFailed, e.text()).toStdString(),
                        "application/json");
        return;
    }
    if (!session) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Bearer");
        res.set_content(jsonError(QStringLiteral("Sessão inexistente ou expirada: entre novamente.")),
                        "application/json");
        return;
    }
    QByteArray answer;
    RequestContext request = newRequest(req);
    try {
        PlanStore store(workerSql());
        answer = endpoint.handle(QByteArray::fromStdString(req.body), store, sessions, *session, request);
    } catch (const kiv::Error &e) {
        // The worker could not reach the database.
        WorkerDatabase::noteFailure();
        log(QStringLiteral("call by %1 failed: %2").arg(session->cdOperador, e.text()));
        const QJsonObject call = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        answer = rpc::failure(call.value(QLatin1String("id")), rpc::MethodFailed, e.text(), request.errorData());
    }
    res.set_content(answer.toStdString(), "application/json");
}

} // namespace kiv::appserver
