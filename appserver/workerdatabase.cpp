#include "appserver/workerdatabase.h"
#include "appserver/failure.h"
#include "appserver/planstore.h"
#include "appserver/walcheckpointer.h"
#include "framework/core/kiverror.h"
#include "framework/database/sqlitefunctions.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <shared_mutex>
#include <thread>

namespace kiv::appserver {

namespace {
struct ThreadConnection {
    quint64 serverId = 0;
    bool suspect = false;
    bool reopen = false;
    quint64 failuresSeen = 0;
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

// An SQLite connection opened on a file it could not write stays read-only for good.
bool readOnlyButWritable(TDMDBGeral &db)
{
    if (db.dialect() != Dialect::SQLite)
        return false;
    sqlite3 *handle = sqliteHandle(db.database());
    if (!handle || sqlite3_db_readonly(handle, "main") != 1)
        return false;
    const int fd = ::open(QFile::encodeName(db.target().database).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The SQLite file a server works on, as the server first saw it: a file removed or put in
// its place later is not the server's database any more.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &o) const { return device == o.device && inode == o.inode; }
};

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::mutex g_identityMutex;
std::map<quint64, FileIdentity> g_identities; // by server id

QString fileProblem(const DbTarget &target, quint64 serverId)
{
    if (target.dialect != Dialect::SQLite)
        return QString();
    const std::optional<FileIdentity> now = identityOf(target.database);
    std::lock_guard<std::mutex> lock(g_identityMutex);
    const auto it = g_identities.find(serverId);
    if (!now)
        return QStringLiteral("O arquivo do banco de dados %1 não existe mais: foi removido com o servidor no ar. "
                              "Nada pode ser gravado; restaure o arquivo e reinicie o servidor.")
            .arg(quoted(target.database));
    if (it == g_identities.end()) {
        g_identities.emplace(serverId, *now);
        return QString();
    }
    if (!(it->second == *now))
        return QStringLiteral("O arquivo do banco de dados %1 foi substituído por outro com o servidor no ar. "
                              "Nada pode ser gravado; reinicie o servidor.")
            .arg(quoted(target.database));
    return QString();
}

thread_local ThreadConnection t_connection;
QAtomicInteger<quint64> g_connectionNumber;

// Writers of the same data take turns inside the server: one lock per branch (shared by the
// writers of its legs) and one table of held legs per database, made on first use and kept.
template <typename Lock>
Lock &namedLock(const QString &key)
{
    static std::mutex mapMutex;
    static std::map<QString, std::unique_ptr<Lock>> locks;
    std::lock_guard<std::mutex> guard(mapMutex);
    std::unique_ptr<Lock> &l = locks[key];
    if (!l)
        l = std::make_unique<Lock>();
    return *l;
}

// The leg's codes joined by U+001F, in one allocation.
QString legLockKey(const LegKey &k)
{
    QString key;
    key.reserve(k.cdFilial.size() + k.cdCia.size() + k.nrVoo.size() + k.cdTrecho.size() + 3);
    key.append(k.cdFilial).append(QChar(0x1F)).append(k.cdCia).append(QChar(0x1F)).append(k.nrVoo);
    key.append(QChar(0x1F)).append(k.cdTrecho);
    return key;
}

// The legs of a scope in lock order (branch, airline, flight, leg), each once, with their
// keys: each key is made once, not at every comparison of the sort.
struct OrderedLegs {
    QVector<LegKey> legs;
    QStringList keys;
};

OrderedLegs orderedLegs(const QVector<LegKey> &legs)
{
    std::vector<std::pair<QString, int>> keyed;
    keyed.reserve(size_t(legs.size()));
    for (int i = 0; i < legs.size(); ++i)
        keyed.emplace_back(legLockKey(legs.at(i)), i);
    std::sort(keyed.begin(), keyed.end());
    OrderedLegs out;
    out.keys.reserve(legs.size());
    out.legs.reserve(legs.size());
    for (const auto &[key, index] : keyed)
        if (out.keys.isEmpty() || out.keys.constLast() != key) {
            out.keys << key;
            out.legs << legs.at(index);
        }
    return out;
}

// The legs held by the writers of one database. A writer takes all of its legs at once: it
// waits until none of them is held by another writer, then holds them all. Writers of lists
// that overlap never hold some legs while waiting for others, and a list of a thousand legs
// costs one entry each, not a lock each.
class LegLocks {
public:
    void acquire(const QStringList &keys)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released.wait(lock, [&] {
            return std::none_of(keys.begin(), keys.end(), [&](const QString &k) { return m_held.contains(k); });
        });
        for (const QString &k : keys)
            m_held.insert(k);
    }
    void release(const QStringList &keys)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const QString &k : keys)
                m_held.remove(k);
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    QSet<QString> m_held;
};

class HeldLegs {
public:
    HeldLegs(LegLocks &locks, QStringList keys) : m_locks(locks), m_keys(std::move(keys)) { m_locks.acquire(m_keys); }
    ~HeldLegs() { m_locks.release(m_keys); }
    HeldLegs(const HeldLegs &) = delete;
    HeldLegs &operator=(const HeldLegs &) = delete;

private:
    LegLocks &m_locks;
    QStringList m_keys;
};

// What one transaction holds inside the server: its branches' locks in a fixed order, then
// its legs all at once.
class HeldLocks {
public:
    HeldLocks(const QString &database, QStringList branches, const OrderedLegs &legs)
    {
        // A list's legs are of one branch or a few, and in order by branch.
        QStringList shared;
        for (const LegKey &l : legs.legs)
            if (shared.isEmpty() || shared.constLast() != l.cdFilial)
                shared << l.cdFilial;
        std::sort(shared.begin(), shared.end());
        shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
        std::sort(branches.begin(), branches.end());
        branches.erase(std::unique(branches.begin(), branches.end()), branches.end());
        QStringList all = shared + branches;
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (const QString &b : all) {
            std::shared_mutex &m = namedLock<std::shared_mutex>(database + QLatin1Char('\x1e') + b);
            if (branches.contains(b))
                m_whole.emplace_back(m);
            else
                m_shared.emplace_back(m);
        }
        m_legs.emplace(namedLock<LegLocks>(database), legs.keys);
    }

private:
    std::vector<std::shared_lock<std::shared_mutex>> m_shared;
    std::vector<std::unique_lock<std::shared_mutex>> m_whole;
    std::optional<HeldLegs> m_legs; // released before the branches
};

// Runs a transaction again, a few times, when it lost a race on the engine's locks; the pause
// grows and varies.
void retried(SqlExec &sql, const std::function<void()> &attempt)
{
    constexpr int kAttempts = 6;
    thread_local std::minstd_rand jitter(
        static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
    for (int n = 1;; ++n) {
        try {
            SqlTransaction tx(sql);
            attempt();
            tx.commit();
            return;
        } catch (const DatabaseError &e) {
            if (n >= kAttempts || !isTransientFailure(e.text()))
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * n + static_cast<int>(jitter() % 20)));
    }
}
// Database failures of any worker. When the database server restarted, every worker's
// connection is gone, and each worker's next call would fail in turn: after a failure on one
// worker, every worker tries its connection before its next call.
QAtomicInteger<quint64> g_failures;
} // namespace

SqlExec &WorkerDatabase::forThread(const DbTarget &target, quint64 serverId)
{
    ThreadConnection &c = t_connection;
    const quint64 failures = g_failures.loadRelaxed();
    if (c.db && (c.suspect || c.reopen || c.failuresSeen != failures)) {
        const bool reopen = c.reopen;
        c.suspect = c.reopen = false;
        c.failuresSeen = failures;
        if (reopen || c.db->inTransaction() || !answers(*c.sql)) {
            c.sql.reset();
            c.db.reset();
        }
    }
    if (c.db && c.serverId == serverId && readOnlyButWritable(*c.db)) {
        c.sql.reset();
        c.db.reset();
    }
    if (!c.db || c.serverId != serverId) {
        c.sql.reset();
        c.db.reset();
        // Never open a file that is gone: SQLite would make a new, empty one.
        const QString problem = fileProblem(target, serverId);
        if (!problem.isEmpty())
            throw MethodFailure(problem);
        const QString name = QStringLiteral("kiv-appserver-%1").arg(g_connectionNumber.fetchAndAddRelaxed(1) + 1);
        c.db = TDMDBGeral::open(target, name);
        if (sqlite3 *handle = sqliteHandle(c.db->database())) {
            checkpointInBackground(handle, target.database);
            // Room for the dirty pages of a list of a thousand legs: in the engine's 2 MiB they
            // spill to the log before the commit.
            sqlite3_exec(handle, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
        }
        c.sql = std::make_unique<SqlExec>(c.db.get());
        c.serverId = serverId;
        c.failuresSeen = failures;
    }
    return *c.sql;
}

void WorkerDatabase::noteFailure(const QString &engineText)
{
    t_connection.suspect = true;
    g_failures.fetchAndAddRelaxed(1);
    // A connection that cannot write, or lost its file, is not worth trying again.
    for (const char *t : {"readonly", "read-only", "disk I/O error", "no such table"})
        if (engineText.contains(QLatin1String(t), Qt::CaseInsensitive))
            t_connection.reopen = true;
}

QString WorkerDatabase::databaseProblem(const DbTarget &target, quint64 serverId)
{
    return fileProblem(target, serverId);
}

bool isTransientFailure(const QString &text)
{
    static const char *const kTransient[] = {
        "database is locked",  // SQLite, busy timeout passed
        "deadlock",            // PostgreSQL, Firebird
        "could not serialize", // PostgreSQL
        "lock conflict",       // Firebird
        "update conflicts with concurrent update",
    };
    for (const char *t : kTransient)
        if (text.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    return isKeyViolation(text);
}

bool isKeyViolation(const QString &text)
{
    static const char *const kKey[] = {
        "UNIQUE constraint failed",            // SQLite
        "PRIMARY KEY constraint failed",       // SQLite
        "duplicate key value violates unique", // PostgreSQL
        "violation of PRIMARY or UNIQUE KEY",  // Firebird
    };
    for (const char *t : kKey)
        if (text.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    return false;
}

void inTransaction(SqlExec &sql, const WriteScope &scope, const std::function<void()> &work)
{
    const QString problem = fileProblem(sql.connection().target(), t_connection.serverId);
    if (!problem.isEmpty())
        throw MethodFailure(problem);

    QStringList branches = scope.branches;
    std::sort(branches.begin(), branches.end());
    branches.erase(std::unique(branches.begin(), branches.end()), branches.end());
    const OrderedLegs legs = orderedLegs(scope.legs);

    const HeldLocks held(sql.connection().target().display(), branches, legs);
    // Another server on the same database may still be in the way: its locks decide.
    retried(sql, [&] {
        PlanStore store(sql);
        for (const QString &branch : branches)
            store.lockBranch(branch);
        store.lockLegs(legs.legs);
        work();
    });
}

void stampLastGeneration(SqlExec &sql, const QString &cdFilial, const QDateTime &when)
{
    std::lock_guard<std::mutex> lock(
        namedLock<std::mutex>(sql.connection().target().display() + QStringLiteral("\x1estamp\x1e") + cdFilial));
    retried(sql, [&] { PlanStore(sql).setLastGeneration(cdFilial, when); });
}

} // namespace kiv::appserver
