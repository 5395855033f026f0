// kiv-bench server [--legs N] [--clients C] [--seconds S]: the application server on loopback
// over a day of N legs (default 1,000): calls per second of the screen's refresh (the five
// calls GetParamComis, GetVooProd, GetVooAtendidos, GetVooDisp, GetVooSelec) with one client
// and with C concurrent clients (default 16), and the time of GeraPrevPax and GeraPlanoVoo for
// 100 legs.
#include "bench/benchregistry.h"

#include "framework/core/password.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const QDate kDay(2030, 6, 14);
const char *const kObject = "/Kiv21100.rdmGeraPlanVoo";

QString flightNumber(int i) { return QString::number(1000 + i); }
QString airline(int i) { return QStringLiteral("%1").arg(i % 10 + 1, 4, 10, QLatin1Char('0')); }
QTime takeOffTime(int i) { return QTime(0, 0).addSecs((i * 7919 % 1440) * 60); }

// A branch flying `legs` daily legs of ten airlines; a tenth of the day planned (half of those
// served) and a tenth selected.
void fillDatabase(const QString &file, int legs)
{
    auto db = kiv::TDMDBGeral::open(file);
    kiv::SchemaInstaller::install(*db);
    kiv::SqlExec sql(db.get());
    db->beginTransaction();
    sql.exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {"0001", "Filial de Carga"});
    sql.exec("INSERT INTO PARAMCOMIS (CDFILIAL, IDTPGERBREAK, IDINTKIVPCP) VALUES (?, ?, ?)", {"0001", "1", "1"});
    sql.exec("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (?, ?, ?)",
             {"DEMO", "Operador de Demonstração", kiv::hashPassword(QStringLiteral("demo"))});
    sql.exec("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES (?, ?, ?)", {"E1", "A320", "Airbus A320"});
    sql.exec("INSERT INTO CLASSE (CDCLASSE, SGCLASSE, ORDEM) VALUES (?, ?, ?)", {"C", "C", "1"});
    sql.exec("INSERT INTO CLASSE (CDCLASSE, SGCLASSE, ORDEM) VALUES (?, ?, ?)", {"Y", "Y", "2"});
    for (int a = 0; a < 10; ++a) {
        const QString cia = airline(a);
        sql.exec("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)", {cia, QStringLiteral("C%1").arg(a), cia});
        sql.exec("INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, ?, ?)", {"0001", cia, "E1"});
        sql.exec("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, QTPAXEQUI, QTPAXSBYEQUI) "
                 "VALUES (?, ?, ?, ?, ?, ?)", {"0001", cia, "Y", "E1", 150, 6});
        sql.exec("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, QTPAXEQUI, QTPAXSBYEQUI) "
                 "VALUES (?, ?, ?, ?, ?, ?)", {"0001", cia, "C", "E1", 12, 0});
        sql.exec("INSERT INTO CICLOFREQ (CDFILIAL, CDCIA, DTINICIO, DTFIM) VALUES (?, ?, ?, ?)",
                 {"0001", cia, QDate(2030, 1, 1), QDate(2030, 12, 31)});
    }
    for (int i = 0; i < legs; ++i) {
        const QTime decol = takeOffTime(i);
        const QTime prod = decol.addSecs(-150 * 60);
        sql.exec("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, SGBASEDES, HRDECOLVOO, "
                 "HRPRODVOO, DSDIASSEMANA, DTINIVIG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {"0001", airline(i), flightNumber(i), "01", "N", "GRU", "POA", decol.toString("HH:mm"),
                  prod.toString("HH:mm"), "XXXXXXX", QDate(2030, 1, 1)});
        sql.exec("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDEQUIP) VALUES (?, ?, ?, ?)",
                 {"0001", airline(i), flightNumber(i), "E1"});
        const QDateTime takeOff(kDay, decol);
        if (i % 10 == 1) {
            sql.exec("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV, CDEQUIP, "
                     "CDOPERADOR, DTHRGERACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {"0001", airline(i), flightNumber(i), "01", takeOff, "1", "E1", "DEMO", takeOff.addDays(-1)});
            if (i % 20 == 1)
                sql.exec("INSERT INTO DELIVERY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITDEL) "
                         "VALUES (?, ?, ?, ?, ?, ?)", {"0001", airline(i), flightNumber(i), "01", takeOff, "1"});
        } else if (i % 10 == 2) {
            for (const char *cls : {"C", "Y"})
                sql.exec("INSERT INTO PREVPAXTEMP (CDFILIAL, CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, CDCLASSEPPT, "
                         "ORDEM, QTTOTPAXATPPT, QTPAXSBYPPT, IDTPPREVPPT, CDEQUIPPPT, DTHRGERAPPT) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {"0001", airline(i), flightNumber(i), "01", takeOff, cls, cls[0] == 'C' ? "1" : "2", 80, 2,
                          "1", "E1", takeOff.addDays(-1)});
        }
    }
    db->commit();
}

