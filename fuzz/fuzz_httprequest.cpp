// Requests as the server's HTTP front reads them from a connection. The same bytes are fed
// once whole and once a byte at a time: the requests read, and the refusal, must not depend
// on how the bytes arrived.
#include "appserver/httprequestparser.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using kiv::appserver::RequestParser;

namespace {
constexpr std::size_t kMaxHead = 4096;
constexpr std::size_t kMaxBody = 64 * 1024;

// What a connection got out of the bytes: each request read, then the refusal status, if any.
std::vector<std::string> readAll(const uint8_t *data, std::size_t size, std::size_t piece)
{
    std::vector<std::string> out;
    RequestParser parser(kMaxHead, kMaxBody);
    std::size_t offset = 0;
    while (offset < size) {
        const std::size_t n = std::min(piece, size - offset);
        const std::size_t used = parser.feed(reinterpret_cast<const char *>(data) + offset, n);
        if (used > n)
            std::abort();
        offset += used;
        if (parser.state() == RequestParser::State::Complete) {
            const kiv::appserver::HttpRequest r = parser.takeRequest();
            if (r.body.size() > kMaxBody)
                std::abort();
            out.push_back(r.method + ' ' + r.target + ' ' + r.version + '\n' + r.body);
            parser.reset();
        } else if (parser.state() == RequestParser::State::Failed) {
            out.push_back("refused " + std::to_string(parser.failureStatus()));
            return out;
        } else if (used < n) {
            std::abort(); // a request still being read takes every byte it is given
        }
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (readAll(data, size, size) != readAll(data, size, 1))
        std::abort();
    return 0;
}
