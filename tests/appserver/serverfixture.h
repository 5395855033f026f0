#pragma once
// The application server in the test's own process, on a free loopback port, over a small
// database whose every row a test can name; and a plain HTTP client that speaks to it.
#include "appserver/appserver.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace kivtest {

// The fixture's day: Friday 5 March 2004.
QDate fixtureDay();
QDateTime at(const QDate &day, const QString &hhmm);
QString wire(const QDateTime &dt);     // "2004-03-05T06:45:00"
QString listDate(const QDateTime &dt); // "05/03/2004 06:45:00"
// Flight-list lines (each ended by CR LF).
QString forecastLine(const QString &cia, const QString &voo, const QString &trecho, const QDateTime &takeOff);
QString branchLine(const QString &filial, const QString &cia, const QString &voo, const QString &trecho,
                   const QDateTime &takeOff);

// Engines: "sqlite" always; "firebird" and "postgresql" when KIV_TEST_FIREBIRD / KIV_TEST_POSTGRES
// name a database. target() is empty when the engine is not configured.
QString engineTarget(const QString &engine, QTemporaryDir &dir);

// Runs a test class once per configured engine, then once more as a skipped run naming the
// engines that are not configured. Test(engine, skipReason) is the class's constructor.
template <typename Test>
int runOnEveryEngine(int argc, char **argv)
{
    // Configured engines first: once a run has skipped in initTestCase, QtTest runs nothing
    // more in this process.
    QStringList engines{QStringLiteral("sqlite")};
    QStringList absent;
    for (const char *engine : {"firebird", "postgresql"}) {
        QTemporaryDir dir;
        (engineTarget(QString::fromLatin1(engine), dir).isEmpty() ? absent : engines) << QString::fromLatin1(engine);
    }
    int status = 0;
    for (const QString &engine : engines) {
        Test test{engine, QString()};
        status |= QTest::qExec(&test, argc, argv);
    }
    if (!absent.isEmpty()) {
        Test skipped{absent.join(QStringLiteral(", ")),
                     QStringLiteral("not configured: %1 (set KIV_TEST_FIREBIRD / KIV_TEST_POSTGRES)")
                         .arg(absent.join(QStringLiteral(", ")))};
        status |= QTest::qExec(&skipped, argc, argv);
    }
    return status;
}

class ServerFixture {
public:
    // An empty target makes a temporary SQLite file.
    explicit ServerFixture(const QString &target = QString(), int workers = 8, qint64 maxBody = 8 * 1024 * 1024);
    ~ServerFixture();

    kiv::TDMDBGeral &db() { return *m_db; }
    kiv::SqlExec &sql() { return *m_sql; }
    int port() const { return m_server->port(); }
    QString target() const { return m_target; }
    QStringList log() const;

    // Empties every table and writes the small fixture back. Branch 01, Friday 5 March 2004:
    //   AB 1234/01 06:45 (production 05:00)  own configuration C 20+2, Y 150+10; aircraft E1 PR-AAA;
    //                                        plans a week back (Y 120/3, C 10/1), two days back
    //                                        (cancelled), yesterday (Y 100/2, C 8/0)
    //   AB 100/01  14:05                     planned today, delivery state "4"
    //   CD 99/01   01:30 (production 22:00   planned today at 01:30; E1 configuration Y 180
    //              the evening before)
    //   EF 500/01  23:59 (production 21:00)  no plans; its airline has no cycle frequency
    //   AB 777/01  05:10 (production 04:00)  Mondays, Wednesdays, Fridays; no aircraft, no configuration
    //   AB 888/01  11:00                     schedule ended on 4 March
    // AB flies E1, E2 (Y 170/8, C 16/0, F 8/0) and E4 (no configuration); prefix PR-BBB (E2) has
    // Y 160/5; PR-CCC belongs to CD. Branch 02 has parameters and one leg, branch 03 neither.
    // Operators DEMO/demo and SUPERV/superv with access to the module KIV21100, SEMACESSO/semacesso
    // without it.
    void reset();
    int count(const QString &table);

private:
    QTemporaryDir m_dir;
    QString m_target;
    std::unique_ptr<kiv::TDMDBGeral> m_db;
    std::unique_ptr<kiv::SqlExec> m_sql;
    std::unique_ptr<kiv::appserver::AppServer> m_server;
    mutable QMutex m_logMutex;
    QStringList m_log;
};

struct RpcAnswer {
    int status = 0; // HTTP status; 0 when the server did not answer
    QJsonObject body;
    QByteArray raw;
    bool ok() const { return body.contains(QLatin1String("result")); }
    QJsonObject data() const
    {
        return body.value(QLatin1String("result")).toObject().value(QLatin1String("data")).toObject();
    }
    bool dataIsNull() const
    {
        return body.value(QLatin1String("result")).toObject().value(QLatin1String("data")).isNull();
    }
    QJsonArray params() const
    {
        return body.value(QLatin1String("result")).toObject().value(QLatin1String("params")).toArray();
    }
    int code() const { return body.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(); }
    QString message() const
    {
        return body.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
    }
};

// The answer to a batch: each call's answer in their order, or the one answer of a batch
// refused as a whole (then answers is empty and whole holds it).
struct BatchAnswer {
    int status = 0;
    QJsonArray answers;
    RpcAnswer whole;
    QByteArray raw;
    RpcAnswer at(int index) const;
};

class RpcClient {
public:
    explicit RpcClient(int port);
    ~RpcClient();

    // Opens a session and keeps its token; false when refused.
    bool login(const QString &op = QStringLiteral("DEMO"), const QString &password = QStringLiteral("demo"));
    void setToken(const QString &token) { m_token = token; }
    QString token() const { return m_token; }

    RpcAnswer call(const QString &method, const QJsonArray &params);
    // A call object with the client's next id, to send alone or in a batch.
    QJsonObject callObject(const QString &method, const QJsonArray &params);
    BatchAnswer batch(const QJsonArray &calls);
    // Any body to any path, with the session's token.
    RpcAnswer post(const QString &path, const QByteArray &body, bool withToken = true);
    RpcAnswer get(const QString &path);

private:
    struct Http;
    std::unique_ptr<Http> m_http;
    QString m_token;
    qint64 m_nextId = 0;
};

// Rows of a packet as maps from field name to value, for readable comparisons.
QList<QVariantMap> packetRows(const QJsonObject &packet);
QStringList packetFieldNames(const QJsonObject &packet);

} // namespace kivtest
