/*
 * Serves HTTP connections from one epoll loop and passes complete requests to a pool of worker
 * threads. Bytes go from onReadable through consume to the parser; a finished request becomes a
 * Job in a mutex-guarded queue, a worker turns it into a Done with the serialized answer, and an
 * eventfd wakes the loop, where collectDone starts the write. Connections, counters and deadlines
 * belong to the loop's thread and have no lock; the two queues do. listen comes before run, and
 * requestStop makes the loop stop accepting, finish the calls under way and return.
 */
#include "appserver/httpfront.h"
#include "framework/core/kiverror.h"

#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kiv::appserver {

namespace {
using Clock = std::chrono::steady_clock;

// How long an ended connection keeps reading what its client still sends, and how long the
// answers under way may take to leave once a stop was asked for.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr std::chrono::milliseconds kStopWriteTime{5000};
// One connection reads at most this much per turn, so that the others get theirs.
constexpr std::size_t kReadPerTurn = 256 * 1024;

const char *reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

// Builds the whole answer as one string, so that a partial write needs just an offset to resume.
// The close flag must be the one the loop acts on after the write, or the Connection field would
// promise something else.
std::string serialize(const HttpResponse &response, bool close)
{
    std::string out;
    out.reserve(response.body.size() + 256);
    out += "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const auto &field : response.headers)
        out += field.first + ": " + field.second + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    out += response.body;
    return out;
}

std::string peerAddress(const sockaddr_storage &addr)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(addr).sin6_addr, text, sizeof text);
    return text;
}

[[noreturn]] void refuseToListen(const std::string &host, int port, const char *why)
{
    throw Error(QStringLiteral("Cannot listen on %1:%2 (%3).")
                    .arg(QString::fromStdString(host))
                    .arg(port)
                    .arg(QString::fromLocal8Bit(why)));
}
} // namespace

struct HttpFront::Reactor {
    enum class State { Reading, Working, Writing, Draining };

    // Owned by the connections map and touched by the loop's thread alone; workers get a Job with
    // copies and the id instead of a pointer.
    struct Connection {
        int fd = -1;
        std::uint64_t id = 0;
        std::string client;
        bool counted = false; // in the per-address count
        State state = State::Reading;
        RequestParser parser;
        std::string pending; // bytes read after a complete request (pipelining)
        std::string out;
        std::size_t outSent = 0;
        bool closeAfterWrite = false;
        bool wroteContinue = false;
        bool watched = false;      // registered with epoll
        std::size_t bodyBytes = 0; // of its request, counted in bufferedBodyBytes
        // Its meaning follows the state: idle, head or body limit while Reading, end of the send
        // while Writing, end of the drain while Draining. sweep ignores it while Working, so a
        // slow handler is not cut off.
        Clock::time_point deadline;
        Clock::time_point requestStart;

        Connection(std::size_t maxHead, std::size_t maxBody) : parser(maxHead, maxBody) {}
    };

    struct Job {
        std::uint64_t connection;
        HttpRequest request;
        std::string client;
    };
    // Holds the answer already serialized, which keeps that copying off the loop's thread.
    struct Done {
        std::uint64_t connection;
        std::string bytes;
        bool close;
    };

    HttpFront &front;
    HttpLimits limits;
    Handler handler;
    RefusalPage refusalPage;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    // Set from other threads or a signal handler; the loop turns it into stopping, which it alone
    // reads and writes.
    std::atomic<bool> stopRequested{false};
    bool stopping = false;
    Clock::time_point stopDeadline;

    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::unordered_map<std::string, int> perAddress;
    std::uint64_t nextId = 1;
    // Jobs handed over whose results have not been collected yet, whether queued, running or
    // finished. The loop cannot end while it is above zero.
    int working = 0;
    std::size_t bufferedBodyBytes = 0;
    bool acceptPaused = false;

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    bool workersEnd = false;
    std::vector<std::thread> workers;

    std::mutex doneMutex;
    std::vector<Done> done;

