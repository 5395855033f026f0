#pragma once
// Operator sessions: a random token per login, dropped after a stretch of idle time. The
// server knows which operator makes each call by its token. Sessions live in the database's
// SESSAO table, so every server over the same database serves every session and a restart
// logs nobody out; the token itself is never stored, only its SHA-256. Safe to use from every
// worker: each call runs on the calling worker's own connection.
#include "framework/database/sqlexec.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace kiv::appserver {

struct SessionInfo {
    QString token;
    QString cdOperador;
};

class SessionStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // The connection of the calling thread (the worker's own).
    using Connection = std::function<SqlExec &()>;

    SessionStore(std::chrono::seconds idleLimit, Connection connection, Clock clock = {});

    // A new session for an operator whose password was checked; answers its token
    // (32 random bytes as 64 hex digits).
    QString open(const QString &cdOperador);
    // The session of a token, its idle time restarted; none for an unknown, ended or expired
    // token. *expiredOperator (when given) receives the operator of a session that just expired.
    std::optional<SessionInfo> touch(const QString &token, QString *expiredOperator = nullptr);
    // Ends a session at once; true when there was one.
    bool close(const QString &token);

    // The branch whose zero-quantity forecasts the session listed last: their changes come
    // back without the branch.
    void setZeroListingBranch(const QString &token, const QString &cdFilial);
    QString zeroListingBranch(const QString &token);

    // Creates SESSAO in a database made before the table existed.
    static void ensureTable(SqlExec &sql);

private:
    qint64 now() const;
    void dropExpired(SqlExec &sql, qint64 now);

    std::chrono::seconds m_idleLimit;
    Connection m_connection;
    Clock m_clock;
    std::mutex m_sweepMutex;
    qint64 m_lastSweep = 0;
};

} // namespace kiv::appserver
