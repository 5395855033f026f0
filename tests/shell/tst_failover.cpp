// Several application servers for one workstation: a server that cannot be reached is passed
// over for the next, at login and for each call; a request that may have reached a server is
// never sent again, and the screen hears that its answer was lost.
#include "framework/host/host.h"
#include "framework/net/netconnection.h"
#include "shell/sessionclient.h"
#include "shell/shellsettings.h"
#include "shelltestutil.h"
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include <QSignalSpy>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A server that answers /health, then reads each call's request whole and closes the
// connection without a word: the request reached it, its answer never comes back.
class SwallowingServer {
public:
    SwallowingServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The zeroed address leaves the port at 0, so bind takes a free one and getsockname reads
        // back which. The chain stops at the first failure, and errno then belongs to the call
        // that failed.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0 || ::listen(m_fd, 8) != 0)
            qFatal("the swallowing server cannot listen on loopback: %s", std::strerror(errno));
        m_port = ntohs(addr.sin_port);
        // Started last: serve() uses m_fd from its first step. The socket already listens here, so
        // a client may connect as soon as the constructor returns.
        m_thread = std::thread([this] { serve(); });
    }
    ~SwallowingServer()
    {
        // The flag goes up before the socket is shut down, so that a serve() woken from accept
        // finds the reason to end.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        // The thread works on this object's members, so it has to end before they go; destroying a
        // std::thread that is still joinable would terminate the program.
        m_thread.join();
    }
    int port() const { return m_port; }
    // Read by the test's thread while serve() counts in its own, hence the atomic.
    int calls() const { return m_calls; }

private:
    // Runs in m_thread and takes one connection at a time: the next client waits in the listen
    // queue until the current connection is closed.
    void serve()
    {
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            // Collects what one connection sent, because TCP may deliver a request's head in
            // several pieces.
            std::string in;
            char buf[4096];
            for (;;) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                // Zero means that the client closed its side, a negative value that the read
                // failed; either way this connection is done and the next one is accepted.
                if (n <= 0)
                    break;
                in.append(buf, size_t(n));
                const size_t head = in.find("\r\n\r\n");
                if (head == std::string::npos)
                    continue;
                if (in.compare(0, 11, "GET /health") == 0) {
                    // The length lets the client know where the answer ends although the
                    // connection stays open.
                    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
                    ::send(c, ok.data(), ok.size(), MSG_NOSIGNAL);
                    // Drops the answered head with its four closing bytes, so that a call
                    // following on the same connection starts at offset 0, where the comparison
                    // above looks.
                    in.erase(0, head + 4);
                    continue;
                }
                // Counted before the connection is closed: a client that has seen the close can
                // rely on calls() including its request.
                ++m_calls; // a call: taken in, never answered
                break;
            }
            ::close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_calls{0};
    std::thread m_thread;
};

// A screen's connection whose first server is at firstPort and whose other server is the live
// one, with the operator's session of the live server.
struct Workstation {
    Workstation(kivtest::LiveServer &live, int firstPort) : net(QStringLiteral("net"))
    {
        // The token comes from the live server, so a call passed on to that server arrives with a
        // session it knows.
        host.currentUser.sessionToken = live.login();
        host.currentUser.otherServers = {QStringLiteral("127.0.0.1:%1").arg(live.port())};
        net.ServerName = QStringLiteral("Kiv21100.rdmGeraPlanVoo");
        net.Host = QStringLiteral("127.0.0.1");
        net.Port = firstPort;
    }
    // The same call in each test; only the server at firstPort differs, so the result tells how
    // the connection dealt with that server.
    kiv::RemoteResult call()
    {
        QJsonArray params{QStringLiteral("0001")};
        return net.Call(QStringLiteral("GetParamComis"), params);
    }
    kivtest::ScriptedHost host;
    kiv::TNetConnection net;
};

} // namespace

class TstFailover : public QObject {
    Q_OBJECT
private slots:
    void serverLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("others");
        QTest::newRow("one") << "a:1" << true << "a:1" << QStringList();
        // The first entry is split into host and port, the others stay as text in their order,
        // without the blank after the comma: "b:2" and "c:3".
        QTest::newRow("three") << "a:1, b:2,c:3" << true << "a:1" << QStringList{"b:2", "c:3"};
        QTest::newRow("a trailing comma") << "a:1," << true << "a:1" << QStringList();
        // One bad entry refuses the whole list, even though "a:1" alone would do. In the next row
        // 99999 is above 65535, the highest TCP port.
        QTest::newRow("another without its port") << "a:1,b" << false << "" << QStringList();
        QTest::newRow("another with a bad port") << "a:1,b:99999" << false << "" << QStringList();
        QTest::newRow("nothing") << "," << false << "" << QStringList();
    }

    void serverLists()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, first);
        QFETCH(QStringList, others);
        // Starting values that no row expects: had the parser left them alone, the comparison
        // would see "x:9" instead of "a:1".
        QString host = QStringLiteral("x");
        int port = 9;
        QStringList rest;
        QCOMPARE(kiv::shell::parseServerList(text, &host, &port, &rest), ok);
        // For a refused text only the return value is checked, not what became of the three
        // outputs.
        if (ok) {
            QCOMPARE(QStringLiteral("%1:%2").arg(host).arg(port), first);
            QCOMPARE(rest, others);
        }
    }

    void aLoginGoesToTheNextServer()
    {
        kivtest::LiveServer live;
        QVERIFY2(live.ok(), qPrintable(live.error()));
        // Holds its port until the test ends, so no other process can start listening there and
        // answer in its place.
        shelltest::DeadPort dead;
        const kiv::shell::SessionResult r =
            kiv::shell::SessionClient::forServers(QStringLiteral("127.0.0.1"), dead.port(),
                                                  {QStringLiteral("127.0.0.1:%1").arg(live.port())})
                .open(QStringLiteral("DEMO"), QStringLiteral("demo"));
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    void aCallGoesToTheNextServerWhenTheFirstIsDown()
    {
        kivtest::LiveServer live;
        QVERIFY2(live.ok(), qPrintable(live.error()));
        shelltest::DeadPort dead;
        Workstation ws(live, dead.port());
        const kiv::RemoteResult r = ws.call();
        QVERIFY2(r.ok, qPrintable(r.errorText));
    }

    void aLostAnswerIsNeverSentAgain()
    {
        kivtest::LiveServer live;
        QVERIFY2(live.ok(), qPrintable(live.error()));
        SwallowingServer swallowing;
        Workstation ws(live, swallowing.port());
        // A spy records only what is emitted after it was made, so it has to exist before the
        // call.
        QSignalSpy lost(&ws.net, &kiv::TNetConnection::answerLost);
        const kiv::RemoteResult r = ws.call();
        QCOMPARE(r.reach, kiv::RemoteResult::AnswerLost);
        // The live server is next in the list and would have answered, so a success here would
        // mean that the request was sent a second time.
        QVERIFY(!r.ok);
        QCOMPARE(swallowing.calls(), 1); // sent once, to the first server only
        QCOMPARE(lost.count(), 1);
        QVERIFY2(r.errorText.contains(QStringLiteral("pode ter sido executada")), qPrintable(r.errorText));
    }
};

QTEST_MAIN(TstFailover)
#include "tst_failover.moc"
