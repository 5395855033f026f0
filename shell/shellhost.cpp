/*
 * Carries out what modules and the menu ask of the shell: windows, boxes, the busy animation,
 * access questions, opening modules and renewing the session. The interactive flag splits the box
 * methods in two: an interactive host shows a dialog, while the other records the text and returns
 * a fixed refusal at once. A menu choice runs from openFromMenu() through existeAcesso() to
 * loadBPL() and the loader, with refusals ending in errorBox(). These paths share m_user, which
 * supplies the operator, the branch and the session token. setMainWindow() has to come before
 * child windows are added, or they open as windows of their own.
 */
#include "shell/shellhost.h"
#include "shell/helpwindow.h"
#include "shell/lookupdialog.h"
#include "shell/moduleloader.h"
#include "shell/msgg.h"
#include "shell/sessiondialog.h"
#include "shell/shelldata.h"

#include "framework/core/kiverror.h"
#include "framework/forms/rotigeral.h"
#include "framework/host/dispatcher.h"
#include "framework/widgets/busyanimation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cstdio>

namespace kiv::shell {

namespace {

QString typeName(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("aviso");
    case MsgType::Error: return QStringLiteral("erro");
    case MsgType::Information: return QStringLiteral("informação");
    case MsgType::Confirmation: return QStringLiteral("confirmação");
    case MsgType::Custom: return QStringLiteral("mensagem");
    }
    // Reached only by a value outside the enumerators handled above.
    return {};
}

QString typeTitle(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("Aviso");
    case MsgType::Error: return QStringLiteral("Erro");
    case MsgType::Information: return QStringLiteral("Informação");
    case MsgType::Confirmation: return QStringLiteral("Confirmação");
    case MsgType::Custom: return QStringLiteral("Mensagem");
    }
    return {};
}

QMessageBox::Icon typeIcon(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QMessageBox::Warning;
    case MsgType::Error: return QMessageBox::Critical;
    case MsgType::Information: return QMessageBox::Information;
    case MsgType::Confirmation: return QMessageBox::Question;
    case MsgType::Custom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// The order comes from the tests here, not from the caller: mbNo | mbYes gives "Sim/Não".
QString buttonNames(MsgButtons buttons)
{
    QStringList names;
    if (buttons & mbYes)
        names << QStringLiteral("Sim");
    if (buttons & mbNo)
        names << QStringLiteral("Não");
    if (buttons & mbOK)
        names << QStringLiteral("OK");
    if (buttons & mbCancel)
        names << QStringLiteral("Cancelar");
    return names.join(QLatin1Char('/'));
}

} // namespace

ShellHost::ShellHost(ModuleLoader &loader, ShellData *data) : m_loader(loader), m_data(data) {}

ShellHost::~ShellHost()
{
    // A parent deletes the animation along with itself, so only a parentless one is deleted here.
    // The QPointer is already null when the parent went first.
    if (m_busy && !m_busy->parent())
        delete m_busy;
}

void ShellHost::setMainWindow(QWidget *mainWindow, QMdiArea *mdi)
{
    m_main = mainWindow;
    m_mdi = mdi;
    // With mdi as context the connection ends when the area is destroyed. The lambda holds this
    // host, so the host must stay alive as long as the area can still signal.
    if (mdi)
        QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [this](QMdiSubWindow *sub) { activated(sub); });
}

void ShellHost::activated(QMdiSubWindow *sub)
{
    // Qt signals a null window when no child window is active any more.
    if (!sub)
        return;
    if (auto *form = qobject_cast<TfrmRotiGeral *>(sub->widget()))
        form->notifyActivated();
}

