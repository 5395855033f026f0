#pragma once
// The shell's implementation of the framework's host interface. Interactive, every box is a
// real modal dialog; non-interactive (screenshots, automation), every box is written to the
// log and answered as the operator would refuse it: No, Cancel, -1.
#include "framework/host/host.h"

#include <QPointer>
#include <QSize>
#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace kiv {
class BusyAnimation;
}

namespace kiv::shell {

class ModuleLoader;
class ShellData;

class ShellHost final : public IHost {
public:
    // loader and data are not owned; data may be null (no database): access questions then fail.
    ShellHost(ModuleLoader &loader, ShellData *data);
    ~ShellHost() override;

    void setMainWindow(QWidget *mainWindow, QMdiArea *mdi);
    void setInteractive(bool interactive) { m_interactive = interactive; }
    bool interactive() const { return m_interactive; }
    // A size reported instead of the primary screen's (trying a screen's layout rules).
    void setScreenOverride(const QSize &size) { m_screenOverride = size; }
    void setData(ShellData *data) { m_data = data; }
    ShellData *data() const { return m_data; }

    CurrentUser &mutableUser() { return m_user; }
    // Every box shown or logged, one line each ("erro: text", ...), oldest first.
    const QStringList &boxLog() const { return m_boxLog; }
    // Where non-interactive boxes go besides boxLog(); stderr by default.
    void setLogSink(std::function<void(const QString &)> sink) { m_sink = std::move(sink); }
    void log(const QString &line);

    // Opens a module for the menu: checks the operator's access first.
    void openFromMenu(const QString &module);

    QWidget *mainWindow() override;
    void addChildWindow(TfrmRotiGeral *form) override;
    QSize screenSize() override;
    void errorBox(const QString &text) override;
    int messageBox(const QString &text, MsgType type, MsgButtons buttons, int helpContext) override;
    int alertBox(const QString &text, MsgType type, const QStringList &captions, int a, int b, int c) override;
    int pickRow(const QString &title, const QStringList &headers, const QList<QStringList> &rows) override;
    void showBusy(QWidget *over, int kind) override;
    void hideBusy() override;
    void processEvents() override;
    const CurrentUser &user() override { return m_user; }
    bool moduFili(const QString &module) override;
    bool existeAcesso(const QString &operador, const QString &module) override;
    void loadBPL(const QString &module, const QVariant &params) override;
    QString msgG(const QString &key) override;
    void openHelp(const QString &file, int context) override;
    bool renewSession(const QString &refusedToken) override;
    void serverState(bool reached, bool sessionOpen) override;

    // Shown beside the operator's code when the password is asked again.
    void setOperatorName(const QString &name) { m_operatorName = name; }
    // Told whenever a call showed the state of the server and of the session.
    void setServerStateListener(std::function<void(bool reached, bool sessionOpen)> listener)
    {
        m_serverListener = std::move(listener);
    }

private:
    void record(const QString &line);
    void activated(QMdiSubWindow *sub);

    ModuleLoader &m_loader;
    ShellData *m_data;
    CurrentUser m_user;
    QPointer<QWidget> m_main;
    QPointer<QMdiArea> m_mdi;
    QPointer<BusyAnimation> m_busy;
    bool m_interactive = true;
    QSize m_screenOverride;
    QStringList m_boxLog;
    std::function<void(const QString &)> m_sink;
    std::function<void(bool, bool)> m_serverListener;
    QString m_operatorName;
};

} // namespace kiv::shell
