#pragma once
// Slows down password guessing: failed logins are counted per operator code and per client
// address, and past a few failures in a row the code (or the address) is locked for a short,
// growing time, answered at once (never by making a worker wait). A successful login clears the
// operator's count, and no lock lasts longer than a minute, so a real operator is never kept
// out for long. Safe to use from every worker.
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace kiv::appserver {

struct LoginLimits {
    int freeFailuresPerOperator = 5;   // failures before the first lock of a code
    int freeFailuresPerAddress = 20;   // of any codes from one address
    std::chrono::seconds firstLock{1}; // doubled at each further failure
    std::chrono::seconds longestLock{60};
    std::chrono::minutes forgetAfter{15}; // a count with no failure for this long ends
};

class LoginThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit LoginThrottle(LoginLimits limits = {}, Clock clock = {});

    // How long the caller must wait before this login may be tried; none when it may now.
    std::optional<std::chrono::seconds> lockedFor(const QString &operatorCode, const QString &address);
    // A refused password (or an unknown code). Answers the lock this failure started, if any.
    std::optional<std::chrono::seconds> noteFailure(const QString &operatorCode, const QString &address);
    void noteSuccess(const QString &operatorCode);

private:
    struct Count {
        int failures = 0;
        std::chrono::steady_clock::time_point lastFailure;
        std::chrono::steady_clock::time_point lockedUntil;
    };
    using Table = QHash<QString, Count>;

    std::optional<std::chrono::seconds> fail(Table &table, const QString &key, int freeFailures,
                                             std::chrono::steady_clock::time_point now);
    std::optional<std::chrono::seconds> remaining(Table &table, const QString &key,
                                                  std::chrono::steady_clock::time_point now);
    void forgetOld(std::chrono::steady_clock::time_point now);

    LoginLimits m_limits;
    Clock m_clock;
    std::mutex m_mutex;
    Table m_byOperator;
    Table m_byAddress;
    std::chrono::steady_clock::time_point m_lastSweep;
};

} // namespace kiv::appserver
