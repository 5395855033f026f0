#pragma once
// Reads one HTTP/1.1 request from the bytes of a connection as they arrive, within hard
// limits: the head (request line and header fields) and the body, whether its length is given
// by Content-Length or by chunks. A limit is enforced the moment it is crossed, so a client
// can never make the server hold more than the limits.
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kiv::appserver {

struct HttpRequest {
    std::string method;
    std::string target;                                       // path and query, as sent
    std::string version;                                      // "HTTP/1.1" or "HTTP/1.0"
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;
    bool keepAlive = true;
    bool expectsContinue = false;
    std::chrono::steady_clock::time_point received; // when it was complete

    // The first field of that (lower-case) name; empty when absent.
    const std::string &header(const std::string &lowerName) const;
    std::string path() const; // the target without its query
};

class RequestParser {
public:
    enum class State {
        Head,     // reading the request line and the header fields
        Body,     // the head is complete; reading the body
        Complete, // a whole request is ready
        Failed,   // the request is refused: failureStatus() says how
    };

    RequestParser(std::size_t maxHeadBytes, std::size_t maxBodyBytes);

    // Takes the bytes that arrived; answers how many it used. Bytes after a complete request
    // (a pipelined next request) are not used: give them again after reset().
    std::size_t feed(const char *data, std::size_t size);

    State state() const { return m_state; }
    bool started() const { return m_headBytes > 0; }
    // After the head: the client waits for "100 Continue" before it sends the body.
    bool wantsContinue() const { return m_state == State::Body && m_request.expectsContinue; }
    int failureStatus() const { return m_failureStatus; } // 400, 413, 431, 501, 505
    const HttpRequest &request() const { return m_request; }
    HttpRequest takeRequest();
    // Ready for the next request on the same connection.
    void reset();

private:
    enum class BodyMode { None, Length, Chunked };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    std::size_t feedHead(const char *data, std::size_t size);
    std::size_t feedBody(const char *data, std::size_t size);
    std::size_t feedChunked(const char *data, std::size_t size);
    bool parseHead();
    // Appends body bytes, refusing with 413 what would cross the limit.
    bool appendBody(const char *data, std::size_t size);
    // Reads a line ending in CR LF into m_line; false until the line is whole.
    bool takeLine(const char *data, std::size_t size, std::size_t &used, std::size_t maxLine);
    void fail(int status);

    std::size_t m_maxHeadBytes;
    std::size_t m_maxBodyBytes;
    State m_state = State::Head;
    int m_failureStatus = 0;
    std::string m_head;
    std::size_t m_headBytes = 0;
    HttpRequest m_request;
    BodyMode m_bodyMode = BodyMode::None;
    std::size_t m_remaining = 0; // of the body (Length) or of the current chunk
    ChunkStep m_chunkStep = ChunkStep::Size;
    std::string m_line;
    std::size_t m_trailerBytes = 0;
};

} // namespace kiv::appserver
