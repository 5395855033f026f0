#pragma once
// The server's log: Qt logging categories written to stderr with time stamp, level and
// category, so that QT_LOGGING_RULES and --log-level select what is written.
//   kiv.appserver         start, stop, failures of the server and of calls
//   kiv.appserver.access  one line per request
//   kiv.appserver.login   logins, refused and throttled logins, expired sessions
// A server made with a sink (the tests) also hands the sink every line but the access lines,
// whatever the level.
// No line ever holds a password or a session token.
#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace kiv::appserver {

Q_DECLARE_LOGGING_CATEGORY(lcServer)
Q_DECLARE_LOGGING_CATEGORY(lcAccess)
Q_DECLARE_LOGGING_CATEGORY(lcLogin)

class ServerLog {
public:
    using Sink = std::function<void(const QString &line)>;

    explicit ServerLog(Sink sink = {}) : m_sink(std::move(sink)) {}

    void info(const QLoggingCategory &category, const QString &line) const { write(QtInfoMsg, category, line); }
    void warning(const QLoggingCategory &category, const QString &line) const { write(QtWarningMsg, category, line); }

    // Text that came from a client, made safe for one log line: control characters become
    // '?', and it is cut after a few dozen characters.
    static QString clientText(const QString &text);

    // The format of the lines on stderr, and the lowest level written ("debug", "info",
    // "warning", "error"); raises kiv::Error for another level.
    static void configureProcess(const QString &level);

private:
    void write(QtMsgType type, const QLoggingCategory &category, const QString &line) const;

    Sink m_sink;
};

} // namespace kiv::appserver
