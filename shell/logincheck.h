#pragma once
// The local part of logging in: the typed code normalised to the stored form and the typed
// password checked against the operator's stored hash.
#include <QString>

namespace kiv::shell {

class ShellData;

// Width of operator codes in OPERADOR.CDOPERADOR.
constexpr int kOperatorCodeWidth = 12;

struct LoginCheck {
    bool ok = false;
    QString operador; // the normalised code
    QString nome;     // the operator's name
    QString error;    // the text to show when ok is false
};

// Never raises for a wrong code or password; database failures raise kiv::DatabaseError.
LoginCheck checkLogin(ShellData &data, const QString &typedCode, const QString &password);

} // namespace kiv::shell
