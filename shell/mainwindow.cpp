/*
 * Builds the main frame: the area for the screens, the menus, and a status bar with operator,
 * branch, server and database. Module entries come from the loader and are opened through the
 * host, which also holds the current user; the window itself keeps the operator's name, the
 * database text and the server state. The setters store their value and call updateStatus, which
 * rewrites all four labels. Server changes arrive through a listener that the constructor
 * registers with the host and the destructor takes back.
 */
#include "shell/mainwindow.h"
#include "framework/core/version.h"
#include "shell/moduleinfodialog.h"
#include "shell/moduleloader.h"
#include "shell/shelldata.h"
#include "shell/shellhost.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/pictures.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

namespace kiv::shell {

MainWindow::MainWindow(ShellHost &host, ModuleLoader &loader, QWidget *parent)
    : QMainWindow(parent), m_host(host), m_loader(loader)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("KIV - Operações %1").arg(QStringLiteral(KIV_VERSION)));
    setWindowIcon(picture(Picture::Suite));

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiPrincipal"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(m_mdi);

    QMenu *system = menuBar()->addMenu(tr("&Sistema"));
    system->setObjectName(QStringLiteral("mnuSistema"));
    QAction *branch = system->addAction(tr("Trocar &filial..."), this, &MainWindow::chooseBranch);
    branch->setObjectName(QStringLiteral("actTrocaFilial"));
    QAction *settings = system->addAction(tr("&Configurações..."), this, &MainWindow::settingsRequested);
    settings->setObjectName(QStringLiteral("actConfiguracoes"));
    system->addSeparator();
    QAction *quit = system->addAction(tr("Sai&r"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("actSair"));

    m_modulesMenu = menuBar()->addMenu(tr("&Módulos"));
    m_modulesMenu->setObjectName(QStringLiteral("mnuModulos"));

    QMenu *windows = menuBar()->addMenu(tr("&Janelas"));
    windows->setObjectName(QStringLiteral("mnuJanelas"));
    windows->addAction(tr("Em &cascata"), m_mdi, &QMdiArea::cascadeSubWindows);
    windows->addAction(tr("&Lado a lado"), m_mdi, &QMdiArea::tileSubWindows);
    windows->addAction(tr("&Fechar todas"), m_mdi, &QMdiArea::closeAllSubWindows);

    m_lblOperador = new QLabel(this);
    m_lblOperador->setObjectName(QStringLiteral("lblOperador"));
    m_lblFilial = new QLabel(this);
    m_lblFilial->setObjectName(QStringLiteral("lblFilial"));
    m_lblServidor = new QLabel(this);
    m_lblServidor->setObjectName(QStringLiteral("lblServidor"));
    m_lblBanco = new QLabel(this);
    m_lblBanco->setObjectName(QStringLiteral("lblBanco"));
    statusBar()->addWidget(m_lblOperador);
    statusBar()->addWidget(m_lblFilial);
    statusBar()->addWidget(m_lblServidor);
    // Temporary status messages cover the ordinary widgets but not a permanent one, so the
    // database stays in view.
    statusBar()->addPermanentWidget(m_lblBanco);

    // Registered only after the labels exist, because setServerState writes to them through
    // updateStatus.
    m_host.setServerStateListener([this](bool reached, bool sessionOpen) { setServerState(reached, sessionOpen); });
    rebuildModulesMenu();
    updateStatus();
    resize(1024, 768);
}

// The listener captures this window, so it is replaced by an empty one before the window goes
// away.
MainWindow::~MainWindow() { m_host.setServerStateListener({}); }

void MainWindow::setOperatorName(const QString &name)
{
    m_operatorName = name;
    updateStatus();
}

void MainWindow::setDatabaseText(const QString &text)
{
    m_databaseText = text;
    updateStatus();
}

// Tells only open from not open; the unreached and refused states come from setServerState.
void MainWindow::setSessionOpen(bool open)
{
    m_server = open ? Server::SessionOpen : Server::NoSession;
    updateStatus();
}

void MainWindow::setServerState(bool reached, bool sessionOpen)
{
    // The order matters: an unreached server says nothing about the session, and without a token
    // there is no session to refuse. Reached with sessionOpen false therefore reads "sessão
    // recusada" for a user with a token and "sem sessão" for one without.
    if (!reached)
        m_server = Server::Unreached;
    else if (m_host.user().sessionToken.isEmpty())
        m_server = Server::NoSession;
    else
        m_server = sessionOpen ? Server::SessionOpen : Server::SessionRefused;
    updateStatus();
}

