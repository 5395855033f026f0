// The server's request parser: every request read the same whether its bytes come at once or
// one by one, the limits refused at the byte that crosses them, framings that could be read two
// ways refused.
#include "appserver/httprequestparser.h"

#include <QtTest>

using kiv::appserver::RequestParser;

namespace {
// The rows of requests_data() are worked out from these two limits: 300 filler bytes overrun the
// head, and a length of 65 is one more than the body may have. Changing a limit means changing
// those rows too.
constexpr std::size_t kHeadLimit = 256;
constexpr std::size_t kBodyLimit = 64;

struct Outcome {
    RequestParser::State state;
    int status;
    std::string body;
    std::size_t used;
};

// Feeds the bytes in pieces of `piece` bytes, as reads from a socket would bring them.
Outcome parse(const QByteArray &bytes, int piece)
{
    // A new parser for each call, so nothing of an earlier piece size or row carries over. `piece`
    // must be above zero, or the loop would never advance.
    RequestParser parser(kHeadLimit, kBodyLimit);
    std::size_t used = 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype n = std::min<qsizetype>(piece, bytes.size() - at);
        const std::size_t took = parser.feed(bytes.constData() + at, static_cast<std::size_t>(n));
        used += took;
        // A parser that takes fewer bytes than offered, or has reached an end state, is fed no
        // more. Going on would skip the bytes it left and hand it later ones in their place.
        if (took < static_cast<std::size_t>(n) || parser.state() == RequestParser::State::Complete
            || parser.state() == RequestParser::State::Failed)
            break;
    }
    return {parser.state(), parser.failureStatus(), parser.request().body, used};
}
} // namespace

// addColumn and QFETCH carry the state as a metatype. The macro has to stand at global scope, so
// it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(RequestParser::State)

