// The application server against clients that do not play by the rules, over real sockets:
// oversized and never-ending uploads, heads and bodies that stop arriving, many connections
// from one address, connections that keep coming back, password guessing; and what the log
// tells of it all, and the orderly stop of the real program.
#include "appserver/appserver.h"
#include "appserver/loginthrottle.h"
#include "appserver/rpcendpoint.h"
#include "tests/appserver/serverfixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

using namespace kivtest;
using namespace std::chrono_literals;

namespace {

// A client socket that writes and reads exactly what the test says.
class RawClient {
public:
    // The socket is blocking and a failed connect does not throw. The result is kept for
    // connected(), and send() on an unconnected socket returns false.
    explicit RawClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the handshake from the listen queue, so true here does not yet mean
        // that the server has accepted the connection.
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    // Destroying the object is how a test hangs up: pop_back(), erase() and reset() on the owning
    // pointers all close the connection this way.
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would own the same descriptor and close it a second time.
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }

    // False when the server has closed the connection.
    bool send(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            // The kernel may take only part of the bytes, so the loop goes on from `sent`.
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the whole test program.
            const ssize_t n =
                ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        // True means the bytes were handed to the kernel, not that the server has read them.
        return true;
    }

    // Also true once the server has hung up, since a close or reset wakes poll() too. Only the
    // recv() that follows can tell data from an end. With 0ms it just looks and does not wait.
    bool readable(std::chrono::milliseconds wait)
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }

    // Everything the server sends until it closes or `wait` passes; closed() tells which.
    QByteArray readAll(std::chrono::milliseconds wait)
    {
        QByteArray got;
        // One deadline for the whole read, so a server that trickles bytes cannot stretch the
        // wait.
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (!readable(left))
                break;
            char buffer[16384];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative value an error such as a reset. Both count
            // as closed, and what arrived before is still returned.
            if (n <= 0) {
                m_closed = true;
                break;
            }
            got.append(buffer, n);
        }
        return got;
    }
    bool closed() const { return m_closed; }

    // One whole answer (head and Content-Length bytes of body), or what came within `wait`.
    QByteArray readAnswer(std::chrono::milliseconds wait)
    {
        // For connections that stay open after the answer: readAll() would sit out its whole wait
        // there, while this stops as soon as the announced body is complete.
        QByteArray got;
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            const qsizetype headEnd = got.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                // Only the head is searched, with this exact spelling of the header. An answer
                // without it is read until the close or the deadline.
                const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
                                                      .match(QString::fromLatin1(got.left(headEnd)));
                // The 4 is the blank line that ends the head. With the head ending at 80 and a
                // Content-Length of 15, the answer is whole at 80 + 4 + 15 = 99 bytes.
                if (m.hasMatch() && got.size() >= headEnd + 4 + m.captured(1).toLongLong())
                    break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (!readable(left))
                break;
            char buffer[16384];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_closed = true;
                break;
            }
            got.append(buffer, n);
        }
        return got;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
};

// Gives 0 for an empty or malformed answer, so a comparison with the expected status fails plainly
// instead of needing a check of its own.
int statusOf(const QByteArray &answer)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^HTTP/1\\.1 (\\d{3}) ")).match(QString::fromLatin1(answer));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Without a blank line indexOf() gives -1 and parsing starts at offset 3. That, like any body that
// is not a JSON object, ends in an empty object, whose values read as empty strings.
QJsonObject bodyOf(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

// Peak resident memory of this process so far, in KiB.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line sits in the middle of the file, so `^` has to match at line starts and not only at
    // the start of the text.
    const QRegularExpression peak(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    return peak.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// Built through QJsonDocument so that quotes or backslashes in the arguments are escaped.
QByteArray loginBody(const QString &op, const QString &password)
{
    return QJsonDocument(QJsonObject{{"operator", op}, {"password", password}}).toJson(QJsonDocument::Compact);
}

// Lines of the server's log categories, caught from Qt's message handler.
QMutex g_linesMutex;
// Guarded by g_linesMutex, because messages arrive on whichever thread logs them. The list is not
// emptied between tests, so a test that counts lines counts over the whole run so far.
QStringList g_lines;
QtMessageHandler g_previousHandler = nullptr;

// Runs on the logging thread. Lines of the server's categories are stored as "category: text", the
// form the tests' patterns anchor on, and are not passed on; everything else goes to the handler
// that was there before.
void catchLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category).startsWith("kiv.appserver")) {
        QMutexLocker lock(&g_linesMutex);
        g_lines << QStringLiteral("%1: %2").arg(QLatin1String(context.category), message);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Returns a snapshot taken under the lock; lines logged later do not show up in it.
QStringList caughtLines()
{
    QMutexLocker lock(&g_linesMutex);
    return g_lines;
}

} // namespace

