// kiv-bench server [--legs N] [--clients C] [--seconds S] [--think MS] [--workers W]
// [--write-rounds R] [--write-legs LIST] [--refresh-as LIST] [--phases LIST]: the
// application server on loopback over a day of N legs (default 1,000).
//  - Refused logins of a known and of unknown operator codes, against each other.
//  - Refresh throughput (the screen's five calls GetParamComis, GetVooProd, GetVooAtendidos,
//    GetVooDisp, GetVooSelec, in one batch as the screen sends them; --refresh-as calls sends
//    them one by one, batch,calls both and their ratios), after an unprinted phase that gives every worker of the
//    server its connection and statements: one client, then C concurrent clients (default 16), each phase on
//    connections of its own that are closed before the next one starts; the same with a pause of MS milliseconds
//    (default 100) between a client's refreshes. Each phase prints refreshes per second, the ratio to one client, the
//    refresh time (median, 99th percentile, slowest) and the cores the server used.
//  - The writes GeraPrevPax and GeraPlanoVoo for each size of LIST (default 100 and 1,000 legs),
//    R rounds (default 15; half as many of more than 100 legs), against inserting the same rows
//    with prepared multi-row inserts in one transaction on the engine: the call's time, the
//    bare inserts' and their ratio round by round, each as the median and the 10th and 90th
//    percentiles; then what the method must do besides, which the bare inserts cannot (its
//    locks, the reads its checks need, the drop of the forecasts it replaces), run apart
//    through the server's own statements, and the call against both together.
//  - Generation throughput: one client, then C clients, each selecting and generating one leg
//    of its own at a time.
// --phases names the parts to run (logins, refresh, generation, writes; all by default).
// --workers is passed on to kiv-appserver (its default otherwise); --db serves another
// database (a Firebird or PostgreSQL target, emptied and filled first) instead of SQLite files.
#include "bench/benchregistry.h"
#include "bench/rpcclient.h"
#include "bench/stats.h"

#include "appserver/flightlist.h"
#include "appserver/legchecks.h"
#include "appserver/planstore.h"

#include "framework/core/kiverror.h"
#include "framework/core/password.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"
#include "framework/database/sqlitefunctions.h"
#include "framework/database/sqlvalues.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using kivbench::Sample;

// A client of the server on loopback.
class Client : public kivbench::RpcClient {
public:
    explicit Client(int port) : RpcClient(QStringLiteral("127.0.0.1"), port) {}
};

const QDate kDay(2030, 6, 14);

QString flightNumber(int i) { return QString::number(1000 + i); }
QString airline(int i) { return QStringLiteral("%1").arg(i % 10 + 1, 4, 10, QLatin1Char('0')); }
QTime takeOffTime(int i) { return QTime(0, 0).addSecs((i * 7919 % 1440) * 60); }

// The engine's statistics of the filled tables, as an operator brings them up to date after a
// load: the planner of a database server otherwise plans the reads for the empty tables the
// schema made (PostgreSQL until its background analysis comes by, Firebird until the indexes'
// selectivity is computed again).
void refreshStatistics(kiv::TDMDBGeral &db)
{
    QStringList statements;
    if (db.dialect() == kiv::Dialect::Firebird) {
        for (const QVariantList &index :
             kiv::SqlExec(&db)
                 .select(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) AS NAME FROM RDB$INDICES "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
                 .rows)
            statements << QStringLiteral("SET STATISTICS INDEX %1").arg(index.at(0).toString());
    } else if (db.dialect() == kiv::Dialect::PostgreSQL) {
        statements << QStringLiteral(
            "ANALYZE FILIAL, PARAMCOMIS, OPERADOR, ACESSOMODULO, EQUIPAMENTO, CLASSE, CIA, "
            "EQUIPCIA, CONFIGEQUI, CICLOFREQ, TRECHOVOO, VOO, PLANOVOO, DELIVERY, PREVPAXTEMP");
    } else {
        statements << QStringLiteral("ANALYZE");
    }
    for (const QString &statement : statements) {
        QSqlQuery q(db.database());
        if (!q.exec(statement)) // not prepared: PostgreSQL does not prepare ANALYZE
            throw kiv::DatabaseError(q.lastError().text());
    }
}

