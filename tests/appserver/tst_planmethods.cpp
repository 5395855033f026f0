// The methods on one generated plan (plan change, delivery issue, delivery maintenance)
// through the real HTTP interface, on the small fixture of ServerFixture. Runs on SQLite, and
// on Firebird and PostgreSQL when KIV_TEST_FIREBIRD / KIV_TEST_POSTGRES name a test database.
#include "tests/appserver/serverfixture.h"

#include <QtTest>
#include <thread>

using namespace kivtest;

namespace {
// The fixture's plans: AB 1234 yesterday (Y 100/2, C 8/0), two days back (cancelled), AB 100
// today (delivered, state "4"), CD 99 today (no delivery).
struct PlanRef {
    // The codes stay text, since the leading zeros of "0001" are part of the value sent to the
    // server and bound in deliveryRow.
    QString cia, voo;
    QDateTime when;
};
// The times hang on fixtureDay(), which unknownPlanIsNamed shows to be 5 March 2004, so this plan
// departs on 4 March at 06:45 and the cancelled one, the same flight, on 3 March.
PlanRef yesterday() { return {"0001", "1234", at(fixtureDay().addDays(-1), "06:45")}; }
PlanRef cancelled() { return {"0001", "1234", at(fixtureDay().addDays(-2), "06:45")}; }
PlanRef delivered() { return {"0001", "100", at(fixtureDay(), "14:05")}; }
PlanRef undelivered() { return {"0002", "99", at(fixtureDay(), "01:30")}; }

// Data rows carry a plan by name because a QString column needs no metatype registration, as a
// PlanRef column would. Any name not matched here, not just "yesterday", gives yesterday's plan.
PlanRef planNamed(const QString &name)
{
    if (name == QLatin1String("cancelled"))
        return cancelled();
    if (name == QLatin1String("delivered"))
        return delivered();
    if (name == QLatin1String("undelivered"))
        return undelivered();
    return yesterday();
}

// The key that opens the argument list of the plan methods: branch, airline, flight, leg,
// departure. These take indexes 0 to 4, so whatever withArgs appends starts at index 5.
QJsonArray planArgs(const PlanRef &p) { return {"01", p.cia, p.voo, "01", wire(p.when)}; }

// Appends the method's own arguments after the key in the order given, for example a version and
// then a packet for AlteraPlanoVoo.
QJsonArray withArgs(const PlanRef &p, const QJsonArray &more)
{
    QJsonArray args = planArgs(p);
    for (const QJsonValue v : more)
        args.append(v);
    return args;
}

// "C 8/0, Y 100/2"
QString classesOf(const QList<QVariantMap> &rows)
{
    // The rows are joined in the order received, so a comparison with this text also checks the
    // order in which the server returns the classes.
    QStringList parts;
    for (const QVariantMap &r : rows)
        parts << QStringLiteral("%1 %2/%3")
                     .arg(r.value("CDCLASSE").toString())
                     .arg(r.value("QTTOTPAX").toInt())
                     .arg(r.value("QTPAXSBY").toInt());
    return parts.join(QStringLiteral(", "));
}

// Rows are positional and must follow the field list below: {"Y", 120, 5} means class Y, QTTOTPAX
// 120, QTPAXSBY 5. Nothing is checked here, so that refusals can send a negative quantity or a
// foreign class through to the server.
QJsonObject classesPacket(const QList<QJsonArray> &rows)
{
    QJsonArray out;
    for (const QJsonArray &r : rows)
        out.append(r);
    return {{"fields", QJsonArray{QJsonObject{{"name", "CDCLASSE"}, {"type", "string"}, {"size", 4}},
                                  QJsonObject{{"name", "QTTOTPAX"}, {"type", "integer"}},
                                  QJsonObject{{"name", "QTPAXSBY"}, {"type", "integer"}}}},
            {"rows", out}};
}
} // namespace

