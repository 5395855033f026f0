#pragma once
// Asked when the application server refused the operator's session (it expired, or the server
// was restarted): the operator's code stands fixed, the password opens a new session. The
// screens keep what they show; the refused call is then made again.
#include "shell/sessionclient.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kiv::shell {

class SessionDialog : public QDialog {
    Q_OBJECT
public:
    using SessionOpener = std::function<SessionResult(const QString &operador, const QString &password)>;

    SessionDialog(const QString &operador, const QString &name, SessionOpener openSession, QWidget *parent = nullptr);

    void setPassword(const QString &password);
    // Opens the session as the OK button does (for automation and tests).
    void confirm();
    // Valid after the dialog was accepted.
    const SessionResult &session() const { return m_session; }

private:
    QString m_operador;
    SessionOpener m_openSession;
    SessionResult m_session;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace kiv::shell