// A branch flying `legs` daily legs of ten airlines; a tenth of the day planned (half of those
// served) and a tenth selected.
void fillDatabase(const QString &file, int legs)
{
    auto db = kiv::TDMDBGeral::open(file);
    if (kiv::SchemaInstaller::isInstalled(*db))
        kiv::SchemaInstaller::drop(*db); // a server database of an earlier run
    kiv::SchemaInstaller::install(*db);
    kiv::SqlExec sql(db.get());
    db->beginTransaction();
    sql.exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {"0001", "Filial de Carga"});
    sql.exec("INSERT INTO PARAMCOMIS (CDFILIAL, IDTPGERBREAK, IDINTKIVPCP) VALUES (?, ?, ?)", {"0001", "1", "1"});
    sql.exec("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (?, ?, ?)",
             {"DEMO", "Operador de Demonstração", kiv::hashPassword(QStringLiteral("demo"))});
    sql.exec("INSERT INTO ACESSOMODULO (CDOPERADOR, CDMODULO) VALUES (?, ?)", {"DEMO", "KIV21100"});
    sql.exec("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES (?, ?, ?)", {"E1", "A320", "Airbus A320"});
    sql.exec("INSERT INTO CLASSE (CDCLASSE, SGCLASSE, ORDEM) VALUES (?, ?, ?)", {"C", "C", "1"});
    sql.exec("INSERT INTO CLASSE (CDCLASSE, SGCLASSE, ORDEM) VALUES (?, ?, ?)", {"Y", "Y", "2"});
    for (int a = 0; a < 10; ++a) {
        const QString cia = airline(a);
        sql.exec("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)", {cia, QStringLiteral("C%1").arg(a), cia});
        sql.exec("INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, ?, ?)", {"0001", cia, "E1"});
        sql.exec("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, QTPAXEQUI, QTPAXSBYEQUI) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {"0001", cia, "Y", "E1", 150, 6});
        sql.exec("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, QTPAXEQUI, QTPAXSBYEQUI) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {"0001", cia, "C", "E1", 12, 0});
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
                         "VALUES (?, ?, ?, ?, ?, ?)",
                         {"0001", airline(i), flightNumber(i), "01", takeOff, "1"});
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
    refreshStatistics(*db);
}

// How a client sends a refresh: the five calls in one batch, as the screen does, or one by one.
enum class RefreshForm { Batch, Calls };

// The five calls of one refresh of the screen.
bool refresh(Client &c, RefreshForm form = RefreshForm::Batch)
{
    return form == RefreshForm::Batch ? c.refreshInOneBatch(QStringLiteral("0001"), kDay)
                                      : c.refresh(QStringLiteral("0001"), kDay);
}

// The free legs from..from+count (neither planned nor selected), as the screen lists them,
// taking off on kDay + days.
QString listOf(int from, int count, bool withBranch, int days = 0)
{
    QString text;
    const QChar sep(0x00F8);
    for (int i = from, n = 0; n < count; ++i) {
        if (i % 10 == 1 || i % 10 == 2)
            continue;
        text += (withBranch ? QStringLiteral("0001") + sep : QString()) + airline(i) + sep + flightNumber(i) + sep
                + "01" + sep + QDateTime(kDay.addDays(days), takeOffTime(i)).toString("dd/MM/yyyy HH:mm:ss") + "\r\n";
        ++n;
    }
    return text;
}

// kiv-appserver as a child process on a free port.
class ServerProcess {
public:
    ServerProcess(const QString &file, int workers)
    {
        QStringList args{"--db", file, "--listen", "127.0.0.1:0"};
        if (workers > 0)
            args << "--workers" << QString::number(workers);
        // The server logs a line per request: into a file, so that no pipe fills and stalls it.
        m_process.setStandardErrorFile(m_logDir.filePath(QStringLiteral("server.log")));
        m_process.start(QCoreApplication::applicationDirPath() + "/kiv-appserver", args);
        QByteArray banner;
        QElapsedTimer waited;
        waited.start();
        while (m_port == 0 && waited.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForFinished(50);
            QFile log(m_logDir.filePath(QStringLiteral("server.log")));
            if (log.open(QIODevice::ReadOnly))
                banner = log.read(4096);
            const QRegularExpressionMatch m =
                QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLocal8Bit(banner));
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
            else
                QThread::msleep(20);
        }
        if (m_port == 0 || !httplib::Client("127.0.0.1", m_port).Get("/health"))
            throw kiv::Error(QStringLiteral("kiv-appserver did not start: %1 %2")
                                 .arg(m_process.errorString(), QString::fromLocal8Bit(banner)));
    }
    ~ServerProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    int port() const { return m_port; }
    // Seconds of processor time the server has used so far.
    double cpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return f.size() > 12 ? (f.at(11).toDouble() + f.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK)) : 0;
    }

private:
    QTemporaryDir m_logDir;
    QProcess m_process;
    int m_port = 0;
};

struct PhaseResult {
    double refreshesPerSecond = 0;
    Sample refreshMs;
    double cores = 0;
    bool failed = false;
};

