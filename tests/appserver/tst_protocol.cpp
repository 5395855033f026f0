// The wire protocol of the application server: health check, sessions, the JSON-RPC envelope
// and its standard failures, the HTTP statuses around it.
#include "appserver/sessionstore.h"
#include "framework/core/kiverror.h"
#include "tests/appserver/serverfixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <httplib.h>

using namespace kivtest;

// One server serves all the tests, with no reset between them, and most tests open a client of
// their own. The log therefore grows through the run, and the last test, theStartIsLogged, looks
// through the whole of it.
class TstProtocol : public QObject {
    Q_OBJECT

private slots:
    // The last argument, 65536 bytes, is the body limit that bodyOverTheLimit exceeds.
    void initTestCase() { m_fixture = std::make_unique<ServerFixture>(QString(), 4, 64 * 1024); }

    void healthNeedsNoSession()
    {
        RpcClient client(m_fixture->port());
        // The client has not logged in. The body is plain text and not JSON, so the raw bytes are
        // compared.
        const RpcAnswer a = client.get(QStringLiteral("/health"));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.raw, QByteArray("ok"));
    }

    void login_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "DEMO"
                                        << "demo" << true;
        // The operator code is accepted with blanks around it and in small letters.
        QTest::newRow("code typed in lower case") << " demo "
                                                  << "demo" << true;
        // Unlike the operator code, the password must match in letter case.
        QTest::newRow("wrong password") << "DEMO"
                                        << "Demo" << false;
        // A password that is right for SUPERV, which shows that it is checked against the operator
        // named and not against all of them.
        QTest::newRow("password of another operator") << "DEMO"
                                                      << "superv" << false;
        QTest::newRow("unknown operator") << "NOBODY"
                                          << "demo" << false;
        QTest::newRow("empty password") << "DEMO"
                                        << "" << false;
    }

    // Posts the body by hand to see the HTTP status and the answer itself. The search of the log
    // is case-sensitive, so a line naming the operator DEMO does not count as showing the password
    // "demo".
    void login()
    {
        QFETCH(QString, op);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        RpcClient client(m_fixture->port());
        const QByteArray body = QJsonDocument(QJsonObject{{"operator", op}, {"password", password}}).toJson();
        const RpcAnswer a = client.post(QStringLiteral("/session"), body, false);
        QCOMPARE(a.status, accepted ? 200 : 401);
        if (accepted) {
            // The token is 64 small hexadecimal digits, the same pattern that theStartIsLogged
            // searches the log for. Changing the token's form means changing both.
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                        .match(a.body.value("token").toString())
                        .hasMatch());
        } else {
            QVERIFY(!a.body.value("error").toString().isEmpty());
            QVERIFY(!a.body.contains("token"));
        }
        // the password never reaches the log
        for (const QString &line : m_fixture->log())
            QVERIFY2(password.isEmpty() || !line.contains(password), qPrintable(line));
    }

    void malformedLoginBody()
    {
        RpcClient client(m_fixture->port());
        // A body that cannot be understood, here for want of a password, answers 400; the 401 of
        // the login test is kept for a well-formed login that is refused.
        QCOMPARE(client.post(QStringLiteral("/session"), "{\"operator\":\"DEMO\"}", false).status, 400);
        QCOMPARE(client.post(QStringLiteral("/session"), "not json", false).status, 400);
    }

    void everySessionHasItsOwnToken()
    {
        // Two sessions of the same operator. The first is used again after the second login, so a
        // new login must not end an older session.
        RpcClient a(m_fixture->port()), b(m_fixture->port());
        QVERIFY(a.login());
        QVERIFY(b.login());
        QVERIFY(a.token() != b.token());
        QVERIFY(a.call("GetParamComis", {"01"}).ok());
        QVERIFY(b.call("GetParamComis", {"01"}).ok());
    }

    void callsNeedAValidSession_data()
    {
        QTest::addColumn<QString>("authorization");
        // A null text makes the test send no Authorization header at all.
        QTest::newRow("no header") << QString();
        // Has the length and digits of a real token, so it is not refused for its form but because
        // no session has it.
        QTest::newRow("unknown token") << QStringLiteral("Bearer %1").arg(QString(64, QLatin1Char('a')));
        QTest::newRow("not a bearer") << QStringLiteral("Basic REVNTzpkZW1v");
    }

    void callsNeedAValidSession()
    {
        QFETCH(QString, authorization);
        // Uses the HTTP library directly, to have full control over the Authorization header.
        httplib::Client http("127.0.0.1", m_fixture->port());
        httplib::Headers headers;
        if (!authorization.isEmpty())
            headers.emplace("Authorization", authorization.toStdString());
        // A valid call that succeeds with a session, so the missing or wrong authorization is the
        // one reason for the 401.
        const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"GetParamComis","params":["01"]})";
        auto res = http.Post("/Kiv21100.rdmGeraPlanVoo", headers, body, "application/json");
        // The result is empty when no HTTP answer arrived, so this must be checked before the
        // status is read through it.
        QVERIFY(res);
        QCOMPARE(res->status, 401);
    }

    // HTTP defines the names of authentication schemes as case-insensitive, so clients may write
    // them in any of these ways.
    void bearerSchemeInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("as usually written") << "Bearer";
        QTest::newRow("small letters") << "bearer";
        QTest::newRow("capitals") << "BEARER";
        QTest::newRow("mixed") << "bEaReR";
    }

    void bearerSchemeInAnyLetterCase()
    {
        QFETCH(QString, scheme);
        RpcClient session(m_fixture->port());
        QVERIFY(session.login());
        httplib::Client http("127.0.0.1", m_fixture->port());
        // Takes the token of a real session and writes the header by hand, with just the spelling
        // of the scheme varying.
        const httplib::Headers headers{{"Authorization", (scheme + QLatin1Char(' ') + session.token()).toStdString()}};
        const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"GetParamComis","params":["01"]})";
        auto res = http.Post("/Kiv21100.rdmGeraPlanVoo", headers, body, "application/json");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        // Status 200 alone would not prove success, since a failed JSON-RPC call also answers 200;
        // a result in the body does.
        QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().contains("result"));
    }

    void unknownObjectPath()
    {
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        // Session, envelope and method are all good, so the object name in the path is what gives
        // the 404.
        const RpcAnswer a = client.post(QStringLiteral("/Kiv21100.rdmOutroObjeto"),
                                        R"({"jsonrpc":"2.0","id":1,"method":"GetParamComis","params":["01"]})");
        QCOMPARE(a.status, 404);
    }

    void bodyOverTheLimit()
    {
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        // the fixture's server takes 64 KiB
        const QString list = QString(70 * 1024, QLatin1Char('x'));
        // The text alone is 71680 characters, over the 65536 bytes allowed. The answer is an HTTP
        // status and not a JSON-RPC error, and the call after it shows that the same client can go
        // on working.
        const RpcAnswer big = client.call("LimpaTodaPrevPaxTemp", {list});
        QCOMPARE(big.status, 413);
        QVERIFY(client.call("GetParamComis", {"01"}).ok());
    }

    void envelopeFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The codes are those of JSON-RPC 2.0: -32700 for text that is not JSON, -32600 for JSON
        // that is not a valid call, -32601 for an unknown method and -32602 for unsuitable
        // parameters.
        QTest::addColumn<int>("code");
        QTest::newRow("not json") << QByteArray("{\"jsonrpc\":") << -32700;
        QTest::newRow("a JSON string, not a call") << QByteArray("\"GetParamComis\"") << -32600;
        QTest::newRow("a JSON number, not a call") << QByteArray("42") << -32600;
        QTest::newRow("no version") << QByteArray(R"({"id":1,"method":"GetParamComis","params":["01"]})") << -32600;
        // The standard would take a call without id as a notification, which gets no answer. This
        // server refuses it.
        QTest::newRow("no id") << QByteArray(R"({"jsonrpc":"2.0","method":"GetParamComis","params":["01"]})") << -32600;
        QTest::newRow("method not a text")
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":7,"params":[]})") << -32600;
        QTest::newRow("unknown method") << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"GetTudo","params":[]})")
                                        << -32601;
        // Also narrower than the standard, which allows parameters by name: here they must be an
        // array.
        QTest::newRow("named params") << QByteArray(
            R"({"jsonrpc":"2.0","id":1,"method":"GetParamComis","params":{"filial":"01"}})")
                                      << -32602;
        QTest::newRow("too few arguments")
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"GetVooDisp","params":[0,0,"01"]})") << -32602;
        QTest::newRow("too many arguments")
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"GetParamComis","params":["01","02"]})") << -32602;
        QTest::newRow("text where a number goes") << QByteArray(
            R"({"jsonrpc":"2.0","id":1,"method":"GetVooDisp","params":["0",0,"01","2004-03-05T00:00:00"]})")
                                                  << -32602;
        QTest::newRow("fraction where an integer goes") << QByteArray(
            R"({"jsonrpc":"2.0","id":1,"method":"GetVooDisp","params":[0.5,0,"01","2004-03-05T00:00:00"]})")
                                                        << -32602;
        QTest::newRow("number where a date goes")
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"GetVooDisp","params":[0,0,"01",38051.0]})") << -32602;
        QTest::newRow("text where a bool goes")
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"GeraPlanoVoo","params":["","01","DEMO","false"]})")
            << -32602;
        // The argument is a text that contains JSON, not a JSON object, and is not parsed as a
        // packet.
        QTest::newRow("text where a packet goes")
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"SetPrevPaxTemp","params":["{}"]})") << -32602;
        QTest::newRow("packet of the wrong shape")
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"SetPrevPaxTemp","params":[{"fields":3}]})") << -32602;
        // The packet itself is well formed, with fields and an empty list of changes, yet it is
        // refused for the fields it lacks.
        QTest::newRow("delta without the forecast key") << QByteArray(
            R"({"jsonrpc":"2.0","id":1,"method":"SetPrevPaxTemp","params":[{"fields":[{"name":"ORDEM","type":"string","size":1}],"changes":[]}]})")
                                                        << -32602;
    }

    void envelopeFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        const RpcAnswer a = client.post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"), body);
        // The HTTP exchange succeeded, so the status is 200 even for text that is not JSON; the
        // failure is told by the code in the body.
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body.value("jsonrpc").toString(), QStringLiteral("2.0"));
        QCOMPARE(a.code(), code);
        QVERIFY(!a.message().isEmpty());
        QVERIFY(!a.ok());
        // the server's id of the request, to find it in the log
        const QString requestId =
            a.body.value("error").toObject().value("data").toObject().value("requestId").toString();
        QVERIFY2(!requestId.isEmpty(), a.raw.constData());
    }

    void batchShapes_data()
    {
        // expected: each element's answer as "<id>:<ok or error code>", or "whole:<code>" for
        // the one answer of a batch refused as a whole
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Joins the pieces as raw JSON, without quoting: an id that is a text must bring its own
        // quotes, as R"("a")" does below, and the parameters must be a complete array.
        const auto call = [](const QByteArray &id, const QByteArray &method, const QByteArray &params) {
            return QByteArray(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + R"(","params":)" + params
                              + "}");
        };
        const QByteArray day = R"([0,0,"01","2004-03-05T00:00:00"])";
        const QByteArray param = call("1", "GetParamComis", R"(["01"])");
        // Builds a batch and its expected answers together: a count of 2 gives calls with ids 1
        // and 2 and the text "1:ok 2:ok".
        const auto repeated = [&](int count) {
            QByteArrayList calls;
            QStringList answers;
            for (int i = 1; i <= count; ++i) {
                calls << call(QByteArray::number(i), "GetVooDisp", day);
                answers << QStringLiteral("%1:ok").arg(i);
            }
            return std::make_pair("[" + calls.join(',') + "]", answers.join(' '));
        };
        QTest::newRow("one call") << "[" + param + "]"
                                  << "1:ok";
        QTest::newRow("a refresh") << "[" + call("1", "GetParamComis", R"(["01"])") + "," + call("2", "GetVooProd", day)
                                          + "," + call("3", "GetVooAtendidos", day) + "," + call("4", "GetVooDisp", day)
                                          + "," + call("5", "GetVooSelec", day) + "]"
                                   << "1:ok 2:ok 3:ok 4:ok 5:ok";
        // A failing call does not stop those after it. The arguments of calls 5 and 6 have the
        // right types but unusable values, branch "99" and 30 February, so they get -32000 and not
        // -32602. Call 3 lacks the version, yet its id is still returned.
        QTest::newRow("valid and invalid calls mixed")
            << "[" + call(R"("a")", "GetParamComis", R"(["01"])") + "," + call("2", "GetTudo", "[]") + ","
                   + R"({"id":3,"method":"GetParamComis","params":["01"]})" + ","
                   + call("4", "GetVooDisp", R"([0,0,"01"])") + "," + call("5", "GetParamComis", R"(["99"])") + ","
                   + call("6", "GetVooDisp", R"([0,0,"01","2004-02-30T00:00:00"])") + ","
                   + call("7", "GetParamComis", R"(["01"])") + "]"
            << "a:ok 2:-32601 3:-32600 4:-32602 5:-32000 6:-32000 7:ok";
        // Each element that is not an object gets an answer at its own place, with a null id
        // because there is none to return.
        QTest::newRow("elements that are not calls")
            << "[1,\"GetParamComis\",null,true," + call("5", "GetParamComis", R"(["01"])") + "]"
            << "null:-32600 null:-32600 null:-32600 null:-32600 5:ok";
        QTest::newRow("a batch inside a batch") << "[[" + param + "]," + call("2", "GetParamComis", R"(["01"])") + "]"
                                                << "null:-32600 2:ok";
        // An id that is missing, null, an object or an array is refused alike and answered with
        // null. A text or a number is usable, as the other rows show.
        QTest::newRow("calls without a usable id")
            << QByteArray(R"([{"jsonrpc":"2.0","method":"GetParamComis","params":["01"]},)"
                          R"({"jsonrpc":"2.0","id":null,"method":"GetParamComis","params":["01"]},)"
                          R"({"jsonrpc":"2.0","id":{},"method":"GetParamComis","params":["01"]},)"
                          R"({"jsonrpc":"2.0","id":[1],"method":"GetParamComis","params":["01"]},)")
                   + call("5", "GetParamComis", R"(["01"])") + "]"
            << "null:-32600 null:-32600 null:-32600 null:-32600 5:ok";
        // The ids are not compared with each other; each call is run and answered.
        QTest::newRow("the same id twice") << "[" + param + "," + param + "]"
                                           << "1:ok 1:ok";
        // The limit is 16 calls. With 17 the batch is refused as a whole and not cut off after the
        // sixteenth.
        QTest::newRow("as many calls as a batch may hold") << repeated(16).first << repeated(16).second;
        QTest::newRow("one call too many") << repeated(17).first << "whole:-32600";
        QTest::newRow("empty") << QByteArray("[]") << "whole:-32600";
        QTest::newRow("not JSON") << QByteArray(R"([{"jsonrpc":"2.0",)") << "whole:-32700";
    }

    void batchShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        const RpcAnswer a = client.post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"), body);
        QCOMPARE(a.status, 200);
        const QJsonDocument doc = QJsonDocument::fromJson(a.raw);
        const QJsonArray calls = QJsonDocument::fromJson(body).array();
        // A batch refused as a whole is answered by one object instead of an array. Wrapping it
        // lets the loop below handle both forms.
        const QJsonArray answers = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
        QStringList got;
        // Collects the ids given by the failures. All calls of a batch belong to one HTTP request,
        // so at most one distinct id may remain; a failure without an id would add an empty text,
        // which the check after the loop also rejects.
        QSet<QString> requestIds;
        for (const QJsonValue answer : answers) {
            const QJsonObject o = answer.toObject();
            QCOMPARE(o.value("jsonrpc").toString(), QStringLiteral("2.0"));
            const QJsonObject error = o.value("error").toObject();
            if (!error.isEmpty())
                requestIds << error.value("data").toObject().value("requestId").toString();
            const QJsonValue id = o.value("id");
            // Anything but a text or a number reads "null", and so does an answer with no id at
            // all.
            const QString idText = id.isString()   ? id.toString()
                                   : id.isDouble() ? QString::number(id.toInt())
                                                   : QStringLiteral("null");
            got << (doc.isArray() ? idText : QStringLiteral("whole"))
                       + (o.contains("result") ? QStringLiteral(":ok")
                                               : QStringLiteral(":%1").arg(error["code"].toInt()));
        }
        QCOMPARE(got.join(' '), expected);
        // every failure names the one request
        QVERIFY(requestIds.size() <= 1 && !requestIds.contains(QString()));
        // each call answers as it does alone, its failure text included
        if (!doc.isArray())
            return;
        // Sends each element again by itself and compares. Using the same index on both sides
        // relies on one answer per element, in the order of the batch.
        for (int i = 0; i < calls.size(); ++i) {
            // Elements that are not objects cannot be sent alone as a call, so only their codes,
            // checked above, count.
            if (!calls.at(i).isObject())
                continue;
            const RpcAnswer alone = client.post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"),
                                                QJsonDocument(calls.at(i).toObject()).toJson(QJsonDocument::Compact));
            QJsonObject inBatch = answers.at(i).toObject();
            QJsonObject single = alone.body;
            // The data part holds the request id, which differs between the batch and the single
            // call, so it is taken out on both sides. The rest, code and message included, must be
            // equal. The error is a copy and has to be put back.
            for (QJsonObject *o : {&inBatch, &single}) {
                QJsonObject error = o->value("error").toObject();
                error.remove("data");
                if (!error.isEmpty())
                    o->insert("error", error);
            }
            QCOMPARE(inBatch, single);
        }
    }

    void answerCarriesTheCallsId()
    {
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        // The other tests mostly use numbers as ids; a text must come back unchanged and still as
        // a text.
        const RpcAnswer a = client.post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"),
                                        R"({"jsonrpc":"2.0","id":"abc-7","method":"GetParamComis","params":["01"]})");
        QCOMPARE(a.body.value("id").toString(), QStringLiteral("abc-7"));
        QVERIFY(a.ok());
    }

    void methodNamesIgnoreCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("as declared") << "GetParamComis";
        QTest::newRow("billing check's spelling") << "getParamComis";
        QTest::newRow("upper case") << "GETPARAMCOMIS";
    }

    void methodNamesIgnoreCase()
    {
        QFETCH(QString, name);
        RpcClient client(m_fixture->port());
        QVERIFY(client.login());
        const RpcAnswer a = client.call(name, {"01"});
        QVERIFY2(a.ok(), a.raw.constData());
        QCOMPARE(a.data().value("rows").toArray().size(), 1);
        // The answer also returns the arguments, here unchanged. AlteraPlanoVoo in the plan tests
        // relies on the same list to hand back the new version.
        QCOMPARE(a.params(), QJsonArray({"01"}));
    }

    void sessionsEndAfterIdleTime()
    {
        using namespace std::chrono;
        // A clock of the test's own, so that hours pass without waiting.
        system_clock::time_point now = system_clock::now();
        auto db = kiv::TDMDBGeral::open(kiv::DbTarget::parse(m_fixture->target()));
        kiv::SqlExec sql(db.get());
        // Eight hours is the idle limit. The store reads the time through a reference to now, so
        // adding to now moves its clock. The connection and sql are declared before the store and
        // so outlive it.
        kiv::appserver::SessionStore store(
            hours(8), [&sql]() -> kiv::SqlExec & { return sql; }, [&now] { return now; });
        const QString token = store.open(QStringLiteral("DEMO"));
        now += hours(7);
        QVERIFY(store.touch(token)); // in use: the idle time starts again
        now += hours(7);
        // Fourteen hours after opening but seven after the last use, so the session lives: the
        // limit counts from the last touch and not from the login.
        QCOMPARE(store.touch(token)->cdOperador, QStringLiteral("DEMO"));
        // One second past the limit since the last touch.
        now += hours(8) + seconds(1);
        QVERIFY(!store.touch(token));
        QVERIFY(!store.touch(token)); // gone for good
        QVERIFY(!store.touch(QString()));
    }

    void aPortInUseIsRefused()
    {
        kiv::appserver::ServerConfig config;
        config.dbTarget = m_fixture->target();
        // The port the fixture's server is already listening on, which must make bind() fail.
        config.port = m_fixture->port();
        kiv::appserver::AppServer second(config, [](const QString &) {});
        bool refused = false;
        // Only the project's own error type counts as a proper refusal; another exception would
        // leave the test function and fail it. The health check afterwards shows that the first
        // server goes on serving.
        try {
            second.bind();
        } catch (const kiv::Error &) {
            refused = true;
        }
        QVERIFY(refused);
        RpcClient client(m_fixture->port());
        QCOMPARE(client.get(QStringLiteral("/health")).status, 200);
    }

    void theStartIsLogged()
    {
        const QStringList log = m_fixture->log();
        QVERIFY(!log.isEmpty());
        // Only the beginning is compared, because the port that follows varies.
        QVERIFY(log.first().startsWith(QStringLiteral("listening on 127.0.0.1:")));
        // Qt Test runs the slots in the order of declaration, so by now many sessions have been
        // opened and the log would hold their tokens if the server wrote them. The pattern has no
        // anchors and finds a token anywhere in a line.
        for (const QString &line : log)
            QVERIFY2(!QRegularExpression(QStringLiteral("[0-9a-f]{64}")).match(line).hasMatch(), qPrintable(line));
    }

private:
    std::unique_ptr<ServerFixture> m_fixture;
};

// Supplies a main with a QCoreApplication, so no display is needed. A single run is enough here,
// whereas the plan tests write their own main to repeat the run for several engines.
QTEST_GUILESS_MAIN(TstProtocol)
#include "tst_protocol.moc"
