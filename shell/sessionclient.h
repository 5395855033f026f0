#pragma once
// Opens the operator's session at the application server: POST /session with the operator
// and password, answered by {"token": "..."}. The password goes into the request body only;
// it is neither logged nor kept.
#include <QString>
#include <QStringList>

namespace kiv::shell {

struct SessionResult {
    bool ok = false;
    QString token;
    // The text to show when ok is false; reached tells a refusal from a server that is down.
    QString error;
    bool reached = false;
};

class SessionClient {
public:
    SessionClient(QString host, int port);
    // The first server and the others of the operator's settings.
    static SessionClient forServers(const QString &host, int port, const QStringList &otherServers);
    // Servers ("host:port") tried in turn when none before them could be reached.
    void setFallbacks(const QStringList &otherServers) { m_fallbacks = otherServers; }
    void setTimeouts(int connectSeconds, int readSeconds);

    SessionResult open(const QString &operador, const QString &password) const;

    QString address() const;

private:
    SessionResult openAt(const QString &host, int port, const QString &operador, const QString &password) const;

    QString m_host;
    int m_port;
    QStringList m_fallbacks;
    int m_connectTimeout = 3;
    int m_readTimeout = 15;
};

} // namespace kiv::shell