// `clients` clients, each on its own connection and session, refreshing for `seconds` with a
// pause of thinkMs between refreshes. The connections close when the phase ends.
PhaseResult runPhase(ServerProcess &server, int clients, double seconds, int thinkMs,
                     RefreshForm form = RefreshForm::Batch)
{
    std::vector<std::unique_ptr<Client>> many;
    for (int i = 0; i < clients; ++i) {
        many.push_back(std::make_unique<Client>(server.port()));
        if (!many.back()->login())
            throw kiv::Error(QStringLiteral("a client could not log in"));
        refresh(*many.back(), form); // its connection and the worker's statements warm
    }
    std::atomic<bool> go{false}, failed{false};
    std::vector<int> done(size_t(clients), 0);
    std::vector<Sample> times = std::vector<Sample>(size_t(clients));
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
                QElapsedTimer one;
                one.start();
                if (!refresh(*many[size_t(i)], form)) {
                    failed = true;
                    return;
                }
                times[size_t(i)].add(double(one.nsecsElapsed()) / 1e6);
                ++done[size_t(i)];
                if (thinkMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(thinkMs));
            }
        });
    const double cpuBefore = server.cpuSeconds();
    QElapsedTimer t;
    t.start();
    go = true;
    for (auto &th : threads)
        th.join();
    const double elapsed = double(t.nsecsElapsed()) / 1e9;
    PhaseResult r;
    r.cores = (server.cpuSeconds() - cpuBefore) / elapsed;
    int total = 0;
    for (size_t i = 0; i < done.size(); ++i) {
        total += done[i];
        for (double v : times[i].values)
            r.refreshMs.add(v);
    }
    r.refreshesPerSecond = total / elapsed;
    r.failed = failed;
    return r;
}

// `clients` workstations at once, each selecting one leg of its own (GeraPrevPax) and
// generating its plan (GeraPlanoVoo), over and over for `seconds`, day after day from
// kDay + firstDay.
void generationPhase(QTextStream &out, ServerProcess &server, int clients, int legs, double seconds, int firstDay)
{
    std::vector<std::unique_ptr<Client>> many;
    for (int i = 0; i < clients; ++i) {
        many.push_back(std::make_unique<Client>(server.port()));
        if (!many.back()->login())
            throw kiv::Error(QStringLiteral("a client could not log in"));
    }
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<int> done(size_t(clients), 0);
    std::vector<Sample> times = std::vector<Sample>(size_t(clients));
    std::vector<std::thread> threads;
    threads.reserve(size_t(clients));
    const int slice = legs / clients;
    const QString now = QDateTime(kDay, QTime(5, 0)).toString("yyyy-MM-ddTHH:mm:ss");
    const QChar sep(0x00F8);
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            while (!go.load())
                std::this_thread::yield();
            QElapsedTimer own;
            own.start();
            for (int n = 0; own.elapsed() < qint64(seconds * 1000); ++n) {
                const int leg = c * slice + n % slice;
                const QString line =
                    airline(leg) + sep + flightNumber(leg) + sep + "01" + sep
                    + QDateTime(kDay.addDays(firstDay + n / slice), takeOffTime(leg)).toString("dd/MM/yyyy HH:mm:ss")
                    + "\r\n";
                QElapsedTimer one;
                one.start();
                Client &client = *many[size_t(c)];
                if (!client.call("GeraPrevPax", {"0001", line, "3", "", "", now, "", "9", "P", 0})
                    || !client.call("GeraPlanoVoo", {QStringLiteral("0001") + sep + line, "0001", "DEMO", false}))
                    ++failed;
                times[size_t(c)].add(double(one.nsecsElapsed()) / 1e6);
                ++done[size_t(c)];
            }
        });
    QElapsedTimer t;
    t.start();
    go = true;
    for (auto &th : threads)
        th.join();
    const double elapsed = double(t.nsecsElapsed()) / 1e9;
    int total = 0;
    Sample all;
    for (size_t i = 0; i < done.size(); ++i) {
        total += done[i];
        for (double v : times[i].values)
            all.add(v);
    }
    out << QStringLiteral(
               "  %1 clients selecting and generating one leg each time: %2 legs/s, p50 %3 ms, p99 %4 ms%5\n")
               .arg(clients)
               .arg(total / elapsed, 0, 'f', 1)
               .arg(all.median(), 0, 'f', 1)
               .arg(all.at(0.99), 0, 'f', 1)
               .arg(failed ? QStringLiteral(" - %1 legs FAILED").arg(failed.load()) : QString());
    out.flush();
}

void printPhase(QTextStream &out, const QString &name, const PhaseResult &r, const PhaseResult &base)
{
    out << QStringLiteral("  %1 %2 refreshes/s  %3 one client   refresh p50 %4 ms, p99 %5 ms (%6 p50), "
                          "slowest %7 ms; server %8 cores%9\n")
               .arg(name, -22)
               .arg(r.refreshesPerSecond, 7, 'f', 1)
               .arg(kivbench::ratioText(r.refreshesPerSecond, base.refreshesPerSecond), 7)
               .arg(r.refreshMs.median(), 0, 'f', 1)
               .arg(r.refreshMs.at(0.99), 0, 'f', 1)
               .arg(kivbench::ratioText(r.refreshMs.at(0.99), r.refreshMs.median()))
               .arg(r.refreshMs.max(), 0, 'f', 1)
               .arg(r.cores, 0, 'f', 1)
               .arg(r.failed ? QStringLiteral(" - some calls FAILED") : QString());
    out.flush();
}