class TstRequestParser : public QObject {
    Q_OBJECT

private slots:
    // For a row that ends in Failed the body column is only a filler: requests() does not compare
    // it.
    void requests_data()
    {
        using S = RequestParser::State;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<S>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("a GET") << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") << S::Complete << 0
                               << QByteArray();
        QTest::newRow("a body of a known length")
            << QByteArray("POST /session HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde") << S::Complete << 0
            << QByteArray("abcde");
        QTest::newRow("chunks with an extension and a trailer") << QByteArray(
            "POST /s HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nX-T: 1\r\n\r\n")
                                                                << S::Complete << 0 << QByteArray("abcde");
        QTest::newRow("blank lines before the request")
            << QByteArray("\r\n\r\nGET / HTTP/1.0\r\n\r\n") << S::Complete << 0 << QByteArray();
        QTest::newRow("a head not yet ended")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << S::Head << 0 << QByteArray();
        // The body is compared here too, so the three bytes received so far must already be
        // readable while seven are still to come.
        QTest::newRow("a body not yet complete")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc") << S::Body << 0 << QByteArray("abc");

        QTest::newRow("a head over its limit")
            << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(300, 'a') + "\r\n\r\n") << S::Failed << 431
            << QByteArray();
        // No line end ever follows, so the refusal has to come from the count of bytes alone: 16
        // for the request line, 7 for the header name and blank, then 300 make 323, over 256.
        QTest::newRow("a head that never ends")
            << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(300, 'a')) << S::Failed << 431 << QByteArray();
        // No body byte is sent, so the 413 can only come from the announced length.
        QTest::newRow("a length over the limit, refused from the head")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n") << S::Failed << 413 << QByteArray();
        // Sizes are hexadecimal: 20 is 32 bytes, so two chunks make exactly 64, which is still
        // allowed. The third chunk, of one byte, brings the sum to 65.
        QTest::newRow("chunks adding up to more than the limit")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + QByteArray(32, 'a')
                          + "\r\n20\r\n" + QByteArray(32, 'b') + "\r\n1\r\nc\r\n0\r\n\r\n")
            << S::Failed << 413 << QByteArray();
        QTest::newRow("a chunk announcing more than the limit")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\n") << S::Failed << 413
            << QByteArray();
        // Expected is 400, not the 413 of the row above: a size with this many digits counts as
        // malformed, not as merely too large.
        QTest::newRow("a chunk size of 16 digits")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n") << S::Failed
            << 400 << QByteArray();

        // By the length the body would be "0\r\n", leaving "\r\n" as the start of the next
        // request. By the chunks it would end after all five bytes.
        QTest::newRow("length and chunks at once")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
            << S::Failed << 400 << QByteArray();
        // A length of 3 would leave the "d" to the next request, a length of 4 would take it into
        // the body.
        QTest::newRow("two lengths") << QByteArray(
            "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd")
                                     << S::Failed << 400 << QByteArray();
        // A lenient number conversion would read "+3" as 3 and accept the request; only digits may
        // pass.
        QTest::newRow("a signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc") << S::Failed
                                         << 400 << QByteArray();
        // The list ends in chunked, yet the request is refused with 501 because of the other
        // coding in front.
        QTest::newRow("another transfer coding")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n") << S::Failed << 501
            << QByteArray();
        QTest::newRow("a chunk size that is not hex")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << S::Failed << 400
            << QByteArray();
        // After the two announced bytes a line end is due, but the "c" stands there.
        QTest::newRow("chunk data longer than announced")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n") << S::Failed
            << 400 << QByteArray();
        QTest::newRow("a blank before the colon")
            << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n") << S::Failed << 400 << QByteArray();
        QTest::newRow("a folded header line")
            << QByteArray("GET / HTTP/1.1\r\nX-A: 1\r\n  continued\r\n\r\n") << S::Failed << 400 << QByteArray();
        // The request line is well formed and only its version is not served, hence 505; the row
        // below has no such form and gets 400.
        QTest::newRow("another HTTP version")
            << QByteArray("GET / HTTP/2.0\r\n\r\n") << S::Failed << 505 << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << S::Failed << 400 << QByteArray();
        QTest::newRow("a target that is not a path")
            << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << S::Failed << 400 << QByteArray();
    }

    void requests()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(RequestParser::State, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The whole text in one call, then pieces of 7 that cut lines and line ends at shifting
        // places, then single bytes. All three must give the same outcome.
        for (const int piece : {int(bytes.size()), 7, 1}) {
            const Outcome got = parse(bytes, piece);
            QCOMPARE(int(got.state), int(state));
            QCOMPARE(got.status, status);
            // A refused request may already have collected part of a body, as with chunks that
            // cross the limit late, so its body is left unchecked.
            if (state != RequestParser::State::Failed)
                QCOMPARE(QByteArray::fromStdString(got.body), body);
        }
    }

    void pipelinedRequestsAreReadOneAtATime()
    {
        const QByteArray first = "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nxy";
        const QByteArray second = "GET /b HTTP/1.1\r\nConnection: close\r\n\r\n";
        const QByteArray both = first + second;
        RequestParser parser(kHeadLimit, kBodyLimit);
        const std::size_t used = parser.feed(both.constData(), static_cast<std::size_t>(both.size()));
        // The parser must stop at the end of the first body, after 41 bytes, although the second
        // request lies in the same buffer.
        QCOMPARE(used, std::size_t(first.size()));
        QCOMPARE(parser.state(), RequestParser::State::Complete);
        QCOMPARE(parser.takeRequest().target, std::string("/a"));

        // The parser stays at Complete until it is reset. The request is taken out before that,
        // and `used` then tells where the next one begins.
        parser.reset();
        parser.feed(both.constData() + used, both.size() - used);
        QCOMPARE(parser.state(), RequestParser::State::Complete);
        const auto request = parser.takeRequest();
        QCOMPARE(request.path(), std::string("/b"));
        // HTTP/1.1 keeps a connection open by default, so the false can only come from the
        // Connection header.
        QVERIFY(!request.keepAlive);
    }
};

QTEST_GUILESS_MAIN(TstRequestParser)
#include "tst_requestparser.moc"
