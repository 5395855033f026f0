/*
 * Builds the sign-in form and takes each confirmation through three gates in order: operator and
 * password, branch, session. The first gate that fails puts its text on the error line and leaves
 * the dialog open. What passed stays in m_login and m_session for the caller to read after
 * acceptance.
 */
#include "shell/logindialog.h"
#include "shell/msgg.h"
#include "shell/signinparts.h"

#include "framework/core/kiverror.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiv::shell {

LoginDialog::LoginDialog(ShellData &shellData, SessionOpener openSession, const QString &lastBranch, QWidget *parent)
    : QDialog(parent), m_data(shellData), m_openSession(std::move(openSession))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(tr("KIV - Operações: entrada"));
    setMinimumWidth(360);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtOperador"));
    m_code->setMaxLength(kOperatorCodeWidth);
    m_password = makePasswordEdit(this);
    m_branch = new QComboBox(this);
    m_branch->setObjectName(QStringLiteral("cbbFilial"));
    form->addRow(tr("&Operador:"), m_code);
    form->addRow(tr("&Senha:"), m_password);
    form->addRow(tr("&Filial:"), m_branch);
    layout->addLayout(form);

    m_error = makeErrorLine(this);
    layout->addWidget(m_error);

    auto *buttons = makeSignInButtons(this, tr("Sair"));
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // OK leads to confirm() and not to accept(), so the dialog closes as accepted only from there.
    connect(buttons, &QDialogButtonBox::accepted, this, &LoginDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    try {
        m_branches = m_data.branches();
    } catch (const Error &e) {
        // The dialog still opens when the branches cannot be read; the list stays empty and
        // confirm() then stops at its branch check.
        showError(e.text());
    }
    // Items go in in the order of m_branches, because branch() uses the combo's index to look up
    // the row.
    for (const BranchRow &b : m_branches)
        m_branch->addItem(QStringLiteral("%1 - %2").arg(b.code, b.name), b.code);
    // findData() answers -1 for a branch no longer listed, and the first item then stays current.
    const int last = m_branch->findData(lastBranch.trimmed());
    if (last >= 0)
        m_branch->setCurrentIndex(last);

    m_code->setFocus();
}

void LoginDialog::setOperator(const QString &code) { m_code->setText(code); }
void LoginDialog::setPassword(const QString &password) { m_password->setText(password); }

BranchRow LoginDialog::branch() const
{
    const int i = m_branch->currentIndex();
    return i >= 0 && i < m_branches.size() ? m_branches.at(i) : BranchRow{};
}

void LoginDialog::showError(const QString &text) { showErrorLine(m_error, text); }

void LoginDialog::confirm()
{
    try {
        m_login = checkLogin(m_data, m_code->text(), m_password->text());
    } catch (const Error &e) {
        showError(e.text());
        return;
    }
    if (!m_login.ok) {
        showError(m_login.error);
        m_password->clear();
        m_password->setFocus();
        return;
    }
    if (branch().code.isEmpty()) {
        showError(msgG(QStringLiteral("Fil_N_Inf")));
        m_branch->setFocus();
        return;
    }

    // Credentials and branch have been checked again by now; only the session is skipped. Another
    // operator's code does not match and gets its own attempt at the server.
    if (m_sessionFailedFor == m_login.operador) {
        // Second confirmation after the server failed: on without a session.
        m_session = SessionResult{};
        m_password->clear();
        accept();
        return;
    }
    m_session = m_openSession ? m_openSession(m_login.operador, m_password->text()) : SessionResult{};
    if (!m_session.ok) {
        // The password stays in its field, since the next confirmation runs checkLogin() again
        // before it reaches the comparison above.
        m_sessionFailedFor = m_login.operador;
        showError(m_session.error + QLatin1Char('\n') + tr("Confirme novamente para entrar sem sessão."));
        m_ok->setText(tr("Entrar sem sessão"));
        return;
    }
    m_password->clear();
    accept();
}

} // namespace kiv::shell
