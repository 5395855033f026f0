/*
 * Recognises and reads JSON rows in the plain form straight from their bytes. One Cursor serves
 * both jobs: scanPlainRows walks the text without output to check it and find its end, and
 * PlainRowsReader walks it again, one row per call, filling values. findAnswerRows goes down
 * result, data and rows with uniqueMember, which merely skips the neighbouring members, and hands
 * the array it finds to scanPlainRows. Scanning refuses with false, reading with an Error. The
 * reader keeps pointers into the caller's text, so that buffer must outlive it.
 */
#include "framework/protocol/plainrows.h"
#include "framework/core/kiverror.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kiv::rpc {

namespace {
constexpr int kMaxDigits = 15; // exact in a double, whichever way it is read

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Takes both cases, 'A' and 'a' giving 10; the -1 for other characters makes escape refuse the
// string.
int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Continuation bytes of UTF-8 have the form 10xxxxxx, 0x80 to 0xBF.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters of the basic plane a plain string may hold.
bool plainCharacter(unsigned cp)
{
    // With surrogates refused, each accepted character is one char16_t, so string can write one
    // unit per character.
    return cp != 0 && (cp < 0xD800 || cp > 0xDFFF) && (cp < 0xFDD0 || cp > 0xFDEF) && cp < 0xFFFE;
}

// Reads plain text, checking it as it goes; the decoded text lands in out when one is given.
class Cursor {
public:
    Cursor(const char *at, const char *end) : m_at(at), m_end(end) {}

    const char *at() const { return m_at; }

    // At '[': one array of values; out (when given) takes them.
    bool row(std::vector<PlainValue> *out)
    {
        if (!take('['))
            return false;
        // Counts the values read. The vector grows only when this row is longer than it, so
        // elements and their string buffers are reused.
        size_t n = 0;
        space();
        // An empty row skips the loop; after a comma a value is required, so "[1,]" is refused.
        if (!take(']')) {
            do {
                space();
                PlainValue *value = nullptr;
                if (out) {
                    if (out->size() <= n)
                        out->emplace_back();
                    value = &(*out)[n];
                }
                if (!this->value(value))
                    return false;
                ++n;
                space();
            } while (take(','));
            if (!take(']'))
                return false;
        }
        // Drops what a longer row left behind: after a row of five values, a row of three leaves
        // three.
        if (out)
            out->resize(n);
        return true;
    }

    // Between rows: the next row's start (true), or the end of the array (false, ok set).
    bool nextRow(bool first, bool *ok)
    {
        space();
        *ok = true;
        if (take(']'))
            return false;
        // Every row but the first needs a comma before it. In "[[1],]" the comma is taken here and
        // row then refuses the ']', which is no '['.
        if (!first && !take(',')) {
            *ok = false;
            return false;
        }
        space();
        return true;
    }

