#pragma once
// The write-ahead log of an SQLite file copied back into the file by a thread of the server's
// own, so that no call pays for it: left to the engine, the commit that brings the log to its
// threshold copies every page back and syncs the file before its call can answer.
#include <QString>

struct sqlite3;

namespace kiv::appserver {

// From now on the connection's commits leave the log to the file's checkpoint thread (one per
// file, started with its first connection and ended with the process): a commit that leaves the log at the
// engine's usual threshold or longer wakes it, and it copies back what no reader still needs
// (a passive checkpoint, which neither waits for nor holds up readers and writers).
void checkpointInBackground(sqlite3 *connection, const QString &file);

} // namespace kiv::appserver