class TstHostile : public QObject {
    Q_OBJECT

    // A server of its own over the fixture's database, with the limits a test sets.
    std::unique_ptr<kiv::appserver::AppServer>
    serverWith(const std::function<void(kiv::appserver::ServerConfig &)> &set)
    {
        // Defaults come first and `set` after them, so a test can override any of them. The tests
        // keep the returned server in a local declared before its clients; locals go in reverse
        // order, so the clients hang up before the server is destroyed.
        kiv::appserver::ServerConfig config;
        config.dbTarget = m_fixture->target();
        // Port 0 lets the system pick a free one; the tests ask port() for it.
        config.port = 0;
        // Kept small on purpose: the tests about slow and returning clients need more connections
        // than workers.
        config.workers = 2;
        set(config);
        auto server = std::make_unique<kiv::appserver::AppServer>(config, [](const QString &) {});
        server->bind();
        server->start();
        return server;
    }

private slots:
    void initTestCase()
    {
        // The fixture is built before the handler is installed, so whatever is logged during its
        // construction goes to the previous handler and not into g_lines.
        m_fixture = std::make_unique<ServerFixture>(QString(), 2, 1024 * 1024);
        g_previousHandler = qInstallMessageHandler(catchLine);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    // The same 413 is expected for a login, for a call without a session and for an unknown path,
    // so the size limit has to win over the answers those requests would get otherwise.
    void chunkedUploadOverTheLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("login") << "/session";
        QTest::newRow("remote object without a session") << "/Kiv21100.rdmGeraPlanVoo";
        QTest::newRow("unknown path") << "/nada";
    }

