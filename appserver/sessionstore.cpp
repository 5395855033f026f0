/*
 * Keeps operator sessions as rows of SESSAO, keyed by the hash of a token that only the caller
 * holds. open makes the token and inserts the row; touch looks it up on later calls, ending it
 * when idle too long or renewing its last use. Rows nobody touches again are removed by a sweep
 * that open triggers. Times are whole seconds since the epoch from the injected clock, and the
 * sweep time is the only state changed in memory.
 */
#include "appserver/sessionstore.h"
#include "framework/core/kiverror.h"

#include <sodium.h>

namespace kiv::appserver {

namespace {
// The last use is written at most once a minute per session: a busy workstation's calls do
// not each write a row, and idle limits are counted in hours.
constexpr qint64 kTouchGranularity = 60;
// Seconds between two sweeps by the same store.
constexpr qint64 kSweepInterval = 60;

QString tokenHash(const QString &token)
{
    const QByteArray bytes = token.toLatin1();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    // Two digits per byte and the closing null: 32 bytes need 65 characters, and the 64 digits
    // fill CDSESSAO exactly.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return QString::fromLatin1(hex);
}

bool wellFormed(const QString &token)
{
    if (token.size() != 64)
        return false;
    // Lower case only, because sodium_bin2hex writes the tokens that way; an upper-case copy would
    // hash differently and match no row.
    for (const QChar c : token) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

QString createStatement(Dialect dialect)
{
    // SQLite's INTEGER already holds 64 bits; elsewhere BIGINT is needed for seconds past 2038.
    const QString bigint = dialect == Dialect::SQLite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    return QStringLiteral("CREATE TABLE SESSAO (CDSESSAO VARCHAR(64) NOT NULL, CDOPERADOR VARCHAR(12) NOT NULL, "
                          "NRSEGCRIACAO %1 NOT NULL, NRSEGULTUSO %1 NOT NULL, CDFILIALZERADA VARCHAR(4), "
                          "CONSTRAINT PK_SESSAO PRIMARY KEY (CDSESSAO))")
        .arg(bigint);
}
} // namespace

SessionStore::SessionStore(std::chrono::seconds idleLimit, Connection connection, Clock clock)
    : m_idleLimit(idleLimit), m_connection(std::move(connection)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); }))
{
    // sodium_init answers 1 when it already ran, so a second store in the process is fine; only a
    // negative result is a failure.
    if (sodium_init() < 0)
        throw kiv::Error(QStringLiteral("The random number source could not be initialised."));
}

qint64 SessionStore::now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
}

void SessionStore::ensureTable(SqlExec &sql)
{
    // The probe's result is ignored: it matters only whether the statement runs. A database error
    // is taken to mean that the table is absent.
    try {
        sql.select(QStringLiteral("SELECT CDSESSAO FROM SESSAO WHERE CDSESSAO = ?"), {QString()}, 1);
    } catch (const kiv::DatabaseError &) {
        sql.exec(createStatement(sql.dialect()));
    }
}

QString SessionStore::open(const QString &cdOperador)
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    QString token = QString::fromLatin1(hex);

    SqlExec &sql = m_connection();
    const qint64 t = now();
    dropExpired(sql, t);
    sql.exec(QStringLiteral("INSERT INTO SESSAO (CDSESSAO, CDOPERADOR, NRSEGCRIACAO, NRSEGULTUSO) VALUES (?, ?, ?, ?)"),
             {tokenHash(token), cdOperador, t, t});
    return token;
}

std::optional<SessionInfo> SessionStore::touch(const QString &token, QString *expiredOperator)
{
    // Malformed tokens are turned away before a connection is asked for.
    if (!wellFormed(token))
        return std::nullopt;
    SqlExec &sql = m_connection();
    const QString hash = tokenHash(token);
    const SqlRows rows =
        sql.select(QStringLiteral("SELECT CDOPERADOR, NRSEGULTUSO FROM SESSAO WHERE CDSESSAO = ?"), {hash}, 1);
    if (rows.isEmpty())
        return std::nullopt;
    const qint64 t = now();
    const qint64 lastUse = rows.rows.first().at(1).toLongLong();
    // The limit itself still counts as alive: with 8 hours, 28800 idle seconds pass and 28801 end
    // the session. dropExpired draws the same line.
    if (t - lastUse > m_idleLimit.count()) {
        // The row is deleted next, so a later touch finds nothing and cannot name the operator
        // again.
        if (expiredOperator)
            *expiredOperator = rows.rows.first().at(0).toString();
        sql.exec(QStringLiteral("DELETE FROM SESSAO WHERE CDSESSAO = ?"), {hash});
        return std::nullopt;
    }
    // The stored time may trail the real last use by up to 59 seconds, so a session can expire
    // that much early: calls at 0 and 59 leave 0 stored.
    if (t - lastUse >= kTouchGranularity)
        sql.exec(QStringLiteral("UPDATE SESSAO SET NRSEGULTUSO = ? WHERE CDSESSAO = ?"), {t, hash});
    return SessionInfo{token, rows.rows.first().at(0).toString()};
}

bool SessionStore::close(const QString &token)
{
    if (!wellFormed(token))
        return false;
    return m_connection().exec(QStringLiteral("DELETE FROM SESSAO WHERE CDSESSAO = ?"), {tokenHash(token)}) > 0;
}

void SessionStore::setZeroListingBranch(const QString &token, const QString &cdFilial)
{
    // CDFILIALZERADA stays NULL from open until this runs; a token without a row updates nothing.
    m_connection().exec(QStringLiteral("UPDATE SESSAO SET CDFILIALZERADA = ? WHERE CDSESSAO = ?"),
                        {cdFilial, tokenHash(token)});
}

QString SessionStore::zeroListingBranch(const QString &token)
{
    return m_connection()
        .scalar(QStringLiteral("SELECT CDFILIALZERADA FROM SESSAO WHERE CDSESSAO = ?"), {tokenHash(token)})
        .toString();
}

void SessionStore::dropExpired(SqlExec &sql, qint64 t)
{
    // Sessions nobody comes back to are swept out now and then, by whichever server logs
    // someone in, not on every call.
    {
        // The lock covers only the check and the new sweep time, not the DELETE, so other logins
        // do not wait for the database. Setting the time first makes a login arriving meanwhile
        // skip the sweep.
        std::lock_guard<std::mutex> lock(m_sweepMutex);
        if (t - m_lastSweep < kSweepInterval)
            return;
        m_lastSweep = t;
    }
    sql.exec(QStringLiteral("DELETE FROM SESSAO WHERE NRSEGULTUSO < ?"), {t - m_idleLimit.count()});
}

} // namespace kiv::appserver
