#pragma once
// Opens the operator's session at the application server: POST /session with the operator
// and password, answered by {"token": "..."}. The password goes into the request body only;
// it is neither logged nor kept.
#include <QString>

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
    void setTimeouts(int connectSeconds, int readSeconds);

    SessionResult open(const QString &operador, const QString &password) const;

    QString address() const;

private:
    QString m_host;
    int m_port;
    int m_connectTimeout = 3;
    int m_readTimeout = 15;
};

} // namespace kiv::shell