class TstPlanMethods : public QObject {
    Q_OBJECT
public:
    // One object tests one engine. With a skip reason the engine is never opened; initTestCase
    // reports the reason and no test function runs.
    explicit TstPlanMethods(const QString &engine, const QString &skipReason = QString())
        : m_engine(engine), m_skipReason(skipReason)
    {
    }

private:
    QString m_engine;
    QString m_skipReason;
    // Declared before the fixture, so it is destroyed after it: the directory passed to
    // engineTarget outlives the server that may be using files in it.
    QTemporaryDir m_dir;
    std::unique_ptr<ServerFixture> m_fx;
    std::unique_ptr<RpcClient> m_client;

    // Valid only once initTestCase has created the client; before that the pointer is null.
    RpcClient &client() { return *m_client; }

    // DEMO may use the three modules; SUPERV none of them.
    void grantModules()
    {
        // The missing grants for SUPERV are what the "no access" rows of refusals depend on.
        // Granting that operator a module here would turn those refusals into other answers.
        for (const char *module : {"KIV01500", "KIV02200", "KIV25200"}) {
            m_fx->sql().exec("INSERT INTO MODULO (CDMODULO, NMMODULO) VALUES (?, ?)", {module, module});
            m_fx->sql().exec("INSERT INTO ACESSOMODULO (CDOPERADOR, CDMODULO) VALUES ('DEMO', ?)", {module});
        }
    }

    // Reads the plan through the server, as a screen would. If no row comes back, the map holds
    // just the server's message under "error", so a failing comparison shows why the plan was not
    // read.
    QVariantMap header(const PlanRef &p)
    {
        const RpcAnswer a = client().call("GetPlanoVoo", planArgs(p));
        const QList<QVariantMap> rows = packetRows(a.data());
        return rows.isEmpty() ? QVariantMap{{"error", a.message()}} : rows.first();
    }

    // The number a writing call must send back to prove that it saw the latest state. An unread
    // plan gives 0, because the field is absent from the error map. Each use is a call to the
    // server, so tests read it once and count on from there.
    int version(const PlanRef &p) { return header(p).value("NRVERSAOPV").toInt(); }

    QString classes(const PlanRef &p)
    {
        return classesOf(packetRows(client().call("GetPlanoVooClasse", planArgs(p)).data()));
    }

    // Goes to the table directly instead of through the server, so the tests see what was really
    // stored. The values are positional: state, number, operator, as in {"2", 1, "DEMO"}. A plan
    // without a delivery gives an empty list.
    QVariantList deliveryRow(const PlanRef &p)
    {
        const kiv::SqlRows rows = m_fx->sql().select(
            "SELECT IDSITDEL, NRDELIVERY, CDOPERDEL FROM DELIVERY WHERE CDFILIAL = '01' AND CDCIA = ? AND NRVOO = ? "
            "AND DTHRPLAVOOPV = ?",
            {p.cia, p.voo, p.when});
        return rows.isEmpty() ? QVariantList{} : rows.rows.first();
    }

private slots:
    void initTestCase()
    {
        // The skip must come before engineTarget, because the object made for skipping carries a
        // joined list such as "firebird, postgresql" in m_engine, which names no single engine.
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        // The fixture comes first, since the client needs the port of the running server.
        m_fx = std::make_unique<ServerFixture>(engineTarget(m_engine, m_dir));
        m_client = std::make_unique<RpcClient>(m_fx->port());
        QVERIFY(m_client->login());
    }

    void init()
    {
        // Runs before every test function and every data row, so no test sees the changes of
        // another. The grants go in after the reset, on the fresh data. The session of m_client is
        // opened once and used across the resets.
        m_fx->reset();
        grantModules();
    }

    void cleanupTestCase()
    {
        // The client goes before the server it talks to. Both calls do nothing on empty pointers,
        // so this also works after a skipped start.
        m_client.reset();
        m_fx.reset();
    }

    // --- reading ---------------------------------------------------------------------------

