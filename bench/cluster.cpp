// kiv-bench cluster [--servers 1,2,3] [--clients C] [--seconds S] [--flights F] [--engine E]:
// refresh and generation throughput through the load balancer (scripts/cluster.sh: HAProxy
// in front of N application servers over one PostgreSQL or Firebird database), the same
// clients against 1, 2 and 3 servers, printed as ratios against one server.
//  - refresh: C clients each repeating the screen's five calls on today's legs of a branch;
//  - generation: C clients each taking the next free leg of the demo period, building its
//    forecast (GeraPrevPax, maximum capacity) and generating its plan (GeraPlanoVoo), until
//    every leg is planned or the phase's time is up.
// Every configuration starts on a freshly seeded database. The database servers are the ones
// KIV_TEST_POSTGRES / KIV_TEST_FIREBIRD name, or private ones started for the run.
#include "bench/benchregistry.h"
#include "bench/rpcclient.h"
#include "bench/stats.h"

#include "framework/core/kiverror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using kivbench::RpcClient;

QString scriptPath(const QString &name)
{
    // kiv-bench lives in <build>/bin; the scripts in the checkout the build was made from.
    const QString fromEnv = qEnvironmentVariable("KIV_SOURCE_DIR");
    const QString root =
        fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../..") : fromEnv;
    return QDir(root).absoluteFilePath(QStringLiteral("scripts/") + name);
}

// Runs a script; its stdout's "export NAME='value'" lines go into env.
void runScript(const QString &script, const QStringList &args, QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("bash"), QStringList{script} + args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw kiv::Error(QStringLiteral("%1 %2 failed: %3")
                             .arg(QFileInfo(script).fileName(), args.join(QLatin1Char(' ')),
                                  QString::fromLocal8Bit(p.readAllStandardError()).right(600)));
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("export ")))
            continue;
        const QString assignment = line.mid(7);
        const int eq = assignment.indexOf(QLatin1Char('='));
        QString value = assignment.mid(eq + 1);
        if (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        env.insert(assignment.left(eq), value);
    }
}

struct Leg {
    QString branch, forecastLine, branchLine;
};

QString legLine(const QJsonObject &packet, const QJsonArray &row, const QString &branch)
{
    QStringList names;
    for (const QJsonValue f : packet.value("fields").toArray())
        names << f.toObject().value("name").toString();
    auto field = [&](const char *name) { return row.at(names.indexOf(QLatin1String(name))).toString(); };
    const QString when =
        QDateTime::fromString(field("DTDECOLVOO"), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    const QChar sep(0x00F8);
    const QString line = field("CDCIA") + sep + field("NRVOO") + sep + field("CDTRECHO") + sep + when + "\r\n";
    return branch.isEmpty() ? line : branch + sep + line;
}

// The free legs of every branch over the demo period, as one client lists them.
std::vector<Leg> freeLegs(RpcClient &c, const QStringList &branches)
{
    std::vector<Leg> legs;
    const QDate today = QDate::currentDate();
    for (const QString &branch : branches)
        for (int d = -3; d <= 3; ++d) {
            if (!c.call("GetVooDisp", {0, 0, branch, today.addDays(d).startOfDay().toString("yyyy-MM-ddTHH:mm:ss")}))
                continue;
            const QJsonObject packet = c.lastPacket();
            for (const QJsonValue r : packet.value("rows").toArray())
                legs.push_back({branch, legLine(packet, r.toArray(), QString()), legLine(packet, r.toArray(), branch)});
        }
    return legs;
}

struct Figures {
    double refreshesPerSecond = 0;
    double generationsPerSecond = 0;
    int legs = 0;    // legs the generation phase planned
    int refused = 0; // legs the rules refused (the demo data has legs without a configuration)
    int failed = 0;
};

enum class StepResult { Done, Refused, Failed, NoMore };

// A call refused by the rules (a JSON-RPC error of the method) rather than failed.
bool refusedByRules(const RpcClient &c)
{
    return QJsonDocument::fromJson(c.lastBody()).object().value("error").toObject().value("code").toInt() == -32000;
}

// `clients` threads, each with its own connection and session, running step() for `seconds`
// or until a step answers NoMore; answers the steps done per second.
template <typename Step>
double runClients(const QString &host, int port, int clients, double seconds, Figures &f, Step step)
{
    std::vector<std::unique_ptr<RpcClient>> many;
    for (int i = 0; i < clients; ++i) {
        many.push_back(std::make_unique<RpcClient>(host, port));
        if (!many.back()->login())
            throw kiv::Error(QStringLiteral("a client could not log in through the balancer"));
    }
    std::atomic<int> done{0}, bad{0}, refused{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(size_t(clients));
    const qint64 budgetMs = qint64(seconds * 1000);
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            QElapsedTimer own;
            own.start();
            while (own.elapsed() < budgetMs) {
                const StepResult r = step(*many[size_t(i)]);
                if (r == StepResult::NoMore)
                    break;
                ++(r == StepResult::Done ? done : r == StepResult::Refused ? refused : bad);
            }
        });
    QElapsedTimer t;
    t.start();
    go = true;
    for (auto &th : threads)
        th.join();
    f.failed += bad;
    f.refused += refused;
    return done / (double(t.nsecsElapsed()) / 1e9);
}