class Client {
public:
    explicit Client(int port) : m_http("127.0.0.1", port)
    {
        m_http.set_keep_alive(true);
        m_http.set_tcp_nodelay(true);
        m_http.set_read_timeout(600, 0);
    }

    bool login()
    {
        auto res = m_http.Post("/session", R"({"operator":"DEMO","password":"demo"})", "application/json");
        if (!res || res->status != 200)
            return false;
        m_token = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("token").toString();
        return !m_token.isEmpty();
    }

    // True when the call answered a result.
    bool call(const QString &method, const QJsonArray &params)
    {
        const QJsonObject body{{"jsonrpc", "2.0"}, {"id", ++m_id}, {"method", method}, {"params", params}};
        const httplib::Headers headers{{"Authorization", "Bearer " + m_token.toStdString()}};
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto res = m_http.Post(kObject, headers, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                                   "application/json");
            if (!res)
                continue; // a keep-alive connection the server let go of: once more on a new one
            m_lastBody = QByteArray::fromStdString(res->body);
            return res->status == 200 && QJsonDocument::fromJson(m_lastBody).object().contains("result");
        }
        return false;
    }

    QByteArray lastBody() const { return m_lastBody; }

private:
    httplib::Client m_http;
    QString m_token;
    qint64 m_id = 0;
    QByteArray m_lastBody;
};

// The five calls of one refresh of the screen.
bool refresh(Client &c)
{
    const QJsonArray day{0, 0, "0001", kDay.startOfDay().toString("yyyy-MM-ddTHH:mm:ss")};
    return c.call("GetParamComis", {"0001"}) && c.call("GetVooProd", day) && c.call("GetVooAtendidos", day)
        && c.call("GetVooDisp", day) && c.call("GetVooSelec", day);
}

QString listOf(int from, int count, bool withBranch)
{
    QString text;
    const QChar sep(0x00F8);
    for (int i = from, n = 0; n < count; ++i) {
        if (i % 10 == 1 || i % 10 == 2)
            continue; // planned or selected already
        text += (withBranch ? QStringLiteral("0001") + sep : QString()) + airline(i) + sep + flightNumber(i) + sep
            + "01" + sep + QDateTime(kDay, takeOffTime(i)).toString("dd/MM/yyyy HH:mm:ss") + "\r\n";
        ++n;
    }
    return text;
}

} // namespace