void MainWindow::updateStatus()
{
    const CurrentUser &u = m_host.user();
    m_lblOperador->setText(
        tr("Operador: %1")
            .arg(m_operatorName.isEmpty() ? u.operador : u.operador + QStringLiteral(" - ") + m_operatorName));
    m_lblFilial->setText(
        tr("Filial: %1").arg(u.filial.isEmpty() ? tr("(nenhuma)") : u.filial + QStringLiteral(" - ") + u.nomeFilial));
    m_lblServidor->setText(tr("Servidor: %1:%2 (%3)").arg(u.webUrl).arg(u.webPort).arg(serverText()));
    m_lblBanco->setText(m_databaseText.isEmpty() ? tr("Banco: (nenhum)") : tr("Banco: %1").arg(m_databaseText));
}

QString MainWindow::serverText() const
{
    switch (m_server) {
    case Server::SessionOpen: return tr("sessão aberta");
    case Server::SessionRefused: return tr("sessão recusada");
    case Server::Unreached: return tr("sem resposta");
    // Leaves the switch for the return below, which also gives the function a value on every path.
    case Server::NoSession: break;
    }
    return tr("sem sessão");
}

void MainWindow::rebuildModulesMenu()
{
    m_modulesMenu->clear();
    QHash<QString, QMenu *> groups;
    for (const ModuleEntry &entry : m_loader.modules()) {
        QMenu *into = m_modulesMenu;
        if (!entry.menu().isEmpty()) {
            // The reference points into the hash: a new menu name starts as a null pointer, and
            // assigning the submenu stores it for later entries of the same name. Two modules with
            // the same menu thus share one submenu, placed where the first of them came.
            QMenu *&group = groups[entry.menu()];
            if (!group) {
                group = m_modulesMenu->addMenu(entry.menu());
                group->setObjectName(QStringLiteral("mnu_") + entry.menu());
            }
            into = group;
        }
        // Code "ABC" with caption "Voos" reads "ABC - Voos"; without a caption the code stands
        // alone.
        const QString text =
            entry.caption().isEmpty() ? entry.code() : entry.code() + QStringLiteral(" - ") + entry.caption();
        const QString &code = entry.code();
        // The lambda takes its own copy of the code, since it runs long after this loop's
        // reference is gone.
        QAction *action = into->addAction(text, this, [this, code] { m_host.openFromMenu(code); });
        action->setObjectName(QStringLiteral("actModulo_") + code);
        // A module with an error keeps its entry in the menu and carries the reason as its
        // tooltip.
        if (entry.hasError())
            action->setToolTip(entry.errorString());
    }
    if (m_loader.modules().empty()) {
        QAction *none = m_modulesMenu->addAction(tr("(nenhum módulo em %1)").arg(m_loader.folder()));
        none->setEnabled(false);
    }
    // A QMenu does not show the tooltips of its actions unless told to, and the error texts set
    // above depend on it.
    m_modulesMenu->setToolTipsVisible(true);
    m_modulesMenu->addSeparator();
    // Added on each rebuild because the clear() at the top removes this entry too.
    QAction *states = m_modulesMenu->addAction(tr("&Situação dos módulos..."), this, &MainWindow::showModuleStates);
    states->setObjectName(QStringLiteral("actSituacaoModulos"));
}

void MainWindow::chooseBranch()
{
    runReporting([this] {
        ShellData *shellData = m_host.data();
        if (!shellData) {
            m_host.errorBox(m_host.msgG(QStringLiteral("BD_N_Conf")));
            return;
        }
        const QList<BranchRow> branches = shellData->branches();
        QList<QStringList> rows;
        // Rows are built in the order of branches, so the picked number indexes both lists.
        for (const BranchRow &b : branches)
            rows << QStringList{b.code, b.name};
        const int picked = m_host.pickRow(tr("Filiais"), {tr("Código"), tr("Nome")}, rows);
        // A result outside the list leaves the current branch as it was.
        if (picked < 0 || picked >= branches.size())
            return;
        // Code and name are both changed before the signal goes out, so a receiver that reads the
        // host's user finds the new branch complete.
        CurrentUser &u = m_host.mutableUser();
        u.filial = branches[picked].code;
        u.nomeFilial = branches[picked].name;
        updateStatus();
        emit branchChanged(u.filial);
    });
}

void MainWindow::showModuleStates()
{
    ModuleInfoDialog dialog(m_loader, this);
    dialog.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The screens close first, each through its own close handling.
    m_mdi->closeAllSubWindows();
    QMainWindow::closeEvent(event);
}

} // namespace kiv::shell