// The rows a call wrote to a table: every round writes on a day of its own, so they are the
// branch's rows whose moment column falls on that day. They are taken out again, so that the
// bare engine can put them back.
struct DayRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

DayRows takeDay(kiv::SqlExec &sql, const QString &table, const QString &momentColumn, const QDate &day)
{
    const QString where = QStringLiteral(" WHERE CDFILIAL = ? AND %1 >= ? AND %1 < ?").arg(momentColumn);
    const QVariantList range{QStringLiteral("0001"), day.startOfDay(), day.addDays(1).startOfDay()};
    const kiv::SqlRows rows = sql.select(QStringLiteral("SELECT * FROM ") + table + where, range);
    if (rows.isEmpty())
        throw kiv::Error(QStringLiteral("the call wrote no row of %1 on %2").arg(table, day.toString(Qt::ISODate)));
    sql.exec(QStringLiteral("DELETE FROM ") + table + where, range);
    return {table, rows.columns, rows.rows};
}

// The rows of each table in batches of up to `most` rows, the last batch of its own size.
struct Batches {
    const DayRows *table;
    QList<int> sizes;
};

std::vector<Batches> batchesOf(const QList<DayRows> &tables, int most)
{
    std::vector<Batches> out;
    for (const DayRows &t : tables) {
        Batches b{&t, {}};
        for (int from = 0; from < t.rows.size(); from += most)
            b.sizes << std::min(most, int(t.rows.size()) - from);
        out.push_back(b);
    }
    return out;
}