KIV_BENCH(server)
{
    QTextStream out(stdout);
    int legs = 1000, clients = 16;
    double seconds = 3;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--legs")
            legs = args[i + 1].toInt();
        else if (args[i] == "--clients")
            clients = args[i + 1].toInt();
        else if (args[i] == "--seconds")
            seconds = args[i + 1].toDouble();
    }
    if (legs < 300 || clients < 1 || seconds <= 0) {
        out << "usage: kiv-bench server [--legs N (>= 300)] [--clients C] [--seconds S]\n";
        return 2;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("bench.db");
    QElapsedTimer t;
    t.start();
    fillDatabase(file, legs);
    out << "server: a day of " << legs << " legs on SQLite (filled in " << t.elapsed() << " ms)\n";

    // The server picks a free port and names it in its first line.
    QProcess server;
    server.setReadChannel(QProcess::StandardError);
    server.start(QCoreApplication::applicationDirPath() + "/kiv-appserver",
                 {"--db", file, "--listen", "127.0.0.1:0"});
    int port = 0;
    QByteArray banner;
    while (port == 0 && server.waitForReadyRead(20000)) {
        banner += server.readAllStandardError();
        const QRegularExpressionMatch m =
            QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLocal8Bit(banner));
        if (m.hasMatch())
            port = m.captured(1).toInt();
    }
    if (port == 0) {
        out << "server: kiv-appserver did not start: " << server.errorString() << " " << banner << "\n";
        return 1;
    }
    bool up = static_cast<bool>(httplib::Client("127.0.0.1", port).Get("/health"));
    auto stop = [&] {
        server.terminate();
        server.waitForFinished(10000);
    };
    Client one(port);
    if (!up || !one.login()) {
        out << "server: kiv-appserver does not answer\n";
        stop();
        return 1;
    }
    out.flush();

    // one client
    refresh(one); // warm the worker's connection and statements
    int refreshes = 0;
    t.restart();
    while (t.elapsed() < seconds * 1000) {
        if (!refresh(one)) {
            out << "server: a refresh failed: " << one.lastBody() << "\n";
            stop();
            return 1;
        }
        ++refreshes;
    }
    const double oneRate = refreshes * 5 / (t.nsecsElapsed() / 1e9);
    out << QStringLiteral("refresh, 1 client:   %1 calls/s (%2 ms per refresh of 5 calls)\n")
               .arg(oneRate, 0, 'f', 0)
               .arg(t.nsecsElapsed() / 1e6 / refreshes, 0, 'f', 1);
    out.flush();

    // where a refresh spends its time
    {
        const QJsonArray day{0, 0, "0001", kDay.startOfDay().toString("yyyy-MM-ddTHH:mm:ss")};
        const std::vector<std::pair<QString, QJsonArray>> calls{{"GetParamComis", {"0001"}}, {"GetVooProd", day},
                                                                  {"GetVooAtendidos", day}, {"GetVooDisp", day},
                                                                  {"GetVooSelec", day}};
        QStringList parts;
        for (const auto &[method, params] : calls) {
            QElapsedTimer each;
            each.start();
            for (int i = 0; i < 10; ++i)
                one.call(method, params);
            parts << QStringLiteral("%1 %2 ms (%3 rows)")
                         .arg(method)
                         .arg(each.nsecsElapsed() / 1e7, 0, 'f', 1)
                         .arg(QJsonDocument::fromJson(one.lastBody())["result"]["data"]["rows"].toArray().size());
        }
        out << "  per call: " << parts.join(", ") << "\n";
        out.flush();
    }

    // concurrent clients, each on its own connection and session
    std::vector<std::unique_ptr<Client>> many;
    for (int i = 0; i < clients; ++i) {
        many.push_back(std::make_unique<Client>(port));
        many.back()->login();
    }
    std::atomic<bool> go{false}, failed{false};
    std::vector<int> done(static_cast<size_t>(clients), 0);
    std::vector<std::thread> threads;
    const qint64 budgetMs = static_cast<qint64>(seconds * 1000);
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            QElapsedTimer own;
            own.start();
            while (own.elapsed() < budgetMs) {
                if (!refresh(*many[static_cast<size_t>(i)])) {
                    failed = true;
                    return;
                }
                ++done[static_cast<size_t>(i)];
            }
        });
    t.restart();
    go = true;
    for (auto &th : threads)
        th.join();
    const double elapsed = t.nsecsElapsed() / 1e9;
    int total = 0;
    for (int d : done)
        total += d;
    const int slowest = *std::min_element(done.begin(), done.end());
    out << QStringLiteral("refresh, %1 clients: %2 calls/s (slowest client %3 refreshes, fastest %4, in %5 s)%6\n")
               .arg(clients)
               .arg(total * 5 / elapsed, 0, 'f', 0)
               .arg(slowest)
               .arg(*std::max_element(done.begin(), done.end()))
               .arg(elapsed, 0, 'f', 1)
               .arg(failed ? QStringLiteral(" - some calls FAILED") : QString());
    out.flush();

    // batch calls of 100 legs, once the concurrent clients have let go of their workers
    many.clear();
    const QString now = QDateTime(kDay, QTime(5, 0)).toString("yyyy-MM-ddTHH:mm:ss");
    t.restart();
    const bool built = one.call("GeraPrevPax", {"0001", listOf(0, 100, false), "3", "", "", now, "", "9", "P", 0});
    const double prevPaxMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const bool generated = one.call("GeraPlanoVoo", {listOf(0, 100, true), "0001", "DEMO", false});
    const double planMs = t.nsecsElapsed() / 1e6;
    if (!built || !generated)
        out << "server: a batch call failed: " << one.lastBody() << "\n";
    out << QStringLiteral("GeraPrevPax, 100 legs:  %1 ms\n").arg(prevPaxMs, 0, 'f', 1);
    out << QStringLiteral("GeraPlanoVoo, 100 legs: %1 ms\n").arg(planMs, 0, 'f', 1);
    stop();
    return built && generated && !failed ? 0 : 1;
}
