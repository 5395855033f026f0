#pragma once
// The login dialog: operator code, password and branch. The code and password are checked
// locally first; then the operator's session is opened at the application server. A server
// that does not answer is reported here, and confirming once more goes on without a session.
#include "shell/logincheck.h"
#include "shell/sessionclient.h"
#include "shell/shelldata.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kiv::shell {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    using SessionOpener = std::function<SessionResult(const QString &operador, const QString &password)>;

    // data is not owned; branches come from it, and the last branch used is preselected.
    LoginDialog(ShellData &shellData, SessionOpener openSession, const QString &lastBranch, QWidget *parent = nullptr);

    void setOperator(const QString &code);
    void setPassword(const QString &password);

    // Valid after the dialog was accepted.
    const LoginCheck &login() const { return m_login; }
    BranchRow branch() const;
    const SessionResult &session() const { return m_session; }

    // Runs the checks as the OK button does (for automation and tests).
    void confirm();

private:
    void showError(const QString &text);

    ShellData &m_data;
    SessionOpener m_openSession;
    QList<BranchRow> m_branches;
    LoginCheck m_login;
    SessionResult m_session;
    // The operator whose session the server did not open; confirming again for the same
    // operator goes on without one.
    QString m_sessionFailedFor;

    QLineEdit *m_code = nullptr;
    QLineEdit *m_password = nullptr;
    QComboBox *m_branch = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace kiv::shell
