#pragma once
// The shell's main window, "frmPrincipal": the modules' screens open as child windows of its
// MDI area; the status bar shows operator, branch, application server and database.
#include <QMainWindow>

class QLabel;
class QMdiArea;
class QMenu;

namespace kiv::shell {

class ModuleLoader;
class ShellHost;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // host and loader are not owned and outlive the window.
    MainWindow(ShellHost &host, ModuleLoader &loader, QWidget *parent = nullptr);
    ~MainWindow() override;

    QMdiArea *mdiArea() const { return m_mdi; }
    // Shown in the status bar with the operator's code.
    void setOperatorName(const QString &name);
    void setDatabaseText(const QString &text);
    void setSessionOpen(bool open);
    // What the last call showed: server reached or not, session accepted or refused.
    void setServerState(bool reached, bool sessionOpen);
    void updateStatus();
    void rebuildModulesMenu();

public slots:
    // Picks another branch from FILIAL and makes it the current one.
    void chooseBranch();
    void showModuleStates();

signals:
    void settingsRequested();
    void branchChanged(const QString &code);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString serverText() const;

private:
    ShellHost &m_host;
    ModuleLoader &m_loader;
    QMdiArea *m_mdi = nullptr;
    QMenu *m_modulesMenu = nullptr;
    QLabel *m_lblOperador = nullptr;
    QLabel *m_lblFilial = nullptr;
    QLabel *m_lblServidor = nullptr;
    QLabel *m_lblBanco = nullptr;
    QString m_operatorName;
    QString m_databaseText;
    enum class Server { NoSession, SessionOpen, SessionRefused, Unreached };
    Server m_server = Server::NoSession;
};

} // namespace kiv::shell
