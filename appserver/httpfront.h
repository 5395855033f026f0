#pragma once
// The server's HTTP/1.1 front. One reactor thread accepts the connections and reads each
// request's head and body within hard limits and deadlines; only a complete request is handed
// to the pool of workers, and a connection waiting between requests holds no worker.
//
// A connection is in one of these states:
//   Reading   waiting for a request, or reading its head and body (the reactor)
//   Working   its complete request is with a worker; nothing more is read from it
//   Writing   the answer is being sent (the reactor)
//   Draining  an answer ended the connection: the reactor reads and drops what the client
//             still sends, for a short while, so that the answer is not lost to a reset
#include "appserver/httprequestparser.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kiv::appserver {

struct HttpLimits {
    std::size_t maxHeadBytes = 16 * 1024;
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds headTimeout{10000}; // from a request's first byte to its blank line
    std::chrono::milliseconds bodyTimeout{30000}; // from the end of the head to the body's last byte
    std::chrono::milliseconds idleTimeout{60000}; // a kept-alive connection waiting for a request
    int maxConnectionsPerAddress = 64;
    int maxConnections = 4096;
    // Bodies held by the server at once (being read, waiting for a worker, with a worker):
    // past it a growing upload is answered 503, so that many connections each sending a
    // body within the limit cannot together exhaust the memory.
    std::size_t maxBufferedBodyBytes = 256 * 1024 * 1024;
    int workers = 8;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool close = false; // end the connection after this answer
};

// What the front tells of a request it refused itself, before any worker saw it.
struct HttpRefusal {
    int status;         // 400, 408, 413, 431, 501, 503, 505
    std::string client; // the peer's address
    std::string method; // as far as the head was read
    std::string path;
};

class HttpFront {
public:
    // Runs on a worker; the request's body is the handler's to keep.
    using Handler = std::function<HttpResponse(HttpRequest &request, const std::string &client)>;
    // Runs on the reactor: the answer to a request the front refused.
    using RefusalPage = std::function<HttpResponse(const HttpRefusal &refusal)>;

    HttpFront(HttpLimits limits, Handler handler, RefusalPage refusalPage);
    ~HttpFront();
    HttpFront(const HttpFront &) = delete;
    HttpFront &operator=(const HttpFront &) = delete;

    // Binds and listens; answers the port (the free one taken for port 0). Raises kiv::Error.
    int listen(const std::string &host, int port);
    // Serves on the calling thread until a stop was asked for and the calls under way have
    // been answered.
    void run();
    // Safe from a signal handler and from any thread.
    void requestStop() noexcept;

    // Counters for the log.
    std::uint64_t requestsServed() const { return m_served.load(); }

private:
    struct Reactor;
    std::unique_ptr<Reactor> m_reactor;
    std::atomic<std::uint64_t> m_served{0};
};

} // namespace kiv::appserver
