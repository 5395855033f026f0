// kiv-bench refresh [--rounds N] [--legs N,...]: the screen's refresh (five reads in one
// request, packets loaded, lists rebuilt) against a real application server on loopback, for
// days of about 1,000, 5,000 and 20,000 legs with a tenth of the free legs selected
// (forecasts), against two floors run on SQLite's own interface on a connection set up as the
// server's: as filed, the thirteen statements of five separate calls plus five bare loopback
// round trips; as run, the statements a batched refresh executes plus one round trip. The bare
// calls (the batch without the screen, its answer not decoded) show the server's and the
// wire's share.
#include "bench/benchregistry.h"
#include "bench/stats.h"

#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/selection/flightlistbox.h"
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"
#include "framework/host/dispatcher.h"
#include "framework/net/netconnection.h"
#include "framework/protocol/jsonrpc.h"
#include "framework/protocol/wiredatetime.h"
#include "framework/recordset/clientdataset.h"
#include "framework/widgets/dateeditplus.h"

#include <httplib.h>

#include <QComboBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <sqlite3.h>

// Times one screen refresh in several forms and sets them side by side, so that the cost can be
// split between screen, server and database. For each day size a server is started and a share of
// the legs is given forecasts, before the form is opened in this same process. Each round then
// times the form's handler, the bare HTTP calls, the two database floors and a refresh answered
// from memory. The form's transport looks in a static map of held answers: while the map is empty
// calls go to the server, while it is filled they are replayed. The transport factory must
// therefore be in place before the module starts, and the map must be emptied after each replay.
KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();

namespace {

using kivbench::Sample;

const char *const kObject = "/Kiv21100.rdmGeraPlanVoo";

// Talks JSON-RPC to the server over one HTTP client, with answers checked as raw text so that
// their decoding stays out of the timing. The object remembers that batches were refused, so the
// same instance must serve the warm-up and the timed rounds.
class BareCalls {
public:
    BareCalls(int port, const QString &token) : m_http("127.0.0.1", port)
    {
        // A kept connection spares each call a new TCP connect, and no-delay stops small requests
        // from waiting to be merged with later ones; either wait would be counted as server time.
        m_http.set_keep_alive(true);
        m_http.set_tcp_nodelay(true);
        // Ten minutes, so that a slow answer for a very large day is measured instead of being cut
        // off as a failure.
        m_http.set_read_timeout(600, 0);
        m_headers = {{"Authorization", "Bearer " + token.toStdString()}};
    }

    // The answer's body as it came; a failure (an answer without a result) raises.
    QByteArray post(const char *method, const QJsonArray &params)
    {
        const QByteArray body = kiv::rpc::request(++m_id, QString::fromLatin1(method), params);
        auto res = m_http.Post(kObject, m_headers, body.constData(), size_t(body.size()), "application/json");
        if (!res || res->status != 200)
            throw kiv::Error(QStringLiteral("%1 did not answer").arg(QString::fromLatin1(method)));
        // The six characters compared are the opening of a successful answer, so success is known
        // without parsing. This relies on the server writing compact text with the id as the first
        // key.
        if (res->body.compare(0, 6, "{\"id\":") != 0) // a failure starts with "error"
            throw kiv::Error(QStringLiteral("%1 failed: %2")
                                 .arg(QString::fromLatin1(method), QString::fromStdString(res->body.substr(0, 300))));
        return QByteArray::fromStdString(res->body);
    }

    // Unlike post, this decodes the whole answer. It serves the preparation of the data and has no
    // place in a timed round.
    QJsonObject call(const char *method, const QJsonArray &params)
    {
        return QJsonDocument::fromJson(post(method, params)).object();
    }