Figures measure(const QProcessEnvironment &env, int clients, double seconds)
{
    const QString address = env.value(QStringLiteral("KIV_CLUSTER"));
    const QString host = address.section(QLatin1Char(':'), 0, 0);
    const int port = address.section(QLatin1Char(':'), 1).toInt();
    RpcClient lister(host, port);
    if (!lister.login())
        throw kiv::Error(QStringLiteral("no login through the balancer"));
    QStringList branches;
    for (const char *b : {"0001", "0002", "0003", "0004"})
        branches << QString::fromLatin1(b);
    std::vector<Leg> legs = freeLegs(lister, branches);
    if (legs.empty())
        throw kiv::Error(QStringLiteral("the demo period has no free legs"));

    Figures f;
    const QDate today = QDate::currentDate();
    f.refreshesPerSecond = runClients(host, port, clients, seconds, f, [&](RpcClient &c) {
        return c.refresh(QStringLiteral("0001"), today) ? StepResult::Done : StepResult::Failed;
    });
    std::atomic<size_t> next{0};
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss");
    // The generation phase plans every free leg of the period (at most `seconds` long).
    f.generationsPerSecond = runClients(host, port, clients, seconds, f, [&](RpcClient &c) {
        const size_t i = next++;
        if (i >= legs.size())
            return StepResult::NoMore;
        const Leg &leg = legs[i];
        const bool ok = c.call("GeraPrevPax", {leg.branch, leg.forecastLine, "3", "", "", now, "", "9", "P", 0})
                        && c.call("GeraPlanoVoo", {leg.branchLine, leg.branch, "DEMO", false});
        return ok ? StepResult::Done : refusedByRules(c) ? StepResult::Refused : StepResult::Failed;
    });
    f.legs = int(std::min(next.load(), legs.size())) - f.refused;
    return f;
}

} // namespace

KIV_BENCH_OPTIONS(cluster, "Refresh and generation throughput through the load balancer with 1, 2 and 3 servers.")
{
    cl.add(QStringLiteral("servers"), QStringLiteral("Numbers of application servers to compare."),
           QStringLiteral("LIST"), QStringLiteral("1,2,3"));
    cl.add(QStringLiteral("clients"), QStringLiteral("Concurrent clients through the balancer."), QStringLiteral("C"),
           QStringLiteral("16"));
    cl.add(QStringLiteral("seconds"), QStringLiteral("Length of each measurement."), QStringLiteral("S"),
           QStringLiteral("4"));
    cl.add(QStringLiteral("flights"), QStringLiteral("Legs per day of the demo data."), QStringLiteral("F"),
           QStringLiteral("600"));
    cl.add(QStringLiteral("engine"), QStringLiteral("postgresql or firebird."), QStringLiteral("E"),
           QStringLiteral("postgresql"));
}

KIV_BENCH(cluster)
{
    QTextStream out(stdout);
    const QList<int> counts = kivbench::sizeList(args.value(QStringLiteral("servers")));
    const int clients = args.intValue(QStringLiteral("clients"), 1, 1024);
    const double seconds = args.doubleValue(QStringLiteral("seconds"), 0.5);
    const int flights = args.intValue(QStringLiteral("flights"), 10, 100000);
    const QString engine = args.value(QStringLiteral("engine"));
    if (counts.isEmpty() || (engine != QLatin1String("postgresql") && engine != QLatin1String("firebird"))) {
        out << "cluster: --servers takes whole numbers (1,2,3) and --engine postgresql or firebird\n";
        return 2;
    }
    QTemporaryDir var;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_VAR_DIR"), var.path());
    env.insert(QStringLiteral("KIV_BIN_DIR"), QCoreApplication::applicationDirPath());
    env.insert(QStringLiteral("KIV_CLUSTER_ENGINE"), engine);
    env.insert(QStringLiteral("KIV_CLUSTER_SEED_ARGS"), QStringLiteral("--flights %1").arg(flights));
    bool ownDatabases = false;
    try {
        if (env.value(QStringLiteral("KIV_TEST_POSTGRES")).isEmpty()
            || env.value(QStringLiteral("KIV_TEST_FIREBIRD")).isEmpty()) {
            runScript(scriptPath(QStringLiteral("dbservers.sh")), {QStringLiteral("start")}, env);
            ownDatabases = true;
        }
        out << QStringLiteral("cluster: %1 clients through HAProxy, %2 s per phase, %3 legs a day on %4\n")
                   .arg(clients)
                   .arg(seconds)
                   .arg(flights)
                   .arg(engine);
        Figures base;
        for (int n : counts) {
            QProcessEnvironment e = env;
            runScript(scriptPath(QStringLiteral("cluster.sh")), {QStringLiteral("start"), QString::number(n)}, e);
            Figures f;
            try {
                f = measure(e, clients, seconds);
            } catch (...) {
                runScript(scriptPath(QStringLiteral("cluster.sh")), {QStringLiteral("stop")}, e);
                throw;
            }
            runScript(scriptPath(QStringLiteral("cluster.sh")), {QStringLiteral("stop")}, e);
            if (n == counts.first())
                base = f;
            const double gen = f.generationsPerSecond;
            out << QStringLiteral("  %1 server(s): refresh %2/s %3   generation %4/s %5 (%6 legs, %7 refused)%8\n")
                       .arg(n)
                       .arg(f.refreshesPerSecond, 7, 'f', 1)
                       .arg(kivbench::ratioText(f.refreshesPerSecond, base.refreshesPerSecond), 6)
                       .arg(gen, 7, 'f', 1)
                       .arg(kivbench::ratioText(gen, base.generationsPerSecond), 6)
                       .arg(f.legs)
                       .arg(f.refused)
                       .arg(f.failed ? QStringLiteral(", %1 calls FAILED").arg(f.failed) : QString());
            out.flush();
        }
    } catch (const kiv::Error &e) {
        out << "cluster: " << e.text() << '\n';
        if (ownDatabases)
            runScript(scriptPath(QStringLiteral("dbservers.sh")), {QStringLiteral("stop")}, env);
        return 1;
    }
    if (ownDatabases)
        runScript(scriptPath(QStringLiteral("dbservers.sh")), {QStringLiteral("stop")}, env);
    return 0;
}
