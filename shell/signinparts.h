#pragma once
// The parts the two sign-in dialogs (the login and the renewal of an ended session) share, so
// that both look and answer alike: the hidden password field, the error line and the buttons.
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QString;
class QWidget;

namespace kiv::shell {

QLineEdit *makePasswordEdit(QWidget *parent);
// A red line below the fields, hidden while it has nothing to say.
QLabel *makeErrorLine(QWidget *parent);
void showErrorLine(QLabel *line, const QString &text);
// "Entrar" (objectName btnEntrar) and a cancel button with the given text.
QDialogButtonBox *makeSignInButtons(QWidget *parent, const QString &cancelText);

} // namespace kiv::shell
