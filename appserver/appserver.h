#pragma once
// The application server: HTTP/1.1 on one address (appserver/httpfront.h), a pool of worker
// threads (each with its own database connection), operator sessions and the remote object
// Kiv21100.rdmGeraPlanVoo.
//   GET  /health                   200 "ok", no session needed; 503 when the database is gone
//   POST /session                  {"operator","password"} -> {"token"}; 401 when refused,
//                                  429 while failed logins lock the code or the address
//   POST /Kiv21100.rdmGeraPlanVoo  JSON-RPC 2.0 with "Authorization: Bearer <token>"
#include "appserver/serverconfig.h"

#include <functional>
#include <memory>
#include <string>

namespace kiv::appserver {

struct HttpRequest;
struct HttpResponse;

class AppServer {
public:
    using Logger = std::function<void(const QString &line)>;

    // Lines go to the server's log categories (appserver/serverlog.h); a logger given here
    // also receives each of them.
    explicit AppServer(ServerConfig config, Logger log = {});
    ~AppServer();
    AppServer(const AppServer &) = delete;
    AppServer &operator=(const AppServer &) = delete;

    // Checks the database and binds the address; raises kiv::Error when either fails.
    void bind();
    int port() const;
    // Serves until a stop is asked for, then finishes the calls under way and logs the stop.
    void run();
    // Serves on a thread of its own (tests); stop() ends it.
    void start();
    // Asks for the stop; safe from a signal handler.
    void requestStop() noexcept;
    // Asks for the stop and waits for the thread of start().
    void stop();

    // Answers one request as read from a connection of the client's address, on the calling
    // thread, as a worker answers it (bind() first): for a caller that reads requests itself.
    HttpResponse answer(HttpRequest &req, const std::string &client);

    // Passwords checked against a hash since the start, stored or not (the operator was
    // unknown): every login attempt costs the same.
    quint64 passwordChecks() const;

    static QString objectName();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kiv::appserver
