#pragma once
// A real application server for a test: a fresh demo database made by kiv-seed, the
// kiv-appserver process on a free loopback port, and an operator's session opened on it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kivtest {

class LiveServer {
public:
    // seedArgs go to kiv-seed after "--db <file>" (e.g. {"--flights", "40"}), serverArgs to
    // kiv-appserver after its database and address (e.g. {"--session-idle-hours", "0.001"}).
    explicit LiveServer(const QStringList &seedArgs = {}, const QStringList &serverArgs = {});
    ~LiveServer();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("kiv.db")); }
    int port() const { return m_port; }
    // Opens a session; the token, or empty with error() set.
    QString login(const QString &operatorCode = QStringLiteral("DEMO"),
                  const QString &password = QStringLiteral("demo"));

    // Ends the server process (its port stays free for no one in particular).
    void stop();

    static QString buildDir();
    // Where kiv-seed and kiv-appserver are: next to the running program when they are there,
    // else <KIV_BUILD_DIR>/bin.
    static QString programsDir();
    static int freePort();

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_error;
};

} // namespace kivtest

#include "framework/database/dmdbgeral.h"
#include "framework/host/host.h"

#include <memory>

namespace kivtest {

// The demo operation as the screen tests against a live server use it: DEMO's session, the
// server's database opened as the process-wide data module (for the screen's own queries),
// and a branch that works with take-off times.
class LiveDemo {
public:
    ~LiveDemo();
    QString start(const QStringList &serverArgs = {}); // an error text, empty when all is up

    LiveServer &server() { return *m_server; }
    kiv::TDMDBGeral &db() { return *m_db; }
    const QString &token() const { return m_token; }
    const QString &branch() const { return m_branch; }
    // Points a host's current user at the branch, the server and the session.
    void signIn(kiv::CurrentUser &user) const;

private:
    std::unique_ptr<LiveServer> m_server;
    std::unique_ptr<kiv::TDMDBGeral> m_db;
    QString m_token;
    QString m_branch;
};

} // namespace kivtest
