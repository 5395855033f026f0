/*
 * Turns a byte stream, cut at arbitrary places, into one HTTP request at a time. feed passes the
 * bytes to feedHead until the blank line is found; parseHead then splits the head and picks the
 * body's framing, and feedBody or feedChunked collects the body until the state is Complete or
 * Failed. Whatever a cut leaves unfinished waits in m_head or m_line for the next call. feed
 * reports how many bytes it used, so the caller keeps the rest for the next request, for which
 * reset must be called first.
 */
#include "appserver/httprequestparser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kiv::appserver {

namespace {
const std::string kNoValue;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string &text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool isToken(const std::string &text)
{
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c > 32 && c < 127 && !std::strchr("()<>@,;:\\\"/[]?={}", c); });
}

// A decimal number of at most 18 digits; false for anything else (signs, blanks, overflow).
bool parseDecimal(const std::string &text, std::size_t &value)
{
    // Eighteen digits stay below 10^18 and fit a 64-bit size_t, so the loop needs no overflow
    // test.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (unsigned char c : text) {
        if (!std::isdigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool parseHex(const std::string &text, std::size_t &value)
{
    // Fifteen hex digits are 60 bits, which leaves room in a 64-bit size_t to add the body's size
    // later without wrapping.
    if (text.empty() || text.size() > 15)
        return false;
    value = 0;
    for (unsigned char c : text) {
        if (!std::isxdigit(c))
            return false;
        value = value * 16 + static_cast<std::size_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return true;
}

// The longest chunk-size line (size, extensions) and trailer section accepted.
constexpr std::size_t kMaxChunkLine = 1024;
constexpr std::size_t kMaxTrailerBytes = 8 * 1024;
} // namespace

// Compares exactly, as parseHead stores names in lower case. For a repeated field the first value
// is returned.
const std::string &HttpRequest::header(const std::string &lowerName) const
{
    for (const auto &field : headers)
        if (field.first == lowerName)
            return field.second;
    return kNoValue;
}

// Without a question mark find gives npos and the whole target is returned; /a?b=1 gives /a.
std::string HttpRequest::path() const { return target.substr(0, target.find('?')); }

RequestParser::RequestParser(std::size_t maxHeadBytes, std::size_t maxBodyBytes)
    : m_maxHeadBytes(maxHeadBytes), m_maxBodyBytes(maxBodyBytes)
{
}

void RequestParser::reset()
{
    m_state = State::Head;
    m_failureStatus = 0;
    m_head.clear();
    m_headBytes = 0;
    m_request = HttpRequest();
    m_bodyMode = BodyMode::None;
    m_remaining = 0;
    m_chunkStep = ChunkStep::Size;
    m_line.clear();
    m_trailerBytes = 0;
}

HttpRequest RequestParser::takeRequest()
{
    HttpRequest request = std::move(m_request);
    m_request = HttpRequest();
    return request;
}

// Frees the body at once but keeps method and target, as far as they were read, so that a refusal
// can still name them.
void RequestParser::fail(int status)
{
    m_state = State::Failed;
    m_failureStatus = status;
    m_head.clear();
    m_head.shrink_to_fit();
    m_request.body.clear();
    m_request.body.shrink_to_fit();
}

std::size_t RequestParser::feed(const char *data, std::size_t size)
{
    std::size_t used = 0;
    while (used < size && (m_state == State::Head || m_state == State::Body)) {
        const std::size_t n =
            m_state == State::Head ? feedHead(data + used, size - used) : feedBody(data + used, size - used);
        used += n;
        if (n == 0 && m_state != State::Complete)
            break;
    }
    // A head without a body that ends exactly with the data leaves the loop before feedBody could
    // complete it, so it is done here; otherwise the request would wait for a further byte.
    if (m_state == State::Body && m_bodyMode == BodyMode::None)
        m_state = State::Complete;
    return used;
}

std::size_t RequestParser::feedHead(const char *data, std::size_t size)
{
    // Blank lines before a request are ignored (a client's stray CR LF after a body).
    std::size_t used = 0;
    if (m_head.empty()) {
        while (used < size && (data[used] == '\r' || data[used] == '\n'))
            ++used;
        m_headBytes += used;
        if (used == size)
            return used;
    }
    // Look for the blank line that ends the head, also where it straddles two reads.
    const std::size_t before = m_head.size();
    const std::size_t room = m_maxHeadBytes + 4 > before ? m_maxHeadBytes + 4 - before : 0;
    const std::size_t take = std::min(size - used, room);
    m_head.append(data + used, take);
    // Up to three bytes of the terminator may have come earlier. With 100 bytes held, the search
    // starts at 97; if these end in CR LF CR and LF arrives, end is 97, headLength 101 and
    // usedHere 1.
    const std::size_t from = before >= 3 ? before - 3 : 0;
    const std::size_t end = m_head.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        m_headBytes += take;
        if (m_head.size() > m_maxHeadBytes)
            fail(431);
        return used + take;
    }
    const std::size_t headLength = end + 4;
    // Body bytes copied into m_head along with the head are not counted as used, so the caller's
    // data still offers them to feedBody.
    const std::size_t usedHere = headLength - before;
    m_headBytes += usedHere;
    m_head.resize(end + 2); // keep the last field's CR LF
    if (headLength > m_maxHeadBytes + 4) {
        fail(431);
        return used + usedHere;
    }
    if (parseHead())
        m_state = State::Body;
    m_head.clear();
    m_head.shrink_to_fit();
    return used + usedHere;
}

// Needs m_head to end in CR LF, as feedHead leaves it, so each search for a line end succeeds. On
// false, fail has already set the status.
bool RequestParser::parseHead()
{
    std::size_t lineEnd = m_head.find("\r\n");
    const std::string requestLine = m_head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    // Exactly two spaces are allowed: GET /a HTTP/1.1 has them at 3 and 6, which gives a method of
    // 3 characters and a target of 2.
    if (sp1 == std::string::npos || sp2 == std::string::npos || requestLine.find(' ', sp2 + 1) != std::string::npos) {
        fail(400);
        return false;
    }
    m_request.method = requestLine.substr(0, sp1);
    m_request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    m_request.version = requestLine.substr(sp2 + 1);
    if (!isToken(m_request.method) || m_request.target.empty() || m_request.target[0] != '/') {
        fail(400);
        return false;
    }
    if (m_request.version != "HTTP/1.1" && m_request.version != "HTTP/1.0") {
        // HTTP/2.0 gives 505, FTP/1.0 gives 400.
        fail(m_request.version.compare(0, 5, "HTTP/") == 0 ? 505 : 400);
        return false;
    }

    std::size_t pos = lineEnd + 2;
    while (pos < m_head.size()) {
        lineEnd = m_head.find("\r\n", pos);
        const std::string line = m_head.substr(pos, lineEnd - pos);
        pos = lineEnd + 2;
        const auto colon = line.find(':');
        // No folded lines, no blanks before the colon (a smuggling vector), a token as name.
        if (colon == std::string::npos || !isToken(line.substr(0, colon))) {
            fail(400);
            return false;
        }
        m_request.headers.emplace_back(lower(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }

    const std::string connection = lower(m_request.header("connection"));
    // Persistence is the default in 1.1 and has to be asked for in 1.0. Searching for a substring
    // also finds the word in a list of options.
    m_request.keepAlive = m_request.version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                                          : connection.find("keep-alive") != std::string::npos;
    m_request.expectsContinue = lower(m_request.header("expect")) == "100-continue";

    int lengthFields = 0;
    int encodingFields = 0;
    for (const auto &field : m_request.headers) {
        lengthFields += field.first == "content-length";
        encodingFields += field.first == "transfer-encoding";
    }
    if (encodingFields > 0) {
        // Both framings at once, or an encoding other than plain chunks, are refused rather
        // than guessed at.
        if (lengthFields > 0 || encodingFields > 1) {
            fail(400);
            return false;
        }
        if (lower(m_request.header("transfer-encoding")) != "chunked") {
            fail(501);
            return false;
        }
        m_bodyMode = BodyMode::Chunked;
        m_chunkStep = ChunkStep::Size;
        return true;
    }
    if (lengthFields > 1) {
        fail(400);
        return false;
    }
    if (lengthFields == 1) {
        std::size_t length = 0;
        if (!parseDecimal(m_request.header("content-length"), length)) {
            fail(400);
            return false;
        }
        if (length > m_maxBodyBytes) {
            fail(413);
            return false;
        }
        m_remaining = length;
        m_bodyMode = length > 0 ? BodyMode::Length : BodyMode::None;
    }
    return true;
}

std::size_t RequestParser::feedBody(const char *data, std::size_t size)
{
    if (m_bodyMode == BodyMode::Chunked)
        return feedChunked(data, size);
    // Takes no more than the body still lacks: with 10 remaining and 25 offered, 15 belong to the
    // next request. In mode None nothing remains, so this completes the request without using a
    // byte.
    const std::size_t take = std::min(size, m_remaining);
    m_request.body.append(data, take);
    m_remaining -= take;
    if (m_remaining == 0)
        m_state = State::Complete;
    return take;
}

bool RequestParser::appendBody(const char *data, std::size_t size)
{
    if (m_request.body.size() + size > m_maxBodyBytes) {
        fail(413);
        return false;
    }
    m_request.body.append(data, size);
    return true;
}

// True when m_line holds a full line without its CR LF. False means either that data ran out, and
// m_line keeps the part for the next call, or that fail was called; the callers return in both
// cases and the state tells which.
bool RequestParser::takeLine(const char *data, std::size_t size, std::size_t &used, std::size_t maxLine)
{
    while (used < size) {
        const char c = data[used++];
        m_line.push_back(c);
        if (c == '\n') {
            if (m_line.size() < 2 || m_line[m_line.size() - 2] != '\r') {
                fail(400);
                return false;
            }
            m_line.resize(m_line.size() - 2);
            return true;
        }
        if (m_line.size() > maxLine) {
            fail(400);
            return false;
        }
    }
    return false;
}

std::size_t RequestParser::feedChunked(const char *data, std::size_t size)
{
    std::size_t used = 0;
    // The steps repeat per chunk. For 4 CR LF abcd CR LF 0 CR LF CR LF they run Size, Data,
    // DataEnd, Size, Trailer, and the last empty line completes the request with a body of 4
    // bytes.
    while (used < size && m_state == State::Body) {
        switch (m_chunkStep) {
        case ChunkStep::Size: {
            if (!takeLine(data, size, used, kMaxChunkLine))
                return used;
            std::size_t chunk = 0;
            // Extensions after a semicolon are ignored: 1A;x=y gives 26.
            const std::string sizeText = trimmed(m_line.substr(0, m_line.find(';')));
            m_line.clear();
            if (!parseHex(sizeText, chunk)) {
                fail(400);
                return used;
            }
            // A chunk that announces more than the limit allows is refused before its data.
            if (m_request.body.size() + chunk > m_maxBodyBytes) {
                fail(413);
                return used;
            }
            m_remaining = chunk;
            m_chunkStep = chunk == 0 ? ChunkStep::Trailer : ChunkStep::Data;
            break;
        }
        case ChunkStep::Data: {
            const std::size_t take = std::min(size - used, m_remaining);
            if (!appendBody(data + used, take))
                return used;
            used += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_chunkStep = ChunkStep::DataEnd;
            break;
        }
        case ChunkStep::DataEnd:
            if (!takeLine(data, size, used, 2))
                return used;
            // The limit of 2 does not catch a single stray byte before CR LF, because takeLine
            // tests for the line feed before the length.
            if (!m_line.empty()) {
                fail(400);
                return used;
            }
            m_chunkStep = ChunkStep::Size;
            break;
        case ChunkStep::Trailer:
            // Trailer fields are read and dropped; the empty line ends the request.
            if (!takeLine(data, size, used, kMaxChunkLine))
                return used;
            // The 2 stands for the removed CR LF. The sum runs over the whole section, so many
            // short lines are limited as well as long ones.
            m_trailerBytes += m_line.size() + 2;
            if (m_trailerBytes > kMaxTrailerBytes) {
                fail(431);
                return used;
            }
            if (m_line.empty())
                m_state = State::Complete;
            m_line.clear();
            break;
        }
    }
    return used;
}

} // namespace kiv::appserver
