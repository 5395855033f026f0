// Sessions live in the database: a second server over the same database serves a session the
// first one opened, a restarted server still knows it, and a logout ends it on every server.
// Runs on SQLite, and on Firebird and PostgreSQL when KIV_TEST_FIREBIRD / KIV_TEST_POSTGRES
// name a test database.
#include "appserver/sessionstore.h"
#include "tests/appserver/serverfixture.h"

#include <httplib.h>

#include <QtTest>

using namespace kivtest;

class TstSessions : public QObject {
    Q_OBJECT
public:
    explicit TstSessions(const QString &engine, const QString &skipReason = QString())
        : m_engine(engine), m_skipReason(skipReason)
    {
    }

private:
    QString m_engine;
    QString m_skipReason;
    QTemporaryDir m_dir;
    std::unique_ptr<ServerFixture> m_fx;

    // Another server over the fixture's database, on a free port of its own.
    std::unique_ptr<kiv::appserver::AppServer> secondServer()
    {
        kiv::appserver::ServerConfig config;
        config.dbTarget = m_fx->target();
        config.port = 0;
        config.workers = 2;
        auto server = std::make_unique<kiv::appserver::AppServer>(config, [](const QString &) {});
        server->bind();
        server->start();
        return server;
    }

    static int logout(int port, const QString &token)
    {
        httplib::Client http("127.0.0.1", port);
        auto res = http.Delete("/session", {{"Authorization", "Bearer " + token.toStdString()}});
        return res ? res->status : 0;
    }

private slots:
    void initTestCase()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        m_fx = std::make_unique<ServerFixture>(engineTarget(m_engine, m_dir));
    }

    void init() { m_fx->reset(); }

    void aSessionOpenedOnOneServerServesOnAnother()
    {
        auto other = secondServer();
        RpcClient here(m_fx->port()), there(other->port());
        QVERIFY(here.login());
        there.setToken(here.token());
        const RpcAnswer a = there.call("GetParamComis", {"01"});
        QVERIFY2(a.ok(), a.raw.constData());
    }

    void aSessionOutlivesItsServer()
    {
        QString token;
        {
            auto first = secondServer();
            RpcClient client(first->port());
            QVERIFY(client.login());
            token = client.token();
        } // the server that opened it is gone
        auto restarted = secondServer();
        RpcClient client(restarted->port());
        client.setToken(token);
        const RpcAnswer a = client.call("GetParamComis", {"01"});
        QVERIFY2(a.ok(), a.raw.constData());
    }

    void theZeroListingsBranchTravelsWithTheSession()
    {
        // two servers' stores over one database: what one session listed, the other knows
        using namespace std::chrono;
        auto dbA = kiv::TDMDBGeral::open(kiv::DbTarget::parse(m_fx->target()), QStringLiteral("store-a"));
        auto dbB = kiv::TDMDBGeral::open(kiv::DbTarget::parse(m_fx->target()), QStringLiteral("store-b"));
        kiv::SqlExec sqlA(dbA.get()), sqlB(dbB.get());
        kiv::appserver::SessionStore a(hours(8), [&]() -> kiv::SqlExec & { return sqlA; });
        kiv::appserver::SessionStore b(hours(8), [&]() -> kiv::SqlExec & { return sqlB; });
        const QString token = a.open(QStringLiteral("DEMO"));
        QCOMPARE(b.zeroListingBranch(token), QString());
        a.setZeroListingBranch(token, QStringLiteral("01"));
        QCOMPARE(b.zeroListingBranch(token), QStringLiteral("01"));
        QVERIFY(b.close(token));
        QVERIFY(!a.touch(token));
    }

    void aLogoutEndsTheSessionOnEveryServer()
    {
        auto other = secondServer();
        RpcClient here(m_fx->port()), there(other->port());
        QVERIFY(here.login());
        there.setToken(here.token());
        QVERIFY(there.call("GetParamComis", {"01"}).ok());

        QCOMPARE(logout(other->port(), here.token()), 200);
        QCOMPARE(here.call("GetParamComis", {"01"}).status, 401);
        QCOMPARE(there.call("GetParamComis", {"01"}).status, 401);
        QCOMPARE(logout(m_fx->port(), here.token()), 401); // ended once
        QCOMPARE(logout(m_fx->port(), QString(64, QLatin1Char('a'))), 401);
    }

    void theTokenIsNotStored()
    {
        RpcClient client(m_fx->port());
        QVERIFY(client.login());
        QCOMPARE(m_fx->sql().scalar("SELECT COUNT(*) FROM SESSAO WHERE CDSESSAO = ?", {client.token()}).toInt(), 0);
        QCOMPARE(m_fx->sql().scalar("SELECT COUNT(*) FROM SESSAO WHERE CDOPERADOR = ?", {"DEMO"}).toInt() > 0, true);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runOnEveryEngine<TstSessions>(argc, argv);
}

#include "tst_sessions.moc"
