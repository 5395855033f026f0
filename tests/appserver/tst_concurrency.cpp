// Several workstations at the same moment: the same legs generated twice, the same forecast
// row saved twice, and a call stuck on a lock while others go on. Runs on SQLite, and on
// Firebird and PostgreSQL when configured.
#include "framework/core/kiverror.h"
#include "tests/appserver/serverfixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

using namespace kivtest;

namespace {
// Runs calls on threads of their own, released together.
QVector<RpcAnswer> allAtOnce(const QVector<std::function<RpcAnswer()>> &calls)
{
    // Each thread reports in through ready and then spins on go, so that no call starts before all
    // the threads exist. Both flags live in this frame, which is safe to leave only because every
    // future is collected before the return.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::future<RpcAnswer>> running;
    // std::launch::async forces a real thread for each call; a deferred call would never raise
    // ready, and the wait below would not end. f is copied into the thread's lambda.
    for (const auto &f : calls)
        running.push_back(std::async(std::launch::async, [&, f] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            return f();
        }));
    while (ready.load() < calls.size())
        std::this_thread::yield();
    go = true;
    QVector<RpcAnswer> answers;
    // Answers are collected in the order of calls, not in the order they finished, so callers can
    // match answer i to call i.
    for (auto &r : running)
        answers << r.get();
    return answers;
}

std::pair<RpcAnswer, RpcAnswer> together(const std::function<RpcAnswer()> &a, const std::function<RpcAnswer()> &b)
{
    const QVector<RpcAnswer> answers = allAtOnce({a, b});
    return {answers.at(0), answers.at(1)};
}

const QString kConflict = QStringLiteral("foi alterada ou excluída por outro operador depois de lida");
// Captures the flight number of the leg that was refused. It fits only the legs of addLegs(),
// which are of AB, leg 01, at 08:00.
const QRegularExpression kAlreadyPlanned(
    QStringLiteral("^O vôo AB (\\d+)/01 já possui plano de vôo gerado para \\d\\d/\\d\\d/\\d{4} 08:00\\.$"));
} // namespace

class TstConcurrency : public QObject {
    Q_OBJECT
public:
    TstConcurrency(const QString &engine, const QString &skipReason = QString())
        : m_engine(engine), m_skipReason(skipReason)
    {
    }

private:
    QString m_engine, m_skipReason;
    // Declared before m_fx, so the directory with the SQLite file outlives the server that has it
    // open.
    QTemporaryDir m_dir;
    std::unique_ptr<ServerFixture> m_fx;
    // Written once in initTestCase(), before any racing thread exists, and only read afterwards,
    // so it needs no lock.
    QString m_token; // DEMO's session, shared by the racing calls
    static constexpr int kLegs = 20;

    // A call on a connection of its own, closed when it is answered: racing clients that
    // wait for their answer hold no worker afterwards.
    RpcAnswer callAlone(const QString &method, const QJsonArray &params)
    {
        // A new client for each call also means that no request counter or HTTP connection is
        // shared between threads.
        RpcClient c(m_fx->port());
        c.setToken(m_token);
        return c.call(method, params);
    }

    QString legLine(const QDate &day, int leg, bool withBranch)
    {
        // GeraPlanoVoo takes lines that start with the branch; GeraPrevPax takes the branch as a
        // separate argument and lines without it.
        return withBranch ? branchLine("01", "0001", legNumber(leg), "01", at(day, "08:00"))
                          : forecastLine("0001", legNumber(leg), "01", at(day, "08:00"));
    }

