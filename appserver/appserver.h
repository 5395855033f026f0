#pragma once
// The application server: HTTP/1.1 on one address, a bounded pool of worker threads (each
// with its own database connection), operator sessions and the remote object
// Kiv21100.rdmGeraPlanVoo.
//   GET  /health                   200 "ok", no session needed; 503 when the database is gone
//   POST /session                  {"operator","password"} -> {"token"}; 401 when refused
//   POST /Kiv21100.rdmGeraPlanVoo  JSON-RPC 2.0 with "Authorization: Bearer <token>"
#include "appserver/serverconfig.h"

#include <functional>
#include <memory>

namespace kiv::appserver {

class AppServer {
public:
    using Logger = std::function<void(const QString &line)>;

    // The default logger writes one line per event to stderr.
    explicit AppServer(ServerConfig config, Logger log = {});
    ~AppServer();
    AppServer(const AppServer &) = delete;
    AppServer &operator=(const AppServer &) = delete;

    // Checks the database and binds the address; raises kiv::Error when either fails.
    void bind();
    int port() const;
    // Serves until stop(); bind() first.
    void run();
    // Serves on a thread of its own (tests); stop() ends it.
    void start();
    void stop();

    static QString objectName();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kiv::appserver
