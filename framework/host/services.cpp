/*
 * Lets modules use the host through plain functions: boxes, busy display, access checks and
 * session data are asked of the installed host at each call, and nothing is kept here.
 */
#include "framework/host/services.h"
#include "framework/core/kiverror.h"
#include "framework/core/password.h"

namespace kiv {

// The box comes before the throw because Abort is silent: whoever catches it has no text to show.
void MensErro(const QString &text, bool abort)
{
    host().errorBox(text);
    if (abort)
        throw Abort();
}

// With raise false a failure gives the same empty packet as a success without data, so such a
// caller must look at result.ok to tell them apart.
DataPacket CheckResultServ(const RemoteResult &result, bool raise, int)
{
    if (!result.ok) {
        if (raise)
            throw ServerError(result.errorText);
        return {};
    }
    if (result.data.isNull() || result.data.isUndefined())
        return {};
    // The rows may come apart from the data, as text in dataRows, so both are handed on.
    return DataPacket::fromWire(result.data, result.dataRows);
}

void ActiveShowAvi(QWidget *mainForm, int kind) { host().showBusy(mainForm, kind); }
void DeactiveShowAvi() { host().hideBusy(); }
void ProcessMessages() { host().processEvents(); }

int MsgAlertEx(const QString &text, MsgType type, const QStringList &captions, int a, int b, int c)
{
    return host().alertBox(text, type, captions, a, b, c);
}

QString MsgG(const QString &key) { return host().msgG(key); }

QString Operador() { return host().user().operador; }
QString FiliProc() { return host().user().filial; }
QString NomeFiliProc() { return host().user().nomeFilial; }
bool ModuFili(const QString &module) { return host().moduFili(module); }
int ModuloAtiv() { return host().user().moduloAtiv; }
QString WebURL() { return host().user().webUrl; }
int WebPort() { return host().user().webPort; }

bool ControlaAcesso() { return host().user().controlaAcesso; }
bool ExisteAcesso(const QString &operador, const QString &module) { return host().existeAcesso(operador, module); }
void LoadBPL(const QString &module, const QVariant &params) { host().loadBPL(module, params); }

bool SenhaOK(const QString &typed, const QString &stored) { return verifyPassword(typed, stored); }

QWidget *MainForm() { return host().mainWindow(); }

} // namespace kiv
