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
    // seedArgs go to kiv-seed after "--db <file>" (e.g. {"--flights", "40"}).
    explicit LiveServer(const QStringList &seedArgs = {});
    ~LiveServer();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("kiv.db")); }
    int port() const { return m_port; }
    // Opens a session; the token, or empty with error() set.
    QString login(const QString &operatorCode = QStringLiteral("DEMO"), const QString &password = QStringLiteral("demo"));

    static QString buildDir();
    static int freePort();

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_error;
};

} // namespace kivtest