    void chunkedUploadOverTheLimit()
    {
        // 256 MiB of blanks in chunks to a server that takes 1 MiB.
        QFETCH(QString, path);
        // The kernel's peak figure only rises, so the later difference is how far this test pushed
        // it up. Memory reused below an earlier peak does not count.
        const qint64 peakBefore = peakResidentKiB();
        RawClient client(m_fixture->port());
        QVERIFY(client.connected());
        // A chunked request announces no total length, so the server can only find out by counting
        // what arrives.
        QVERIFY(client.send(QStringLiteral("POST %1 HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                           "Transfer-Encoding: chunked\r\n\r\n")
                                .arg(path)
                                .toLatin1()));
        // One chunk is its size in hex, a line break, the data and another line break; 64 * 1024 =
        // 65536 is written as 10000. The closing chunk of size 0 is not sent, so the body has no
        // end.
        const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, ' ') + "\r\n";
        qint64 sent = 0;
        bool answered = false;
        while (sent < 256LL * 1024 * 1024) {
            // Looks without waiting before each chunk, to catch an answer that comes while the
            // upload is still going on.
            if (client.readable(0ms)) {
                answered = true;
                break;
            }
            if (!client.send(chunk))
                break;
            sent += 64 * 1024;
        }
        // Reads on until the server hangs up, which the closed() check below relies on.
        const QByteArray answer = client.readAll(5s);
        QCOMPARE(statusOf(answer), 413);
        QVERIFY(!bodyOf(answer).value("error").toString().isEmpty());
        QVERIFY(client.closed());
        // refused once the limit was crossed, not after the whole upload
        QVERIFY2(answered && sent < 32LL * 1024 * 1024, qPrintable(QString::number(sent)));
        // In KiB: the bound of 64 * 1024 is 64 MiB, a quarter of the full upload, so holding the
        // whole body in memory would break it.
        const qint64 grown = peakResidentKiB() - peakBefore;
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(grown)));
        // and the server goes on serving
        QCOMPARE(RpcClient(m_fixture->port()).get(QStringLiteral("/health")).status, 200);
    }

    // With two workers, a server that tied up a worker while a head trickles in would have none
    // left for the login.
    void slowHeadsDoNotShutOthersOut()
    {
        // Twenty clients, each sending one header line every 300 ms, to a server of two
        // workers; a real login meanwhile.
        auto server = serverWith([](kiv::appserver::ServerConfig &) {});
        std::vector<std::unique_ptr<RawClient>> slow;
        for (int i = 0; i < 20; ++i) {
            slow.push_back(std::make_unique<RawClient>(server->port()));
            // Only the request line; the blank line that ends a head is not sent, so these
            // requests stay unfinished for the whole test.
            QVERIFY(slow.back()->send("POST /session HTTP/1.1\r\n"));
        }
        std::atomic<bool> done{false};
        std::thread dribble([&] {
            // Thirty rounds of 300 ms make about 9 s, well beyond the 3 s the login may take, and
            // still bound the thread if `done` were not set.
            for (int line = 0; !done && line < 30; ++line) {
                for (auto &c : slow)
                    c->send(QStringLiteral("X-Line-%1: a\r\n").arg(line).toLatin1());
                std::this_thread::sleep_for(300ms);
            }
        });
        // Long enough for the first round of header lines, so the slow connections are busy before
        // the login starts.
        std::this_thread::sleep_for(400ms);
        httplib::Client http("127.0.0.1", server->port());
        // Turns a starved login into an empty result that the check can report.
        http.set_read_timeout(3, 0);
        const std::string body = loginBody("DEMO", "demo").toStdString();
        auto res = http.Post("/session", body, "application/json");
        // The thread is stopped and joined before the checks: a failing check returns at once, and
        // destroying a std::thread that is still joinable ends the program.
        done = true;
        dribble.join();
        QVERIFY2(res, "the login got no answer");
        QCOMPARE(res->status, 200);
    }

    void requestsThatStopArrivingAreDropped_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("status");
        // Stops before the blank line that ends the head.
        QTest::newRow("head") << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n") << 408;
        // Announces 100 bytes and sends 12.
        QTest::newRow("body of a known length")
            << QByteArray("POST /session HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"operator\":") << 408;
        // One complete chunk of 5 bytes, then neither another chunk nor the closing one.
        QTest::newRow("chunked body") << QByteArray(
            "POST /session HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"ope\r\n")
                                      << 408;
    }

    void requestsThatStopArrivingAreDropped()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, status);
        auto server = serverWith([](kiv::appserver::ServerConfig &c) {
            // Both limits are far below the 3 s the client listens, so a connection still open
            // after that was not dropped.
            c.headTimeout = 500ms;
            c.bodyTimeout = 500ms;
        });
        RawClient client(server->port());
        QVERIFY(client.send(start));
        const QByteArray answer = client.readAll(3s);
        // Checked before the status, because readAll() also returns, perhaps with nothing, when
        // its time is up.
        QVERIFY2(client.closed(), "the connection is still open");
        QCOMPARE(statusOf(answer), status);
    }

    void connectionsPerAddressAreLimited()
    {
        auto server = serverWith([](kiv::appserver::ServerConfig &c) { c.maxConnectionsPerAddress = 4; });
        std::vector<std::unique_ptr<RawClient>> open;
        for (int i = 0; i < 4; ++i) {
            open.push_back(std::make_unique<RawClient>(server->port()));
            QVERIFY(open.back()->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
            // Waiting for the answer proves that the server has taken the connection and counts
            // it; connecting alone would not. HTTP/1.1 then keeps it open, so it goes on using up
            // the allowance.
            QCOMPARE(statusOf(open.back()->readAnswer(5s)), 200);
        }
        RawClient fifth(server->port());
        // The result is ignored, since the server may refuse and close before the request is
        // written.
        fifth.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        const QByteArray refused = fifth.readAll(3s);
        QCOMPARE(statusOf(refused), 503);
        QVERIFY(bodyOf(refused).value("error").toString().contains(QStringLiteral("conexões")));
        QVERIFY(fifth.closed());

        // one connection closed makes room for another
        open.pop_back();
        int status = 0;
        // The server notices the hang-up in its own time, so a refusal is retried, up to 20 times
        // with 50 ms in between.
        for (int attempt = 0; attempt < 20 && status != 200; ++attempt) {
            std::this_thread::sleep_for(50ms);
            RawClient again(server->port());
            // With "Connection: close" the server hangs up after answering, so readAll() returns
            // then instead of waiting out its second.
            again.send("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            status = statusOf(again.readAll(1s));
        }
        QCOMPARE(status, 200);
    }

    void bodiesHeldTogetherAreBounded()
    {
        // Bodies each within the limit, on many connections at once, that together pass what
        // the server holds: the one that crosses it is refused, the others go on.
        auto server = serverWith([](kiv::appserver::ServerConfig &c) { c.maxBufferedBodyBytes = 1024 * 1024; });
        // The announced 900000 bytes are below the bound of 1048576, so no upload is too large by
        // itself. Each sends 409600: two hold 819200 together, the third would make 1228800 and
        // cross it.
        const QByteArray head =
            "POST /session HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 900000\r\n\r\n";
        const QByteArray part(400 * 1024, ' ');
        std::vector<std::unique_ptr<RawClient>> uploads;
        for (int i = 0; i < 3; ++i) {
            uploads.push_back(std::make_unique<RawClient>(server->port()));
            // Not checked, because the upload that gets refused may be closed while it is still
            // sending.
            uploads.back()->send(head + part);
        }
        // whichever upload crosses the bound first is refused; the other two are still read
        int refused = 0;
        for (auto it = uploads.begin(); it != uploads.end();) {
            // Until the refusal is found each upload gets 3 s to show it. After that 300 ms is
            // enough to see that the others stay quiet.
            if ((*it)->readable(refused == 0 ? 3000ms : 300ms)) {
                const QByteArray answer = (*it)->readAll(3s);
                QCOMPARE(statusOf(answer), 503);
                QVERIFY((*it)->closed());
                ++refused;
                // Closes the refused connection; erase() gives the next element, so the iterator
                // is not advanced here.
                it = uploads.erase(it);
            } else {
                ++it;
            }
        }
        // Also makes sure that two uploads are left, so front() below is valid.
        QCOMPARE(refused, 1);

        uploads.front().reset(); // its body is let go
        // The other upload is still open and half read while this login is served.
        httplib::Client http("127.0.0.1", server->port());
        http.set_read_timeout(3, 0);
        auto res = http.Post("/session", loginBody("DEMO", "demo").toStdString(), "application/json");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
    }

    void returningConnectionsDoNotStarveOthers()
    {
        // Six kept-alive connections calling now and then, on a server of two workers: a
        // seventh client still gets its answer at once.
        auto server = serverWith([](kiv::appserver::ServerConfig &) {});
        std::atomic<bool> done{false};
        constexpr int kRegulars = 6;
        std::vector<std::thread> regulars;
        regulars.reserve(kRegulars);
        for (int i = 0; i < kRegulars; ++i)
            regulars.emplace_back([&] {
                httplib::Client http("127.0.0.1", server->port());
                http.set_keep_alive(true);
                while (!done) {
                    http.Get("/health");
                    std::this_thread::sleep_for(300ms);
                }
            });
        std::this_thread::sleep_for(500ms);
        httplib::Client newcomer("127.0.0.1", server->port());
        newcomer.set_read_timeout(2, 0);
        const std::string body = loginBody("DEMO", "demo").toStdString();
        auto res = newcomer.Post("/session", body, "application/json");
        done = true;
        for (auto &t : regulars)
            t.join();
        QVERIFY2(res, "the newcomer got no answer");
        QCOMPARE(res->status, 200);
    }

    // Five failures are free, then the lock doubles: the sixth gives 1 s, the seventh 2, the
    // eighth 4, the ninth 8, up to 60. The second column moves the clock on after the last
    // failure, so 9 failures and a wait of 5 leave 3 s.
    void loginLocks_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("thenWaitSeconds");
        QTest::addColumn<int>("lockedSeconds"); // 0: not locked
        QTest::newRow("the first failures are free") << 5 << 0 << 0;
        QTest::newRow("one more locks for a second") << 6 << 0 << 1;
        QTest::newRow("each further failure doubles the lock") << 9 << 0 << 8;
        QTest::newRow("never more than a minute") << 40 << 0 << 60;
        QTest::newRow("the lock ends") << 6 << 2 << 0;
        QTest::newRow("a long lock runs down") << 9 << 5 << 3;
    }

    void loginLocks()
    {
        QFETCH(int, failures);
        QFETCH(int, thenWaitSeconds);
        QFETCH(int, lockedSeconds);
        auto now = std::chrono::steady_clock::now();
        // The throttle reads its time from the local `now`, captured by reference, so adding to it
        // moves the clock without sleeping. `now` has to outlive the throttle.
        kiv::appserver::LoginThrottle throttle({}, [&now] { return now; });
        for (int i = 0; i < failures; ++i) {
            // Failures noted while a lock is already running still count; the rows with more than
            // six rely on that.
            throttle.noteFailure(QStringLiteral("DEMO"), QStringLiteral("10.0.0.1"));
            now += 10ms;
        }
        now += std::chrono::seconds(thenWaitSeconds);
        // Asked from another address than the one that failed, so a lock seen here belongs to the
        // operator and not to the address.
        const auto locked = throttle.lockedFor(QStringLiteral("DEMO"), QStringLiteral("10.0.0.2"));
        // The rest is expected rounded up: after six failures the clock is 10 ms past the last
        // one, 990 ms remain, and that has to read as 1.
        QCOMPARE(locked ? static_cast<int>(locked->count()) : 0, lockedSeconds);
        // another operator from another address is not held up by it
        QVERIFY(!throttle.lockedFor(QStringLiteral("SUPERV"), QStringLiteral("10.0.0.3")));
    }

    void loginCountsEndWithSuccessOrTime()
    {
        auto now = std::chrono::steady_clock::now();
        kiv::appserver::LoginThrottle throttle({}, [&now] { return now; });
        const QString demo = QStringLiteral("DEMO");
        const QString address = QStringLiteral("10.0.0.1");
        // Uses up exactly the free failures; without the success below, the next one would lock.
        for (int i = 0; i < 5; ++i)
            throttle.noteFailure(demo, address);
        throttle.noteSuccess(demo);
        QVERIFY(!throttle.noteFailure(demo, address)); // counting starts again
        // Together with the one just noted this makes five again, so the failure after the pause
        // would lock if the old ones still counted.
        for (int i = 0; i < 4; ++i)
            throttle.noteFailure(demo, address);
        now += std::chrono::minutes(16);
        QVERIFY(!throttle.noteFailure(demo, address)); // a quarter of an hour later: forgotten

        // guessing over many codes from one address locks the address
        for (int i = 0; i < 30; ++i)
            throttle.noteFailure(QStringLiteral("OP%1").arg(i), QStringLiteral("10.9.9.9"));
        // Each of the thirty codes failed only once and this one not at all, so the lock can only
        // come from the address.
        QVERIFY(throttle.lockedFor(QStringLiteral("NEWCODE"), QStringLiteral("10.9.9.9")));
        QVERIFY(!throttle.lockedFor(QStringLiteral("NEWCODE"), address));
    }

    void guessedPasswordsAreThrottled()
    {
        // A fresh server, so failed logins in other tests do not add to the counts here.
        auto server = serverWith([](kiv::appserver::ServerConfig &) {});
        httplib::Client http("127.0.0.1", server->port());
        const auto login = [&](const QString &op, const QString &password) {
            return http.Post("/session", loginBody(op, password).toStdString(), "application/json");
        };
        // The sixth failure sets the lock but is itself still answered as a wrong password; only
        // the next attempt meets the lock.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(login("DEMO", QStringLiteral("guess%1").arg(i))->status, 401);
        auto locked = login("DEMO", "demo"); // the right password waits out the lock too
        QCOMPARE(locked->status, 429);
        QVERIFY(locked->has_header("Retry-After"));
        QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(locked->body))
                    .object()
                    .value("error")
                    .toString()
                    .contains(QStringLiteral("aguarde")));
        QCOMPARE(login("SUPERV", "superv")->status, 200); // another operator goes on working

        // Outlasts the lock of one second that the sixth failure set.
        std::this_thread::sleep_for(1200ms);
        QCOMPARE(login("DEMO", "demo")->status, 200);
        // Had the count stayed at six, this would be the seventh failure and lock for 2 s, and the
        // right password on the next line would get 429.
        QCOMPARE(login("DEMO", "wrong")->status, 401); // the success cleared the count
        QCOMPARE(login("DEMO", "demo")->status, 200);

        const QStringList lines = caughtLines();
        QVERIFY(lines
                    .filter(QRegularExpression(QStringLiteral("^kiv.appserver.login: login of DEMO from 127.0.0.1 "
                                                              "refused: wrong password; locked for 1 s")))
                    .size()
                == 1);
        // This is the 429 above: the log tells it apart from a wrong password.
        QVERIFY(!lines.filter(QStringLiteral("refused without a check")).isEmpty());
    }

    // All rows expect the same single check. If an unknown operator skipped it, the quicker answer
    // would tell which codes exist.
    void unknownOperatorsCostAPasswordCheck_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("password");
        QTest::newRow("known operator, wrong password") << "DEMO"
                                                        << "nope";
        QTest::newRow("unknown operator") << "NINGUEM"
                                          << "nope";
        QTest::newRow("known operator, right password") << "SUPERV"
                                                        << "superv";
    }

    void unknownOperatorsCostAPasswordCheck()
    {
        QFETCH(QString, op);
        QFETCH(QString, password);
        auto server = serverWith([](kiv::appserver::ServerConfig &) {});
        httplib::Client http("127.0.0.1", server->port());
        // Only the difference counts, so it does not matter where the counter starts.
        const quint64 before = server->passwordChecks();
        QVERIFY(http.Post("/session", loginBody(op, password).toStdString(), "application/json"));
        QCOMPARE(server->passwordChecks(), before + 1);
    }

    void theAccessLogTellsEachCall()
    {
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        // The ids are used by no other test here, so their lines can be counted exactly although
        // g_lines covers the whole run. Lines of a login are only checked for at least one.
        const QByteArray good = R"({"jsonrpc":"2.0","id":"bom-1","method":"GetParamComis","params":["01"]})";
        const QByteArray bad = R"({"jsonrpc":"2.0","id":"mau-1","method":"GetTudo","params":[]})";
        QVERIFY(client.post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"), good).ok());
        const RpcAnswer failed = client.post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"), bad);
        // An unknown method is answered with HTTP 200 and JSON-RPC error -32601, so the log shows
        // status=200 beside outcome=error-32601. The request id in the error has to be the one on
        // that log line.
        const QString requestId =
            failed.body.value("error").toObject().value("data").toObject().value("requestId").toString();
        QVERIFY(!requestId.isEmpty());
        RpcClient stranger(m_fixture->port());
        // A token that no login in this test gave out; the line logged for it shows "-" as the
        // operator.
        stranger.setToken(QString(64, QLatin1Char('b')));
        QCOMPARE(stranger.call("GetParamComis", {"01"}).status, 401);

        const QStringList lines = caughtLines();
        const auto accessLine = [&](const QString &pattern) {
            return lines.filter(QRegularExpression(QStringLiteral("^kiv.appserver.access: ") + pattern)).size();
        };
        const QString request = QStringLiteral("request=[0-9a-f]+-\\d+ ");
        QVERIFY(accessLine(QStringLiteral("client=127\\.0\\.0\\.1 operator=DEMO http=\"POST /session\" method=- id=- ")
                           + request + QStringLiteral("status=200 outcome=ok ms=\\d+\\.\\d\\d$"))
                >= 1);
        QCOMPARE(
            accessLine(QStringLiteral("client=127\\.0\\.0\\.1 operator=DEMO http=\"POST /Kiv21100\\.rdmGeraPlanVoo\" "
                                      "method=GetParamComis id=bom-1 ")
                       + request + QStringLiteral("status=200 outcome=ok ms=")),
            1);
        QCOMPARE(
            accessLine(QStringLiteral("client=127\\.0\\.0\\.1 operator=DEMO http=\"POST /Kiv21100\\.rdmGeraPlanVoo\" "
                                      "method=GetTudo id=mau-1 request=%1 status=200 outcome=error-32601 ms=")
                           .arg(QRegularExpression::escape(requestId))),
            1);
        QVERIFY(accessLine(QStringLiteral("client=127\\.0\\.0\\.1 operator=- .* status=401 outcome=http-401 ")) >= 1);
        // Goes through the lines of all tests so far, not only this one's; "guess" and "nope" are
        // passwords tried earlier. The comparison is case-sensitive, so the operator code DEMO
        // does not trip over the password "demo".
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(client.token()) && !line.contains(QString(64, QLatin1Char('b'))), qPrintable(line));
            for (const char *password : {"demo", "superv", "guess", "nope"})
                QVERIFY2(!line.contains(QLatin1String(password)), qPrintable(line));
        }
    }

    void theAccessLogTellsEachCallOfABatch()
    {
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        const BatchAnswer batch = client.batch(
            {QJsonObject{
                 {"jsonrpc", "2.0"}, {"id", "lote-1"}, {"method", "GetParamComis"}, {"params", QJsonArray{"01"}}},
             QJsonObject{{"jsonrpc", "2.0"}, {"id", "lote-2"}, {"method", "GetTudo"}, {"params", QJsonArray{}}}, 7});
        QCOMPARE(batch.answers.size(), 3);
        const QString requestId =
            batch.at(1).body.value("error").toObject().value("data").toObject().value("requestId").toString();
        QVERIFY(!requestId.isEmpty());
        QJsonArray tooMany;
        for (int i = 0; i <= kiv::appserver::RpcEndpoint::kMaxBatchCalls; ++i)
            tooMany.append(client.callObject("GetParamComis", {"01"}));
        const BatchAnswer refused = client.batch(tooMany);
        QCOMPARE(refused.whole.code(), -32600);
        const QString refusedId =
            refused.whole.body.value("error").toObject().value("data").toObject().value("requestId").toString();

        // one line per call, in the batch's order, under the one request id; the batch refused
        // whole ran nothing and has one line
        const auto linesOf = [](const QString &request) {
            QStringList out;
            const QRegularExpression line(
                QStringLiteral("^kiv.appserver.access: client=127\\.0\\.0\\.1 operator=DEMO "
                               "http=\"POST /Kiv21100\\.rdmGeraPlanVoo\" (method=\\S+ id=\\S+) request=%1 "
                               "status=200 (outcome=\\S+) ms=\\d+\\.\\d\\d$")
                    .arg(QRegularExpression::escape(request)));
            for (const QString &l : caughtLines())
                if (const QRegularExpressionMatch m = line.match(l); m.hasMatch())
                    out << m.captured(1) + QLatin1Char(' ') + m.captured(2);
            return out;
        };
        QCOMPARE(linesOf(requestId),
                 QStringList({"method=GetParamComis id=lote-1 outcome=ok",
                              "method=GetTudo id=lote-2 outcome=error-32601", "method=- id=- outcome=error-32600"}));
        QCOMPARE(linesOf(refusedId), QStringList({"method=- id=- outcome=error-32600"}));
    }

    void maximalBatchesHoldOneWorker()
    {
        // A client that pipelines the largest batches on one connection and reads nothing
        // back: it holds one worker of two, and another client's calls are answered meanwhile.
        auto server = serverWith([](kiv::appserver::ServerConfig &) {});
        RpcClient hostileSession(server->port());
        QVERIFY(hostileSession.login());
        QJsonArray calls;
        for (int i = 0; i < kiv::appserver::RpcEndpoint::kMaxBatchCalls; ++i)
            calls.append(hostileSession.callObject(i % 2 ? "GetVooDisp" : "GetVooProd",
                                                   {1, 1, "01", wire(fixtureDay().startOfDay())}));
        const QByteArray body = QJsonDocument(calls).toJson(QJsonDocument::Compact);
        const QByteArray request =
            "POST /Kiv21100.rdmGeraPlanVoo HTTP/1.1\r\nAuthorization: Bearer " + hostileSession.token().toLatin1()
            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
            + body;
        constexpr int kBatches = 200;
        RawClient hostile(server->port());
        QVERIFY(hostile.connected());
        std::thread sender([&] {
            for (int i = 0; i < kBatches && hostile.send(request); ++i) {
            }
        });
        const auto stop = qScopeGuard([&] {
            ::shutdown(hostile.fd(), SHUT_RDWR);
            sender.join();
        });
        std::this_thread::sleep_for(300ms);
        RpcClient honest(server->port());
        QVERIFY(honest.login());
        for (int i = 0; i < 20; ++i) {
            const BatchAnswer refresh =
                honest.batch({honest.callObject("GetParamComis", {"01"}),
                              honest.callObject("GetVooDisp", {0, 0, "01", wire(fixtureDay().startOfDay())})});
            QCOMPARE(refresh.status, 200);
            QCOMPARE(refresh.answers.size(), 2);
            QVERIFY2(refresh.at(1).ok(), refresh.raw.constData());
        }
        // the hostile client's answers were held for it, each a whole batch's
        const QByteArray first = hostile.readAnswer(10s);
        QCOMPARE(statusOf(first), 200);
        const qsizetype bodyAt = first.indexOf("\r\n\r\n") + 4;
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("Content-Length: (\\d+)")).match(QString::fromLatin1(first.left(bodyAt)));
        QVERIFY(length.hasMatch());
        QCOMPARE(QJsonDocument::fromJson(first.mid(bodyAt, length.captured(1).toLongLong())).array().size(),
                 kiv::appserver::RpcEndpoint::kMaxBatchCalls);
    }

    void aGenerationIsLoggedWithItsCount()
    {
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        const QDateTime takeOff = at(fixtureDay(), "06:45");
        // The forecast is entered first, for the same flight and take-off that the generation
        // below names.
        QVERIFY(client
                    .call("GeraPrevPax", {"01", forecastLine("0001", "1234", "01", takeOff), "3", "", "",
                                          wire(QDateTime(fixtureDay(), QTime(5, 0))), "", "9", "P", 0})
                    .ok());
        const RpcAnswer a =
            client.call("GeraPlanoVoo", {branchLine("01", "0001", "1234", "01", takeOff), "01", "DEMO", false});
        // Before the checks, since a failing one would return from the test and skip it.
        m_fixture->reset();
        QVERIFY2(a.ok(), a.raw.constData());
        QCOMPARE(caughtLines()
                     .filter(QRegularExpression(QStringLiteral("^kiv\\.appserver: generation by DEMO at branch 01: 1 "
                                                               "plan\\(s\\) \\(request [0-9a-f]+-\\d+\\)$")))
                     .size(),
                 1);
    }

    void aStopFinishesTheCallUnderWay()
    {
        // The real program, over the fixture's database; a call waits on a lock another
        // connection holds when TERM arrives.
        QProcess server;
        // A process of its own, so that TERM reaches the server and not the test program. Its log
        // comes through standard error and not through catchLine().
        server.setProgram(QStringLiteral(KIV_APPSERVER_BINARY));
        server.setArguments({"--db", m_fixture->target(), "--listen", "127.0.0.1:0", "--workers", "2"});
        server.start();
        QVERIFY(server.waitForStarted());
        int port = 0;
        QByteArray log;
        // Waits up to 100 times 100 ms for the port. The text is gathered in `log` because the
        // line may arrive in pieces, and because the checks at the end need it.
        for (int i = 0; i < 100 && port == 0; ++i) {
            server.waitForReadyRead(100);
            log += server.readAllStandardError();
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(log));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
        QVERIFY2(port > 0, log.constData());

        RpcClient client(port);
        QVERIFY(client.login());
        m_fixture->db().beginTransaction();
        // Sets the column to itself: no value changes, but the open transaction now holds the lock
        // that the call below has to wait for.
        m_fixture->sql().exec("UPDATE PREVPAXTEMP SET QTPAXSBYPPT = QTPAXSBYPPT");
        // With launch::async the call starts at once on another thread; a deferred one would not
        // be sent until get(). The client belongs to that thread until then.
        auto underWay = std::async(std::launch::async, [&] {
            return client.call("LimpaTodaPrevPaxTemp",
                               {branchLine("01", "0001", "1234", "01", at(fixtureDay(), "06:45"))});
        });
        // Time for the call to reach the database and block there, so that TERM finds it under
        // way.
        std::this_thread::sleep_for(300ms);
        ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
        // Leaves the server time to react to the signal while the call is still held up.
        std::this_thread::sleep_for(300ms);
        // Releases the lock. It has to come before get(), which waits for the very call the lock
        // is holding.
        m_fixture->db().commit();
        const RpcAnswer answer = underWay.get();
        QVERIFY2(answer.ok(), answer.raw.constData());

        QVERIFY(server.waitForFinished(10000));
        // A process ended by the signal itself would not count as a normal exit, so this shows
        // that TERM was handled.
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        // The last lines, such as the one about stopping, are complete only after the process has
        // ended.
        log += server.readAllStandardError();
        const QString text = QString::fromUtf8(log);
        const QString stamp = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
        const QRegularExpression::PatternOption lines = QRegularExpression::MultilineOption;
        QVERIFY2(QRegularExpression(stamp + QStringLiteral("info kiv\\.appserver: listening on "), lines)
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY2(QRegularExpression(stamp
                                        + QStringLiteral("info kiv\\.appserver\\.access: client=127\\.0\\.0\\.1 "
                                                         "operator=DEMO .*method=LimpaTodaPrevPaxTemp .*outcome=ok"),
                                    lines)
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY2(QRegularExpression(stamp
                                        + QStringLiteral("info kiv\\.appserver: stopped after answering the calls "
                                                         "under way"),
                                    lines)
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(!text.contains(client.token()));
    }

private:
    // The servers from serverWith() use its database; they are locals of the tests, so it outlives
    // them.
    std::unique_ptr<ServerFixture> m_fixture;
};

// Runs without a GUI application. The moc file is included because a class with Q_OBJECT is
// declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstHostile)
#include "tst_hostile.moc"