void ShellHost::log(const QString &line)
{
    if (m_sink) {
        m_sink(line);
        return;
    }
    std::fprintf(stderr, "kiv-shell: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void ShellHost::record(const QString &line)
{
    // A long interactive session keeps only the latest lines.
    if (m_boxLog.size() >= 500)
        m_boxLog.removeFirst();
    // With 500 lines stored, the oldest has just gone, so the list stays at 500. Interactive runs
    // keep the line here only; the others also send it to log().
    m_boxLog << line;
    if (!m_interactive)
        log(line);
}

QWidget *ShellHost::mainWindow() { return m_main; }

void ShellHost::addChildWindow(TfrmRotiGeral *form)
{
    // Without an MDI area the form becomes an ordinary window, and none of the frame handling
    // below applies.
    if (!m_mdi) {
        form->show();
        return;
    }
    QMdiSubWindow *sub = m_mdi->addSubWindow(form);
    // A form deleted from inside (not through its close) leaves no empty frame behind. The
    // guard is a plain QObject pointer: when the frame itself is being destroyed (it deletes the
    // form among its children) it is no QMdiSubWindow any more, and a cast to one is undefined.
    QPointer<QObject> guard(sub);
    // The close is queued so that it runs from the event loop, after the form's destruction has
    // finished, and not in the middle of it.
    QObject::connect(form, &QObject::destroyed, m_mdi, [guard] {
        if (guard)
            QMetaObject::invokeMethod(guard, "close", Qt::QueuedConnection);
    });
    sub->show();
    // Activation also when the main window is not the active window (offscreen runs), so the
    // form's activation handler runs right after its creation in every case.
    if (m_mdi->activeSubWindow() != sub)
        m_mdi->setActiveSubWindow(sub);
}

QSize ShellHost::screenSize()
{
    // A default QSize is invalid, so an override counts only once one has been set. With neither
    // override nor screen the result is an invalid size.
    if (m_screenOverride.isValid())
        return m_screenOverride;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->size();
    return {};
}

void ShellHost::errorBox(const QString &text)
{
    record(QStringLiteral("erro: %1").arg(text));
    if (m_interactive)
        QMessageBox::critical(m_main, QStringLiteral("Erro"), text);
}

int ShellHost::messageBox(const QString &text, MsgType type, MsgButtons buttons, int)
{
    // A request with none of the four known buttons would leave a box without an answer, so it
    // becomes a plain OK box.
    if (!(buttons & (mbYes | mbNo | mbOK | mbCancel)))
        buttons = mbOK;
    if (!m_interactive) {
        // The answer of an operator who refuses whatever is offered; a box with OK alone can
        // only be acknowledged.
        const int answer = (buttons & mbNo) ? mrNo : (buttons & mbCancel) ? mrCancel : mrOk;
        // The line holds both the offer and the answer: a warning with mbYes | mbNo is recorded as
        // "aviso [Sim/Não -> Não]: text" and returns mrNo.
        record(QStringLiteral("%1 [%2 -> %3]: %4")
                   .arg(typeName(type), buttonNames(buttons),
                        answer == mrNo       ? QStringLiteral("Não")
                        : answer == mrCancel ? QStringLiteral("Cancelar")
                                             : QStringLiteral("OK"),
                        text));
        return answer;
    }
    record(QStringLiteral("%1 [%2]: %3").arg(typeName(type), buttonNames(buttons), text));

    QMessageBox box(typeIcon(type), typeTitle(type), text, QMessageBox::NoButton, m_main);
    box.setObjectName(QStringLiteral("frmMensagem"));
    QPushButton *yes = nullptr, *no = nullptr, *ok = nullptr, *cancel = nullptr;
    if (buttons & mbYes)
        yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    if (buttons & mbNo)
        no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    if (buttons & mbOK)
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (buttons & mbCancel)
        cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Esc and the window's close button count as the mildest choice offered: Cancel, else No, else
    // OK, else Yes. With Yes and No offered, Esc therefore returns mrNo.
    box.setEscapeButton(cancel ? cancel : no ? no : ok ? ok : yes);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // Buttons not offered are null pointers, and so is clicked when no button was used. The second
    // test keeps two nulls from passing as a click.
    if (clicked == yes && yes)
        return mrYes;
    if (clicked == no && no)
        return mrNo;
    if (clicked == ok && ok)
        return mrOk;
    if (clicked == cancel && cancel)
        return mrCancel;
    // Reached when the box ended without a known button; it answers with the refusal on offer, or
    // mrNone if there is none.
    return cancel ? mrCancel : no ? mrNo : mrNone;
}

int ShellHost::alertBox(const QString &text, MsgType type, const QStringList &captions, int, int, int)
{
    if (!m_interactive) {
        record(QStringLiteral("%1 [%2 -> nenhum]: %3").arg(typeName(type), captions.join(QLatin1Char('/')), text));
        return -1;
    }
    record(QStringLiteral("%1 [%2]: %3").arg(typeName(type), captions.join(QLatin1Char('/')), text));
    QMessageBox box(typeIcon(type), typeTitle(type), text, QMessageBox::NoButton, m_main);
    box.setObjectName(QStringLiteral("frmAlerta"));
    QList<QAbstractButton *> list;
    for (const QString &caption : captions)
        list << box.addButton(caption, QMessageBox::ActionRole);
    box.exec();
    const int index = list.indexOf(box.clickedButton());
    // Answers start at 10 in the order of the captions: for "A", "B", "C" a click on "B" has index
    // 1 and returns 11. No match returns -1.
    return index >= 0 ? 10 + index : -1;
}

int ShellHost::pickRow(const QString &title, const QStringList &headers, const QList<QStringList> &rows)
{
    if (!m_interactive) {
        record(QStringLiteral("pesquisa [%1 linhas -> nenhuma]: %2").arg(rows.size()).arg(title));
        return -1;
    }
    return LookupDialog::pick(title, headers, rows, m_main);
}

void ShellHost::showBusy(QWidget *over, int kind)
{
    QWidget *target = over ? over : m_main.data();
    // One animation is reused for later calls, whatever widget they cover. The QPointer turns null
    // if it is destroyed meanwhile, and the next call creates another.
    if (!m_busy)
        m_busy = new BusyAnimation(target);
    m_busy->showOver(target, kind);
}

void ShellHost::hideBusy()
{
    if (m_busy)
        m_busy->hideOne();
}

// Pending events are handled before this returns, so slots and handlers can run inside the
// caller's call and change state it relies on.
void ShellHost::processEvents() { QCoreApplication::processEvents(); }

bool ShellHost::moduFili(const QString &module)
{
    if (!m_data)
        return false;
    return m_data->moduFili(module, m_user.filial);
}

bool ShellHost::existeAcesso(const QString &operador, const QString &module)
{
    // No database is an error here and not a plain no, so it can't be mistaken for a missing
    // right. moduFili() differs: without data it answers false.
    if (!m_data)
        throw DatabaseError(shell::msgG(QStringLiteral("BD_N_Conf")));
    return m_data->existeAcesso(operador, module);
}

void ShellHost::loadBPL(const QString &module, const QVariant &params)
{
    // Nothing crosses back into the caller: the loader's failures and the module's own are
    // both shown here, and the caller goes on as after a successful opening.
    runReporting([&] {
        QString error;
        // An invalid QVariant reaches the loader as a null pointer, which is how openFromMenu()
        // opens a module without parameters. The pointer refers to the caller's object, which
        // lives until this call returns.
        if (!m_loader.open(module, params.isValid() ? &params : nullptr, &error))
            errorBox(error);
    });
}

void ShellHost::openFromMenu(const QString &module)
{
    runReporting([&] {
        // With controlaAcesso off the access table isn't consulted. With it on, a missing database
        // throws here, before the module is loaded.
        if (m_user.controlaAcesso && !existeAcesso(m_user.operador, module)) {
            errorBox(shell::msgG(QStringLiteral("Ope_N_Aces")));
            return;
        }
        loadBPL(module, QVariant());
    });
}

// The qualifier is needed: a bare msgG(key) would find this member and call itself without end.
QString ShellHost::msgG(const QString &key) { return shell::msgG(key); }

void ShellHost::openHelp(const QString &file, int context)
{
    // The pages are the product's own, named by context; the screens' file name is not needed.
    Q_UNUSED(file);
    const HelpWindow *window = showHelp(m_main, context);
    if (!m_interactive)
        log(QStringLiteral("ajuda: contexto %1, página %2").arg(context).arg(window->currentPage()));
}

// True means the caller can go on with the token in m_user. If "A" was refused while "B" is
// already stored, it returns at once, so several refused calls lead to one password dialog.
bool ShellHost::renewSession(const QString &refusedToken)
{
    // Another screen's call opened the new session already.
    if (!m_user.sessionToken.isEmpty() && m_user.sessionToken != refusedToken)
        return true;
    record(QStringLiteral("sessão: o servidor de aplicação recusou a sessão de %1").arg(m_user.operador));
    // The refusal itself proves the server was reached, so listeners learn of the lost session
    // before the dialog and even when nobody can be asked.
    serverState(true, false);
    if (!m_interactive || m_user.operador.isEmpty())
        return false;
    const SessionClient sessions = SessionClient::forServers(m_user.webUrl, m_user.webPort, m_user.otherServers);
    // The lambda holds its own copy of the client, built from the servers in m_user at this
    // moment.
    SessionDialog dialog(
        m_user.operador, m_operatorName,
        [sessions](const QString &op, const QString &pw) { return sessions.open(op, pw); }, m_main);
    QApplication::setOverrideCursor(Qt::ArrowCursor); // over the busy animation's hourglass
    const bool renewed = dialog.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    if (!renewed)
        return false;
    // The token is stored before the listener is told, so a listener that reads m_user finds the
    // new one.
    m_user.sessionToken = dialog.session().token;
    serverState(true, true);
    return true;
}

void ShellHost::serverState(bool reached, bool sessionOpen)
{
    if (m_serverListener)
        m_serverListener(reached, sessionOpen);
}

} // namespace kiv::shell
