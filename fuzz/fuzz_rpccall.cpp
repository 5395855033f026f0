// Remote calls as the application server reads them: the session header and the JSON-RPC body
// of a POST to the remote object, answered by the server's own request handling over the demo
// database (SQLite). The input is the value of the Authorization header on its first line and
// the body after it; "{session}" in the header stands for the token of a session opened at
// start, so the calls run with a session and without one, and reach every method's arguments.
//
// A fault is an answer the protocol does not have (not 200 with a JSON-RPC answer, nor 401; a
// batch not answered by an array of one answer per call),
// a fault of the server itself (-32603), a statement the database refused, or a valid session
// refused.
#include "appserver/appserver.h"
#include "appserver/httpfront.h"
#include "appserver/rpcendpoint.h"
#include "framework/database/dmdbgeral.h"
#include "framework/protocol/jsonrpc.h"
#include "schema/seed/seeder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using kiv::appserver::AppServer;
using kiv::appserver::HttpRequest;
using kiv::appserver::HttpResponse;

namespace {
const std::string kSessionMark = "{session}";
const std::string kClient = "127.0.0.1";

struct Server {
    QTemporaryDir dir;
    QStringList lines; // what the server logged while answering the current input
    std::unique_ptr<AppServer> server;
    std::string token;
};
Server *g_server = nullptr;

void silent(QtMsgType, const QMessageLogContext &, const QString &) {}

[[noreturn]] void fault(const char *what, const HttpResponse &res)
{
    std::fprintf(stderr, "%s\nHTTP %d %s\n%s\n", what, res.status, res.body.c_str(),
                 qPrintable(g_server->lines.join(QLatin1Char('\n'))));
    std::abort();
}

std::string objectPath() { return "/" + AppServer::objectName().toStdString(); }

HttpResponse post(const std::string &target, const std::string &authorization, std::string body)
{
    HttpRequest req;
    req.method = "POST";
    req.target = target;
    req.version = "HTTP/1.1";
    req.headers = {{"content-type", "application/json"}};
    if (!authorization.empty())
        req.headers.emplace_back("authorization", authorization);
    req.body = std::move(body);
    req.received = std::chrono::steady_clock::now();
    g_server->lines.clear();
    return g_server->server->answer(req, kClient);
}

// The demo operation around 5 March 2004, the day of the seeds' calls.
void openServer()
{
    g_server = new Server;
    // The server stays up to the end of the run; its database goes then.
    std::atexit([] { g_server->dir.remove(); });
    const QString target = g_server->dir.filePath(QStringLiteral("fuzz.db"));
    {
        const std::unique_ptr<kiv::TDMDBGeral> db = kiv::TDMDBGeral::open(target);
        kivseed::SeedOptions options;
        options.today = QDate(2004, 3, 5);
        options.flightsPerDay = 12;
        kivseed::seed(*db, options);
    }
    kiv::appserver::ServerConfig config;
    config.dbTarget = target;
    config.host = QString::fromStdString(kClient);
    config.port = 0;
    config.workers = 1;
    g_server->server = std::make_unique<AppServer>(config, [](const QString &line) { g_server->lines << line; });
    g_server->server->bind();

    const HttpResponse login = post("/session", {}, R"({"operator": "DEMO", "password": "demo"})");
    g_server->token = QJsonDocument::fromJson(QByteArray::fromStdString(login.body))
                          .object()
                          .value(QLatin1String("token"))
                          .toString()
                          .toStdString();
    if (g_server->token.empty())
        fault("the demo operator could not log in", login);

    // Two legs of the day at branch 0001 as the screen leaves them: one with its forecast,
    // one planned, so that the calls on forecasts and on plans find theirs.
    const char *const setup[] = {
        R"({"jsonrpc": "2.0", "id": 1, "method": "GeraPrevPax", "params": ["0001", )"
        R"("0001\u00f801005\u00f80001\u00f805/03/2004 12:25:00\r\n)"
        R"(0004\u00f801015\u00f80001\u00f805/03/2004 12:35:00\r\n", )"
        R"("1", "", "", "2004-03-05T08:00:00", "", "9", "P", 0]})",
        R"({"jsonrpc": "2.0", "id": 2, "method": "GeraPlanoVoo", "params": [)"
        R"("0001\u00f80001\u00f801005\u00f80001\u00f805/03/2004 12:25:00\r\n", "0001", "DEMO", false]})",
    };
    for (const char *call : setup) {
        const HttpResponse res = post(objectPath(), "Bearer " + g_server->token, call);
        if (res.body.find("\"result\"") == std::string::npos)
            fault("the demo legs could not be prepared", res);
    }
}

// The server's own log lines about a database that failed a call; they start with the
// server's words, never with a text of the call (which the fuzzer could make up).
bool databaseFailed()
{
    static const QRegularExpression failure(
        QStringLiteral("^([A-Za-z]+ by DEMO failed in the database|call by DEMO failed|session check failed) "));
    for (const QString &line : std::as_const(g_server->lines))
        if (failure.match(line).hasMatch())
            return true;
    return false;
}

void checkOneAnswer(const QJsonObject &answer, const HttpResponse &res)
{
    if (answer.value(QLatin1String("jsonrpc")).toString() != QLatin1String("2.0")
        || answer.contains(QLatin1String("result")) == answer.contains(QLatin1String("error")))
        fault("not a JSON-RPC answer", res);
    const int code = answer.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt();
    if (code == kiv::rpc::InternalError)
        fault("a fault of the server itself", res);
}

void checkAnswer(const HttpResponse &res, const std::string &authorization, const std::string &body)
{
    if (res.status == 401) {
        if (authorization == "Bearer " + g_server->token)
            fault("a valid session was refused", res);
        return;
    }
    if (res.status != 200)
        fault("an answer outside the protocol", res);
    const QJsonDocument answer = QJsonDocument::fromJson(QByteArray::fromStdString(res.body));
    // A batch the server takes is answered by as many answers, in an array; anything else by
    // one answer.
    const QJsonDocument sent = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    const qsizetype calls = sent.isArray() ? sent.array().size() : 0;
    const bool taken = calls >= 1 && calls <= kiv::appserver::RpcEndpoint::kMaxBatchCalls;
    if (answer.isArray() != taken || (taken && answer.array().size() != calls))
        fault("a batch answered by another count of answers", res);
    if (answer.isArray())
        for (const QJsonValue one : answer.array())
            checkOneAnswer(one.toObject(), res);
    else
        checkOneAnswer(answer.object(), res);
    if (databaseFailed())
        fault("the database refused a statement", res);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(silent);
    openServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const auto *newline = static_cast<const char *>(std::memchr(text, '\n', size));
    const std::size_t headLength = newline ? static_cast<std::size_t>(newline - text) : size;
    std::string authorization(text, headLength);
    for (std::size_t at = authorization.find(kSessionMark); at != std::string::npos;
         at = authorization.find(kSessionMark, at + g_server->token.size()))
        authorization.replace(at, kSessionMark.size(), g_server->token);
    const std::string body = newline ? std::string(newline + 1, size - headLength - 1) : std::string();
    checkAnswer(post(objectPath(), authorization, body), authorization, body);
    return 0;
}
