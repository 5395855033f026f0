/*
 * Seeds a temporary database with kiv-seed, runs kiv-appserver on it and leaves the constructor
 * once /health answers 200 or an error text is stored. Failures are kept as text, so callers check
 * ok() before using the port or logging in. LiveDemo builds on this: start() brings the server up,
 * logs in, opens the same database file in this process and picks a branch. signIn() then copies
 * those results into a user, so it needs a start() that succeeded.
 */
#include "tests/support/liveserver.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kivtest {

QString LiveServer::buildDir() { return qEnvironmentVariable("KIV_BUILD_DIR"); }

QString LiveServer::programsDir()
{
    // A program of the suite (kiv-bench) has its siblings next to it; a test names the build.
    QString own = QCoreApplication::applicationDirPath();
    // Without KIV_BUILD_DIR the program's own directory is used even when kiv-seed is not in it.
    if (QFileInfo(own + QStringLiteral("/kiv-seed")).isExecutable() || buildDir().isEmpty())
        return own;
    return buildDir() + QStringLiteral("/bin");
}

int LiveServer::freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a port, which getsockname() reads back; if either call fails
    // the result stays 0.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

LiveServer::LiveServer(const QStringList &seedArgs, const QStringList &serverArgs)
{
    const QString bin = programsDir() + QLatin1Char('/');
    QProcess seed;
    seed.start(bin + QStringLiteral("kiv-seed"), QStringList{QStringLiteral("--db"), databasePath()} + seedArgs);
    // waitForFinished() is also false when the program could not be started; stderr is then empty
    // and errorString() gives the reason.
    if (!seed.waitForFinished(120000) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(seed.readAllStandardError()).trimmed();
        m_error = QStringLiteral("%1 failed: %2").arg(seed.program(), why.isEmpty() ? seed.errorString() : why);
        return;
    }
    m_port = freePort();
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(bin + QStringLiteral("kiv-appserver"),
                   QStringList{QStringLiteral("--db"), databasePath(), QStringLiteral("--listen"),
                               QStringLiteral("127.0.0.1:%1").arg(m_port)}
                       + serverArgs);
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("kiv-appserver did not start: ") + m_server.errorString();
        return;
    }
    httplib::Client client("127.0.0.1", m_port);
    // Up to 100 tries with 100 ms pauses, so about 10 seconds plus the requests; a server that has
    // exited ends the wait early.
    for (int i = 0; i < 100; ++i) {
        if (auto res = client.Get("/health"); res && res->status == 200)
            return;
        if (m_server.state() != QProcess::Running)
            break;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("kiv-appserver does not answer on port %1").arg(m_port);
}

LiveServer::~LiveServer() { stop(); }

void LiveServer::stop()
{
    // Does nothing once the process is down, so the destructor may follow an explicit stop().
    if (m_server.state() == QProcess::Running) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }
}

QString LiveServer::login(const QString &operatorCode, const QString &password)
{
    httplib::Client client("127.0.0.1", m_port);
    const QByteArray body =
        QJsonDocument(QJsonObject{{"operator", operatorCode}, {"password", password}}).toJson(QJsonDocument::Compact);
    auto res = client.Post("/session", body.constData(), static_cast<size_t>(body.size()), "application/json");
    // No answer and any status but 200 count alike; the stored error also turns ok() false from
    // here on.
    if (!res || res->status != 200) {
        m_error = QStringLiteral("login refused");
        return {};
    }
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("token").toString();
}

} // namespace kivtest

#include "framework/database/sqlexec.h"

namespace kivtest {

QString LiveDemo::start(const QStringList &serverArgs)
{
    m_server = std::make_unique<LiveServer>(QStringList{}, serverArgs);
    if (!m_server->ok())
        return m_server->error();
    m_token = m_server->login();
    if (m_token.isEmpty())
        return m_server->error();
    m_db = kiv::TDMDBGeral::open(m_server->databasePath());
    kiv::TDMDBGeral::setInstance(m_db.get());
    m_branch =
        kiv::SqlExec(m_db.get())
            .scalar(QStringLiteral("SELECT MIN(CDFILIAL) FROM PARAMCOMIS WHERE IDINTKIVPCP = ?"), {QStringLiteral("1")})
            .toString();
    // With no matching row MIN yields NULL, which reads as an empty branch and becomes the error.
    return m_branch.isEmpty() ? QStringLiteral("the demo data has no branch working with take-off times") : QString();
}

LiveDemo::~LiveDemo()
{
    // Uninstalls the data module before m_db is destroyed, but leaves one that somebody else
    // installed since. The members then go in reverse order, so the database closes before the
    // server stops and its directory is removed.
    if (m_db && kiv::TDMDBGeral::instance() == m_db.get())
        kiv::TDMDBGeral::setInstance(nullptr);
}

void LiveDemo::signIn(kiv::CurrentUser &user) const
{
    user.filial = m_branch;
    user.webPort = m_server->port();
    user.sessionToken = m_token;
}

} // namespace kivtest
