#include "shell/signinparts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kiv::shell {

QLineEdit *makePasswordEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edtSenha"));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel *makeErrorLine(QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(QStringLiteral("lblErro"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #a00000"));
    line->hide();
    return line;
}

void showErrorLine(QLabel *line, const QString &text)
{
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

QDialogButtonBox *makeSignInButtons(QWidget *parent, const QString &cancelText)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnEntrar"));
    ok->setText(QCoreApplication::translate("kiv::shell::SignIn", "Entrar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(cancelText);
    return buttons;
}

} // namespace kiv::shell
