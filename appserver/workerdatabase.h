#pragma once
// One database connection per worker thread, opened on its first call and kept until the
// thread ends; a connection is never shared between threads.
#include "appserver/planstore.h"
#include "framework/core/dbtarget.h"
#include "framework/database/sqlexec.h"

#include <functional>

namespace kiv::appserver {

class WorkerDatabase {
public:
    // The calling thread's connection to the target of the server with that id. After a
    // database failure the connection is tried first and opened again when it is broken (the
    // database server restarted, the network went away) or could not write (an SQLite file
    // that was read-only when it was opened). An SQLite connection opened read-only is opened
    // again as soon as its file can be written.
    static SqlExec &forThread(const DbTarget &target, quint64 serverId);
    // A call on this thread failed in the database, with the engine's text.
    static void noteFailure(const QString &engineText = QString());
    // Empty while the server's database is usable; else the sentence that says why not (the
    // SQLite file the server opened was removed or replaced).
    static QString databaseProblem(const DbTarget &target, quint64 serverId);
};

// The data a writing transaction works on: whole branches, or legs of a branch's schedule.
struct WriteScope {
    QStringList branches; // the branch's data as a whole (SetPrevPaxTempZerada)
    QVector<LegKey> legs; // only these legs, all their take-offs
};

// Runs work in one writing transaction on the data of its scope: committed when it returns,
// rolled back when it raises. Writers of the same data take turns, locking it in one fixed
// order: inside this server, each branch (shared by the writers of its legs, whole by a
// branch's writer), then each leg by its key; in the database, each branch's FILIAL row, then
// each leg's TRECHOVOO row (SQLite's write lock covers the whole file). Writers of distinct
// legs run side by side. A transaction that lost a race on the engine's locks (a deadlock, an
// update conflict, a busy database, a key another writer took first) is run again from the
// start, a few times. On SQLite, the file must still be the one the server opened.
void inTransaction(SqlExec &sql, const WriteScope &scope, const std::function<void()> &work);

// Sets the branch's last generation moment, in a short transaction of its own after the plans
// were committed: the generations of one branch serialise on nothing else. It only moves
// forward.
void stampLastGeneration(SqlExec &sql, const QString &cdFilial, const QDateTime &when);

// True for engine texts of a transaction that may succeed when run again.
bool isTransientFailure(const QString &engineText);
// True for an engine's text of a primary or unique key violation.
bool isKeyViolation(const QString &engineText);

} // namespace kiv::appserver
