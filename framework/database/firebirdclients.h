#pragma once
// The instances of Firebird's client library that the reads of a server's database run on.
// The library keeps one memory pool per process, under one lock it takes at every row it
// fetches from a server; a process's readers all queue on it. Each of a few private copies of
// the library has a pool of its own: the reads' connections are spread over them, each copy
// bound to its own symbols. Embedded files stay on the library the process is linked with,
// beside the engine the driver's attachments run on, and so does everything in a sanitizer
// build, whose runtime refuses a library bound to itself.
#include <condition_variable>
#include <mutex>

namespace Firebird {
class IMaster;
}

namespace kiv {

class FirebirdClient {
public:
    explicit FirebirdClient(Firebird::IMaster *master) : m_master(master) {}
    FirebirdClient(const FirebirdClient &) = delete;
    FirebirdClient &operator=(const FirebirdClient &) = delete;

    Firebird::IMaster *master() const { return m_master; }

    // The instance for a new connection's reads: of a server's database, the next copy in
    // turn; of an embedded file, the linked library.
    static FirebirdClient &forConnection(bool server);
    // Connections of the process reading from a server right now, over every instance.
    static int readsInside();

    // Before a connection's first open read, and after its last one: past a few readers at
    // once on one instance, its pool's lock costs more than they read.
    void enter();
    void leave();

private:
    int inside();

    Firebird::IMaster *m_master;
    std::mutex m_mutex;
    std::condition_variable m_left;
    int m_inside = 0;
};

} // namespace kiv
