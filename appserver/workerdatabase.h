#pragma once
// One database connection per worker thread, opened on its first call and kept until the
// thread ends; a connection is never shared between threads.
#include "framework/core/dbtarget.h"
#include "framework/database/sqlexec.h"

#include <functional>

namespace kiv::appserver {

class WorkerDatabase {
public:
    // The calling thread's connection to the target of the server with that id. After a
    // database failure the connection is tried first and opened again when it is broken (the
    // database server restarted, the network went away).
    static SqlExec &forThread(const DbTarget &target, quint64 serverId);
    // A call on this thread failed in the database.
    static void noteFailure();
};

// Runs work in one transaction: committed when it returns, rolled back when it raises. A
// transaction that lost a race with another one on the engine's locks (a deadlock, an update
// conflict, a busy database) is run again from the start, a few times.
void inTransaction(SqlExec &sql, const std::function<void()> &work);

// True for engine texts of a transaction that may succeed when run again.
bool isTransientFailure(const QString &engineText);

} // namespace kiv::appserver
