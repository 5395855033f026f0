#include "appserver/workerdatabase.h"
#include "framework/core/kiverror.h"

#include <QAtomicInteger>
#include <memory>
#include <thread>

namespace kiv::appserver {

namespace {
struct ThreadConnection {
    quint64 serverId = 0;
    bool suspect = false;
    std::unique_ptr<TDMDBGeral> db;
    std::unique_ptr<SqlExec> sql;
};

bool answers(SqlExec &sql)
{
    try {
        sql.select(sql.dialect() == Dialect::Firebird ? QStringLiteral("SELECT 1 FROM RDB$DATABASE")
                                                       : QStringLiteral("SELECT 1"));
        return true;
    } catch (const kiv::Error &) {
        return false;
    }
}

thread_local ThreadConnection t_connection;
QAtomicInteger<quint64> g_connectionNumber;
} // namespace

SqlExec &WorkerDatabase::forThread(const DbTarget &target, quint64 serverId)
{
    ThreadConnection &c = t_connection;
    if (c.db && c.suspect) {
        c.suspect = false;
        if (c.db->inTransaction() || !answers(*c.sql)) {
            c.sql.reset();
            c.db.reset();
        }
    }
    if (!c.db || c.serverId != serverId) {
        c.sql.reset();
        c.db.reset();
        const QString name = QStringLiteral("kiv-appserver-%1").arg(g_connectionNumber.fetchAndAddRelaxed(1) + 1);
        c.db = TDMDBGeral::open(target, name);
        c.sql = std::make_unique<SqlExec>(c.db.get());
        c.serverId = serverId;
    }
    return *c.sql;
}

void WorkerDatabase::noteFailure()
{
    t_connection.suspect = true;
}

bool isTransientFailure(const QString &text)
{
    static const char *const kTransient[] = {
        "database is locked",         // SQLite, busy timeout passed
        "deadlock",                   // PostgreSQL, Firebird
        "could not serialize",        // PostgreSQL
        "lock conflict",              // Firebird
        "update conflicts with concurrent update",
    };
    for (const char *t : kTransient)
        if (text.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    return false;
}

void inTransaction(SqlExec &sql, const std::function<void()> &work)
{
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            SqlTransaction tx(sql);
            work();
            tx.commit();
            return;
        } catch (const DatabaseError &e) {
            if (attempt >= kAttempts || !isTransientFailure(e.text()))
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15 * attempt));
    }
}

} // namespace kiv::appserver
