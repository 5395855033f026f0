#include "shell/logincheck.h"
#include "shell/msgg.h"
#include "shell/shelldata.h"

#include "framework/core/texthelpers.h"
#include "framework/host/services.h"

namespace kiv::shell {

LoginCheck checkLogin(ShellData &data, const QString &typedCode, const QString &password)
{
    LoginCheck r;
    if (EmptyString(typedCode)) {
        r.error = msgG(QStringLiteral("Ope_N_Inf"));
        return r;
    }
    r.operador = Ajusta(typedCode, kOperatorCodeWidth);
    const std::optional<OperatorRow> row = data.findOperator(r.operador);
    // One text for an unknown operator and a wrong password: the dialog does not tell which
    // codes exist.
    if (!row || !SenhaOK(password, row->passwordHash)) {
        r.error = msgG(QStringLiteral("Ope_Sen_Inv"));
        return r;
    }
    r.nome = row->name;
    r.ok = true;
    return r;
}

} // namespace kiv::shell
