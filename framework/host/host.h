#pragma once
// The one interface between the framework and the program that hosts it. The shell installs
// its implementation at start-up; tests install a scripted one. Modules never talk to the
// shell directly: they use the services of services.h, which forward here.
#include "framework/host/kivframeworkexport.h"
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace kiv {

class TfrmRotiGeral;

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

enum MsgButton { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
using MsgButtons = int;

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// What the host knows about the operator's session.
struct CurrentUser {
    QString operador;         // logged-in operator code
    QString filial;           // current branch code
    QString nomeFilial;       // its name
    int moduloAtiv = 1;       // the suite application that runs (1: operations)
    QString webUrl;           // application-server address
    int webPort = 0;          // and port
    QStringList otherServers; // further servers ("host:port") for when the first cannot be reached
    QString sessionToken;     // bearer token of the operator's session at the server
    bool controlaAcesso = true;
};

class KIVFRAMEWORK_EXPORT IHost {
public:
    virtual ~IHost() = default;

    virtual QWidget *mainWindow() = 0;
    // Shows a form as a child window of the main window; the host reports its activations
    // back through TfrmRotiGeral::notifyActivated().
    virtual void addChildWindow(TfrmRotiGeral *form) = 0;
    virtual QSize screenSize() = 0;

    virtual void errorBox(const QString &text) = 0;
    virtual int messageBox(const QString &text, MsgType type, MsgButtons buttons, int helpContext) = 0;
    // Answers 10 for the first caption, 11 for the second, ...; anything else for none.
    virtual int alertBox(const QString &text, MsgType type, const QStringList &captions, int a, int b, int c) = 0;
    // Lookup list of a search button: the index of the picked row, or -1.
    virtual int pickRow(const QString &title, const QStringList &headers, const QList<QStringList> &rows) = 0;

    virtual void showBusy(QWidget *over, int kind) = 0;
    virtual void hideBusy() = 0;
    virtual void processEvents() = 0;

    virtual const CurrentUser &user() = 0;
    virtual bool moduFili(const QString &module) = 0;
    virtual bool existeAcesso(const QString &operador, const QString &module) = 0;
    virtual void loadBPL(const QString &module, const QVariant &params) = 0;
    virtual QString msgG(const QString &key) = 0;
    virtual void openHelp(const QString &file, int context) = 0;

    // The server refused the session whose token is given (it expired, or the server was
    // restarted). The host opens a new one, asking the operator for the password again with
    // the operator's code fixed; true when user().sessionToken then holds an open session
    // (also when another screen renewed it already). A host that cannot ask answers false.
    virtual bool renewSession(const QString &refusedToken)
    {
        (void)refusedToken;
        return false;
    }
    // What the last remote call showed: the server reached or not, the session accepted or not.
    virtual void serverState(bool reached, bool sessionOpen)
    {
        (void)reached;
        (void)sessionOpen;
    }
};

// Not owned; the installer keeps it alive while the framework runs.
KIVFRAMEWORK_EXPORT void installHost(IHost *host);
KIVFRAMEWORK_EXPORT IHost &host();
KIVFRAMEWORK_EXPORT bool hasHost();

} // namespace kiv
