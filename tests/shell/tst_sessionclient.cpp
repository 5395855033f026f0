// Opening the operator's session against a small local server: the request sent, the token,
// a refusal with the server's reason, a malformed answer, and a server that is down.
#include "shell/sessionclient.h"
#include "shelltestutil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <httplib.h>

#include <chrono>
#include <thread>

using kiv::shell::SessionClient;
using kiv::shell::SessionResult;

// Signs in with SessionClient against an HTTP server that runs on its own thread inside the test
// process. The handler chooses its answer by the operator in the request and keeps the body in
// m_lastBody, which open() then compares with what it meant to send. The server is started once in
// initTestCase(), serves all rows of open_data() and is stopped in cleanupTestCase(). serverDown()
// does not use it and calls a port where nothing answers.
class TstSessionClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void open_data();
    void open();
    void serverDown();

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Written by the handler on a server thread and read by open() only after the client's call
    // has returned.
    QByteArray m_lastBody;
};

void TstSessionClient::initTestCase()
{
    // The answer depends on the operator sent, so each row picks its own behaviour.
    m_server.Post("/session", [this](const httplib::Request &req, httplib::Response &res) {
        m_lastBody = QByteArray::fromStdString(req.body);
        const QJsonObject body = QJsonDocument::fromJson(m_lastBody).object();
        const QString op = body.value("operator").toString();
        // DEMO with another password matches none of the named cases and falls through to the 401
        // at the end, so DEMO/nope is refused with a reason.
        if (op == "DEMO" && body.value("password").toString() == "demo")
            res.set_content(R"({"token":"abc123"})", "application/json");
        else if (op == "NOTOKEN")
            res.set_content(R"({"ok":true})", "application/json");
        else if (op == "BROKEN") {
            // The body is not JSON, so the client finds no reason in it and has to name the status
            // instead.
            res.status = 500;
            res.set_content("oops", "text/plain");
        } else {
            res.status = 401;
            res.set_content(R"({"error":"Operador ou senha inválidos."})", "application/json");
        }
    });
    // Binding comes before the thread starts, so the port is known here while listen_after_bind()
    // blocks over there.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    QVERIFY(m_port > 0);
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Waits at most 500 x 10 ms = 5 seconds for the listening thread, so that the first row does
    // not call too early.
    for (int i = 0; i < 500 && !m_server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QVERIFY(m_server.is_running());
}

void TstSessionClient::cleanupTestCase()
{
    // The stop makes listen_after_bind() return; joining first would wait forever. The thread is
    // not joinable if the setup failed before starting it.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TstSessionClient::open_data()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("error");
    QTest::newRow("session opened") << "DEMO"
                                    << "demo" << true << "abc123" << QString();
    QTest::newRow("refused with reason")
        << "DEMO"
        << "nope" << false << QString()
        << QString::fromUtf8("O servidor de aplicação recusou a sessão: Operador ou senha inválidos.");
    QTest::newRow("refused without reason")
        << "BROKEN"
        << "x" << false << QString() << QString::fromUtf8("O servidor de aplicação recusou a sessão: HTTP 500");
    // The status is a success here, yet a session without a token counts as a failure.
    QTest::newRow("answer without token")
        << "NOTOKEN"
        << "x" << false << QString()
        << QString::fromUtf8("O servidor de aplicação recusou a sessão: resposta sem \"token\"");
}

void TstSessionClient::open()
{
    QFETCH(QString, operador);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(QString, token);
    QFETCH(QString, error);

    const SessionResult r = SessionClient("127.0.0.1", m_port).open(operador, password);
    QCOMPARE(r.ok, ok);
    // A refusal is still an answer: reached stays true in every row, also where ok is false, and
    // only serverDown() expects it to be false.
    QVERIFY(r.reached);
    QCOMPARE(r.token, token);
    QCOMPARE(r.error, error);
    const QJsonObject sent = QJsonDocument::fromJson(m_lastBody).object();
    QCOMPARE(sent.value("operator").toString(), operador);
    QCOMPARE(sent.value("password").toString(), password);
}

void TstSessionClient::serverDown()
{
    shelltest::DeadPort dead;
    SessionClient client("127.0.0.1", dead.port());
    client.setTimeouts(2, 2);
    // An unmistakable password, so that the last check can search the error text for a part of it.
    const SessionResult r = client.open("DEMO", "s3nha-secreta");
    QVERIFY(!r.ok);
    QVERIFY(!r.reached);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(dead.port());
    // The text is compared up to the parenthesis; the reason inside it is left open.
    QVERIFY2(r.error.startsWith(QString::fromUtf8("O servidor de aplicação %1 não responde (").arg(address)),
             qPrintable(r.error));
    QVERIFY(!r.error.contains("s3nha"));
}

QTEST_MAIN(TstSessionClient)
#include "tst_sessionclient.moc"
