/*
 * Stands in for the application shell while a test drives its forms. Construction fills in a
 * signed-in user and a main widget and installs the object as the current host; from then on
 * requests for boxes are logged in shown and answered from queues or a fixed default, without a
 * person. With modalBoxes set, some boxes also open for real through showModal and close
 * themselves. Busy calls only move counters, which the test compares afterwards.
 */
#include "tests/support/scriptedhost.h"
#include "framework/forms/rotigeral.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>

namespace kivtest {

ScriptedHost::ScriptedHost() : m_main(std::make_unique<QWidget>())
{
    m_main->setObjectName(QStringLiteral("frmPrincipal"));
    m_main->resize(1024, 768);
    currentUser.operador = QStringLiteral("DEMO");
    currentUser.filial = QStringLiteral("0001");
    currentUser.nomeFilial = QStringLiteral("Filial de teste");
    currentUser.webUrl = QStringLiteral("127.0.0.1");
    currentUser.webPort = 8211;
    generalMessages.insert(QStringLiteral("Ope_N_Aces"), QStringLiteral("Operador não possui acesso a esta opção."));
    kiv::installHost(this);
}

ScriptedHost::~ScriptedHost()
{
    // Forms go first, while this host is still installed and the main widget exists, in case their
    // destructors use either. The list holds QPointers, so a form already destroyed is null and
    // deleting it does nothing.
    for (const auto &w : childWindows)
        delete w.data();
    if (&kiv::host() == this)
        kiv::installHost(nullptr);
}

QStringList ScriptedHost::errors() const
{
    QStringList list;
    for (const ShownBox &b : shown)
        if (b.kind == QLatin1String("error"))
            list << b.text;
    return list;
}

// Leaves busyDepth and busyUnderflow alone, so a show still open stays balanced: cleared at depth
// 1, the next hide brings the depth to 0 and busyHides to 1.
void ScriptedHost::clearLog()
{
    shown.clear();
    busyKinds.clear();
    busyShows = busyHides = 0;
}

void ScriptedHost::useMdiArea()
{
    auto mdi = std::make_unique<QMdiArea>();
    mdi->setObjectName(m_main->objectName());
    mdi->resize(m_main->size());
    m_mdi = mdi.get();
    // Destroys the plain widget made by the constructor, which is why its name and size are copied
    // first. Pointers taken from mainWindow() before this call are no longer valid.
    m_main = std::move(mdi);
    QObject::connect(m_mdi, &QMdiArea::subWindowActivated, m_mdi, [](QMdiSubWindow *sub) {
        // The signal passes null when no subwindow is active any more.
        if (auto *form = sub ? qobject_cast<kiv::TfrmRotiGeral *>(sub->widget()) : nullptr)
            form->notifyActivated();
    });
    m_main->show();
    m_main->activateWindow();
}

void ScriptedHost::addChildWindow(kiv::TfrmRotiGeral *form)
{
    childWindows.append(form);
    // A form in a window of its own is told directly that it was activated. In the area the
    // subWindowActivated handler does it, so calling it here too would notify twice.
    if (!m_mdi) {
        form->show();
        form->notifyActivated();
        return;
    }
    QMdiSubWindow *sub = m_mdi->addSubWindow(form);
    sub->show();
    if (m_mdi->activeSubWindow() != sub)
        m_mdi->setActiveSubWindow(sub);
}

// Blocks in exec() while the timer, served by the box's own event loop, closes it. The box's
// result is not used; callers take theirs from the queues.
void ScriptedHost::showModal(const QString &text)
{
    if (!modalBoxes)
        return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Teste"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("frmMensagem"));
    QElapsedTimer up;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (!box.isVisible())
            return;
        // Time counts from the first tick that finds the box visible. An active box closes after
        // at least 30 ms; one that never becomes active closes after a second, so the test cannot
        // hang on it.
        if (!up.isValid())
            up.start();
        // The focus moved to the box (the window system's activation), or it never will.
        if ((box.isActiveWindow() && up.elapsed() >= 30) || up.elapsed() >= 1000)
            box.done(QMessageBox::Ok);
    });
    poll.start();
    box.exec();
}

void ScriptedHost::errorBox(const QString &text)
{
    shown.append({QStringLiteral("error"), text});
    showModal(text);
}

int ScriptedHost::messageBox(const QString &text, kiv::MsgType, kiv::MsgButtons, int)
{
    shown.append({QStringLiteral("message"), text});
    showModal(text);
    return messageAnswers.isEmpty() ? kiv::mrNo : messageAnswers.dequeue();
}

int ScriptedHost::alertBox(const QString &text, kiv::MsgType, const QStringList &captions, int, int, int)
{
    // Captions are logged with the text: "Save?" with Yes and No becomes "Save?|Yes|No". No real
    // box opens here, even with modalBoxes set.
    shown.append({QStringLiteral("alert"), text + QLatin1Char('|') + captions.join(QLatin1Char('|'))});
    return alertAnswers.isEmpty() ? 11 : alertAnswers.dequeue();
}

int ScriptedHost::pickRow(const QString &title, const QStringList &, const QList<QStringList> &)
{
    shown.append({QStringLiteral("pick"), title});
    return pickAnswers.isEmpty() ? -1 : pickAnswers.dequeue();
}

void ScriptedHost::showBusy(QWidget *, int kind)
{
    ++busyDepth;
    ++busyShows;
    busyKinds.append(kind);
}

void ScriptedHost::hideBusy()
{
    // An unmatched hide is flagged and not counted, so the depth never goes negative and a later
    // show still starts from 0.
    if (busyDepth == 0) {
        busyUnderflow = true;
        return;
    }
    --busyDepth;
    ++busyHides;
}

void ScriptedHost::processEvents() { QCoreApplication::processEvents(); }

bool ScriptedHost::existeAcesso(const QString &operador, const QString &module)
{
    return access.contains(operador + QLatin1Char('|') + module);
}

void ScriptedHost::loadBPL(const QString &module, const QVariant &params) { loadedModules.append({module, params}); }

void ScriptedHost::openHelp(const QString &file, int context)
{
    shown.append({QStringLiteral("help"), file + QLatin1Char('#') + QString::number(context)});
    showModal(file);
}

} // namespace kivtest
