#include "appserver/walcheckpointer.h"

#include <QFile>

#include <sqlite3.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kiv::appserver {

namespace {
// The log's length, in pages, at which the engine itself would checkpoint.
constexpr int kLogPages = 1000;

class Checkpointer {
public:
    explicit Checkpointer(QByteArray file) : m_file(std::move(file)), m_thread([this] { run(); }) {}
    ~Checkpointer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    void request()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_due = true;
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        sqlite3 *db = nullptr;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_due || m_stop; });
                if (m_stop)
                    break;
                m_due = false;
            }
            // Opened on first need, never created: a file that is gone stays gone. A connection
            // finds the log at its first read; until then a checkpoint does nothing.
            if (!db
                && (sqlite3_open_v2(m_file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
                    || sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr)
                           != SQLITE_OK)) {
                sqlite3_close(db);
                db = nullptr;
                continue;
            }
            // Busy (another checkpoint runs) or not complete (a reader still needs the log's
            // end): the next commit past the threshold asks again.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        sqlite3_close(db);
    }

    const QByteArray m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
    std::thread m_thread;
};

Checkpointer &checkpointerOf(const QString &file)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<Checkpointer>> checkpointers;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Checkpointer> &c = checkpointers[file];
    if (!c)
        c = std::make_unique<Checkpointer>(QFile::encodeName(file));
    return *c;
}

int afterCommit(void *checkpointer, sqlite3 *, const char *, int logPages)
{
    if (logPages >= kLogPages)
        static_cast<Checkpointer *>(checkpointer)->request();
    return SQLITE_OK;
}
} // namespace

void checkpointInBackground(sqlite3 *connection, const QString &file)
{
    // Replaces the engine's own hook, which checkpoints on the committing connection.
    sqlite3_wal_hook(connection, afterCommit, &checkpointerOf(file));
}

} // namespace kiv::appserver