    Reactor(HttpFront &f, HttpLimits l, Handler h, RefusalPage r)
        : front(f), limits(l), handler(std::move(h)), refusalPage(std::move(r))
    {
        epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (epollFd < 0 || wakeFd < 0)
            throw Error(QStringLiteral("The server's event loop could not be created: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        watch(wakeFd, EPOLLIN, 0);
    }

    ~Reactor()
    {
        // Workers write to done and wakeFd, so they must be joined before the descriptors are
        // closed.
        endWorkers();
        for (auto &entry : connections)
            ::close(entry.second->fd);
        if (listenFd >= 0)
            ::close(listenFd);
        ::close(wakeFd);
        ::close(epollFd);
    }

    // Event data: 0 wakes, 1 is the listening socket, else a connection's id + 1.
    void watch(int fd, std::uint32_t events, std::uint64_t data)
    {
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = data;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
    }
    // A connection with a worker is not watched at all: epoll reports a hang-up even to a
    // descriptor that asks for no events.
    void rewatch(Connection &c, std::uint32_t events)
    {
        if (events == 0) {
            if (c.watched)
                ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
            c.watched = false;
            return;
        }
        epoll_event ev{};
        ev.events = events;
        // The id, not the descriptor, identifies the connection: the kernel reuses descriptor
        // numbers, while an id is handed out once.
        ev.data.u64 = c.id + 1;
        ::epoll_ctl(epollFd, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev);
        c.watched = true;
    }

    void wake() noexcept
    {
        // An eventfd adds up its writes, so several wakes before the loop reads it collapse into
        // one.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wakeFd, &one, sizeof one);
    }

    // --- workers -------------------------------------------------------------------------

    void startWorkers()
    {
        for (int i = 0; i < limits.workers; ++i)
            workers.emplace_back([this] { workerLoop(); });
    }

    // Workers finish the queued jobs before they leave, because workerLoop returns only on an
    // empty queue. Both loop and the destructor call this; the second call finds no threads left.
    void endWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(jobMutex);
            workersEnd = true;
        }
        jobReady.notify_all();
        for (auto &t : workers)
            if (t.joinable())
                t.join();
        workers.clear();
    }

    void workerLoop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(jobMutex);
                jobReady.wait(lock, [this] { return workersEnd || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Read before the call, since the handler gets the request by mutable reference and
            // may move it away.
            const bool keepAlive = job.request.keepAlive;
            HttpResponse response;
            try {
                response = handler(job.request, job.client);
            } catch (...) {
                // The handler answers its own failures; this is the last guard of the thread.
                response =
                    HttpResponse{500, "application/json", "{\"error\":\"Falha interna do servidor.\"}", {}, true};
            }
            const bool close = response.close || !keepAlive;
            Done result{job.connection, serialize(response, close), close};
            {
                // Stored before the wake: the loop clears the eventfd first and then empties done,
                // so a result added after that still has its own wake pending.
                std::lock_guard<std::mutex> lock(doneMutex);
                done.push_back(std::move(result));
            }
            wake();
        }
    }

    // --- listening and accepting ---------------------------------------------------------