    // The leg and its 08:00 take-off are bound as values; only the names are put into the text.
    // Plans and forecasts keep the same two facts under different column names, hence the
    // parameters.
    int countOf(const char *table, const char *legColumn, const char *takeOffColumn, const QDate &day, int leg)
    {
        // Table and column names come from the test's own code.
        return m_fx->sql()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                        .arg(QLatin1String(table), QLatin1String(legColumn), QLatin1String(takeOffColumn)),
                    {legNumber(leg), at(day, "08:00")})
            .toInt();
    }
    int plansOf(const QDate &day, int leg) { return countOf("PLANOVOO", "NRVOO", "DTHRPLAVOOPV", day, leg); }
    int forecastRowsOf(const QDate &day, int leg) { return countOf("PREVPAXTEMP", "NRVOOPPT", "DTHRPLAPPT", day, leg); }

    // Leg 5 is flight 2005. Tests get the leg back from a message by subtracting 2000, so both
    // sides must change together.
    QString legNumber(int i) const { return QString::number(2000 + i); }

    // kLegs more daily legs of AB on the equipment E2 (Y 170/8, C 16/0, F 8/0).
    void addLegs()
    {
        // The VOO row gives each leg the equipment E2 and no prefix, so its forecast comes from
        // the E2 configuration with three classes. These rows vanish with the next reset(), so
        // they have to be added again each time.
        for (int i = 0; i < kLegs; ++i) {
            m_fx->sql().exec("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, SGBASEDES, "
                             "HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG, DTFIMVIG) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {"01", "0001", legNumber(i), "01", "N", "POA", "GRU", "08:00", "06:00", "XXXXXXX",
                              QDate(2004, 1, 1), QVariant(QMetaType::fromType<QDate>())});
            m_fx->sql().exec("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDEQUIP, SGPREFIXO) VALUES (?, ?, ?, ?, ?)",
                             {"01", "0001", legNumber(i), "E2", QVariant(QMetaType::fromType<QString>())});
        }
    }

    QString list(const QDate &day, int from, int to, bool withBranch)
    {
        QString text;
        // The range includes from and leaves out to: 5 and 20 give legs 5 to 19.
        for (int i = from; i < to; ++i)
            text += withBranch ? branchLine("01", "0001", legNumber(i), "01", at(day, "08:00"))
                               : forecastLine("0001", legNumber(i), "01", at(day, "08:00"));
        return text;
    }

    RpcAnswer forecast(RpcClient &c, const QString &forecastList)
    {
        // The time passed is 05:00 on the fixture's day, even when the list is for a later day.
        // Tests that need 05:00 on the day of the flight make the call themselves.
        return c.call("GeraPrevPax",
                      {"01", forecastList, "3", "", "", wire(at(fixtureDay(), "05:00")), "", "9", "P", 0});
    }

    int plansOn(const QDate &day)
    {
        // Counts all plans at 08:00 on that day. The fixture's own plans take off at 06:45, 14:05
        // and 01:30, so only the added legs can be counted.
        return m_fx->sql().scalar("SELECT COUNT(*) FROM PLANOVOO WHERE DTHRPLAVOOPV = ?", {at(day, "08:00")}).toInt();
    }

