#include "shell/sessiondialog.h"
#include "shell/signinparts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiv::shell {

SessionDialog::SessionDialog(const QString &operador, const QString &name, SessionOpener openSession, QWidget *parent)
    : QDialog(parent), m_operador(operador), m_openSession(std::move(openSession))
{
    setObjectName(QStringLiteral("frmSessao"));
    setWindowTitle(tr("KIV - Operações: sessão encerrada"));
    setMinimumWidth(360);

    auto *layout = new QVBoxLayout(this);
    auto *why = new QLabel(tr("O servidor de aplicação encerrou a sessão. Informe a senha para continuar."), this);
    why->setWordWrap(true);
    layout->addWidget(why);
    auto *form = new QFormLayout;
    auto *code = new QLabel(name.isEmpty() ? operador : operador + QStringLiteral(" - ") + name, this);
    code->setObjectName(QStringLiteral("lblOperador"));
    m_password = makePasswordEdit(this);
    form->addRow(tr("Operador:"), code);
    form->addRow(tr("&Senha:"), m_password);
    layout->addLayout(form);

    m_error = makeErrorLine(this);
    layout->addWidget(m_error);

    auto *buttons = makeSignInButtons(this, tr("Cancelar"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SessionDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_password->setFocus();
}

void SessionDialog::setPassword(const QString &password) { m_password->setText(password); }

void SessionDialog::confirm()
{
    m_session = m_openSession ? m_openSession(m_operador, m_password->text()) : SessionResult{};
    m_password->clear();
    if (!m_session.ok) {
        showErrorLine(m_error, m_session.error);
        m_password->setFocus();
        return;
    }
    accept();
}

} // namespace kiv::shell
