// Several workstations at the same moment: the same legs generated twice, the same forecast
// row saved twice, and a call stuck on a lock while others go on. Runs on SQLite, and on
// Firebird and PostgreSQL when configured.
#include "tests/appserver/serverfixture.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

using namespace kivtest;

namespace {
// Runs two calls on two threads, released together.
std::pair<RpcAnswer, RpcAnswer> together(const std::function<RpcAnswer()> &a, const std::function<RpcAnswer()> &b)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    auto wrap = [&](const std::function<RpcAnswer()> &f) {
        return std::async(std::launch::async, [&, f] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            return f();
        });
    };
    auto fa = wrap(a);
    auto fb = wrap(b);
    while (ready.load() < 2)
        std::this_thread::yield();
    go = true;
    return {fa.get(), fb.get()};
}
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
    QTemporaryDir m_dir;
    std::unique_ptr<ServerFixture> m_fx;
    static constexpr int kLegs = 20;

    QString legNumber(int i) const { return QString::number(2000 + i); }

    // kLegs more daily legs of AB on the equipment E2 (Y 170/8, C 16/0, F 8/0).
    void addLegs()
    {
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
        for (int i = from; i < to; ++i)
            text += withBranch ? branchLine("01", "0001", legNumber(i), "01", at(day, "08:00"))
                               : forecastLine("0001", legNumber(i), "01", at(day, "08:00"));
        return text;
    }

    RpcAnswer forecast(RpcClient &c, const QString &forecastList)
    {
        return c.call("GeraPrevPax", {"01", forecastList, "3", "", "", wire(at(fixtureDay(), "05:00")), "", "9", "P", 0});
    }

    int plansOn(const QDate &day)
    {
        return m_fx->sql()
            .scalar("SELECT COUNT(*) FROM PLANOVOO WHERE DTHRPLAVOOPV = ?", {at(day, "08:00")})
            .toInt();
    }

private slots:
    void initTestCase()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        m_fx = std::make_unique<ServerFixture>(engineTarget(m_engine, m_dir), 4);
    }

    void init()
    {
        m_fx->reset();
        addLegs();
    }

    void cleanupTestCase() { m_fx.reset(); }

    void sameLegsGeneratedTwice_data()
    {
        QTest::addColumn<int>("bFrom");
        QTest::addColumn<int>("aTo");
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
            const QDate day = fixtureDay().addDays(round);
            QVERIFY(forecast(demo, list(day, 0, kLegs, false)).ok());
            const QString listA = list(day, 0, aTo, true), listB = list(day, bFrom, kLegs, true);
            const auto [a, b] = together([&] { return demo.call("GeraPlanoVoo", {listA, "01", "DEMO", false}); },
                                         [&] { return superv.call("GeraPlanoVoo", {listB, "01", "SUPERV", false}); });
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
            QCOMPARE(m_fx->sql()
                         .scalar("SELECT COUNT(*) FROM PLANOVOOCLASSE WHERE DTHRPLAVOOPV = ?", {at(day, "08:00")})
                         .toInt(),
                     winnerLegs * 3);
            QCOMPARE(m_fx->sql()
                         .scalar("SELECT COUNT(*) FROM PREVPAXTEMP WHERE DTHRPLAPPT = ?", {at(day, "08:00")})
                         .toInt(),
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
            QVERIFY(demo.call("GeraPrevPax", {"01", forecastLine("0001", "1234", "01", takeOff), "3", "", "",
                                              wire(takeOff), "", "9", "P", 0})
                        .ok());
            const QJsonObject packet =
                demo.call("GetPrevPaxTemp", {"01", "0001", "1234", "01", wire(takeOff)}).data();
            const int pax = packetFieldNames(packet).indexOf("QTTOTPAXATPPT");
            const QJsonArray c = packet["rows"].toArray().at(0).toArray(), y = packet["rows"].toArray().at(1).toArray();
            // each operator changes both classes: C and Y to 21/160, or to 22/170
            auto deltaOf = [&](int cPax, int yPax) {
                QJsonArray cNew = c, yNew = y;
                cNew[pax] = cPax;
                yNew[pax] = yPax;
                return QJsonObject{{"fields", packet["fields"]},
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
        m_fx->sql().exec("UPDATE PREVPAXTEMP SET QTPAXSBYPPT = QTPAXSBYPPT WHERE NRVOOPPT = ?", {"1234"});
        auto stuck = std::async(std::launch::async, [&] { return forecast(writer, leg); });
        QTest::qWait(300); // let the call reach the lock

        const RpcAnswer listed = reader.call("GetVooDisp", {0, 0, "01", wire(fixtureDay().startOfDay())});
        const RpcAnswer params = reader.call("GetParamComis", {"01"});
        const bool stillWaiting = stuck.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        m_fx->db().commit();
        const RpcAnswer late = stuck.get();

        QVERIFY2(listed.ok(), listed.raw.constData());
        QVERIFY(params.ok());
        QVERIFY(stillWaiting);
        QVERIFY2(late.ok(), late.raw.constData());
    }

    void aWorkerReconnectsWhenItsConnectionIsLost()
    {
        if (m_fx->db().dialect() != kiv::Dialect::PostgreSQL)
            QSKIP("only PostgreSQL lets a test cut the server's connections");
        RpcClient client(m_fx->port());
        QVERIFY(client.login());
        QVERIFY(client.call("GetParamComis", {"01"}).ok());
        m_fx->sql().select("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        // the call that finds its connection gone fails with the engine's text; the next one
        // runs on a new connection
        const RpcAnswer lost = client.call("GetParamComis", {"01"});
        QCOMPARE(lost.code(), -32000);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(client.call("GetParamComis", {"01"}).ok(), "no new connection");
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList engines{QStringLiteral("sqlite")}, absent;
    for (const char *engine : {"firebird", "postgresql"}) {
        QTemporaryDir dir;
        (engineTarget(QString::fromLatin1(engine), dir).isEmpty() ? absent : engines) << QString::fromLatin1(engine);
    }
    int status = 0;
    for (const QString &engine : engines) {
        TstConcurrency test{engine};
        status |= QTest::qExec(&test, argc, argv);
    }
    if (!absent.isEmpty()) {
        TstConcurrency skipped{QString(), QStringLiteral("not configured: %1 (set KIV_TEST_FIREBIRD / KIV_TEST_POSTGRES)")
                                              .arg(absent.join(QStringLiteral(", ")))};
        status |= QTest::qExec(&skipped, argc, argv);
    }
    return status;
}

#include "tst_concurrency.moc"
