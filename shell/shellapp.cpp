/*
 * Runs the shell either for an operator or to take one picture of a screen. An interactive run
 * opens the database, asks for the login, then builds loader, host and window in bringUp() and
 * enters the event loop; a screenshot run builds them first and carries on, logging, when the
 * database or the session cannot be had. Both fill the CurrentUser reached through the host and
 * end in shutdown(). The members are built on one another (data on database, window on host and
 * loader), so the order of building and of teardown matters.
 */
#include "shell/shellapp.h"
#include "shell/logincheck.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/moduleloader.h"
#include "shell/msgg.h"
#include "shell/qttranslations.h"
#include "shell/quitsignals.h"
#include "shell/sessionclient.h"
#include "shell/settingsdialog.h"
#include "shell/setupscript.h"
#include "shell/shelldata.h"
#include "shell/shellhost.h"

#include "framework/core/dbtarget.h"
#include "framework/core/kiverror.h"
#include "framework/core/texthelpers.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/existingdatabase.h"
#include "framework/widgets/pictures.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QMdiArea>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace kiv::shell {

namespace {
const QString kDefaultScreenshotModule = QStringLiteral("KIV21100");
const QString kDefaultScreenshotOperator = QStringLiteral("DEMO");

// Lets the work already queued run before a picture: posted events (activations, deferred
// layouts), zero-time timers and deferred deletions, round after round, since each may queue
// more. Nothing waits for a time of its own.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        // The explicit call is needed because a nested loop leaves alone objects whose
        // deleteLater() was called outside it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace

ShellApp::ShellApp(ShellOptions options) : m_quit(std::make_unique<QuitSignals>()), m_options(std::move(options))
{
    installQtTranslations(*QCoreApplication::instance());
    QApplication::setWindowIcon(picture(Picture::Suite)); // the login and the other dialogs too
    m_qsettings = std::make_unique<QSettings>(QStringLiteral("KIV"), QStringLiteral("kiv-shell"));
    // The stored settings are loaded first and the command-line options laid over them, so an
    // option wins for this run.
    m_settings = ShellSettings::load(*m_qsettings);
    m_options.applyTo(m_settings, nullptr); // checked already by ShellOptions::parse
}

ShellApp::~ShellApp() { shutdown(); }

int ShellApp::run()
{
    const int rc = m_options.screenshot.isEmpty() ? runInteractive() : runScreenshot();
    return m_quit->received() ? 0 : rc; // asked to end by a signal: a clean end
}

// Closes what was open and opens the configured database. On failure *error, which must not be
// null, holds the message, and m_db, m_data and the TDMDBGeral instance are all empty.
bool ShellApp::openDatabase(QString *error)
{
    // Released from the user down to the used: ShellData was built on *m_db, and the shared
    // instance points to it.
    m_data.reset();
    TDMDBGeral::setInstance(nullptr);
    m_db.reset();
    if (m_settings.database.trimmed().isEmpty()) {
        *error = msgG(QStringLiteral("BD_N_Conf"));
        return false;
    }
    QString shown = m_settings.database;
    try {
        const DbTarget target = DbTarget::parse(m_settings.database);
        // From here an error message shows the target's display form; if parse() throws, the
        // setting is shown as it stands.
        shown = target.display();
        if (isEmbeddedFirebird(target)) {
            *error = embeddedFirebirdRefusal(target);
            return false;
        }
        m_db = openExistingDatabase(target);
    } catch (const Error &e) {
        *error = msgG(QStringLiteral("BD_N_Abre")).arg(shown, e.text());
        return false;
    }
    TDMDBGeral::setInstance(m_db.get());
    QuitSignals::install(); // over the handlers a database client library may have put in place
    m_data = std::make_unique<ShellData>(*m_db);
    // The host exists already in a screenshot run; in an interactive run bringUp() hands m_data to
    // its constructor.
    if (m_host)
        m_host->setData(m_data.get());
    return true;
}

void ShellApp::bringUp()
{
    m_loader = std::make_unique<ModuleLoader>(m_settings.effectiveModulesDir());
    m_loader->scan();
    m_host = std::make_unique<ShellHost>(*m_loader, m_data.get());
    installHost(m_host.get());
    applyServer();
    if (m_options.screen.isValid())
        m_host->setScreenOverride(m_options.screen);

    m_window = std::make_unique<MainWindow>(*m_host, *m_loader);
    m_host->setMainWindow(m_window.get(), m_window->mdiArea());
    if (m_db)
        m_window->setDatabaseText(m_db->target().display());
    QObject::connect(m_window.get(), &MainWindow::settingsRequested, m_window.get(), [this] { editSettings(); });
    QObject::connect(m_window.get(), &MainWindow::branchChanged, m_window.get(), [this](const QString &code) {
        // Keeps a screenshot run from overwriting the stored branch.
        if (m_host->interactive())
            ShellSettings::saveBranch(*m_qsettings, code);
    });
}

void ShellApp::applyServer()
{
    CurrentUser &u = m_host->mutableUser();
    u.webUrl = m_settings.serverHost;
    u.webPort = m_settings.serverPort;
    u.otherServers = m_settings.otherServers;
    u.controlaAcesso = m_settings.controlaAcesso;
    u.moduloAtiv = 1;
    if (m_window)
        m_window->updateStatus();
}

// Sets the branch and looks up its name. An unknown code or a database error is only logged: the
// code stays set with an empty name.
void ShellApp::setBranch(const QString &code)
{
    CurrentUser &u = m_host->mutableUser();
    u.filial = code.trimmed();
    u.nomeFilial.clear();
    if (m_data && !u.filial.isEmpty()) {
        try {
            if (const auto row = m_data->findBranch(u.filial))
                u.nomeFilial = row->name;
            else
                m_host->log(QStringLiteral("%1 (%2)").arg(msgG(QStringLiteral("Fil_N_Cad")), u.filial));
        } catch (const Error &e) {
            m_host->log(e.text());
        }
    }
    if (m_window)
        m_window->updateStatus();
}

void ShellApp::editSettings()
{
    SettingsDialog dialog(m_settings, m_window.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_settings = dialog.settings();
    m_settings.save(*m_qsettings);
    // Only the server and access fields take effect at once; the open database and the scanned
    // modules folder stay as they are.
    applyServer();
}

int ShellApp::runInteractive()
{
    // Without a database nobody can log in: offer the settings until one opens.
    QString error;
    while (!openDatabase(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Erro"), error);
        SettingsDialog dialog(m_settings);
        if (dialog.exec() != QDialog::Accepted)
            return 1;
        m_settings = dialog.settings();
        m_settings.save(*m_qsettings);
    }

    const SessionClient sessions =
        SessionClient::forServers(m_settings.serverHost, m_settings.serverPort, m_settings.otherServers);
    LoginDialog login(
        *m_data, [sessions](const QString &op, const QString &pw) { return sessions.open(op, pw); }, m_settings.branch);
    login.setOperator(m_options.operador);
    // With operator and password both given, the login is tried before exec() is reached. If that
    // leaves the dialog not accepted, exec() below shows it so the operator can log in by hand.
    if (!m_options.operador.isEmpty() && !m_options.password.isEmpty()) {
        login.setPassword(m_options.password);
        login.confirm();
    }
    if (login.result() != QDialog::Accepted && login.exec() != QDialog::Accepted)
        return 0;

    bringUp();
    CurrentUser &u = m_host->mutableUser();
    u.operador = login.login().operador;
    u.sessionToken = login.session().token;
    setBranch(login.branch().code);
    ShellSettings::saveBranch(*m_qsettings, u.filial);
    m_window->setOperatorName(login.login().nome);
    m_host->setOperatorName(login.login().nome);
    m_window->setSessionOpen(login.session().ok);
    m_window->show();

    const int rc = QApplication::exec();
    shutdown();
    return rc;
}

int ShellApp::runScreenshot()
{
    bringUp();
    m_host->setInteractive(false);

    QString error;
    if (!openDatabase(&error))
        m_host->log(error);
    else
        m_window->setDatabaseText(m_db->target().display());

    CurrentUser &u = m_host->mutableUser();
    u.operador =
        Ajusta(m_options.operador.isEmpty() ? kDefaultScreenshotOperator : m_options.operador, kOperatorCodeWidth);
    QString branch = m_options.branch;
    if (m_data) {
        try {
            if (!m_options.password.isEmpty()) {
                // A refused password is only logged; the run goes on, and the session further down
                // is asked for on its own.
                const LoginCheck check = checkLogin(*m_data, u.operador, m_options.password);
                if (!check.ok)
                    m_host->log(check.error);
            }
            if (const auto row = m_data->findOperator(u.operador))
                m_window->setOperatorName(row->name);
            // With no branch among the options, the first one in the list is used.
            if (branch.isEmpty()) {
                const QList<BranchRow> all = m_data->branches();
                if (!all.isEmpty())
                    branch = all.first().code;
            }
        } catch (const Error &e) {
            m_host->log(e.text());
        }
    }
    setBranch(branch);

    // A session only when a password is given; without one the screen opens without data.
    if (!m_options.password.isEmpty()) {
        const SessionResult s =
            SessionClient::forServers(u.webUrl, u.webPort, u.otherServers).open(u.operador, m_options.password);
        if (s.ok)
            u.sessionToken = s.token;
        else
            m_host->log(s.error);
        m_window->setSessionOpen(s.ok);
    }

    m_window->resize(m_options.screen.isValid() ? m_options.screen : QSize(1024, 768));
    m_window->show();
    settle();

    {
        // From the module's opening on, no modal window waits: each is answered or cancelled.
        SetupScript script(*m_host);
        // No answer block is queued yet, as runFile() comes later, so a modal window opened during
        // this load is cancelled. A script that must answer such a window opens the module itself
        // with an open step.
        m_host->loadBPL(m_options.open.isEmpty() ? kDefaultScreenshotModule : m_options.open, QVariant());
        settle();
        if (!m_options.setupScript.isEmpty() && !script.runFile(m_options.setupScript)) {
            m_host->log(QStringLiteral("screenshot %1 not taken: the setup script failed").arg(m_options.screenshot));
            shutdown();
            return 1;
        }
        // Still inside the script's scope, so a window opened by work left over from the last step
        // is answered or cancelled as well.
        settle();
    }

    // grab() renders the main window with its child widgets, so other top-level windows are not in
    // the picture.
    const QImage image = m_window->grab().toImage();
    const bool saved = image.save(m_options.screenshot, "PNG");
    if (saved)
        m_host->log(
            QStringLiteral("screenshot %1 (%2x%3)").arg(m_options.screenshot).arg(image.width()).arg(image.height()));
    else
        m_host->log(QStringLiteral("screenshot %1 could not be written").arg(m_options.screenshot));
    shutdown();
    return saved ? 0 : 1;
}

// Tears down users before what they use. It may run twice: the run methods call it before
// returning and the destructor calls it again, when the pointers are already null.
void ShellApp::shutdown()
{
    if (m_window) {
        // Screens close through their own close handling, then the modules are finalized.
        m_window->mdiArea()->closeAllSubWindows();
        // Closed screens may be waiting for deferred deletion; this deletes them before the loader
        // shuts the modules down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (m_loader)
        m_loader->shutdown();
    m_window.reset();
    // hasHost() is asked before host(), and a host other than this one is left installed.
    if (m_host && hasHost() && &host() == m_host.get())
        installHost(nullptr);
    m_host.reset();
    m_loader.reset();
    TDMDBGeral::setInstance(nullptr);
    m_data.reset();
    m_db.reset();
}

} // namespace kiv::shell