    void readsPlan_data()
    {
        QTest::addColumn<QString>("plan");
        // A "-" stands for a null field. In "E1 A320 - 1 -" the prefix is null, IDSITABASPV is 1
        // and there is no delivery state; the delivered plan ends in "1 4" instead.
        QTest::addColumn<QString>("headerLine");
        // Each class reads "QTTOTPAX/QTPAXSBY of VRQTTOTAL". The last number is the sum of the two
        // parts of the configuration named below: 150 + 10 = 160, 20 + 2 = 22, 170 + 8 = 178.
        QTest::addColumn<QString>("classLines");
        // Capacities as the forecast grid checks them: the flight's own configuration (AB 1234:
        // Y 150+10, C 20+2), else the type's (AB 100 flies E2: Y 170+8; CD 99 flies E1: Y 180).
        QTest::newRow("own configuration") << "yesterday"
                                           << "AB 1234/01 POA-GRU 06:45/05:00 E1 A320 - 1 -"
                                           << "C 8/0 of 22, Y 100/2 of 160";
        QTest::newRow("type configuration, delivered") << "delivered"
                                                       << "AB 100/01 GRU-POA 14:05/12:00 E2 B737 - 1 4"
                                                       << "Y 130/4 of 178";
        QTest::newRow("type configuration, no delivery") << "undelivered"
                                                         << "CD 99/01 POA-EZE 01:30/22:00 E1 A320 - 1 -"
                                                         << "Y 90/0 of 180";
    }
    void readsPlan()
    {
        QFETCH(QString, plan);
        QFETCH(QString, headerLine);
        QFETCH(QString, classLines);
        const PlanRef p = planNamed(plan);
        const QVariantMap h = header(p);
        // A field missing from the map also counts as null, so a header that could not be read
        // turns into a line of dashes and fails the comparison instead of crashing.
        const auto v = [&](const char *f) { return h.value(f).isNull() ? QStringLiteral("-") : h.value(f).toString(); };
        // Twelve values in two patterns, seven and five, each numbering its markers from %1.
        // Passing the strings to a single arg() call fills the markers in one pass, so a value
        // holding a percent sign is not taken for a marker.
        const QString line = QStringLiteral("%1 %2/%3 %4-%5 %6/%7 ")
                                 .arg(v("SGCIA"), v("NRVOO"), v("CDTRECHO"), v("SGBASEORI"), v("SGBASEDES"),
                                      v("HRDECOLVOO"), v("HRPRODVOO"))
                             + QStringLiteral("%1 %2 %3 %4 %5")
                                   .arg(v("CDEQUIP"), v("SGEQUIP"), v("SGPREFIXO"), v("IDSITABASPV"), v("IDSITDEL"));
        QCOMPARE(line, headerLine);
        // The line above shows hours only; the date of the departure is checked here.
        QCOMPARE(h.value("DTHRPLAVOOPV").toDateTime(), p.when);

        QStringList parts;
        for (const QVariantMap &r : packetRows(client().call("GetPlanoVooClasse", planArgs(p)).data()))
            parts << QStringLiteral("%1 %2/%3 of %4")
                         .arg(r.value("CDCLASSE").toString())
                         .arg(r.value("QTTOTPAX").toInt())
                         .arg(r.value("QTPAXSBY").toInt())
                         .arg(r.value("VRQTTOTAL").isNull() ? QStringLiteral("-") : r.value("VRQTTOTAL").toString());
        QCOMPARE(parts.join(", "), classLines);
    }

    void unknownPlanIsNamed()
    {
        // AB 1234 flies at 06:45 on the two days before, so the date alone makes this key unknown.
        // The whole message is compared, including the date format and the advice at its end.
        const RpcAnswer a = client().call("GetPlanoVoo", planArgs({"0001", "1234", at(fixtureDay(), "06:45")}));
        QVERIFY(!a.ok());
        QCOMPARE(a.message(), QStringLiteral("Não há plano de vôo da companhia '0001', vôo '1234', trecho '01', em "
                                             "05/03/2004 06:45; atualize a consulta."));
    }

    // --- plan change -----------------------------------------------------------------------

