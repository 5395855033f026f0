#include "appserver/sessionstore.h"
#include "framework/core/kiverror.h"

#include <sodium.h>

namespace kiv::appserver {

SessionStore::SessionStore(std::chrono::seconds idleLimit, Clock clock)
    : m_idleLimit(idleLimit), m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
    if (sodium_init() < 0)
        throw kiv::Error(QStringLiteral("The random number source could not be initialised."));
    m_lastSweep = m_clock();
}

QString SessionStore::open(const QString &cdOperador)
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    const std::string token(hex);

    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = m_clock();
    dropExpiredLocked(now);
    m_sessions[token] = Entry{cdOperador, now, QString()};
    return QString::fromLatin1(hex);
}

std::optional<SessionInfo> SessionStore::touch(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(token.toStdString());
    if (it == m_sessions.end())
        return std::nullopt;
    const auto now = m_clock();
    if (now - it->second.lastUse > m_idleLimit) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->second.lastUse = now;
    return SessionInfo{token, it->second.cdOperador};
}

void SessionStore::setZeroListingBranch(const QString &token, const QString &cdFilial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(token.toStdString());
    if (it != m_sessions.end())
        it->second.zeroListingBranch = cdFilial;
}

QString SessionStore::zeroListingBranch(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(token.toStdString());
    return it == m_sessions.end() ? QString() : it->second.zeroListingBranch;
}

void SessionStore::dropExpiredLocked(std::chrono::steady_clock::time_point now)
{
    // Sessions nobody comes back to are swept out now and then, not on every call.
    if (now - m_lastSweep < std::chrono::minutes(1) && m_sessions.size() < 10000)
        return;
    m_lastSweep = now;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (now - it->second.lastUse > m_idleLimit)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

} // namespace kiv::appserver