// On SQLite, straight through the engine's interface on the connection's handle: statements
// prepared before the clock starts, texts bound from UTF-8 made beforehand.
double sqliteBareInserts(kiv::TDMDBGeral &db, const QList<DayRows> &tables)
{
    sqlite3 *handle = kiv::sqliteHandle(db.database());
    // The server copies the log back into the file on a thread of its own, for every commit
    // made on the file: these commits leave it to that thread too, as the server's calls do,
    // with the page cache of the server's connections.
    sqlite3_wal_autocheckpoint(handle, 0);
    sqlite3_exec(handle, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
    struct Value {
        int type; // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT or SQLITE_TEXT
        qint64 integer = 0;
        double real = 0;
        QByteArray text;
    };
    struct Batch {
        sqlite3_stmt *insert;
        std::vector<Value> values;
    };
    std::map<std::pair<QString, int>, sqlite3_stmt *> inserts;
    std::vector<Batch> batches;
    for (const Batches &b : batchesOf(tables, kiv::insertRowsAtOnce(kiv::Dialect::SQLite))) {
        int from = 0;
        for (int n : b.sizes) {
            sqlite3_stmt *&insert = inserts[{b.table->table, n}];
            if (!insert) {
                const QByteArray text =
                    kiv::insertRowsText(kiv::Dialect::SQLite, b.table->table, b.table->columns, n).toUtf8();
                if (sqlite3_prepare_v2(handle, text.constData(), -1, &insert, nullptr) != SQLITE_OK)
                    throw kiv::DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
            }
            Batch batch{insert, {}};
            for (int i = from; i < from + n; ++i)
                for (const QVariant &v : b.table->rows.at(i)) {
                    const QVariant e = kiv::toEngine(kiv::Dialect::SQLite, v);
                    if (e.isNull())
                        batch.values.push_back({SQLITE_NULL, 0, 0, {}});
                    else if (e.typeId() == QMetaType::Int || e.typeId() == QMetaType::LongLong)
                        batch.values.push_back({SQLITE_INTEGER, e.toLongLong(), 0, {}});
                    else if (e.typeId() == QMetaType::Double)
                        batch.values.push_back({SQLITE_FLOAT, 0, e.toDouble(), {}});
                    else
                        batch.values.push_back({SQLITE_TEXT, 0, 0, e.toString().toUtf8()});
                }
            batches.push_back(std::move(batch));
            from += n;
        }
    }
    QElapsedTimer timer;
    timer.start();
    for (const Batch &b : batches) {
        for (int i = 0; i < int(b.values.size()); ++i) {
            const Value &v = b.values[size_t(i)];
            switch (v.type) {
            case SQLITE_NULL: sqlite3_bind_null(b.insert, i + 1); break;
            case SQLITE_INTEGER: sqlite3_bind_int64(b.insert, i + 1, v.integer); break;
            case SQLITE_FLOAT: sqlite3_bind_double(b.insert, i + 1, v.real); break;
            default: sqlite3_bind_text(b.insert, i + 1, v.text.constData(), int(v.text.size()), SQLITE_STATIC);
            }
        }
        const int rc = sqlite3_step(b.insert);
        sqlite3_reset(b.insert);
        if (rc != SQLITE_DONE)
            throw kiv::DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    db.commit();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    for (const auto &[key, insert] : inserts)
        sqlite3_finalize(insert);
    return ms;
}

// Puts rows back as a program of its own that knows them would: in one transaction, each
// table's rows through prepared inserts of as many rows as the server puts in one (on Firebird,
// whose INSERT takes one row, a block of inserts), the last batch of its own size, the values
// already in the engine's form. The
// statements are prepared before the clock starts, as a server keeps them; the milliseconds
// the inserts and the commit took.
double bareInserts(kiv::TDMDBGeral &db, const QList<DayRows> &tables)
{
    // Firebird's driver gives a statement prepared outside a transaction one of its own, where
    // the plan another statement inserted is not there for its classes' foreign key: the
    // inserts are prepared inside the transaction.
    db.beginTransaction();
    const kiv::Dialect dialect = db.dialect();
    if (dialect == kiv::Dialect::SQLite)
        return sqliteBareInserts(db, tables);
    struct Batch {
        QSqlQuery *insert;
        QVariantList values;
    };
    std::map<std::pair<QString, int>, std::unique_ptr<QSqlQuery>> inserts;
    std::vector<Batch> batches;
    for (const Batches &b : batchesOf(tables, kiv::insertRowsAtOnce(dialect))) {
        int from = 0;
        for (int n : b.sizes) {
            std::unique_ptr<QSqlQuery> &insert = inserts[{b.table->table, n}];
            if (!insert) {
                insert = std::make_unique<QSqlQuery>(db.database());
                if (!insert->prepare(kiv::insertRowsText(dialect, b.table->table, b.table->columns, n)))
                    throw kiv::DatabaseError(insert->lastError().text());
            }
            Batch batch{insert.get(), {}};
            for (int i = from; i < from + n; ++i)
                for (const QVariant &v : b.table->rows.at(i))
                    batch.values << kiv::toEngine(dialect, v);
            batches.push_back(std::move(batch));
            from += n;
        }
    }
    QElapsedTimer timer;
    timer.start();
    for (const Batch &b : batches) {
        for (int i = 0; i < b.values.size(); ++i)
            b.insert->bindValue(i, b.values.at(i));
        if (!b.insert->exec())
            throw kiv::DatabaseError(b.insert->lastError().text());
    }
    db.commit();
    return double(timer.nsecsElapsed()) / 1e6;
}

// What a method must do besides inserting its rows, which the bare inserts cannot: its locks
// on the listed legs, the reads of the facts its checks need and the drop of the forecasts it
// replaces, through the server's own statements, on a connection of their own (made stale by
// the other connections' writes, as a worker's is) in a transaction rolled back afterwards.
// The milliseconds they took.
double methodsOwnWork(kiv::TDMDBGeral &db, const QString &list, bool plans)
{
    using namespace kiv::appserver;
    const QString branch = QStringLiteral("0001");
    const QVector<ListedLeg> listed = plans ? parseBranchList(list) : parseForecastList(list, branch);
    const QVector<LegKey> keys = keysOf(listed);
    const QVector<LegTakeOff> takeOffs = takeOffsOf(listed);
    kiv::SqlExec sql(&db);
    QElapsedTimer timer;
    timer.start();
    db.beginTransaction();
    PlanStore store(sql);
    store.lockLegs(keys);
    if (plans) {
        store.readAhead(branch, keys, ListFacts::Schedule);
        // A generation whose checks pass reads no plan: the plan's key refuses a second one.
        const ForecastsForPlans forecasts = store.forecastsForPlans(takeOffs);
        for (const ListedLeg &l : listed)
            store.cycleCovers(branch, l.cdCia, l.takeOff.date());
        store.deleteForecastsRead(forecasts, takeOffs);
    } else {
        store.readAhead(branch, keys, ListFacts::Aircraft);
        store.planSituationsOf(takeOffs);
        store.deleteForecasts(takeOffs);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    db.rollback();
    return ms;
}

struct WriteFigures {
    Sample callMs, bareMs, ratio, ownMs, ratioWithOwn;
    void add(double call, double bare, double own)
    {
        callMs.add(call);
        bareMs.add(bare);
        ratio.add(call / bare);
        ownMs.add(own);
        ratioWithOwn.add(call / (bare + own));
    }
};

// The calls of measureWrites() alone, unmeasured.
void warmWrites(Client &client, int legs, int rounds, int firstDay)
{
    const QString now = QDateTime(kDay, QTime(5, 0)).toString("yyyy-MM-ddTHH:mm:ss");
    for (int r = 0; r < rounds; ++r)
        if (!client.call("GeraPrevPax",
                         {"0001", listOf(0, legs, false, firstDay + r), "3", "", "", now, "", "9", "P", 0})
            || !client.call("GeraPlanoVoo", {listOf(0, legs, true, firstDay + r), "0001", "DEMO", false}))
            throw kiv::Error(QStringLiteral("a write failed: %1").arg(QString::fromUtf8(client.lastBody())));
}

// GeraPrevPax then GeraPlanoVoo over `legs` listed legs, `rounds` times, each round on the same
// legs a day later than the one before (from kDay + firstDay): every round writes as many
// rows on a day of its own. Each call is set against the bare inserts of the rows it wrote,
// round by round. The rows are taken out on a connection of their own (takeOut), so that the
// one that puts them back (db) starts, like the server's, with what it had read made stale by
// another connection's writes.
void measureWrites(QTextStream &out, int legs, int rounds, int firstDay, Client &client, kiv::TDMDBGeral &db,
                   kiv::TDMDBGeral &takeOut, kiv::TDMDBGeral &own)
{
    kiv::SqlExec sql(&takeOut);
    WriteFigures prevPax, plan;
    const QString now = QDateTime(kDay, QTime(5, 0)).toString("yyyy-MM-ddTHH:mm:ss");
    for (int r = 0; r < rounds; ++r) {
        const int day = firstDay + r;
        const QDate date = kDay.addDays(day);
        QElapsedTimer t;
        const QString forecastList = listOf(0, legs, false, day), planList = listOf(0, legs, true, day);
        t.start();
        if (!client.call("GeraPrevPax", {"0001", forecastList, "3", "", "", now, "", "9", "P", 0}))
            throw kiv::Error(QStringLiteral("GeraPrevPax failed: %1").arg(QString::fromUtf8(client.lastBody())));
        const double prevPaxMs = double(t.nsecsElapsed()) / 1e6;
        takeOut.beginTransaction();
        const DayRows forecasts = takeDay(sql, "PREVPAXTEMP", "DTHRPLAPPT", date);
        takeOut.commit();
        // The forecast's own work finds the day as the call found it, without the forecast.
        const double prevPaxOwn = methodsOwnWork(own, forecastList, false);
        prevPax.add(prevPaxMs, bareInserts(db, {forecasts}), prevPaxOwn);

        t.restart();
        if (!client.call("GeraPlanoVoo", {planList, "0001", "DEMO", false}))
            throw kiv::Error(QStringLiteral("GeraPlanoVoo failed: %1").arg(QString::fromUtf8(client.lastBody())));
        const double planMs = double(t.nsecsElapsed()) / 1e6;
        takeOut.beginTransaction();
        const DayRows classes = takeDay(sql, "PLANOVOOCLASSE", "DTHRPLAVOOPV", date);
        const DayRows plans = takeDay(sql, "PLANOVOO", "DTHRPLAVOOPV", date);
        takeOut.commit();
        // The plans' own work finds the day as the call found it: the forecasts in, no plan.
        // It runs after the call, since the drop it rolls back would leave the rows' old
        // versions on PostgreSQL and Firebird for the call's reads to step over.
        bareInserts(db, {forecasts});
        const double planOwn = methodsOwnWork(own, planList, true);
        takeOut.beginTransaction();
        takeDay(sql, "PREVPAXTEMP", "DTHRPLAPPT", date);
        takeOut.commit();
        plan.add(planMs, bareInserts(db, {plans, classes}), planOwn);
    }
    for (const auto &[name, f] : {std::pair<QString, WriteFigures &>{"GeraPrevPax", prevPax}, {"GeraPlanoVoo", plan}})
        out << QStringLiteral("  %1 %2 legs: %3 bare inserts %4 %5\n")
                   .arg(name, -13)
                   .arg(legs, 5)
                   .arg(f.callMs.text() + " ms,", -26)
                   .arg(f.bareMs.text() + " ms:", -22)
                   .arg(f.ratio.text(2) + "x")
            << QStringLiteral("  %1 + its locks, reads and drops %2 against both: %3\n")
                   .arg(QString(), 24)
                   .arg(f.ownMs.text() + " ms,", -21)
                   .arg(f.ratioWithOwn.text(2) + "x");
    out.flush();
}

// Refused logins of the known code DEMO and of unknown codes, against each other: the answer's
// time must not tell which codes exist. A right login after every few refusals keeps DEMO below
// the server's lock, and each unknown code is tried once.
void measureLogins(QTextStream &out, int port)
{
    httplib::Client http("127.0.0.1", port);
    http.set_keep_alive(true);
    const auto timedLogin = [&http](const QString &op, const QString &password) {
        const std::string body = QJsonDocument(QJsonObject{{"operator", op}, {"password", password}})
                                     .toJson(QJsonDocument::Compact)
                                     .toStdString();
        QElapsedTimer t;
        t.start();
        http.Post("/session", body, "application/json");
        return double(t.nsecsElapsed()) / 1e6;
    };
    Sample known, unknown;
    for (int i = 0; i < 8; ++i) {
        known.add(timedLogin(QStringLiteral("DEMO"), QStringLiteral("wrong")));
        unknown.add(timedLogin(QStringLiteral("NOBODY%1").arg(i), QStringLiteral("wrong")));
        if (i % 4 == 3)
            timedLogin(QStringLiteral("DEMO"), QStringLiteral("demo"));
    }
    out << QStringLiteral("refused logins: known code %1 ms, unknown code %2 ms: %3 of the known code's time\n")
               .arg(known.median(), 0, 'f', 1)
               .arg(unknown.median(), 0, 'f', 1)
               .arg(kivbench::ratioText(unknown.median(), known.median()));
    out.flush();
}

} // namespace

KIV_BENCH_OPTIONS(server, "The application server under concurrent clients: refreshes and generations.")
{
    cl.add(QStringLiteral("legs"), QStringLiteral("Legs of the day (at least 300)."), QStringLiteral("N"),
           QStringLiteral("1000"));
    cl.add(QStringLiteral("clients"), QStringLiteral("Concurrent clients."), QStringLiteral("C"), QStringLiteral("16"));
    cl.add(QStringLiteral("seconds"), QStringLiteral("Length of each measurement."), QStringLiteral("S"),
           QStringLiteral("3"));
    cl.add(QStringLiteral("think"), QStringLiteral("Pause of a client between its calls, in milliseconds."),
           QStringLiteral("MS"), QStringLiteral("100"));
    cl.add(QStringLiteral("db"),
           QStringLiteral("The database to fill and serve, emptied first (default: new SQLite files)."),
           QStringLiteral("TARGET"), QString());
    cl.add(QStringLiteral("workers"), QStringLiteral("Workers of the server; 0 leaves the server's default."),
           QStringLiteral("W"), QStringLiteral("0"));
    cl.add(QStringLiteral("write-rounds"),
           QStringLiteral("Rounds of the writes of 100 legs (of 1,000 legs: half as many, at least 3)."),
           QStringLiteral("R"), QStringLiteral("15"));
    cl.add(QStringLiteral("write-legs"),
           QStringLiteral("Listed legs of the writes, separated by commas (at most 1,000)."), QStringLiteral("LIST"),
           QStringLiteral("100,1000"));
    cl.add(QStringLiteral("refresh-as"),
           QStringLiteral("How the clients send a refresh, separated by commas: batch (one request, as the screen), "
                          "calls (five requests); both compares them."),
           QStringLiteral("LIST"), QStringLiteral("batch"));
    cl.add(QStringLiteral("phases"),
           QStringLiteral("The parts to run, separated by commas: logins, refresh, generation, writes."),
           QStringLiteral("LIST"), QStringLiteral("logins,refresh,generation,writes"));
}

KIV_BENCH(server)
{
    QTextStream out(stdout);
    const int legs = args.intValue(QStringLiteral("legs"), 300, 10000000);
    const int clients = args.intValue(QStringLiteral("clients"), 1, 4096);
    const double seconds = args.doubleValue(QStringLiteral("seconds"), 0.1);
    const int thinkMs = args.intValue(QStringLiteral("think"), 0, 3600000);
    const int workers = args.intValue(QStringLiteral("workers"), 0, 256);
    const int writeRounds = args.intValue(QStringLiteral("write-rounds"), 1, 60);
    const QList<int> writeLegs = kivbench::sizeList(args.value(QStringLiteral("write-legs")));
    if (writeLegs.isEmpty() || *std::max_element(writeLegs.begin(), writeLegs.end()) > 1000) {
        out << "server: --write-legs takes sizes from 1 to 1,000\n";
        return 2;
    }
    const QStringList phases = args.value(QStringLiteral("phases")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &p : phases)
        if (!QStringList{"logins", "refresh", "generation", "writes"}.contains(p)) {
            out << "server: unknown phase " << p << '\n';
            return 2;
        }

    std::vector<RefreshForm> refreshForms;
    for (const QString &form : args.value(QStringLiteral("refresh-as")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (form != QLatin1String("batch") && form != QLatin1String("calls")) {
            out << "server: --refresh-as takes batch and calls, not " << form << '\n';
            return 2;
        }
        refreshForms.push_back(form == QLatin1String("batch") ? RefreshForm::Batch : RefreshForm::Calls);
    }

    try {
        QTemporaryDir dir;
        const QString target = args.value(QStringLiteral("db"));
        const QString file = target.isEmpty() ? dir.filePath("bench.db") : target;
        if (phases.contains("logins") || phases.contains("refresh") || phases.contains("generation")) {
            QElapsedTimer t;
            t.start();
            fillDatabase(file, legs);
            out << "server: a day of " << legs << " legs on " << kiv::dialectName(kiv::DbTarget::parse(file).dialect)
                << " (filled in " << t.elapsed() << " ms), " << QThread::idealThreadCount() << " cores\n";
            ServerProcess server(file, workers);
            if (phases.contains("logins"))
                measureLogins(out, server.port());
            if (phases.contains("refresh")) {
                // Every worker opens its connection and prepares its statements on its first
                // calls (on a database server, a login and a dozen compilations): a short
                // unprinted phase at least as wide as the pool, so that the phases measure the
                // steady state.
                const int warmClients = std::max(clients, workers > 0 ? workers : QThread::idealThreadCount()) + 1;
                std::vector<std::vector<PhaseResult>> byForm;
                for (const RefreshForm form : refreshForms) {
                    runPhase(server, warmClients, 1.0, 0, form);
                    out << QStringLiteral("refresh phases of %1 s, %2:\n")
                               .arg(seconds)
                               .arg(form == RefreshForm::Batch ? QStringLiteral("the five calls in one batch")
                                                               : QStringLiteral("the five calls one by one"));
                    std::vector<PhaseResult> results;
                    const PhaseResult one = runPhase(server, 1, seconds, 0, form);
                    printPhase(out, QStringLiteral("1 client"), one, one);
                    results.push_back(one);
                    results.push_back(runPhase(server, clients, seconds, 0, form));
                    printPhase(out, QStringLiteral("%1 clients").arg(clients), results.back(), one);
                    if (thinkMs > 0) {
                        const PhaseResult oneThinking = runPhase(server, 1, seconds, thinkMs, form);
                        const QString pause = QStringLiteral(", %1 ms pause").arg(thinkMs);
                        printPhase(out, QStringLiteral("1 client") + pause, oneThinking, oneThinking);
                        results.push_back(oneThinking);
                        results.push_back(runPhase(server, clients, seconds, thinkMs, form));
                        printPhase(out, QStringLiteral("%1 clients").arg(clients) + pause, results.back(), oneThinking);
                    }
                    byForm.push_back(results);
                }
                if (byForm.size() == 2) {
                    out << "refreshes/s of the batch against the calls one by one:";
                    for (size_t i = 0; i < byForm[0].size(); ++i)
                        out << ' '
                            << kivbench::ratioText(byForm[0][i].refreshesPerSecond, byForm[1][i].refreshesPerSecond);
                    out << " (the phases in their order)\n";
                }
            }
            if (phases.contains("generation")) {
                out << "generation phase of " << seconds << " s:\n";
                generationPhase(out, server, 1, legs, seconds, 1);
                generationPhase(out, server, clients, legs, seconds, 60);
            }
        }
        if (!phases.contains("writes"))
            return 0;

        // The writes on a schedule of their own: 1,000 daily legs, each round on a day of its own
        // (the year's cycle frequencies hold some 200 days from kDay).
        const QString writes = target.isEmpty() ? dir.filePath("writes.db") : target;
        fillDatabase(writes, 1300);
        ServerProcess server(writes, workers);
        auto db = kiv::TDMDBGeral::open(writes, QStringLiteral("bench-writes"));
        auto takeOut = kiv::TDMDBGeral::open(writes, QStringLiteral("bench-take-out"));
        auto own = kiv::TDMDBGeral::open(writes, QStringLiteral("bench-own-work"));
        Client client(server.port());
        if (!client.login())
            throw kiv::Error(QStringLiteral("the writer could not log in"));
        out << QStringLiteral("writes, %1 rounds of up to 100 legs and %2 of more (median, 10th-90th percentile), "
                              "against the bare inserts of their rows; the ratio is the rounds' own:\n")
                   .arg(writeRounds)
                   .arg(std::max(3, writeRounds / 2));
        // Steady state: a call goes to any free worker, so every worker's connection and its
        // statements of every size are warmed first, twice as many rounds as workers.
        const int warmRounds = 2 * (workers > 0 ? workers : QThread::idealThreadCount());
        int day = 1;
        for (int size : writeLegs) {
            warmWrites(client, size, warmRounds, day);
            day += warmRounds;
        }
        for (int size : writeLegs) {
            const int rounds = size <= 100 ? writeRounds : std::max(3, writeRounds / 2);
            measureWrites(out, size, rounds, day, client, *db, *takeOut, *own);
            day += rounds;
        }
    } catch (const kiv::Error &e) {
        out << "server: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