    void changesQuantities()
    {
        const PlanRef p = yesterday();
        const int v = version(p);
        // The rows go out as Y, C and are read back below as C, Y: the order of the answer does
        // not follow the order of the packet.
        const RpcAnswer a =
            client().call("AlteraPlanoVoo", withArgs(p, {v, classesPacket({{"Y", 120, 5}, {"C", 9, 1}})}));
        QVERIFY2(a.ok(), qPrintable(a.message()));
        // Index 5 is the first argument after the five of the key, the version, which the server
        // hands back raised by one. The last check of this test reads the plan again to see that
        // the stored version agrees.
        QCOMPARE(a.params().at(5).toInt(), v + 1); // the version the screen holds now
        QCOMPARE(classes(p), QStringLiteral("C 9/1, Y 120/5"));
        QCOMPARE(version(p), v + 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("plan");
        // Added to the version just read: 0 sends the current one, so that the refusal comes from
        // something else, while -1 and 1 send one that does not match.
        QTest::addColumn<int>("versionOffset");
        // For FechaDelivery and ReabreDelivery the same column holds the delivery state to send;
        // left empty, the state just read is sent.
        QTest::addColumn<QString>("classesRow"); // "CLASS PAX SBY" for AlteraPlanoVoo
        // Selects the session that makes the call, and is also the operator argument of
        // EmiteDelivery.
        QTest::addColumn<QString>("operatorCode");
        // A part of the message, matched with contains(), since the text around it may name the
        // plan.
        QTest::addColumn<QString>("expected");

        const QString conflict = QStringLiteral("foi alterado em outra estação depois de lido; nada foi gravado.");
        QTest::newRow("change, stale version") << "AlteraPlanoVoo"
                                               << "yesterday" << -1 << "Y 1 1"
                                               << "DEMO" << conflict;
        QTest::newRow("change, delivered") << "AlteraPlanoVoo"
                                           << "delivered" << 0 << "Y 1 1"
                                           << "DEMO"
                                           << "já foi emitido; o plano não pode mais ser alterado.";
        QTest::newRow("change, cancelled") << "AlteraPlanoVoo"
                                           << "cancelled" << 0 << "Y 1 1"
                                           << "DEMO"
                                           << "está cancelado; reative-o antes de alterar as quantidades.";
        QTest::newRow("change, class not in the plan") << "AlteraPlanoVoo"
                                                       << "yesterday" << 0 << "F 1 0"
                                                       << "DEMO"
                                                       << "não tem a classe 'F'";
        // One below the lower end of the range that the message states, 0 to 99999.
        QTest::newRow("change, negative quantity") << "AlteraPlanoVoo"
                                                   << "yesterday" << 0 << "Y -1 0"
                                                   << "DEMO"
                                                   << "QTTOTPAX deve ser um número inteiro de 0 a 99999, não '-1'.";
        QTest::newRow("change, no access") << "AlteraPlanoVoo"
                                           << "yesterday" << 0 << "Y 1 1"
                                           << "SUPERV"
                                           << "Operador não possui acesso a esta opção.";
        // A version ahead of the stored one is refused just as the one behind it in the other
        // stale rows, so the server must compare for equality and not merely for "older".
        QTest::newRow("cancel, stale version") << "CancelaPlanoVoo"
                                               << "yesterday" << 1 << ""
                                               << "DEMO" << conflict;
        QTest::newRow("cancel, cancelled") << "CancelaPlanoVoo"
                                           << "cancelled" << 0 << ""
                                           << "DEMO"
                                           << "já está cancelado.";
        QTest::newRow("cancel, delivered") << "CancelaPlanoVoo"
                                           << "delivered" << 0 << ""
                                           << "DEMO"
                                           << "já foi emitido; o plano não pode mais ser alterado.";
        QTest::newRow("reinstate, not cancelled") << "ReativaPlanoVoo"
                                                  << "yesterday" << 0 << ""
                                                  << "DEMO"
                                                  << "não está cancelado.";
        QTest::newRow("issue, cancelled") << "EmiteDelivery"
                                          << "cancelled" << 0 << ""
                                          << "DEMO"
                                          << "está cancelado; não há delivery a emitir.";
        QTest::newRow("issue, delivered") << "EmiteDelivery"
                                          << "delivered" << 0 << ""
                                          << "DEMO"
                                          << "já foi emitido (fechado).";
        QTest::newRow("issue, stale version") << "EmiteDelivery"
                                              << "undelivered" << -1 << ""
                                              << "DEMO" << conflict;
        QTest::newRow("issue, no access") << "EmiteDelivery"
                                          << "undelivered" << 0 << ""
                                          << "SUPERV"
                                          << "Operador não possui acesso a esta opção.";
        QTest::newRow("close, no delivery") << "FechaDelivery"
                                            << "undelivered" << 0 << ""
                                            << "DEMO"
                                            << "não tem delivery emitido.";
        // Sends the true current state, "4", so the refusal is about the delivery being closed
        // already and not about a stale reading.
        QTest::newRow("close, closed") << "FechaDelivery"
                                       << "delivered" << 0 << ""
                                       << "DEMO"
                                       << "já está fechado.";
        // Sends "2" while the stored state is "4", as a screen would that read the delivery before
        // it was closed.
        QTest::newRow("reopen, state changed since read") << "ReabreDelivery"
                                                          << "delivered" << 0 << "2"
                                                          << "DEMO"
                                                          << "foi alterado em outra estação depois de lido (agora está "
                                                             "fechado)";
        QTest::newRow("reopen, no access") << "ReabreDelivery"
                                           << "delivered" << 0 << ""
                                           << "SUPERV"
                                           << "Operador não possui acesso a esta opção.";
    }
    void refusals()
    {
        QFETCH(QString, method);
        QFETCH(QString, plan);
        QFETCH(int, versionOffset);
        QFETCH(QString, classesRow);
        QFETCH(QString, operatorCode);
        QFETCH(QString, expected);
        const PlanRef p = planNamed(plan);
        // What the plan looks like before the call. The header includes the version, so a refused
        // call that still raised it would fail the comparison at the end.
        const QVariantMap before = header(p);
        const QString classesBefore = classes(p);
        const QVariantList deliveryBefore = deliveryRow(p);

        // The call under test has its own session, so the reading before and after goes on as DEMO
        // even when the caller is SUPERV.
        RpcClient caller(m_fx->port());
        QVERIFY(operatorCode == QLatin1String("DEMO") ? caller.login() : caller.login("SUPERV", "superv"));
        const int v = before.value("NRVERSAOPV").toInt() + versionOffset;
        QJsonArray args;
        // What follows the key depends on the method: version and packet, version and operator,
        // delivery state, or version alone. EmiteDelivery must be asked for before the test on the
        // ending "Delivery", which it would also match.
        if (method == QLatin1String("AlteraPlanoVoo")) {
            // Needs exactly the form "CLASS PAX SBY" with single spaces: "Y -1 0" becomes the row
            // {"Y", -1, 0}.
            const QStringList c = classesRow.split(' ');
            args = withArgs(p, {v, classesPacket({{c.at(0), c.at(1).toInt(), c.at(2).toInt()}})});
        } else if (method == QLatin1String("EmiteDelivery")) {
            // The operator sent is the one logged in; otherwise the refusal checked by
            // issueNeedsTheSessionsOperator could hide the expected one.
            args = withArgs(p, {v, operatorCode});
        } else if (method.endsWith(QLatin1String("Delivery"))) {
            args = withArgs(p, {classesRow.isEmpty() ? before.value("IDSITDEL").toString() : classesRow});
        } else {
            args = withArgs(p, {v});
        }
        const RpcAnswer a = caller.call(method, args);
        QVERIFY(!a.ok());
        QVERIFY2(a.message().contains(expected), qPrintable(a.message()));
        // Nothing of the call is kept.
        QCOMPARE(header(p), before);
        QCOMPARE(classes(p), classesBefore);
        QCOMPARE(deliveryRow(p), deliveryBefore);
    }

    void cancelAndReinstate()
    {
        const PlanRef p = yesterday();
        const int v = version(p);
        QVERIFY(client().call("CancelaPlanoVoo", withArgs(p, {v})).ok());
        QCOMPARE(header(p).value("IDSITABASPV").toString(), QStringLiteral("3"));
        // Sends v + 1 without reading the plan again, which holds only if the cancellation raised
        // the version by exactly one. The reinstatement raises it once more, to v + 2, while
        // IDSITABASPV goes from 1 to 3 and back.
        QVERIFY(client().call("ReativaPlanoVoo", withArgs(p, {v + 1})).ok());
        QCOMPARE(header(p).value("IDSITABASPV").toString(), QStringLiteral("1"));
        QCOMPARE(version(p), v + 2);
    }

    // --- deliveries ------------------------------------------------------------------------

    void issuesNumberedDeliveries()
    {
        const PlanRef first = undelivered();
        const PlanRef second = yesterday();
        // The code is sent in small letters and comes back as "DEMO", so letter case does not
        // matter when it is compared with the session's operator.
        const RpcAnswer a = client().call("EmiteDelivery", withArgs(first, {version(first), "demo"}));
        QVERIFY2(a.ok(), qPrintable(a.message()));
        // value(0) gives an empty map if no row came, so the checks below fail with a message
        // instead of reading past the end.
        const QVariantMap issued = packetRows(a.data()).value(0);
        QCOMPARE(issued.value("IDSITDEL").toString(), QStringLiteral("2"));
        QCOMPARE(issued.value("NRDELIVERY").toInt(), 1);
        QCOMPARE(issued.value("CDOPERDEL").toString(), QStringLiteral("DEMO"));
        QVERIFY(issued.value("DTHREMISDEL").toDateTime().isValid());
        QVERIFY(client().call("EmiteDelivery", withArgs(second, {version(second), "DEMO"})).ok());
        // The second issue gets number 2 although its flight left a day earlier: numbers follow
        // the order of issue, not of departure.
        QCOMPARE(deliveryRow(second), (QVariantList{"2", 2, "DEMO"}));

        // The served-flights list of the day now has the plan, in its state.
        const RpcAnswer served = client().call("GetVooAtendidos", {0, 0, "01", wire(fixtureDay().startOfDay())});
        QStringList states;
        for (const QVariantMap &r : packetRows(served.data()))
            states << r.value("NRVOO").toString() + QLatin1Char(':') + r.value("IDSITDEL").toString();
        // Sorted as text, where "100:4" comes before "99:2". Yesterday's flight was issued as well
        // but is absent, because the list covers the day asked for.
        states.sort();
        QCOMPARE(states.join(' '), QStringLiteral("100:4 99:2"));
    }

    void issueNeedsTheSessionsOperator()
    {
        const PlanRef p = undelivered();
        // SUPERV is a real operator and the version is current, so the one thing wrong is that the
        // session belongs to DEMO.
        const RpcAnswer a = client().call("EmiteDelivery", withArgs(p, {version(p), "SUPERV"}));
        QVERIFY(!a.ok());
        QVERIFY2(a.message().contains("não é o operador desta sessão"), qPrintable(a.message()));
        QVERIFY(deliveryRow(p).isEmpty());
    }

    void reopenedDeliveryMayChangeAndIssueAgain()
    {
        const PlanRef p = delivered();
        // The argument is the state the caller believes the delivery to be in. Through this test
        // the state goes from 4 to 1 on reopening, to 2 on issuing and back to 4 on closing.
        QVERIFY(client().call("ReabreDelivery", withArgs(p, {"4"})).ok());
        QCOMPARE(deliveryRow(p).value(0).toString(), QStringLiteral("1"));
        // Read after the reopening, so the test does not depend on whether that call changes the
        // version. The change then raises it by one, hence v + 1 for the issue.
        const int v = version(p);
        QVERIFY(client().call("AlteraPlanoVoo", withArgs(p, {v, classesPacket({{"Y", 131, 4}})})).ok());
        const RpcAnswer a = client().call("EmiteDelivery", withArgs(p, {v + 1, "DEMO"}));
        QVERIFY2(a.ok(), qPrintable(a.message()));
        QCOMPARE(deliveryRow(p), (QVariantList{"2", 1, "DEMO"}));
        QVERIFY(client().call("FechaDelivery", withArgs(p, {"2"})).ok());
        QCOMPARE(deliveryRow(p).value(0).toString(), QStringLiteral("4"));
    }

    // Two workstations saving the same plan as read: one is kept, the other told of the
    // conflict, never both.
    void simultaneousChangesOfOnePlan()
    {
        const PlanRef p = yesterday();
        const int v = version(p);
        for (int round = 0; round < 5; ++round) {
            // Just one of the two changes in a round is kept, so the version grows by one per
            // round: round 3 starts from v + 3. A second kept change would also upset the rounds
            // that follow.
            const int current = v + round;
            RpcAnswer answers[2];
            std::thread workers[2];
            // The index is captured by value because the loop goes on counting while the threads
            // run. The other captures are references, which hold because both threads are joined
            // within the round.
            for (int i = 0; i < 2; ++i)
                workers[i] = std::thread([&, i] {
                    // A client and session of its own for each thread, as two workstations have.
                    // Failures are judged on the main thread later, so a failed login merely
                    // leaves the answer at its default.
                    RpcClient c(m_fx->port());
                    if (!c.login())
                        return;
                    // Worker 0 sends Y 110/0 and C 5/0, worker 1 sends Y 111/1 and C 6/1. No value
                    // is shared, so the stored classes tell who won and a mixture of both would
                    // show.
                    answers[i] = c.call("AlteraPlanoVoo",
                                        withArgs(p, {current, classesPacket({{"Y", 110 + i, i}, {"C", 5 + i, i}})}));
                });
            for (std::thread &w : workers)
                w.join();
            QCOMPARE(int(answers[0].ok()) + int(answers[1].ok()), 1);
            const int winner = answers[0].ok() ? 0 : 1;
            QVERIFY2(answers[1 - winner].message().contains("alterado em outra estação"),
                     qPrintable(answers[1 - winner].message()));
            // The marker %2 appears twice and both are filled by the same arg(): with worker 1 as
            // winner the text is "C 6/1, Y 111/1".
            QCOMPARE(classes(p), QStringLiteral("C %1/%2, Y %3/%2").arg(5 + winner).arg(winner).arg(110 + winner));
        }
    }

    // Deliveries issued at once on two plans of a branch get two numbers.
    void simultaneousIssuesGetDistinctNumbers()
    {
        const PlanRef plans[2] = {yesterday(), undelivered()};
        // Both versions are read before the threads start, so the workers contend over the issue
        // itself. The plans differ, so neither can make the other's version stale and both calls
        // must succeed.
        const int versions[2] = {version(plans[0]), version(plans[1])};
        RpcAnswer answers[2];
        std::thread workers[2];
        for (int i = 0; i < 2; ++i)
            workers[i] = std::thread([&, i] {
                RpcClient c(m_fx->port());
                if (c.login())
                    answers[i] = c.call("EmiteDelivery", withArgs(plans[i], {versions[i], "DEMO"}));
            });
        for (std::thread &w : workers)
            w.join();
        QVERIFY2(answers[0].ok() && answers[1].ok(), qPrintable(answers[0].message() + answers[1].message()));
        QList<int> numbers{deliveryRow(plans[0]).value(1).toInt(), deliveryRow(plans[1]).value(1).toInt()};
        // Either thread may come first, so the numbers are compared without regard to which plan
        // got which.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int>{1, 2}));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList engines{QStringLiteral("sqlite")};
    QStringList absent;
    for (const char *engine : {"firebird", "postgresql"}) {
        // Serves only to ask engineTarget whether the engine is configured; an empty target means
        // it is not. The test object later uses a directory of its own.
        QTemporaryDir dir;
        (engineTarget(QString::fromLatin1(engine), dir).isEmpty() ? absent : engines) << QString::fromLatin1(engine);
    }
    int status = 0;
    for (const QString &engine : engines) {
        TstPlanMethods test{engine};
        // qExec returns the number of failures; combining with OR keeps the exit status nonzero
        // once one engine has failed, whatever the later runs return.
        status |= QTest::qExec(&test, argc, argv);
    }
    if (!absent.isEmpty()) {
        // One extra run that only skips, so the report shows which engines were left out. A skip
        // is not a failure and leaves the status as it is.
        TstPlanMethods skipped{absent.join(QStringLiteral(", ")),
                               QStringLiteral("not configured: %1 (set KIV_TEST_FIREBIRD / KIV_TEST_POSTGRES)")
                                   .arg(absent.join(QStringLiteral(", ")))};
        status |= QTest::qExec(&skipped, argc, argv);
    }
    return status;
}

#include "tst_planmethods.moc"
