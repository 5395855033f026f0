/*
 * Counts failed logins in two tables, one by operator code and one by client address, and derives
 * a lock from each count. A login asks lockedFor() first and reports its outcome through
 * noteFailure() or noteSuccess(). These three take the mutex; the private helpers rely on it being
 * held and work with the time they are given. When both tables hold a lock, the longer one is
 * answered.
 */
#include "appserver/loginthrottle.h"

#include <algorithm>

namespace kiv::appserver {

using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {
// Rounding up keeps the told wait from falling short: 1.2 s left becomes 2 s, and 0.2 s becomes 1
// s rather than 0.
seconds roundedUp(steady_clock::duration d) { return std::chrono::ceil<seconds>(d); }
} // namespace

LoginThrottle::LoginThrottle(LoginLimits limits, Clock clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : Clock([] { return steady_clock::now(); }))
{
    m_lastSweep = m_clock();
}

std::optional<seconds> LoginThrottle::remaining(Table &table, const QString &key, steady_clock::time_point now)
{
    // find() adds no entry for an unknown key, as [] would.
    const auto it = table.find(key);
    if (it == table.end() || now >= it->lockedUntil)
        return std::nullopt;
    return roundedUp(it->lockedUntil - now);
}

std::optional<seconds> LoginThrottle::lockedFor(const QString &operatorCode, const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = m_clock();
    const auto byCode = remaining(m_byOperator, operatorCode, now);
    const auto byAddress = remaining(m_byAddress, address, now);
    if (byCode && byAddress)
        return std::max(*byCode, *byAddress);
    return byCode ? byCode : byAddress;
}

std::optional<seconds> LoginThrottle::fail(Table &table, const QString &key, int freeFailures,
                                           steady_clock::time_point now)
{
    Count &count = table[key];
    if (count.failures > 0 && now - count.lastFailure > m_limits.forgetAfter)
        count.failures = 0;
    ++count.failures;
    count.lastFailure = now;
    // With 5 free failures the 6th locks for 1 s, the 7th for 2 s and the 11th for 32 s; the 12th
    // would give 64 s and is cut to 60. The shift stops at 20 so that a long run cannot overflow.
    const int over = count.failures - freeFailures;
    if (over <= 0)
        return std::nullopt;
    // 1 s, 2 s, 4 s, ... up to the longest lock.
    const auto lockTime = std::min<seconds>(m_limits.firstLock * (1LL << std::min(over - 1, 20)), m_limits.longestLock);
    count.lockedUntil = now + lockTime;
    return lockTime;
}

std::optional<seconds> LoginThrottle::noteFailure(const QString &operatorCode, const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = m_clock();
    forgetOld(now);
    const auto byCode = fail(m_byOperator, operatorCode, m_limits.freeFailuresPerOperator, now);
    const auto byAddress = fail(m_byAddress, address, m_limits.freeFailuresPerAddress, now);
    if (byCode && byAddress)
        return std::max(*byCode, *byAddress);
    return byCode ? byCode : byAddress;
}

void LoginThrottle::noteSuccess(const QString &operatorCode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The address keeps its count, so one good login does not wipe out failures with other codes
    // from there.
    m_byOperator.remove(operatorCode);
}

void LoginThrottle::forgetOld(steady_clock::time_point now)
{
    // Counts nobody added to for a while go, so that guessing over many codes or addresses
    // does not grow the tables without end.
    if (now - m_lastSweep < std::chrono::minutes(1) && m_byOperator.size() + m_byAddress.size() < 100000)
        return;
    m_lastSweep = now;
    for (Table *table : {&m_byOperator, &m_byAddress})
        table->removeIf([&](const Table::iterator &it) {
            // A lock still running keeps its entry, even if forgetAfter is set shorter than the
            // lock.
            return now - it->lastFailure > m_limits.forgetAfter && now >= it->lockedUntil;
        });
}

} // namespace kiv::appserver