    int listenOn(const std::string &host, int port)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // Numeric addresses only, so no name lookup can block the start; a name such as localhost
        // is refused.
        hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
        addrinfo *found = nullptr;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
            refuseToListen(host, port, "not a numeric local address");
        const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // SO_REUSEADDR lets a restart bind at once; no SO_REUSEPORT, with which a second
        // server on the same port would start silently and take half the connections.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        const bool bound = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0;
        const int bindErrno = errno;
        ::freeaddrinfo(found);
        // A burst of workstations connecting at once waits in the kernel's queue.
        if (!bound || ::listen(fd, SOMAXCONN) != 0) {
            if (fd >= 0)
                ::close(fd);
            refuseToListen(host, port, bindErrno == EADDRINUSE ? "address in use" : std::strerror(bindErrno));
        }
        // Asks the kernel for the port in use, which differs from the argument when that was 0.
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
        listenFd = fd;
        watch(listenFd, EPOLLIN, 1);
        return ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(local).sin6_port
                                                 : reinterpret_cast<sockaddr_in &>(local).sin_port);
    }

    void acceptAll()
    {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            const int fd =
                ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: the rest wait in the kernel's queue until a
                    // connection ends, instead of waking this loop without end.
                    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                    acceptPaused = true;
                }
                return;
            }
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto c = std::make_unique<Connection>(limits.maxHeadBytes, limits.maxBodyBytes);
            c->fd = fd;
            c->id = nextId++;
            c->client = peerAddress(peer);
            c->deadline = Clock::now() + limits.idleTimeout;
            Connection &conn = *c;
            connections.emplace(conn.id, std::move(c));
            rewatch(conn, EPOLLIN);
            const auto known = perAddress.find(conn.client);
            const int count = known == perAddress.end() ? 0 : known->second;
            // The new connection is in the map but not yet in perAddress. With limits of 64 and
            // 4096, the 65th at once from one address and the 4097th overall are refused; they get
            // an answer and leave counted false, so closing them does not lower the address's
            // count.
            if (count >= limits.maxConnectionsPerAddress
                || static_cast<int>(connections.size()) > limits.maxConnections) {
                refuse(conn, 503);
                continue;
            }
            perAddress[conn.client] = count + 1;
            conn.counted = true;
        }
    }

    // --- reading -------------------------------------------------------------------------

    void onReadable(Connection &c)
    {
        char buffer[64 * 1024];
        std::size_t total = 0;
        // Stopping after the budget loses nothing: epoll is level-triggered and reports the rest
        // on the next turn. Four full reads of 64 KiB reach the 256 KiB.
        while (total < kReadPerTurn) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                closeConnection(c);
                return;
            }
            if (n < 0)
                return;
            total += static_cast<std::size_t>(n);
            // Dropped bytes still count in total, so a client that keeps sending cannot hold the
            // loop.
            if (c.state == State::Draining)
                continue;
            // After false, c may already be destroyed, so nothing may touch it.
            if (!consume(c, buffer, static_cast<std::size_t>(n)))
                return;
        }
    }

    // Feeds bytes to the parser; false when the connection left the Reading state.
    bool consume(Connection &c, const char *data, std::size_t size)
    {
        // Kept to spot the transitions below: each deadline is set when its phase begins and not
        // renewed by later bytes, so trickling data does not buy time.
        const bool wasStarted = c.parser.started();
        const auto stateBefore = c.parser.state();
        const std::size_t used = c.parser.feed(data, size);
        const auto now = Clock::now();
        const std::size_t bodyBefore = c.bodyBytes;
        // The parser drops the body when it fails, so a failed request gives back its share here.
        countBody(c, c.parser.request().body.size());
        // Only a body that grew is refused, so the connection that crosses the total pays and
        // those merely holding bytes stay. With 256 MiB allowed, a read that brings the sum one
        // byte above it gets 503.
        if (c.bodyBytes > bodyBefore && bufferedBodyBytes > limits.maxBufferedBodyBytes) {
            refuse(c, 503);
            return false;
        }
        if (!wasStarted && c.parser.started()) {
            c.requestStart = now;
            c.deadline = now + limits.headTimeout;
        }
        switch (c.parser.state()) {
        case RequestParser::State::Head: return true;
        case RequestParser::State::Body:
            // A request whose body came with the head is Complete by now and skips this, needing
            // neither the deadline nor the interim answer.
            if (stateBefore == RequestParser::State::Head) {
                c.deadline = now + limits.bodyTimeout;
                if (c.parser.wantsContinue() && !c.wroteContinue) {
                    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    [[maybe_unused]] const auto n = ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
                    c.wroteContinue = true;
                }
            }
            return true;
        case RequestParser::State::Failed: refuse(c, c.parser.failureStatus()); return false;
        case RequestParser::State::Complete:
            // What follows the request waits its turn: if a 300-byte request ends inside a
            // 500-byte read, 200 bytes go to pending, and nextRequest parses them after this
            // answer. Answers thus leave in the order of the requests.
            c.pending.append(data + used, size - used);
            dispatch(c);
            return false;
        }
        return true;
    }

    void dispatch(Connection &c)
    {
        c.state = State::Working;
        rewatch(c, 0);
        ++working;
        // The body moves into the job, but bodyBytes stays as it is, so the memory remains counted
        // until collectDone.
        Job job{c.id, c.parser.takeRequest(), c.client};
        job.request.received = Clock::now();
        {
            std::lock_guard<std::mutex> lock(jobMutex);
            jobs.push_back(std::move(job));
        }
        jobReady.notify_one();
    }

    void countBody(Connection &c, std::size_t bytes)
    {
        // Replaces the connection's old share by the new one: with 1000 in total, of which 200 are
        // its own, 500 makes 1300.
        bufferedBodyBytes = bufferedBodyBytes - c.bodyBytes + bytes;
        c.bodyBytes = bytes;
    }

    // Answers a request the front will not serve, then ends the connection.
    void refuse(Connection &c, int status)
    {
        countBody(c, 0);
        // seen refers into the parser, so the page must be built before reset. Clearing pending
        // keeps bytes after the refused request from being taken for another one. For a connection
        // refused on accept, method and path are empty.
        const HttpRequest &seen = c.parser.request();
        const HttpResponse page = refusalPage(HttpRefusal{status, c.client, seen.method, seen.path()});
        c.parser.reset();
        c.pending.clear();
        startWrite(c, serialize(page, true), true);
    }

    // --- writing -------------------------------------------------------------------------

    void collectDone()
    {
        std::vector<Done> finished;
        {
            std::lock_guard<std::mutex> lock(doneMutex);
            // Swapping keeps the lock short; the writes below run without it while workers add
            // further results.
            finished.swap(done);
        }
        for (Done &d : finished) {
            --working;
            front.m_served.fetch_add(1);
            auto it = connections.find(d.connection);
            if (it == connections.end())
                continue;
            countBody(*it->second, 0); // the worker is done with the body
            startWrite(*it->second, std::move(d.bytes), d.close || stopping);
        }
    }

    void startWrite(Connection &c, std::string bytes, bool close)
    {
        c.state = State::Writing;
        c.out = std::move(bytes);
        c.outSent = 0;
        c.closeAfterWrite = close;
        c.deadline = Clock::now() + (stopping ? kStopWriteTime : limits.bodyTimeout);
        // Each answer begun during the stop moves the common deadline, so a call that ends 20
        // seconds after the stop still gets its 5 seconds to be sent.
        if (stopping)
            stopDeadline = c.deadline;
        onWritable(c);
    }

    void onWritable(Connection &c)
    {
        while (c.outSent < c.out.size()) {
            // MSG_NOSIGNAL turns a send to a closed peer into an error here, where SIGPIPE would
            // by default end the process.
            const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // This replaces EPOLLIN too, so nothing is read while an answer is stuck; outSent
                // marks where the next call resumes.
                rewatch(c, EPOLLOUT);
                return;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                closeConnection(c);
                return;
            }
            c.outSent += static_cast<std::size_t>(n);
        }
        c.out.clear();
        c.out.shrink_to_fit();
        if (c.closeAfterWrite && stopping) {
            closeConnection(c);
            return;
        }
        if (c.closeAfterWrite) {
            // The client may still be sending (an upload refused half-way): read and drop it
            // for a moment, so that closing does not reset the connection before the answer
            // is read.
            ::shutdown(c.fd, SHUT_WR);
            c.state = State::Draining;
            c.deadline = Clock::now() + kDrainTime;
            rewatch(c, EPOLLIN);
            return;
        }
        nextRequest(c);
    }

    void nextRequest(Connection &c)
    {
        c.state = State::Reading;
        c.parser.reset();
        c.wroteContinue = false;
        c.deadline = Clock::now() + limits.idleTimeout;
        rewatch(c, EPOLLIN);
        // Buffered bytes raise no epoll event, so they must be parsed here. The swap leaves
        // pending empty for what consume may append, and keeps the bytes alive if consume closes
        // the connection.
        if (!c.pending.empty()) {
            std::string pipelined;
            pipelined.swap(c.pending);
            consume(c, pipelined.data(), pipelined.size());
        }
    }

    void closeConnection(Connection &c)
    {
        if (c.state == State::Working)
            return; // its answer comes back first; then the write fails and it closes
        countBody(c, 0);
        rewatch(c, 0);
        ::close(c.fd);
        if (c.counted) {
            auto it = perAddress.find(c.client);
            if (it != perAddress.end() && --it->second <= 0)
                perAddress.erase(it);
        }
        // Destroys c; no caller may use its reference after this.
        connections.erase(c.id);
        // A descriptor is free again, so accepting resumes; connections waiting in the queue are
        // reported at once. After beginStop listenFd is -1 and this does nothing.
        if (acceptPaused && listenFd >= 0) {
            watch(listenFd, EPOLLIN, 1);
            acceptPaused = false;
        }
    }

    // --- deadlines and the stop ----------------------------------------------------------

    void sweep(Clock::time_point now)
    {
        // Collected first, because closing erases from the map and would break the iteration.
        std::vector<Connection *> late;
        for (auto &entry : connections) {
            Connection &c = *entry.second;
            if (c.state != State::Working && now >= c.deadline)
                late.push_back(&c);
        }
        for (Connection *c : late) {
            // A client that sends half a head and falls silent gets 408; a connection with no
            // request begun is closed without a word.
            if (c->state == State::Reading && c->parser.started())
                refuse(*c, 408); // a request that stopped arriving: dropped, no worker saw it
            else
                closeConnection(*c); // idle, or an answer nobody reads, or drained
        }
    }

    void beginStop()
    {
        stopping = true;
        stopDeadline = Clock::now() + kStopWriteTime;
        // Done before the connections are closed, so that closeConnection finds listenFd at -1 and
        // does not watch it again.
        if (listenFd >= 0) {
            if (!acceptPaused)
                ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
            ::close(listenFd);
            listenFd = -1;
        }
        // Connections waiting for a request go now; calls under way finish and are answered.
        std::vector<Connection *> reading;
        for (auto &entry : connections)
            if (entry.second->state == State::Reading || entry.second->state == State::Draining)
                reading.push_back(entry.second.get());
        for (Connection *c : reading)
            closeConnection(*c);
    }

    bool stopFinished() const
    {
        // A running handler is waited for without limit; the deadline applies just to connections
        // still open after that.
        if (working > 0)
            return false;
        if (connections.empty())
            return true;
        return Clock::now() >= stopDeadline;
    }

    void loop()
    {
        startWorkers();
        epoll_event events[256];
        auto nextSweep = Clock::now();
        for (;;) {
            if (stopRequested.load() && !stopping)
                beginStop();
            if (stopping && stopFinished())
                break;
            // The 100 ms timeout lets the sweeps and the stop deadline proceed without traffic. An
            // interrupted wait gives -1, which skips the events.
            const int n = ::epoll_wait(epollFd, events, 256, 100);
            for (int i = 0; i < n; ++i) {
                const std::uint64_t key = events[i].data.u64;
                if (key == 0) {
                    std::uint64_t count = 0;
                    [[maybe_unused]] const auto r = ::read(wakeFd, &count, sizeof count);
                    continue;
                }
                if (key == 1) {
                    if (listenFd >= 0)
                        acceptAll();
                    continue;
                }
                auto it = connections.find(key - 1);
                if (it == connections.end())
                    continue;
                Connection &c = *it->second;
                // Errors and hang-ups also go to onWritable, where a failing send closes the
                // connection.
                if (c.state == State::Writing && (events[i].events & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
                    onWritable(c);
                else if (c.state == State::Reading || c.state == State::Draining)
                    onReadable(c);
            }
            collectDone();
            const auto now = Clock::now();
            if (now >= nextSweep) {
                sweep(now);
                nextSweep = now + std::chrono::milliseconds(50);
            }
        }
        endWorkers();
        // Connections left here ran past the stop deadline; no job is under way, so
        // closeConnection takes them all.
        std::vector<Connection *> rest;
        for (auto &entry : connections)
            rest.push_back(entry.second.get());
        for (Connection *c : rest)
            closeConnection(*c);
    }
};

// The reactor keeps a reference to this object to count served requests. m_served is initialised
// after m_reactor, so the Reactor constructor must not use it.
HttpFront::HttpFront(HttpLimits limits, Handler handler, RefusalPage refusalPage)
    : m_reactor(std::make_unique<Reactor>(*this, limits, std::move(handler), std::move(refusalPage)))
{
}

// Defined here, where Reactor is complete, as unique_ptr needs for deleting it.
HttpFront::~HttpFront() = default;

int HttpFront::listen(const std::string &host, int port) { return m_reactor->listenOn(host, port); }

void HttpFront::run() { m_reactor->loop(); }

void HttpFront::requestStop() noexcept
{
    // The flag comes before the wake, or the loop could wake, see no stop and wait again.
    m_reactor->stopRequested.store(true);
    m_reactor->wake();
}

} // namespace kiv::appserver