private slots:
    void initTestCase()
    {
        // The skip comes before anything is opened, because in this run m_engine holds the names
        // of the absent engines and not a usable engine.
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        m_fx = std::make_unique<ServerFixture>(engineTarget(m_engine, m_dir), 8);
        // This client exists only to obtain the token. Its connection closes at the end of the
        // function and leaves all eight workers to the tests.
        RpcClient demo(m_fx->port());
        QVERIFY(demo.login());
        m_token = demo.token();
    }

    void init()
    {
        // reset() keeps the sessions, so m_token stays valid from test to test. The legs must be
        // added after it, since it empties their tables too.
        m_fx->reset();
        addLegs();
    }

    // Stops the server and closes the database while the directory that holds the SQLite file
    // still exists.
    void cleanupTestCase() { m_fx.reset(); }

    void sameLegsGeneratedTwice_data()
    {
        QTest::addColumn<int>("bFrom");
        QTest::addColumn<int>("aTo");
        // A takes legs 0 to aTo - 1 and B takes bFrom to 19. The first row makes both lists all 20
        // legs; the second gives A 0 to 14 and B 5 to 19, which share legs 5 to 14.
        QTest::newRow("the same list") << 0 << kLegs;
        QTest::newRow("overlapping lists") << 5 << 15;
    }

    void sameLegsGeneratedTwice()
    {
        QFETCH(int, bFrom);
        QFETCH(int, aTo);
        RpcClient demo(m_fx->port()), superv(m_fx->port());
        QVERIFY(demo.login());
        QVERIFY(superv.login("SUPERV", "superv"));
        // a few rounds, each on a day of its own, so that the two calls really meet
        for (int round = 1; round <= 4; ++round) {
            // There is no reset between rounds, so each needs a day without plans: 6 to 9 March.
            const QDate day = fixtureDay().addDays(round);
            // Builds the forecasts of all 20 legs before the race, so both generations have their
            // input ready and can collide only over the shared legs.
            QVERIFY(forecast(demo, list(day, 0, kLegs, false)).ok());
            const QString listA = list(day, 0, aTo, true), listB = list(day, bFrom, kLegs, true);
            const auto [a, b] = together(
                [&] {
                    return demo.call("GeraPlanoVoo", {listA, "01", "DEMO", false});
                },
                [&] {
                    return superv.call("GeraPlanoVoo", {listB, "01", "SUPERV", false});
                });
            // Exactly one call may succeed. Two successes would mean shared legs planned twice,
            // and two failures that the calls blocked each other.
            QVERIFY2(a.ok() != b.ok(), (a.raw + " / " + b.raw).constData());
            const RpcAnswer &loser = a.ok() ? b : a;
            const auto m = QRegularExpression(QStringLiteral("^O vôo AB (\\d+)/01 já possui plano de vôo gerado para "
                                                             "\\d\\d/\\d\\d/\\d{4} 08:00\\.$"))
                               .match(loser.message());
            QVERIFY2(m.hasMatch(), qPrintable(loser.message()));
            const int leg = m.captured(1).toInt() - 2000;
            QVERIFY(leg >= bFrom && leg < aTo); // one the two lists share

            // every leg of the winner planned once, nothing of the loser kept
            const int winnerLegs = a.ok() ? aTo : kLegs - bFrom;
            QCOMPARE(plansOn(day), winnerLegs);
            // Each leg has the classes Y, C and F, so 15 planned legs give 45 class rows.
            QCOMPARE(m_fx->sql()
                         .scalar("SELECT COUNT(*) FROM PLANOVOOCLASSE WHERE DTHRPLAVOOPV = ?", {at(day, "08:00")})
                         .toInt(),
                     winnerLegs * 3);
            // A generation uses up the forecast rows of its legs. The legs the winner did not have
            // must keep theirs: 5 legs with 3 rows are 15, and none remain when the lists are the
            // same. A loser that had removed rows before failing would show up here.
            QCOMPARE(
                m_fx->sql().scalar("SELECT COUNT(*) FROM PREVPAXTEMP WHERE DTHRPLAPPT = ?", {at(day, "08:00")}).toInt(),
                (kLegs - winnerLegs) * 3);
        }
    }

    void sameForecastRowSavedTwice()
    {
        RpcClient demo(m_fx->port()), superv(m_fx->port());
        QVERIFY(demo.login());
        QVERIFY(superv.login("SUPERV", "superv"));
        const QDateTime takeOff = at(fixtureDay(), "06:45");
        for (int round = 1; round <= 4; ++round) {
            // Builds the forecast of the same take-off again in each round, so the values saved by
            // the previous winner are replaced before the next race.
            QVERIFY(demo.call("GeraPrevPax", {"01", forecastLine("0001", "1234", "01", takeOff), "3", "", "",
                                              wire(takeOff), "", "9", "P", 0})
                        .ok());
            const QJsonObject packet = demo.call("GetPrevPaxTemp", {"01", "0001", "1234", "01", wire(takeOff)}).data();
            const int pax = packetFieldNames(packet).indexOf("QTTOTPAXATPPT");
            // AB 1234 has its own configuration with only C and Y, and the test takes row 0 as C
            // and row 1 as Y.
            const QJsonArray c = packet["rows"].toArray().at(0).toArray(), y = packet["rows"].toArray().at(1).toArray();
            // each operator changes both classes: C and Y to 21/160, or to 22/170
            auto deltaOf = [&](int cPax, int yPax) {
                // The copies take the new values while c and y stay as they were read. Both
                // operators therefore send the same originals, and the second save no longer finds
                // them in the table.
                QJsonArray cNew = c, yNew = y;
                cNew[pax] = cPax;
                yNew[pax] = yPax;
                return QJsonObject{
                    {"fields", packet["fields"]},
                    {"changes", QJsonArray{QJsonObject{{"kind", "modify"}, {"original", c}, {"current", cNew}},
                                           QJsonObject{{"kind", "modify"}, {"original", y}, {"current", yNew}}}}};
            };
            const QJsonObject mine = deltaOf(21, 160), theirs = deltaOf(22, 170);
            const auto [a, b] = together([&] { return demo.call("SetPrevPaxTemp", {mine}); },
                                         [&] { return superv.call("SetPrevPaxTemp", {theirs}); });
            QVERIFY2(a.ok() != b.ok(), (a.raw + " / " + b.raw).constData());
            const RpcAnswer &loser = a.ok() ? b : a;
            QVERIFY2(loser.message().contains(QStringLiteral("foi alterada ou excluída por outro operador")),
                     qPrintable(loser.message()));
            // the winner's two values, never one of each
            const kiv::SqlRows rows = m_fx->sql().select(
                "SELECT QTTOTPAXATPPT FROM PREVPAXTEMP WHERE NRVOOPPT = ? ORDER BY CDCLASSEPPT", {"1234"});
            // Ordered by class, C comes before Y, so the only valid results are 21 and 160 or 22
            // and 170. A pair such as 21 and 170 would mean that half of the refused save was
            // kept.
            QCOMPARE(rows.rows, a.ok() ? QList<QVariantList>({{21}, {160}}) : QList<QVariantList>({{22}, {170}}));
        }
    }

    void aCallWaitingOnALockHoldsUpNoOtherCall()
    {
        RpcClient writer(m_fx->port()), reader(m_fx->port());
        QVERIFY(writer.login());
        QVERIFY(reader.login("SUPERV", "superv"));
        const QString leg = forecastLine("0001", "1234", "01", at(fixtureDay(), "06:45"));
        QVERIFY(forecast(writer, leg).ok());

        // another program holds the forecast rows of the leg in an open transaction
        m_fx->db().beginTransaction();
        // Sets the column to its own value: no data changes, but the open transaction now holds a
        // write lock that the forecast needs.
        m_fx->sql().exec("UPDATE PREVPAXTEMP SET QTPAXSBYPPT = QTPAXSBYPPT WHERE NRVOOPPT = ?", {"1234"});
        // The waiting thread uses writer, and this thread uses only reader until that call has
        // ended, so neither client is shared.
        auto stuck = std::async(std::launch::async, [&] { return forecast(writer, leg); });
        QTest::qWait(300); // let the call reach the lock

        const RpcAnswer listed = reader.call("GetVooDisp", {0, 0, "01", wire(fixtureDay().startOfDay())});
        const RpcAnswer params = reader.call("GetParamComis", {"01"});
        // A wait of zero seconds only asks for the state. It has to be asked before the commit,
        // which lets the call go on.
        const bool stillWaiting = stuck.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        m_fx->db().commit();
        const RpcAnswer late = stuck.get();

        // The checks wait until the transaction is committed and the call has ended. A failed
        // check leaves the function at once, and leaving with the lock still held would block in
        // the destructor of stuck, which waits for its thread.
        QVERIFY2(listed.ok(), listed.raw.constData());
        QVERIFY(params.ok());
        QVERIFY(stillWaiting);
        QVERIFY2(late.ok(), late.raw.constData());
    }

    // Another program (a second server on the database) holding the schedule row of one listed
    // leg holds up a writer of a list with that leg until it lets go, wherever the leg is in
    // the list (the legs are locked a batch of keys at a time); then the writer writes every
    // leg.
    void aHeldLegHoldsUpTheWriterOfItsList_data()
    {
        QTest::addColumn<int>("held");
        QTest::newRow("first leg") << 0;
        QTest::newRow("last leg, in the last batch") << kLegs - 1;
    }
    void aHeldLegHoldsUpTheWriterOfItsList()
    {
        QFETCH(int, held);
        RpcClient writer(m_fx->port());
        QVERIFY(writer.login());
        // SQLite's writer holds the whole file from the start of its transaction.
        m_fx->db().beginTransaction();
        QCOMPARE(m_fx->sql().exec("UPDATE TRECHOVOO SET HRPRODVOO = HRPRODVOO WHERE CDFILIAL = ? AND CDCIA = ? "
                                  "AND NRVOO = ? AND CDTRECHO = ?",
                                  {"01", "0001", legNumber(held), "01"}),
                 1);
        auto stuck =
            std::async(std::launch::async, [&] { return forecast(writer, list(fixtureDay(), 0, kLegs, false)); });
        QTest::qWait(300); // let the call reach the lock
        const bool stillWaiting = stuck.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        m_fx->db().commit();
        const RpcAnswer late = stuck.get();

        QVERIFY(stillWaiting);
        QVERIFY2(late.ok(), late.raw.constData());
        for (int leg : {0, held, kLegs - 1})
            QCOMPARE(forecastRowsOf(fixtureDay(), leg), 3); // E2's classes Y, C and F
    }

    // The operator corrects a forecast (Y 170 -> 18) while another workstation generates its
    // plan: the correction is in the plan, or it is refused as a conflict.
    void correctionRacingTheGeneration()
    {
        constexpr int kRounds = 10, kPairs = 4;
        int correctedFirst = 0, generatedFirst = 0;
        for (int round = 1; round <= kRounds; ++round) {
            const QDate day = fixtureDay().addDays(round);
            QVERIFY(callAlone("GeraPrevPax",
                              {"01", list(day, 0, kPairs, false), "3", "", "", wire(at(day, "05:00")), "", "9", "P", 0})
                        .ok());
            QVector<std::function<RpcAnswer()>> calls;
            for (int leg = 0; leg < kPairs; ++leg) {
                const QJsonObject packet =
                    callAlone("GetPrevPaxTemp", {"01", "0001", legNumber(leg), "01", wire(at(day, "08:00"))}).data();
                const int pax = packetFieldNames(packet).indexOf("QTTOTPAXATPPT");
                const int cls = packetFieldNames(packet).indexOf("CDCLASSEPPT");
                QJsonObject change;
                for (const QJsonValue r : packet["rows"].toArray())
                    if (r.toArray().at(cls).toString() == QLatin1String("Y")) {
                        QJsonArray corrected = r.toArray();
                        corrected[pax] = 18;
                        change = QJsonObject{{"kind", "modify"}, {"original", r}, {"current", corrected}};
                    }
                QVERIFY(!change.isEmpty());
                const QJsonObject delta{{"fields", packet["fields"]}, {"changes", QJsonArray{change}}};
                calls << [this, delta] { return callAlone("SetPrevPaxTemp", {delta}); } << [this, day, leg] {
                    return callAlone("GeraPlanoVoo", {legLine(day, leg, true), "01", "DEMO", false});
                };
            }
            const QVector<RpcAnswer> answers = allAtOnce(calls);
            for (int leg = 0; leg < kPairs; ++leg) {
                const RpcAnswer &set = answers.at(2 * leg), &generated = answers.at(2 * leg + 1);
                QVERIFY2(generated.ok(), generated.raw.constData());
                QVERIFY2(set.ok() || set.message().contains(kConflict), set.raw.constData());
                const int planned = m_fx->sql()
                                        .scalar("SELECT QTTOTPAX FROM PLANOVOOCLASSE WHERE NRVOO = ? AND "
                                                "DTHRPLAVOOPV = ? AND CDCLASSE = ?",
                                                {legNumber(leg), at(day, "08:00"), "Y"})
                                        .toInt();
                QCOMPARE(planned, set.ok() ? 18 : 170);
                QCOMPARE(plansOf(day, leg), 1);
                QCOMPARE(forecastRowsOf(day, leg), 0);
                ++(set.ok() ? correctedFirst : generatedFirst);
            }
        }
        qInfo("%s: %d corrections saved before the generation, %d refused after it", qPrintable(m_engine),
              correctedFirst, generatedFirst);
    }

    // A correction of zero quantities while another server over the same database (this
    // test's own connection) generates one of its legs: it holds the leg, reads the forecast
    // and drops it. The correction waits for the leg and then finds its row gone. Holding the
    // branch alone, it was saved and then dropped unread on PostgreSQL, and on Firebird it made
    // the generation fail on an update conflict.
    void zeroCorrectionAgainstAnotherServersGeneration()
    {
        const QDate day = fixtureDay().addDays(2);
        QVERIFY(callAlone("GeraPrevPax",
                          {"01", list(day, 0, 1, false), "1", "", "", wire(at(day, "05:00")), "", "9", "P", 0})
                    .ok());
        const RpcAnswer listed = callAlone("GetPrevPaxTempZerada", {"01"});
        QVERIFY2(listed.ok(), listed.raw.constData());
        const QJsonObject packet = listed.data();
        const QStringList fields = packetFieldNames(packet);
        QJsonObject change;
        for (const QJsonValue r : packet["rows"].toArray())
            if (r.toArray().at(fields.indexOf("CDCLASSEPPT")).toString() == QLatin1String("Y")) {
                QJsonArray corrected = r.toArray();
                corrected[fields.indexOf("QTTOTPAXATPPT")] = 18;
                change = QJsonObject{{"kind", "modify"}, {"original", r}, {"current", corrected}};
            }
        QVERIFY(!change.isEmpty());
        const QJsonObject delta{{"fields", packet["fields"]}, {"changes", QJsonArray{change}}};

        std::future<RpcAnswer> saving;
        QString otherFailed;
        try {
            kiv::SqlTransaction generation(m_fx->sql());
            m_fx->sql().exec("UPDATE TRECHOVOO SET IDTIPVOO = IDTIPVOO WHERE CDFILIAL = ? AND NRVOO = ?",
                             {"01", legNumber(0)});
            const int read = forecastRowsOf(day, 0);
            saving = std::async(std::launch::async, [&] { return callAlone("SetPrevPaxTempZerada", {delta}); });
            // Time for a correction that does not wait to be saved before the drop.
            saving.wait_for(std::chrono::milliseconds(500));
            m_fx->sql().exec("DELETE FROM PREVPAXTEMP WHERE CDFILIAL = ? AND NRVOOPPT = ? AND DTHRPLAPPT = ?",
                             {"01", legNumber(0), at(day, "08:00")});
            generation.commit();
            if (read != 3)
                otherFailed = QStringLiteral("the generation read %1 forecast rows, not 3").arg(read);
        } catch (const kiv::Error &e) {
            otherFailed = e.text();
        }
        const RpcAnswer saved = saving.valid() ? saving.get() : RpcAnswer();
        QVERIFY2(otherFailed.isEmpty(), qPrintable(otherFailed));
        QVERIFY2(saved.message().contains(kConflict), saved.raw.constData());
    }

    // Another server over the same database (this test's own connection) plans a leg of the
    // list while this server generates it: it writes the plan and drops the forecast in one
    // commit. Holding the leg, as a server does, it makes this server wait and then find the
    // forecast gone and the plan there; a writer that does not hold the leg lets this server
    // read the forecast and meet the plan's key on insert. Either way the call answers that
    // leg's plan in the sentence of its situation and keeps nothing.
    void generationAgainstAnotherServersPlan_data()
    {
        QTest::addColumn<bool>("holdsTheLeg");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        const QString planned = QStringLiteral("O vôo AB 2001/01 já possui plano de vôo gerado para %1 08:00.")
                                    .arg(fixtureDay().addDays(2).toString(QStringLiteral("dd/MM/yyyy")));
        const QString cancelled = QString(QChar(0x00BF)) + QStringLiteral("Voo_Ja_Can          AB 2001/01*");
        QTest::newRow("holding the leg") << true << "1" << planned;
        QTest::newRow("holding the leg, a cancelled plan") << true << "3" << cancelled;
        QTest::newRow("not holding the leg") << false << "1" << planned;
        QTest::newRow("not holding the leg, a cancelled plan") << false << "3" << cancelled;
    }

    void generationAgainstAnotherServersPlan()
    {
        QFETCH(bool, holdsTheLeg);
        QFETCH(QString, situation);
        QFETCH(QString, message);
        const QDate day = fixtureDay().addDays(2);
        QVERIFY(callAlone("GeraPrevPax",
                          {"01", list(day, 0, 2, false), "3", "", "", wire(at(day, "05:00")), "", "9", "P", 0})
                    .ok());
        std::future<RpcAnswer> generating;
        QString otherFailed;
        try {
            kiv::SqlTransaction other(m_fx->sql());
            if (holdsTheLeg)
                m_fx->sql().exec("UPDATE TRECHOVOO SET IDTIPVOO = IDTIPVOO WHERE CDFILIAL = ? AND NRVOO = ?",
                                 {"01", legNumber(1)});
            m_fx->sql().exec("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV, "
                             "CDEQUIP, SGPREFIXO, CDOPERADOR, DTHRGERACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {"01", "0001", legNumber(1), "01", at(day, "08:00"), situation, "E2",
                              QVariant(QMetaType::fromType<QString>()), "SUPERV", at(day, "05:30")});
            generating = std::async(std::launch::async, [&] {
                return callAlone("GeraPlanoVoo", {list(day, 0, 2, true), "01", "DEMO", false});
            });
            // Time for this server to read the list's forecasts, or to wait for the leg.
            generating.wait_for(std::chrono::milliseconds(500));
            m_fx->sql().exec("DELETE FROM PREVPAXTEMP WHERE CDFILIAL = ? AND NRVOOPPT = ? AND DTHRPLAPPT = ?",
                             {"01", legNumber(1), at(day, "08:00")});
            other.commit();
        } catch (const kiv::Error &e) {
            otherFailed = e.text();
        }
        const RpcAnswer generated = generating.valid() ? generating.get() : RpcAnswer();
        QVERIFY2(otherFailed.isEmpty(), qPrintable(otherFailed));
        QCOMPARE(generated.message(), message);
        QCOMPARE(plansOf(day, 0), 0);
        QCOMPARE(forecastRowsOf(day, 0), 3);
        QCOMPARE(plansOf(day, 1), 1);
        QCOMPARE(forecastRowsOf(day, 1), 0);
    }

    // A forecast built again while the plan is generated: a leg ends with a plan or with a
    // forecast for that take-off, never with both.
    void forecastRacingTheGeneration()
    {
        constexpr int kRounds = 10, kPairs = 4;
        int forecastFirst = 0, planFirst = 0;
        for (int round = 1; round <= kRounds; ++round) {
            const QDate day = fixtureDay().addDays(round);
            // The same time goes to the first forecast and to the repeated one, so the two calls
            // differ only in the number of legs.
            const QString now = wire(at(day, "05:00"));
            QVERIFY(
                callAlone("GeraPrevPax", {"01", list(day, 0, kPairs, false), "3", "", "", now, "", "9", "P", 0}).ok());
            QVector<std::function<RpcAnswer()>> calls;
            // Each leg adds its forecast and then its generation, so their answers are at 2 * leg
            // and 2 * leg + 1.
            for (int leg = 0; leg < kPairs; ++leg)
                calls << [this, day, leg, now] {
                    return callAlone("GeraPrevPax",
                                     {"01", legLine(day, leg, false), "3", "", "", now, "", "9", "P", 0});
                } << [this, day, leg] {
                    return callAlone("GeraPlanoVoo", {legLine(day, leg, true), "01", "DEMO", false});
                };
            const QVector<RpcAnswer> answers = allAtOnce(calls);
            for (int leg = 0; leg < kPairs; ++leg) {
                const RpcAnswer &built = answers.at(2 * leg), &generated = answers.at(2 * leg + 1);
                QVERIFY2(generated.ok(), generated.raw.constData());
                // The rebuild may succeed or be told that the plan exists. Any other failure, such
                // as a deadlock reported by the engine, fails the test.
                QVERIFY2(built.ok() || kAlreadyPlanned.match(built.message()).hasMatch(), built.raw.constData());
                QCOMPARE(plansOf(day, leg), 1);
                // Holds in both orders: a forecast built first is used up by the generation, and
                // one that comes later is refused. A remaining row would mean that the rebuild did
                // not see the plan.
                QCOMPARE(forecastRowsOf(day, leg), 0);
                ++(built.ok() ? forecastFirst : planFirst);
            }
        }
        qInfo("%s: %d forecasts built before the generation, %d refused after it", qPrintable(m_engine), forecastFirst,
              planFirst);
    }

    // Eight workstations generate one leg each, all of the same branch, at the same moment.
    void generationsOfDistinctLegs()
    {
        // Eight clients match the eight workers, and each takes a different leg from 0 to 7, so no
        // call has a reason to be refused.
        constexpr int kRounds = 6, kClients = 8;
        for (int round = 1; round <= kRounds; ++round) {
            const QDate day = fixtureDay().addDays(round);
            QVERIFY(callAlone("GeraPrevPax", {"01", list(day, 0, kClients, false), "3", "", "", wire(at(day, "05:00")),
                                              "", "9", "P", 0})
                        .ok());
            QVector<std::function<RpcAnswer()>> calls;
            for (int leg = 0; leg < kClients; ++leg)
                calls << [this, day, leg] {
                    return callAlone("GeraPlanoVoo", {legLine(day, leg, true), "01", "DEMO", false});
                };
            const QVector<RpcAnswer> answers = allAtOnce(calls);
            for (int leg = 0; leg < kClients; ++leg) {
                // Sharing only the branch must not make a call fail; waiting for another one is
                // allowed.
                QVERIFY2(answers.at(leg).ok(), answers.at(leg).raw.constData());
                QCOMPARE(plansOf(day, leg), 1);
                QCOMPARE(forecastRowsOf(day, leg), 0);
            }
        }
        // reset() leaves this field null for branch 01, so a value here was written during this
        // test.
        QVERIFY(!m_fx->sql().scalar("SELECT DTHRULTGERA FROM PARAMCOMIS WHERE CDFILIAL = ?", {"01"}).isNull());
    }

    // Thirty-two workstations generate overlapping lists at once: every leg planned once, by
    // lists that share no leg; each loser told which leg, in the screen's sentence.
    void overlappingListsGeneratedAtOnce()
    {
        // With 32 clients and 8 workers most calls have to queue. callAlone() closes its
        // connection after the answer, which frees a worker for the next client.
        constexpr int kRounds = 3, kClients = 32;
        int winners = 0, losers = 0;
        for (int round = 1; round <= kRounds; ++round) {
            const QDate day = fixtureDay().addDays(round);
            QVERIFY(callAlone("GeraPrevPax",
                              {"01", list(day, 0, kLegs, false), "3", "", "", wire(at(day, "05:00")), "", "9", "P", 0})
                        .ok());
            QVector<QVector<int>> lists;
            QVector<std::function<RpcAnswer()>> calls;
            for (int i = 0; i < kClients; ++i) {
                // Client 0 takes legs 0, 3 and 7; client 18 wraps round to 18, 1 and 5. The three
                // offsets never meet within one list, while clients 0 and 20 have the same list.
                const QVector<int> legs{i % kLegs, (i + 3) % kLegs, (i + 7) % kLegs};
                QString text;
                for (int leg : legs)
                    text += legLine(day, leg, true);
                lists << legs;
                calls << [this, text] { return callAlone("GeraPlanoVoo", {text, "01", "DEMO", false}); };
            }
            const QVector<RpcAnswer> answers = allAtOnce(calls);
            // Collects the legs of this round's winners and serves twice: to find two winners with
            // a common leg, and to know what the tables must hold.
            QSet<int> planned;
            for (int i = 0; i < kClients; ++i) {
                const RpcAnswer &a = answers.at(i);
                if (a.ok()) {
                    ++winners;
                    for (int leg : lists.at(i)) {
                        QVERIFY2(!planned.contains(leg), "two winners share a leg");
                        planned.insert(leg);
                    }
                    continue;
                }
                ++losers;
                const auto m = kAlreadyPlanned.match(a.message());
                QVERIFY2(m.hasMatch(), a.raw.constData());
                // The message must name a leg from the loser's own list, not just any leg that is
                // planned.
                QVERIFY(lists.at(i).contains(m.captured(1).toInt() - 2000));
            }
            for (int leg = 0; leg < kLegs; ++leg) {
                // A leg without a winner has no plan and still has its three forecast rows, one
                // per class, even if a refused list contained it.
                QCOMPARE(plansOf(day, leg), planned.contains(leg) ? 1 : 0);
                QCOMPARE(forecastRowsOf(day, leg), planned.contains(leg) ? 0 : 3);
            }
        }
        qInfo("%s: %d lists generated, %d refused", qPrintable(m_engine), winners, losers);
    }

    // SQLite: the server's writers leave their log to a thread of the server, which copies it
    // back into the file once it passes its threshold; the log then starts again from its
    // beginning, instead of growing with every call. Only the server writes meanwhile.
    void theLogIsCopiedBackWhileTheServerWrites()
    {
        if (m_fx->db().dialect() != kiv::Dialect::SQLite)
            QSKIP("the log is SQLite's");
        RpcClient writer(m_fx->port());
        QVERIFY(writer.login());
        // The log's frame count, from the index SQLite keeps next to the file (its first header:
        // mxFrame at byte 16, in the machine's byte order).
        QFile index(m_fx->db().target().database + QStringLiteral("-shm"));
        auto logFrames = [&] {
            if (!index.isOpen() && !index.open(QIODevice::ReadOnly))
                return quint32(0);
            index.seek(0);
            const QByteArray header = index.read(20);
            quint32 frames = 0;
            if (header.size() == 20)
                memcpy(&frames, header.constData() + 16, sizeof frames);
            return frames;
        };
        quint32 most = 0;
        bool restarted = false;
        // A day of forecasts for the fixture's legs is some ten pages of log: a few thousand
        // pages in all, several times the threshold of a thousand.
        for (int day = 1; day <= 400 && !restarted; ++day) {
            QVERIFY(forecast(writer, list(fixtureDay().addDays(day), 0, kLegs, false)).ok());
            const quint32 frames = logFrames();
            restarted = frames < most;
            most = std::max(most, frames);
        }
        QVERIFY2(restarted, qPrintable(QStringLiteral("the log grew to %1 frames and never started again").arg(most)));
    }

    void aWorkerReconnectsWhenItsConnectionIsLost()
    {
        if (m_fx->db().dialect() != kiv::Dialect::PostgreSQL)
            QSKIP("only PostgreSQL lets a test cut the server's connections");
        RpcClient client(m_fx->port());
        QVERIFY(client.login());
        // This call makes sure that a worker has used its database connection before the
        // connections are cut.
        QVERIFY(client.call("GetParamComis", {"01"}).ok());
        // Ends every other connection to this database and spares the fixture's own, on which the
        // statement runs.
        m_fx->sql().select("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        // the call that finds its connection gone fails with the engine's text; the next one
        // runs on a new connection
        const RpcAnswer lost = client.call("GetParamComis", {"01"});
        QCOMPARE(lost.code(), -32000);
        // Repeats the call to show that the new connection stays usable and does not serve a
        // single request only.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(client.call("GetParamComis", {"01"}).ok(), "no new connection");
    }
};

int main(int argc, char **argv)
{
    // The application object is made before the first engine's run and lives until the last one
    // has ended.
    QCoreApplication app(argc, argv);
    return runOnEveryEngine<TstConcurrency>(argc, argv);
}

#include "tst_concurrency.moc"
