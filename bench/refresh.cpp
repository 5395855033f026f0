// kiv-bench refresh: the screen's refresh (five remote calls, packets loaded, lists rebuilt)
// against a real application server on loopback, for a 1,000-leg and a 5,000-leg day, and the
// share of it spent outside the server.
#include "bench/benchregistry.h"

#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/selection/flightlistbox.h"
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"
#include "framework/host/dispatcher.h"
#include "framework/protocol/jsonrpc.h"
#include "framework/widgets/dateeditplus.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>
#include <algorithm>

KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The five calls of a refresh as bare HTTP round trips: the server's share and the wire's.
double rawRefreshMs(httplib::Client &client, const QString &token, const QString &branch, const QDate &day)
{
    httplib::Headers headers{{"Authorization", "Bearer " + token.toStdString()}};
    const QString date = kiv::rpc::toWire(QDateTime(day, QTime(0, 0)));
    QElapsedTimer t;
    t.start();
    int id = 0;
    auto post = [&](const char *method, const QJsonArray &params) {
        const QByteArray body = kiv::rpc::request(++id, QString::fromLatin1(method), params);
        client.Post("/Kiv21100.rdmGeraPlanVoo", headers, body.constData(), size_t(body.size()), "application/json");
    };
    post("GetParamComis", {branch});
    for (const char *m : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
        post(m, {0, 0, branch, date});
    return t.nsecsElapsed() / 1e6;
}

int measure(QTextStream &out, int legsPerDay, int rounds)
{
    // the demo spreads its legs over five branches; the busiest gets about a fifth
    kivtest::LiveServer server({QStringLiteral("--flights"), QString::number(legsPerDay * 5), QStringLiteral("--days"),
                                QStringLiteral("1")});
    if (!server.ok()) {
        out << "server: " << server.error() << '\n';
        return 1;
    }
    const QString token = server.login();
    auto db = kiv::TDMDBGeral::open(server.databasePath());
    kiv::TDMDBGeral::setInstance(db.get());
    kiv::SqlExec sql(db.get());
    // the branch with the most legs
    const kiv::SqlRows busiest = sql.select(
        QStringLiteral("SELECT CDFILIAL, COUNT(*) AS N FROM TRECHOVOO GROUP BY CDFILIAL ORDER BY N DESC"), {}, 1);
    const QString branch = busiest.value(0, QStringLiteral("CDFILIAL")).toString();

    kivtest::ScriptedHost host;
    host.currentUser.filial = branch;
    host.currentUser.webPort = server.port();
    host.currentUser.sessionToken = token;
    Initialize();
    IniProc(nullptr);
    auto *form = frmGeraPlanVoo;
    const QDate day = QDate::currentDate();
    form->depProxData->SetDate(day);
    kiv::invokeHandler(form, "panFiltroExit"); // warm-up, and the branch validated

    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> refresh, raw;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        kiv::invokeHandler(form, "sbtVerificarClick");
        refresh.push_back(t.nsecsElapsed() / 1e6);
        raw.push_back(rawRefreshMs(client, token, branch, day));
    }
    const int legs = form->lstDisp->count() + form->lstSelec->count();
    const double r = median(refresh), w = median(raw);
    out << QStringLiteral("legs on the day %1 (branch %2): refresh median %3 ms, bare calls median %4 ms, "
                          "outside the server %5 %\n")
               .arg(legs)
               .arg(branch)
               .arg(r, 0, 'f', 1)
               .arg(w, 0, 'f', 1)
               .arg(r > 0 ? 100.0 * (r - w) / r : 0, 0, 'f', 0);
    if (!host.errors().isEmpty())
        out << "errors: " << host.errors().join(QStringLiteral("; ")) << '\n';
    delete form;
    kiv::TDMDBGeral::setInstance(nullptr);
    return 0;
}

} // namespace

KIV_BENCH(refresh)
{
    QTextStream out(stdout);
    const int rounds = args.isEmpty() ? 15 : args.first().toInt();
    out << "kiv-bench refresh: " << rounds << " rounds each, medians\n";
    int rc = 0;
    for (int legs : {1000, 5000}) {
        rc |= measure(out, legs, rounds);
        out.flush();
    }
    return rc;
}
