#pragma once
// The host framework's services, under the names the modules know them by. Each forwards to
// the installed host (host.h) or is a pure helper.
#include "framework/core/texthelpers.h"
#include "framework/host/host.h"
#include "framework/host/kivframeworkexport.h"
#include "framework/protocol/remoteresult.h"
#include "framework/recordset/datapacket.h"

#include <QVariant>

class QWidget;

namespace kiv {

// Shows the text in the host's error box; with abort set the running operation then ends
// (a silent kiv::Abort is raised).
KIVFRAMEWORK_EXPORT void MensErro(const QString &text, bool abort = true);

// The result check every remote result passes: raises kiv::ServerError with the server's text
// on a failure; otherwise answers the result's data packet (an empty packet for none).
KIVFRAMEWORK_EXPORT DataPacket CheckResultServ(const RemoteResult &result, bool raise = true, int reserved = 0);

// Busy animation over a form (kinds 0, 1 and 6); every show is balanced by a hide.
KIVFRAMEWORK_EXPORT void ActiveShowAvi(QWidget *mainForm, int kind);
KIVFRAMEWORK_EXPORT void DeactiveShowAvi();
// Lets the user interface process its pending events.
KIVFRAMEWORK_EXPORT void ProcessMessages();

// A question with captions of its own; answers 10 for the first caption.
KIVFRAMEWORK_EXPORT int MsgAlertEx(const QString &text, MsgType type, const QStringList &captions, int a, int b, int c);
// Text of the host's general message table; the empty text for an unknown key.
KIVFRAMEWORK_EXPORT QString MsgG(const QString &key);

KIVFRAMEWORK_EXPORT QString Operador();
KIVFRAMEWORK_EXPORT QString FiliProc();
KIVFRAMEWORK_EXPORT QString NomeFiliProc();
KIVFRAMEWORK_EXPORT bool ModuFili(const QString &module);
KIVFRAMEWORK_EXPORT int ModuloAtiv();
KIVFRAMEWORK_EXPORT QString WebURL();
KIVFRAMEWORK_EXPORT int WebPort();

KIVFRAMEWORK_EXPORT bool ControlaAcesso();
KIVFRAMEWORK_EXPORT bool ExisteAcesso(const QString &operador, const QString &module);
// Opens a module of the suite with start parameters (null, or [mode, caller handle]).
KIVFRAMEWORK_EXPORT void LoadBPL(const QString &module, const QVariant &params);

// Typed password against the stored Argon2id hash.
KIVFRAMEWORK_EXPORT bool SenhaOK(const QString &typed, const QString &stored);

KIVFRAMEWORK_EXPORT QWidget *MainForm();

} // namespace kiv