    // The five calls of a refresh in one request, as the screen sends them, their answers checked
    // for a result but not decoded: decoding is the screen's share. A server that refuses
    // batches gets them one by one.
    void refresh(const QString &branch, const QDate &day)
    {
        // The two leading zeros are the date type and the order, the same places refreshAnswers
        // fills from its arguments. The day travels as its first moment.
        const QJsonArray dayArgs{0, 0, branch, kiv::rpc::toWire(day.startOfDay())};
        if (m_batchesRefused) {
            post("GetParamComis", {branch});
            for (const char *m : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
                post(m, dayArgs);
            return;
        }
        QList<kiv::rpc::Call> calls{{QStringLiteral("GetParamComis"), {branch}}};
        for (const char *m : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
            calls.append({QString::fromLatin1(m), dayArgs});
        // Five calls use up five ids. With m_id at 7 the batch is given 8 as its first id and m_id
        // moves on to 12, so the next single call takes 13.
        const QByteArray body = kiv::rpc::batchRequest(m_id + 1, calls);
        m_id += calls.size();
        auto res = m_http.Post(kObject, m_headers, body.constData(), size_t(body.size()), "application/json");
        if (!res || res->status != 200)
            throw kiv::Error(QStringLiteral("the refresh's batch did not answer"));
        // A batch is answered by a JSON array, so any other opening is taken as a refusal. The
        // flag is set before the method calls itself; the second entry then takes the one-by-one
        // branch, and the recursion ends after one step.
        if (res->body.compare(0, 1, "[") != 0) {
            m_batchesRefused = true;
            refresh(branch, day);
            return;
        }
        // One failed call fails the whole refresh. The search runs over the raw body, so no
        // parsing enters the timing.
        if (res->body.find("\"error\"") != std::string::npos)
            throw kiv::Error(
                QStringLiteral("the refresh's batch failed: %1").arg(QString::fromStdString(res->body.substr(0, 300))));
    }

    bool batchesRefused() const { return m_batchesRefused; }

    // The five answers' bodies, by method, for the screen's date type and order.
    QHash<QString, QByteArray> refreshAnswers(const QString &branch, const QDate &day, int dateType, int order)
    {
        // Date type and order come from the caller here, because a replay must give the form the
        // answers to the request it would really have sent.
        const QJsonArray dayArgs{dateType, order, branch, kiv::rpc::toWire(day.startOfDay())};
        QHash<QString, QByteArray> answers;
        // The calls go out singly even when the server takes batches: the replay needs each body
        // under its own method name, which one batch body would not give.
        answers.insert(QStringLiteral("GetParamComis"), post("GetParamComis", {branch}));
        for (const char *m : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
            answers.insert(QString::fromLatin1(m), post(m, dayArgs));
        return answers;
    }

    // A round trip that costs the server nothing.
    void ping() { m_http.Get("/health"); }

private:
    httplib::Client m_http;
    httplib::Headers m_headers;
    // The last id used; it is raised before each single request, so the first one carries 1.
    qint64 m_id = 0;
    bool m_batchesRefused = false;
};

// The screen's connection: HTTP, or, while answers are held for replay, each call answered
// with the body its method last got from the server. A replayed refresh is the screen's own
// share (decoding the answers, loading the record sets, filling the lists) without the server
// and the wire.
class ReplayableTransport final : public kiv::IRemoteTransport {
public:
    // The map is static because the transports are made by a factory, out of reach of the code
    // that measures. Filling or clearing it switches each transport of this class at once.
    static QHash<QString, QByteArray> &heldAnswers()
    {
        static QHash<QString, QByteArray> answers;
        return answers;
    }

    explicit ReplayableTransport(std::unique_ptr<kiv::IRemoteTransport> http) : m_http(std::move(http)) {}
    bool open(const QString &host, int port, QString *reason) override { return m_http->open(host, port, reason); }
    void close() override { m_http->close(); }
    void setSessionToken(const QString &token) override { m_http->setSessionToken(token); }
    kiv::RemoteResult call(const QString &object, const QString &method, const QJsonArray &params) override
    {
        // The lookup goes by method name alone, whatever the object. A method that is not held
        // still goes to the server, even while others are being replayed.
        const auto held = heldAnswers().constFind(method);
        if (held != heldAnswers().constEnd())
            return kiv::rpc::parseAnswer(*held);
        return m_http->call(object, method, params);
    }
    kiv::rpc::BatchAnswer callBatch(const QString &object, const QList<kiv::rpc::Call> &calls) override
    {
        // A batch is replayed whole or not at all: one held answer is enough to keep it from the
        // server. The map must therefore hold each method the screen puts in its batch, since one
        // without an entry is parsed from an empty body.
        if (heldAnswers().isEmpty())
            return m_http->callBatch(object, calls);
        kiv::rpc::BatchAnswer answer;
        // Results are added in the order of the calls, which is how a result is matched to its
        // call.
        for (const kiv::rpc::Call &c : calls)
            answer.results << kiv::rpc::parseAnswer(heldAnswers().value(c.method));
        return answer;
    }

private:
    std::unique_ptr<kiv::IRemoteTransport> m_http;
};

// The statements a refresh needs from the database, run on the engine's own interface: each
// prepared once, every value of every row read as text or number, on a connection set up as
// the server's are (mapped pages). As filed, the refresh's five calls check the branch five
// times, read the plans three times and the forecast keys twice; a batched refresh reads each
// once for all its calls, as the server's statements stand now.
class Floor {
public:
    // Chooses both the list of statements and the number of round trips to be added to a run.
    enum Reads { AsFiled, Batched };

    Floor(const QString &file, qint64 mappedBytes, const QString &branch, const QDate &day, Reads reads)
    {
        const bool filed = reads == AsFiled;
        roundTrips = filed ? 5 : 1;
        // Read-only, so the floor cannot change the file that the server has open at the same
        // time.
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw kiv::DatabaseError(QStringLiteral("the floor cannot open %1").arg(file));
        const QByteArray mapping = "PRAGMA mmap_size=" + QByteArray::number(mappedBytes);
        if (sqlite3_exec(m_db, mapping.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw kiv::DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // The day is a half-open range compared as text: for 5 March 2004 from "2004-03-05
        // 00:00:00" up to, but without, "2004-03-06 00:00:00". Year-first dates of fixed width
        // sort as text in time order.
        const QString from = day.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        const QString to = day.addDays(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
        // A LIKE pattern of seven places, one per weekday with Sunday first, where an underscore
        // matches any character. Qt numbers Monday 1 to Sunday 7, so the remainder by 7 puts
        // Sunday at place 0; a Wednesday (3) gives "___X___".
        QString weekday(7, QLatin1Char('_'));
        weekday[day.dayOfWeek() % 7] = QLatin1Char('X');
        const char *branchCheck = "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = ?";
        // The outer joins keep a plan that has no airline, leg or delivery row; its columns then
        // come back null.
        const char *plans =
            "SELECT P.CDCIA, C.SGCIA, P.NRVOO, P.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, T.HRDECOLVOO, "
            "T.HRPRODVOO, P.DTHRPLAVOOPV, P.IDSITABASPV, D.IDSITDEL, D.CDFILIAL FROM PLANOVOO P "
            "LEFT JOIN CIA C ON C.CDCIA = P.CDCIA LEFT JOIN TRECHOVOO T ON T.CDFILIAL = P.CDFILIAL "
            "AND T.CDCIA = P.CDCIA AND T.NRVOO = P.NRVOO AND T.CDTRECHO = P.CDTRECHO LEFT JOIN DELIVERY D "
            "ON D.CDFILIAL = P.CDFILIAL AND D.CDCIA = P.CDCIA AND D.NRVOO = P.NRVOO AND D.CDTRECHO = P.CDTRECHO "
            "AND D.DTHRPLAVOOPV = P.DTHRPLAVOOPV WHERE P.CDFILIAL = ? AND P.DTHRPLAVOOPV >= ? AND P.DTHRPLAVOOPV < ?";
        // A leg has one forecast row per class, so DISTINCT is what brings it down to one key: two
        // classes of one departure give two rows but one key.
        const char *forecastKeys = "SELECT DISTINCT CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT FROM PREVPAXTEMP "
                                   "WHERE CDFILIAL = ? AND DTHRPLAPPT >= ? AND DTHRPLAPPT < ?";
        // A null end date means that the leg's validity is still open, so it must pass the test
        // along with end dates on or after the day.
        const char *legs =
            "SELECT T.CDFILIAL, T.CDCIA, C.SGCIA, T.NRVOO, T.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, "
            "T.HRDECOLVOO, T.HRPRODVOO, T.DSDIASSEMANA, T.DTINIVIG, T.DTFIMVIG FROM TRECHOVOO T "
            "LEFT JOIN CIA C ON C.CDCIA = T.CDCIA WHERE T.CDFILIAL = ? AND T.DTINIVIG <= ? "
            "AND (T.DTFIMVIG IS NULL OR T.DTFIMVIG >= ?) AND UPPER(T.DSDIASSEMANA) LIKE ?";
        // The forecast rows are reduced to distinct legs before the join; otherwise a leg would
        // come back once for each of its classes.
        const char *legsWithForecast =
            "SELECT T.CDFILIAL, T.CDCIA, C.SGCIA, T.NRVOO, T.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, "
            "T.HRDECOLVOO, T.HRPRODVOO, T.DSDIASSEMANA, T.DTINIVIG, T.DTFIMVIG FROM (SELECT DISTINCT CDFILIAL, "
            "CDCIAPPT, NRVOOPPT, CDTRECHOPPT FROM PREVPAXTEMP WHERE CDFILIAL = ? AND DTHRPLAPPT >= ? "
            "AND DTHRPLAPPT < ?) P JOIN TRECHOVOO T ON T.CDFILIAL = P.CDFILIAL AND T.CDCIA = P.CDCIAPPT "
            "AND T.NRVOO = P.NRVOOPPT AND T.CDTRECHO = P.CDTRECHOPPT LEFT JOIN CIA C ON C.CDCIA = T.CDCIA "
            "WHERE T.CDFILIAL = ? AND T.DTINIVIG <= ? AND (T.DTFIMVIG IS NULL OR T.DTFIMVIG >= ?) "
            "AND UPPER(T.DSDIASSEMANA) LIKE ?";
        const char *parameters =
            "SELECT DTHRULTGERA, IDTPGERBREAK, IDINTKIVPCP, QTMINBREAK, QTMININTBD, CDGRUPOPALTDEL, DTBLOQDEL "
            "FROM PARAMCOMIS WHERE CDFILIAL = ?";
        // The filed list adds up to thirteen: five branch checks, one parameter read, three plan
        // reads, two key reads and the two leg queries. The batched list below has six.
        if (filed) {
            for (int i = 0; i < 5; ++i)
                add(branchCheck, {branch});
            add(parameters, {branch});
            for (int i = 0; i < 3; ++i)
                add(plans, {branch, from, to});
            for (int i = 0; i < 2; ++i)
                add(forecastKeys, {branch, from, to});
            add(legs, {branch, date, date, weekday});
            // Parameters are bound by position: the first three belong to the inner forecast
            // query, the last four to the outer leg query, so the branch appears twice.
            add(legsWithForecast, {branch, from, to, branch, date, date, weekday});
            return;
        }
        // A batch reads the airlines' signs once instead of joining them to every row, and
        // takes the selected legs from the day's legs with the forecast keys.
        add(branchCheck, {branch});
        add(parameters, {branch});
        add("SELECT CDCIA, SGCIA FROM CIA", {});
        add("SELECT P.CDCIA, P.NRVOO, P.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, T.HRDECOLVOO, T.HRPRODVOO, "
            "P.DTHRPLAVOOPV, P.IDSITABASPV, D.IDSITDEL, D.CDFILIAL FROM PLANOVOO P LEFT JOIN TRECHOVOO T "
            "ON T.CDFILIAL = P.CDFILIAL AND T.CDCIA = P.CDCIA AND T.NRVOO = P.NRVOO AND T.CDTRECHO = P.CDTRECHO "
            "LEFT JOIN DELIVERY D ON D.CDFILIAL = P.CDFILIAL AND D.CDCIA = P.CDCIA AND D.NRVOO = P.NRVOO "
            "AND D.CDTRECHO = P.CDTRECHO AND D.DTHRPLAVOOPV = P.DTHRPLAVOOPV "
            "WHERE P.CDFILIAL = ? AND P.DTHRPLAVOOPV >= ? AND P.DTHRPLAVOOPV < ?",
            {branch, from, to});
        add(forecastKeys, {branch, from, to});
        add("SELECT T.CDFILIAL, T.CDCIA, T.NRVOO, T.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, T.HRDECOLVOO, "
            "T.HRPRODVOO, T.DSDIASSEMANA, T.DTINIVIG, T.DTFIMVIG FROM TRECHOVOO T WHERE T.CDFILIAL = ? "
            "AND T.DTINIVIG <= ? AND (T.DTFIMVIG IS NULL OR T.DTFIMVIG >= ?) AND UPPER(T.DSDIASSEMANA) LIKE ?",
            {branch, date, date, weekday});
    }
    ~Floor()
    {
        // Statements go before the connection: sqlite3_close refuses to close while prepared
        // statements remain.
        for (Statement &s : m_statements)
            sqlite3_finalize(s.stmt);
        sqlite3_close(m_db);
    }
    // A copy would hold the same raw handles and release them a second time.
    Floor(const Floor &) = delete;
    Floor &operator=(const Floor &) = delete;

    int count() const { return int(m_statements.size()); }
    // Read by the caller, which adds this many pings to each timed run; run itself never touches
    // the network.
    int roundTrips = 5;

    // Rows read by one run.
    qint64 run()
    {
        qint64 rows = 0;
        for (Statement &s : m_statements) {
            // A statement that has been stepped must be reset before it takes new bindings, and
            // the reset is also what lets the prepared statement run again.
            sqlite3_reset(s.stmt);
            // SQLite counts parameters from 1. SQLITE_STATIC means the bytes are not copied, which
            // holds because the statement's own params keep them unchanged while it is stepped.
            for (int i = 0; i < int(s.params.size()); ++i)
                sqlite3_bind_text(s.stmt, i + 1, s.params[size_t(i)].constData(), int(s.params[size_t(i)].size()),
                                  SQLITE_STATIC);
            const int columns = sqlite3_column_count(s.stmt);
            while (sqlite3_step(s.stmt) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    // Text is fetched along with its length, other values as integers, with null
                    // read as 0. Adding them to a member gives each read a use, so the cost of
                    // fetching values stays in the measurement.
                    if (sqlite3_column_type(s.stmt, c) == SQLITE_TEXT)
                        m_sink += sqlite3_column_bytes(s.stmt, c) + (sqlite3_column_text(s.stmt, c) != nullptr);
                    else
                        m_sink += sqlite3_column_int(s.stmt, c);
                }
                ++rows;
            }
        }
        return rows;
    }

private:
    struct Statement {
        sqlite3_stmt *stmt = nullptr;
        std::vector<QByteArray> params;
    };
    void add(const char *sql, const QStringList &params)
    {
        Statement s;
        // Prepared in the constructor, so a timed run pays for binding and stepping but not for
        // parsing or planning the SQL.
        if (sqlite3_prepare_v2(m_db, sql, -1, &s.stmt, nullptr) != SQLITE_OK)
            throw kiv::DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        for (const QString &p : params)
            s.params.push_back(p.toUtf8());
        m_statements.push_back(std::move(s));
    }

    sqlite3 *m_db = nullptr;
    std::vector<Statement> m_statements;
    // Only gathers what run reads; the sum is not reported.
    qint64 m_sink = 0;
};

// A tenth of the day's free legs gets a forecast of two classes, as a selection leaves them.
int selectShare(kiv::SqlExec &sql, BareCalls &calls, const QString &branch, const QDate &day)
{
    // The free legs are asked of the server itself, so the forecasts inserted match legs that it
    // really offers. The server must be up, and this must come before the form first loads its
    // lists.
    const QJsonObject answer = calls.call("GetVooDisp", {0, 0, branch, kiv::rpc::toWire(day.startOfDay())});
    // A missing level in the answer yields an empty array, in which case nothing is selected and
    // the result is 0.
    const QJsonArray rows = answer.value("result").toObject().value("data").toObject().value("rows").toArray();
    const kiv::SqlRows classes =
        sql.select(QStringLiteral("SELECT CDCLASSE, ORDEM FROM CLASSE ORDER BY CDCLASSE"), {}, 2);
    int selected = 0;
    // One transaction for all rows; otherwise SQLite would commit each insert by itself, which is
    // slow for thousands of rows.
    sql.connection().beginTransaction();
    // Every tenth leg starting with the first: 95 free legs give indexes 0, 10 up to 90, so ten
    // legs are selected, with twenty rows when there are two classes.
    for (int i = 0; i < rows.size(); i += 10) {
        // SGCIA, CDCIA, NRVOO, CDTRECHO, ..., DTDECOLVOO
        const QJsonArray r = rows.at(i).toArray();
        const QDateTime takeOff = kiv::rpc::dateTimeFromWire(r.at(10).toString());
        for (const QVariantList &c : classes.rows)
            sql.exec(QStringLiteral("INSERT INTO PREVPAXTEMP (CDFILIAL, CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, "
                                    "CDCLASSEPPT, ORDEM, QTTOTPAXATPPT, QTPAXSBYPPT, IDTPPREVPPT, DTHRGERAPPT) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {branch, r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), takeOff, c.at(0), c.at(1), 80,
                      2, "1", takeOff.addDays(-1)});
        ++selected;
    }
    sql.connection().commit();
    return selected;
}

// Measures one day size from a fresh server to the printed figures. Returns 1 if the server did
// not start or the form's host collected errors, otherwise 0.
int measure(QTextStream &out, int legsPerDay, int rounds)
{
    // the demo spreads its legs over five branches; the busiest gets about a fifth
    kivtest::LiveServer server(
        {QStringLiteral("--flights"), QString::number(legsPerDay * 5), QStringLiteral("--days"), QStringLiteral("1")});
    if (!server.ok()) {
        out << "refresh: " << server.error() << '\n';
        return 1;
    }
    const QString token = server.login();
    auto db = kiv::TDMDBGeral::open(server.databasePath());
    // The shared instance is a plain pointer to an object owned by this function, so it has to be
    // cleared again before the function returns.
    kiv::TDMDBGeral::setInstance(db.get());
    kiv::SqlExec sql(db.get());
    const kiv::SqlRows busiest = sql.select(
        QStringLiteral("SELECT CDFILIAL, COUNT(*) AS N FROM TRECHOVOO GROUP BY CDFILIAL ORDER BY N DESC"), {}, 1);
    const QString branch = busiest.value(0, QStringLiteral("CDFILIAL")).toString();
    // Taken once, so that selection, form, bare calls and floors all work on the same day even if
    // midnight passes meanwhile.
    const QDate day = QDate::currentDate();
    BareCalls calls(server.port(), token);
    selectShare(sql, calls, branch, day);

    // Set before the module starts, so that the form's connections get the replayable transport.
    // The token is captured by value because the factory may be called at any later time.
    kiv::TNetConnection::setTransportFactory(
        [token] { return std::make_unique<ReplayableTransport>(kiv::makeHttpTransport(token)); });
    kivtest::ScriptedHost host;
    host.currentUser.filial = branch;
    host.currentUser.webPort = server.port();
    host.currentUser.sessionToken = token;
    Initialize();
    IniProc(nullptr);
    // Read only after the module's start, which is what creates the form.
    auto *form = frmGeraPlanVoo;
    form->findChild<kiv::TDateEditPlus *>(QStringLiteral("depProxData"))->SetDate(day);
    kiv::invokeHandler(form, "panFiltroExit"); // warm-up, and the branch validated
    kiv::invokeHandler(form, "sbtVerificarClick");
    // The bare calls get their untimed run too. If the server refuses batches it is found out
    // here, so no timed round pays for the failed attempt.
    calls.refresh(branch, day);

    const auto combo = [form](const char *name) {
        return form->findChild<QComboBox *>(QLatin1String(name))->currentIndex();
    };
    // Fetched after the forecasts are stored and with the form's own combo settings, so the replay
    // fills the lists with the same data as a real refresh.
    const QHash<QString, QByteArray> answers =
        calls.refreshAnswers(branch, day, combo("cbbTipoData"), combo("cbbOrdena"));

    // The mapping size in force on the database connection opened above is handed to both floors,
    // so that they read pages in the same way.
    const qint64 mapped = sql.scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong();
    Floor filed(server.databasePath(), mapped, branch, day, Floor::AsFiled);
    Floor batched(server.databasePath(), mapped, branch, day, Floor::Batched);
    // Untimed first runs, so that pages read for the first time do not weigh on round one.
    filed.run();
    batched.run();
    Sample screen, bare, filedMs, batchedMs, replayed;
    qint64 filedRows = 0, batchedRows = 0;
    // The pings lie inside the timed block, so a floor is its statements plus its round trips.
    // With a single run the median is simply that run's time.
    const auto floorRound = [&](Floor &floor, qint64 *rows) {
        return kivbench::timeRounds(1,
                                    [&] {
                                        *rows = floor.run();
                                        for (int k = 0; k < floor.roundTrips; ++k)
                                            calls.ping();
                                    })
            .median();
    };
    // The kinds of refresh take turns within each round instead of running in blocks, so a slow
    // spell of the machine falls on all of them and the ratios stay comparable.
    for (int i = 0; i < rounds; ++i) {
        screen.add(kivbench::timeRounds(1, [&] { kiv::invokeHandler(form, "sbtVerificarClick"); }).median());
        bare.add(kivbench::timeRounds(1, [&] { calls.refresh(branch, day); }).median());
        filedMs.add(floorRound(filed, &filedRows));
        batchedMs.add(floorRound(batched, &batchedRows));
        // From here the form's calls are answered from memory. The map must be cleared before the
        // next round, or the refresh timed first there would not reach the server.
        ReplayableTransport::heldAnswers() = answers;
        replayed.add(kivbench::timeRounds(1, [&] { kiv::invokeHandler(form, "sbtVerificarClick"); }).median());
        ReplayableTransport::heldAnswers().clear();
    }
    const auto list = [form](const char *name) {
        return form->findChild<kiv21100::TFlightListBox *>(QLatin1String(name));
    };
    // The counts come from the form after the last replay, so they describe the lists as the timed
    // refreshes filled them.
    const int free = list("lstDisp")->count(), selected = list("lstSelec")->count();
    const int planned = form->findChild<kiv::TClientDataSet *>(QStringLiteral("cdsVooProd"))->RecordCount();
    out << QStringLiteral("%1 legs (branch %2: %3 free, %4 selected, %5 planned)\n")
               .arg(free + selected + planned)
               .arg(branch)
               .arg(free)
               .arg(selected)
               .arg(planned);
    const auto ratios = [&](const Sample &sample) {
        return QStringLiteral("%1 the floor as filed, %2 as run")
            .arg(kivbench::ratioText(sample.median(), filedMs.median()),
                 kivbench::ratioText(sample.median(), batchedMs.median()));
    };
    out << QStringLiteral("  refresh      %1 %2\n").arg(screen.text() + " ms", -28).arg(ratios(screen));
    // The screen side is given here as the difference of two medians, 50 ms less 30 ms being 20
    // ms; the next line gives it as measured directly by the replay.
    out << QStringLiteral("  bare calls   %1 %2 (screen side %3 ms%4)\n")
               .arg(bare.text() + " ms", -28)
               .arg(ratios(bare))
               .arg(screen.median() - bare.median(), 0, 'f', 1)
               .arg(calls.batchesRefused() ? QStringLiteral("; the server refused batches") : QString());
    out << QStringLiteral("  screen side  %1 %2 (the five answers replayed: decoded, loaded, listed)\n")
               .arg(replayed.text() + " ms", -28)
               .arg(ratios(replayed));
    out << QStringLiteral("  floor, filed %1 (%2 statements, %3 rows, and %4 round trips)\n")
               .arg(filedMs.text() + " ms", -28)
               .arg(filed.count())
               .arg(filedRows)
               .arg(filed.roundTrips);
    out << QStringLiteral("  floor, run   %1 (%2 statements, %3 rows, and %4 round trip: a batched refresh)\n")
               .arg(batchedMs.text() + " ms", -28)
               .arg(batched.count())
               .arg(batchedRows)
               .arg(batched.roundTrips);
    if (!host.errors().isEmpty())
        out << "errors: " << host.errors().join(QStringLiteral("; ")) << '\n';
    // The form goes first, while the transport factory and the database instance it worked with
    // are still in place.
    delete form;
    kiv::TNetConnection::setTransportFactory({});
    kiv::TDMDBGeral::setInstance(nullptr);
    // The figures are printed even when the host collected errors, and the exit code tells that
    // they should not be relied on.
    return host.errors().isEmpty() ? 0 : 1;
}

} // namespace

KIV_BENCH_OPTIONS(refresh, "The screen's refresh against a real application server on loopback.")
{
    cl.add(QStringLiteral("rounds"), QStringLiteral("Refreshes per day size; the median is shown."),
           QStringLiteral("N"), QStringLiteral("15"));
    cl.add(QStringLiteral("legs"), QStringLiteral("Legs of the branch's day, per measurement, separated by commas."),
           QStringLiteral("N,..."), QStringLiteral("1000,5000,20000"));
}

KIV_BENCH(refresh)
{
    QTextStream out(stdout);
    kiv::wire::keepSystemZone(); // as the shell does
    const int rounds = args.intValue(QStringLiteral("rounds"), 1, 100000);
    const QList<int> sizes = kivbench::sizeList(args.value(QStringLiteral("legs")));
    // An empty list stands for text that holds no usable sizes, so the run is refused before any
    // server is started.
    if (sizes.isEmpty())
        args.refuse(QStringLiteral("--legs takes positive whole numbers separated by commas."));
    out << "kiv-bench refresh: " << rounds << " rounds each; median (10th-90th percentile)\n";
    int rc = 0;
    for (int legs : sizes) {
        try {
            // Results are joined by OR, so one failed size keeps the exit code non-zero even if
            // later sizes succeed.
            rc |= measure(out, legs, rounds);
        } catch (const kiv::Error &e) {
            // Caught per size: an error ends that measurement only, and the remaining sizes still
            // run.
            out << "refresh: " << e.text() << '\n';
            rc = 1;
        }
        // A large day can take long, so each size's figures are shown as soon as they are known.
        out.flush();
    }
    return rc;
}