    bool take(char c)
    {
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void space()
    {
        while (m_at < m_end && isSpace(*m_at))
            ++m_at;
    }

private:
    // Chooses by the first character; what opens no string or literal goes to number, which
    // refuses nested arrays and objects as well. A null out means check only, and m_at moves past
    // the value only on success.
    bool value(PlainValue *out)
    {
        if (m_at >= m_end)
            return false;
        switch (*m_at) {
        case '"': return string(out);
        case 't': return literal("true", PlainValue::Bool, true, out);
        case 'f': return literal("false", PlainValue::Bool, false, out);
        case 'n': return literal("null", PlainValue::Null, false, out);
        default: return number(out);
        }
    }

    bool literal(const char *word, PlainValue::Kind kind, bool flag, PlainValue *out)
    {
        const size_t n = std::strlen(word);
        // The length is compared first, so a text cut short as "tru" is not read past m_end.
        if (size_t(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0)
            return false;
        m_at += n;
        if (out) {
            out->kind = kind;
            out->flag = flag;
        }
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)? with at most kMaxDigits on each side of the point. A whole
    // number is read as an integer first, as Qt reads it (so "-0" is 0).
    bool number(PlainValue *out)
    {
        const char *start = m_at;
        const char *p = m_at;
        const bool negative = p < m_end && *p == '-';
        if (negative)
            ++p;
        if (p >= m_end || !isDigit(*p))
            return false;
        const char *digits = p;
        qint64 whole = 0;
        // A leading zero ends the whole part: "012" stops before the 1, and row refuses it for
        // want of a comma or bracket.
        if (*p == '0') {
            ++p;
        } else {
            while (p < m_end && isDigit(*p)) {
                // The sixteenth digit is refused before it is added, so whole stays below 10^15
                // and cannot overflow.
                if (p - digits == kMaxDigits)
                    return false;
                whole = whole * 10 + (*p++ - '0');
            }
        }
        bool fraction = false;
        if (p < m_end && *p == '.') {
            const char *first = ++p;
            while (p < m_end && isDigit(*p))
                ++p;
            if (p == first || p - first > kMaxDigits)
                return false;
            fraction = true;
        }
        if (p < m_end && (*p == 'e' || *p == 'E'))
            return false;
        m_at = p;
        if (out) {
            out->kind = PlainValue::Number;
            // Qt keeps a whole value as an integer, fraction or not: "-0.0" reads as 0 too.
            if (fraction)
                std::from_chars(start, p, out->number);
            // "-0.0" equals its truncation and becomes 0 through qint64; "2.50" is not whole and
            // stays 2.5; "-7" has no fraction and comes from whole.
            if (!fraction || std::trunc(out->number) == out->number)
                out->number = fraction ? double(qint64(out->number)) : double(negative ? -whole : whole);
        }
        return true;
    }

    // At '"': the string, decoded into out's text when out is given.
    bool string(PlainValue *out)
    {
        const char *p = m_at + 1;
        // Finds the closing quote first, stepping over a backslash together with the character
        // after it so that an escaped quote does not end the string. The result bounds the
        // decoding loop and sizes the buffer.
        const char *close = p;
        while (close < m_end && *close != '"')
            close += *close == '\\' && close + 1 < m_end ? 2 : 1;
        if (close >= m_end)
            return false;
        char16_t *to = nullptr;
        if (out) {
            out->kind = PlainValue::String;
            out->text.resize(close - p); // the decoded text is never longer than its bytes
            to = reinterpret_cast<char16_t *>(out->text.data());
        }
        qsizetype n = 0;
        while (p < close) {
            const unsigned char c = static_cast<unsigned char>(*p);
            unsigned cp = 0;
            if (c == '\\') {
                if (!escape(p, close, &cp))
                    return false;
            } else if (c >= 0x20 && c < 0x7F) {
                cp = c;
                ++p;
            } else if ((c & 0xE0) == 0xC0) {
                if (close - p < 2 || !isContinuation(p[1]))
                    return false;
                cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu);
                // Below 0x80 the two-byte form is overlong: C1 81 would give 0x41, which has a
                // one-byte form.
                if (cp < 0x80)
                    return false;
                p += 2;
            } else if ((c & 0xF0) == 0xE0) {
                if (close - p < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
                    return false;
                cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 6)
                     | (static_cast<unsigned char>(p[2]) & 0x3Fu);
                // Below 0x800 the three-byte form is overlong. E2 82 AC passes as 0x2000 + 0x80 +
                // 0x2C = 0x20AC.
                if (cp < 0x800 || !plainCharacter(cp))
                    return false;
                p += 3;
            } else {
                return false; // a control character, outside the basic plane, or not UTF-8
            }
            if (to)
                to[n] = char16_t(cp);
            ++n;
        }
        // Escapes and longer sequences take more bytes than characters, so the text is cut to the
        // n written.
        if (out)
            out->text.truncate(n);
        m_at = close + 1;
        return true;
    }

    // Reads the escape at p and moves p past it; on failure p stays. close is the string's closing
    // quote, so the sequence cannot run into what follows it.
    static bool escape(const char *&p, const char *close, unsigned *cp)
    {
        if (close - p < 2)
            return false;
        static const char kFrom[] = "\"\\/bfnrt";
        static const char kTo[] = "\"\\/\b\f\n\r\t";
        // strchr also matches the terminating zero when p[1] is a zero byte; testing *k rules that
        // out.
        if (const char *k = std::strchr(kFrom, p[1]); k && *k) {
            *cp = static_cast<unsigned char>(kTo[k - kFrom]);
            p += 2;
            return true;
        }
        if (p[1] != 'u' || close - p < 6)
            return false;
        unsigned v = 0;
        for (int i = 2; i < 6; ++i) {
            const int d = hexDigit(p[i]);
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        // Half of a surrogate pair is refused too, so characters outside the basic plane are not
        // plain even when written as escapes.
        if (!plainCharacter(v))
            return false;
        *cp = v;
        p += 6;
        return true;
    }

    const char *m_at;
    const char *m_end;
};

// Lenient skipping of a value of any kind, for the members around the path: only its end is
// needed (Qt checks the rest). nullptr when the text ends first.
const char *skipString(const char *p, const char *end)
{
    // p starts after the opening quote; the result lies after the closing one.
    while (p < end && *p != '"')
        p += *p == '\\' && p + 1 < end ? 2 : 1;
    return p < end ? p + 1 : nullptr;
}

const char *skipValue(const char *p, const char *end)
{
    if (p >= end)
        return nullptr;
    if (*p == '"')
        return skipString(p + 1, end);
    if (*p == '{' || *p == '[') {
        // One depth counts both kinds of bracket. Strings are skipped whole, so in {"a":"}"} the
        // brace inside the text does not end the object.
        int depth = 0;
        while (p < end) {
            const char c = *p;
            if (c == '"') {
                p = skipString(p + 1, end);
                if (!p)
                    return nullptr;
                continue;
            }
            ++p;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return p;
        }
        return nullptr;
    }
    // Takes a run of characters that can occur in a number or literal, without checking their
    // form; an empty run means there is no value.
    const char *start = p;
    while (p < end && (isDigit(*p) || (*p >= 'a' && *p <= 'z') || *p == '-' || *p == '+' || *p == '.' || *p == 'E'))
        ++p;
    return p > start ? p : nullptr;
}

// The value of key in the object at p, when the key is there exactly once and no key of the
// object is written with an escape; nullptr otherwise.
const char *uniqueMember(const char *p, const char *end, QByteArrayView key)
{
    Cursor c(p, end);
    c.space();
    if (!c.take('{'))
        return nullptr;
    c.space();
    if (c.take('}'))
        return nullptr;
    const char *found = nullptr;
    p = c.at();
    for (;;) {
        if (p >= end || *p != '"')
            return nullptr;
        const char *keyEnd = skipString(p + 1, end);
        if (!keyEnd)
            return nullptr;
        const QByteArrayView name(p + 1, keyEnd - 1);
        // An escape could spell the wanted key in a form that the comparison of raw bytes below
        // would miss.
        if (name.contains('\\'))
            return nullptr;
        Cursor colon(keyEnd, end);
        colon.space();
        if (!colon.take(':'))
            return nullptr;
        colon.space();
        const char *value = colon.at();
        if (name == key) {
            // A second occurrence makes the answer ambiguous, which is why the loop goes on to the
            // closing brace after a match.
            if (found)
                return nullptr;
            found = value;
        }
        // skipValue may give nullptr; the Cursor just stores it, and it is tested before any use.
        Cursor after(skipValue(value, end), end);
        if (!after.at())
            return nullptr;
        after.space();
        if (after.take('}'))
            return found;
        if (!after.take(','))
            return nullptr;
        after.space();
        p = after.at();
    }
}
} // namespace

// end and count are written only on success. What follows the closing bracket is not looked at,
// since findAnswerRows passes the rest of the body.
bool scanPlainRows(QByteArrayView text, qsizetype *end, int *count)
{
    Cursor c(text.data(), text.data() + text.size());
    if (!c.take('['))
        return false;
    int n = 0;
    bool ok = true;
    for (bool first = true; c.nextRow(first, &ok); first = false) {
        if (!c.row(nullptr) || n == std::numeric_limits<int>::max())
            return false;
        ++n;
    }
    if (!ok)
        return false;
    *end = c.at() - text.data();
    *count = n;
    return true;
}

// Checks the opening bracket alone; a fault in a row shows when nextRow reaches it.
PlainRowsReader::PlainRowsReader(QByteArrayView json) : m_at(json.data()), m_end(json.data() + json.size())
{
    Cursor c(m_at, m_end);
    if (!c.take('['))
        throw Error(QStringLiteral("Linhas de pacote de dados fora da forma simples."));
    m_at = c.at();
}

bool PlainRowsReader::nextRow(std::vector<PlainValue> &values)
{
    Cursor c(m_at, m_end);
    bool ok = true;
    // The character before m_at tells the position: '[' after the constructor, ']' after a row, so
    // no flag for the first row is kept. After a false result m_at lies past the array, and the
    // reader must not be called again.
    const bool more = c.nextRow(*(m_at - 1) == '[', &ok);
    if (more && !c.row(&values))
        ok = false;
    if (!ok)
        throw Error(QStringLiteral("Linhas de pacote de dados fora da forma simples."));
    m_at = c.at();
    return more;
}

bool findAnswerRows(QByteArrayView body, qsizetype *begin, qsizetype *end, int *count)
{
    const char *const from = body.data();
    const char *const to = from + body.size();
    // Each step searches the object the step before found. A value that is no object gives nullptr
    // at uniqueMember's test for '{'.
    const char *result = uniqueMember(from, to, "result");
    const char *data = result ? uniqueMember(result, to, "data") : nullptr;
    const char *rows = data ? uniqueMember(data, to, "rows") : nullptr;
    qsizetype length = 0;
    if (!rows || !scanPlainRows(QByteArrayView(rows, to - rows), &length, count))
        return false;
    *begin = rows - from;
    *end = *begin + length;
    return true;
}

} // namespace kiv::rpc
