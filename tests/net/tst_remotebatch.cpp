// Batches of remote calls over real HTTP: a scripted server answers each request body with a
// canned text, and the connection's results are checked call by call.
#include "framework/core/kiverror.h"
#include "framework/host/services.h"
#include "framework/net/netconnection.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Runs TNetConnection against an HTTP server living on a thread of the test itself. The server
// hands each posted body to an answer function: a JSON array is a batch and gets the row's canned
// text, a single object gets an answer built from its id and method. Results are flattened to
// short strings for comparison, and the server's two counters show whether the connection sent a
// batch whole or call by call.
const char *const kObject = "Obj";

// Answers /health, and every call posted to /Obj through answer(body) -> (status, body).
class ScriptedHttpServer {
public:
    using Answer = std::function<std::pair<int, std::string>(const std::string &body)>;

    explicit ScriptedHttpServer(Answer answer) : m_answer(std::move(answer))
    {
        m_server.Get("/health",
                     [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
        m_server.Post(std::string("/") + kObject, [this](const httplib::Request &req, httplib::Response &res) {
            // Counted before the answer is made, because answerShapes() reads batches while
            // answering to know whether this is the second batch. Only posts are counted, so a
            // request to /health does not disturb the numbers.
            ++requests;
            // front() on an empty string is undefined, so emptiness is tested first.
            if (!req.body.empty() && req.body.front() == '[')
                ++batches;
            const auto [status, body] = m_answer(req.body);
            res.status = status;
            res.set_content(body, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server listens, so a client can connect at once and a server destroyed
        // right after construction has a running loop to stop.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedHttpServer()
    {
        // stop() makes the listening call return, which lets join() finish; destroying a thread
        // that is still joinable would end the program.
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

    // Written on the server's threads and read by the test's thread, hence atomic.
    std::atomic<int> requests{0};
    std::atomic<int> batches{0};

private:
    Answer m_answer;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A single call's answer: its method's name as data, or the failure that the method "b" is
// scripted with.
std::string singleAnswer(const std::string &body, const QByteArray &failureOfB)
{
    const QJsonObject call = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    // The id is echoed because the connection numbers its calls onward; a fixed one would fit the
    // first call only.
    const QByteArray id = QByteArray::number(call.value("id").toInteger());
    const QString method = call.value("method").toString();
    if (method == QLatin1String("b") && !failureOfB.isEmpty())
        return ("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":" + failureOfB + "}").toStdString();
    // The method name comes back as the data, so a call of "a" reads "=a" in outcomes() and a
    // mixed-up answer shows.
    return ("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":{\"data\":\"" + method.toUtf8() + "\",\"params\":[]}}")
        .toStdString();
}

QByteArray result(int id, const char *data)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) + ",\"result\":{\"data\":\"" + data
           + "\",\"params\":[]}}";
}

const QByteArray kFailureOfB = "{\"code\":-32000,\"message\":\"Falha de b\"}";
// The id is null because the refusal concerns the whole request, not one call. Its code, -32600,
// is JSON-RPC's "Invalid Request".
const QByteArray kRefusal = "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32600,\"message\":\"lotes não\"}}";
const QString kNotJsonRpc = QStringLiteral("O servidor de aplicação enviou uma resposta que não é JSON-RPC.");

// "=x" for a result with data x, "!text" for a failure with that text.
QStringList outcomes(const QList<kiv::RemoteResult> &results)
{
    QStringList list;
    for (const kiv::RemoteResult &r : results)
        list << (r.ok ? QLatin1Char('=') + r.data.toString() : QLatin1Char('!') + r.errorText);
    return list;
}

// On a new connection these calls get the ids 1, 2 and 3, which the canned answers rely on.
const QList<kiv::rpc::Call> kCalls{{"a", {}}, {"b", {1}}, {"c", {"x"}}};

} // namespace

// Each test builds its own server and connection, since a connection carries its id count and the
// memory of a refused batch from call to call.
class TstRemoteBatch : public QObject {
    Q_OBJECT

private slots:
    void answerShapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("batchAnswer");
        QTest::addColumn<QStringList>("expected");
        // 2 means both batches went out as arrays. 1 means the first was refused and the
        // connection stopped sending arrays.
        QTest::addColumn<int>("batchesSent"); // over two batches on the same connection

        const QStringList all{"=a", "=b", "=c"};
        QTest::newRow("all results") << 200 << "[" + result(1, "a") + "," + result(2, "b") + "," + result(3, "c") + "]"
                                     << all << 2;
        QTest::newRow("one failure in the middle") << 200
                                                   << "[" + result(1, "a") + ",{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":"
                                                          + kFailureOfB + "}," + result(3, "c") + "]"
                                                   << QStringList{"=a", "!Falha de b", "=c"} << 2;
        // Id 9 was not asked for, the text "2" is not the number 2, and null names no call. These
        // are passed over, so b alone fails, as unanswered.
        QTest::newRow("an answer missing, others for no call of ours")
            << 200
            << "[" + result(1, "a") + "," + result(9, "z")
                   + ",{\"jsonrpc\":\"2.0\",\"id\":\"2\",\"result\":{\"data\":\"s\"}},"
                   + "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32600,\"message\":\"?\"}}," + result(3, "c")
                   + "]"
            << QStringList{"=a", "!O servidor de aplicação não enviou a resposta de b.", "=c"} << 2;
        // Answers are matched by id and handed back in the order of the calls, whatever order they
        // arrive in.
        QTest::newRow("ids out of order, spaces around")
            << 200 << " [ " + result(3, "c") + " ,\n" + result(1, "a") + "," + result(2, "b") + " ] " << all << 2;
        QTest::newRow("an id answered twice: the first counts")
            << 200 << "[" + result(1, "a") + "," + result(2, "b") + "," + result(2, "x") + "," + result(3, "c") + "]"
            << all << 2;
        // The refused calls are sent again singly, so a and c succeed and b fails with its own
        // error, not with the refusal's text.
        QTest::newRow("refused: one by one, remembered")
            << 200 << kRefusal << QStringList{"=a", "!Falha de b", "=c"} << 1;
        // The refusal is recognised by its JSON-RPC body, even when the HTTP status is an error.
        QTest::newRow("refused with another status") << 400 << kRefusal << QStringList{"=a", "!Falha de b", "=c"} << 1;
        // The text breaks off inside the third answer. The complete answers for a and b are not
        // used either: all three calls fail alike.
        QTest::newRow("malformed array") << 200
                                         << "[" + result(1, "a") + "," + result(2, "b")
                                                + ",{\"jsonrpc\":\"2.0\",\"id\":3,\"result\":{\"da"
                                         << QStringList(3, "!" + kNotJsonRpc) << 2;
        QTest::newRow("an element that is no answer")
            << 200 << "[" + result(1, "a") + ",42," + result(3, "c") + "]" << QStringList(3, "!" + kNotJsonRpc) << 2;
        // The decoded message is x"]},[{y. Splitting the array by counting brackets without
        // following strings and escapes would cut it inside this text.
        QTest::newRow("a string with brackets and an escaped quote")
            << 200
            << "[" + result(1, "a")
                   + ",{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":{\"code\":-32000,\"message\":\"x\\\"]},[{y\"}},"
                   + result(3, "c") + "]"
            << QStringList{"=a", "!x\"]},[{y", "=c"} << 2;
        // Unlike the refusal, this error is the result of all three calls: nothing is sent again
        // singly, and the next batch still goes out as an array.
        QTest::newRow("a single failure of the whole request")
            << 200
            << QByteArray(
                   "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"Corpo inválido\"}}")
            << QStringList(3, "!Corpo inválido") << 2;
        QTest::newRow("HTTP 500 with the server's text")
            << 500 << QByteArray("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32603,\"message\":\"Pane\"}}")
            << QStringList(3, "!Pane") << 2;
        // The status appears in the text only because the body holds no JSON-RPC error; the row
        // above, with one, keeps the server's own words.
        QTest::newRow("HTTP 503 without JSON-RPC")
            << 503 << QByteArray("{}") << QStringList(3, "!O servidor de aplicação respondeu HTTP 503.") << 2;
    }
    void answerShapes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, batchAnswer);
        QFETCH(QStringList, expected);
        QFETCH(int, batchesSent);
        // The lambda refers to the server it is being passed to; that works because it runs only
        // when a request arrives, after construction.
        ScriptedHttpServer server([&](const std::string &body) -> std::pair<int, std::string> {
            if (body.front() == '[') {
                // the ids follow the connection's count: 1..3, then 4..6 for the second batch
                QByteArray answer = batchAnswer;
                // Moves the canned ids on for the second batch: 1, 2, 3 become 4, 5, 6. The
                // unknown 9 stays as it is, and so does the text "2", whose quote keeps the
                // pattern from matching.
                if (server.batches == 2)
                    for (int id : {3, 2, 1})
                        answer.replace("\"id\":" + QByteArray::number(id), "\"id\":" + QByteArray::number(id + 3));
                return {status, answer.toStdString()};
            }
            return {200, singleAnswer(body, kFailureOfB)};
        });
        kiv::TNetConnection connection(QStringLiteral("connection"));
        connection.ServerName = QString::fromLatin1(kObject);
        connection.Host = QStringLiteral("127.0.0.1");
        connection.Port = server.port();
        connection.SetConnected(true);
        QCOMPARE(outcomes(connection.CallBatch(kCalls)), expected);
        QCOMPARE(outcomes(connection.CallBatch(kCalls)), expected); // the same on the next batch
        QCOMPARE(server.batches.load(), batchesSent);
        // With a refusal there are 7 requests: the refused array, its 3 single calls, then 3 more
        // for the second batch. Otherwise there is one per batch.
        QCOMPARE(server.requests.load(), batchesSent == 1 ? 1 + 2 * 3 : 2);
    }

    // The failure a batch hands back raises, when checked, exactly what the single call raises.
    void failureRaisesAsTheSingleCall()
    {
        ScriptedHttpServer server([](const std::string &body) -> std::pair<int, std::string> {
            if (body.front() == '[')
                return {200, ("[" + result(1, "a") + ",{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":" + kFailureOfB + "}]")
                                 .toStdString()};
            return {200, singleAnswer(body, kFailureOfB)};
        });
        kiv::TNetConnection connection(QStringLiteral("connection"));
        connection.ServerName = QString::fromLatin1(kObject);
        connection.Host = QStringLiteral("127.0.0.1");
        connection.Port = server.port();
        // SetConnected() is not called here, so the batch itself has to reach the server.
        const QList<kiv::RemoteResult> batch = connection.CallBatch({{"a", {}}, {"b", {}}});
        QJsonArray params;
        const kiv::RemoteResult single = connection.Call(QStringLiteral("b"), params);
        const auto raised = [](const kiv::RemoteResult &r) {
            try {
                kiv::CheckResultServ(r, true, 0);
            } catch (const kiv::ServerError &e) {
                return e.text();
            }
            return QStringLiteral("nothing raised");
        };
        QCOMPARE(raised(batch.at(1)), raised(single));
        // Pins the text as well, since two results that both raised nothing would also be equal.
        QCOMPARE(raised(batch.at(1)), QStringLiteral("Falha de b"));
        QVERIFY(batch.at(0).ok);
    }

    // A server that cannot be reached fails every call of the batch with the single call's text.
    void unreachedServerFailsEveryCall()
    {
        int port = 0;
        {
            // The server lives only for this block: its port was really bound, and nothing of the
            // test listens there afterwards.
            ScriptedHttpServer gone([](const std::string &) { return std::pair<int, std::string>{200, ""}; });
            port = gone.port();
        }
        kiv::TNetConnection connection(QStringLiteral("connection"));
        connection.ServerName = QString::fromLatin1(kObject);
        // Even with this set, both calls below are expected to return their failures, as the test
        // reads them without a try.
        connection.ThrowException = true;
        connection.Host = QStringLiteral("127.0.0.1");
        connection.Port = port;
        const QList<kiv::RemoteResult> batch = connection.CallBatch(kCalls);
        // Checked first, because an empty list would skip the loop and pass.
        QCOMPARE(batch.size(), 3);
        QJsonArray params;
        const kiv::RemoteResult single = connection.Call(QStringLiteral("a"), params);
        for (const kiv::RemoteResult &r : batch) {
            QVERIFY(!r.ok);
            QCOMPARE(r.reach, kiv::RemoteResult::Unreached);
            QCOMPARE(r.errorText, single.errorText);
        }
    }
};

QTEST_MAIN(TstRemoteBatch)
#include "tst_remotebatch.moc"
