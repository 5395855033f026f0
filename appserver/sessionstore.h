#pragma once
// Operator sessions: a random token per login, dropped after a stretch of idle time. The
// server knows which operator makes each call by its token. Safe to use from every worker.
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kiv::appserver {

struct SessionInfo {
    QString token;
    QString cdOperador;
};

class SessionStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SessionStore(std::chrono::seconds idleLimit, Clock clock = {});

    // A new session for an operator whose password was checked; answers its token
    // (32 random bytes as 64 hex digits).
    QString open(const QString &cdOperador);
    // The session of a token, its idle time restarted; none for an unknown or expired token.
    std::optional<SessionInfo> touch(const QString &token);

    // The branch whose zero-quantity forecasts the session listed last: their changes come
    // back without the branch.
    void setZeroListingBranch(const QString &token, const QString &cdFilial);
    QString zeroListingBranch(const QString &token);

private:
    struct Entry {
        QString cdOperador;
        std::chrono::steady_clock::time_point lastUse;
        QString zeroListingBranch;
    };
    void dropExpiredLocked(std::chrono::steady_clock::time_point now);

    std::chrono::seconds m_idleLimit;
    Clock m_clock;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_sessions;
    std::chrono::steady_clock::time_point m_lastSweep;
};

} // namespace kiv::appserver
