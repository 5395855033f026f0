// The shell's host as the modules see it: LoadBPL with its error boxes, child windows and
// their activations, the access check of the menu, the non-interactive answers, the busy
// count, screen size and help.
#include "shell/mainwindow.h"
#include "shell/moduleloader.h"
#include "shell/setupscript.h"
#include "shell/shelldata.h"
#include "shell/shellhost.h"
#include "shelltestutil.h"

#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"
#include "framework/forms/rotigeral.h"
#include "framework/host/services.h"
#include "framework/widgets/busyanimation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kiv::shell;

namespace {

// One shell without its login: loader over the fixture modules, the fixture database,
// a main window, the host installed and answering every box by itself.
// The database is read only by these tests: one for all of them (hashing the passwords is
// what takes time). It is closed when the tests end, while the application still runs: Qt SQL
// closes the connections left at the application's end itself, and cannot close one that
// still has the connection's kept statements.
std::unique_ptr<kiv::TDMDBGeral> &fixtureDbHolder()
{
    static std::unique_ptr<kiv::TDMDBGeral> db;
    return db;
}

kiv::TDMDBGeral &fixtureDb()
{
    static QTemporaryDir dir;
    std::unique_ptr<kiv::TDMDBGeral> &db = fixtureDbHolder();
    if (!db)
        db = shelltest::makeFixtureDb(dir.filePath("kiv.db"));
    return *db;
}

// Members are built in the order declared, and the host takes the loader and the data above it.
// The window is a pointer because it can be made only in the constructor's body, after the scan.
// The host is installed globally, so only one Shell may exist at a time.
struct Shell {
    ShellData data{fixtureDb()};
    ModuleLoader loader{shelltest::fixtureDir()};
    ShellHost host{loader, &data};
    std::unique_ptr<MainWindow> window;

    // The window takes the loader and the host, so the modules are scanned and the user is set
    // before it is built. The host learns of the window last, once its MDI area exists.
    Shell()
    {
        loader.scan();
        host.setInteractive(false);
        // Swallows the log lines. The boxes are still recorded in boxLog(), which the tests read.
        host.setLogSink([](const QString &) {});
        kiv::installHost(&host);
        kiv::CurrentUser &u = host.mutableUser();
        u.operador = "DEMO";
        u.filial = "02";
        window = std::make_unique<MainWindow>(host, loader);
        host.setMainWindow(window.get(), window->mdiArea());
        // The record of calls belongs to the whole process and not to this Shell; without the
        // reset a test would also see the calls of the one before.
        shelltest::resetFixtureCalls();
    }
    // Takes the shell down from the inside out. The forms come from the modules, so they must be
    // gone before the loader shuts down. The host stays installed until the window is destroyed,
    // since close handling may still call it.
    ~Shell()
    {
        window->mdiArea()->closeAllSubWindows();
        // Closed windows are deleted through deleteLater(), and no event loop runs here to do it.
        // Without this line they would still exist when the modules are shut down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        loader.shutdown();
        window.reset();
        // The host is a member and dies right after this body; the global pointer must not outlive
        // it.
        kiv::installHost(nullptr);
    }
    QList<QMdiSubWindow *> subWindows() const { return window->mdiArea()->subWindowList(); }
};

} // namespace

class TstShellHost : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { fixtureDbHolder().reset(); }
    void loadBPL_data();
    void loadBPL();
    void childWindows();
    void menuAccess_data();
    void menuAccess();
    void servicesReachTheShell();
    void nonInteractiveAnswers();
    void interactiveAnswers_data();
    void interactiveAnswers();
    void interactivePick();
    void busyIsCounted();
    void screenSize();
    void help();
    void setupScript();
};

// Boxes and calls are compared as whole lists: an empty list means that nothing may appear, and
// one box or call too many fails the row.
void TstShellHost::loadBPL_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("param");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("unknown module") << "KIVZZZZZ" << QVariant()
                                    << QStringList{QString::fromUtf8("erro: Módulo KIVZZZZZ não encontrado.")}
                                    << QStringList{};
    // The box names the library as well as the module. No call is recorded, not even Initialize.
    QTest::newRow("module without IniProc")
        << "KIVFIX02" << QVariant()
        << QStringList{QString::fromUtf8(
               "erro: Módulo KIVFIX02: a biblioteca kivfixture_noiniproc não exporta IniProc.")}
        << QStringList{};
    // The list becomes the arguments of IniProc: {"PROGRAMA", 7} is recorded as
    // IniProc(PROGRAMA,7). FormActivate follows because the new form becomes the active child
    // window.
    QTest::newRow("opening from another module") << "KIVFIX01" << QVariant(QVariantList{"PROGRAMA", 7}) << QStringList{}
                                                 << QStringList{"Initialize", "IniProc(PROGRAMA,7)", "FormActivate"};
    // A null QVariant stands for an opening from the menu: IniProc gets no arguments and is
    // recorded as IniProc(), the text menuAccess() looks for.
    QTest::newRow("menu opening") << "KIVFIX01" << QVariant() << QStringList{}
                                  << QStringList{"Initialize", "IniProc()", "FormActivate"};
    // The module's own failure reaches the error box and goes no further.
    QTest::newRow("module raises") << "KIVFIX01" << QVariant(QVariantList{"FAIL", 0})
                                   << QStringList{QString::fromUtf8("erro: Parâmetro inválido.")}
                                   << QStringList{"Initialize", "IniProc(FAIL,0)"};
}

void TstShellHost::loadBPL()
{
    QFETCH(QString, code);
    QFETCH(QVariant, param);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, calls);

    // A new loader for each row, which is why Initialize is expected again in each row that gets
    // as far as the module's code.
    Shell shell;
    kiv::LoadBPL(code, param);
    QCOMPARE(shell.host.boxLog(), boxes);
    QCOMPARE(shelltest::fixtureCalls(), calls);
}

void TstShellHost::childWindows()
{
    Shell shell;
    kiv::LoadBPL("KIVFIX01", QVariant());
    kiv::LoadBPL("KIVFIX01", QVariant());
    // Opening a module that is already open gives a second child window; the first is not reused.
    QCOMPARE(shell.subWindows().size(), 2);
    // subWindowList() goes by creation order unless told otherwise, so the window opened first is
    // at 0.
    QMdiSubWindow *first = shell.subWindows().at(0);
    QMdiSubWindow *second = shell.subWindows().at(1);
    QCOMPARE(first->widget()->objectName(), QStringLiteral("frmFixture"));
    QCOMPARE(shell.window->mdiArea()->activeSubWindow(), second);
    // One activation per opening makes two; going back to the first window below makes three.
    QCOMPARE(shelltest::fixtureCalls().count("FormActivate"), 2);

    // Activating a child window again tells its form.
    shell.window->mdiArea()->setActiveSubWindow(first);
    QCOMPARE(shelltest::fixtureCalls().count("FormActivate"), 3);

    // Closing the frame runs the form's close handling and removes the window.
    QPointer<QMdiSubWindow> firstGuard(first);
    // The window is deleted later, not within close(), so the posted deletes are delivered by hand
    // before the check. The QPointer turns null when the window dies, so nothing touches a
    // dangling pointer.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!firstGuard);
    QCOMPARE(shelltest::fixtureCalls().count("FormClose"), 1);

    // A form destroyed from inside takes its frame along.
    QPointer<QMdiSubWindow> secondGuard(second);
    delete second->widget();
    // The frame need not vanish within the delete above; QTRY_VERIFY keeps the event loop turning
    // until it has.
    QTRY_VERIFY(!secondGuard);
    QVERIFY(shell.subWindows().isEmpty());
}

void TstShellHost::menuAccess_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("opened");

    // The text is the one stored under the key Ope_N_Aces, which servicesReachTheShell() reads.
    const QStringList refused{QString::fromUtf8("erro: Operador não possui acesso a esta opção.")};
    QTest::newRow("operator with access") << true << "DEMO"
                                          << "KIVFIX01" << QStringList{} << true;
    QTest::newRow("operator without access") << true << "000000000042"
                                             << "KIVFIX01" << refused << false;
    // Same operator and module as the row above. Only the switch differs, so the switch alone
    // decides that the module opens.
    QTest::newRow("access control off") << false << "000000000042"
                                        << "KIVFIX01" << QStringList{} << true;
    // A module nobody may use is refused before the shell looks for its library.
    QTest::newRow("refused before loading") << true << "DEMO"
                                            << "KIVFIX03" << refused << false;
}

void TstShellHost::menuAccess()
{
    QFETCH(bool, control);
    QFETCH(QString, operador);
    QFETCH(QString, code);
    QFETCH(QStringList, boxes);
    QFETCH(bool, opened);

    Shell shell;
    // Set after the window was built for DEMO: the answer has to follow the user at the moment the
    // action is triggered, not the one present when the menu was made.
    shell.host.mutableUser().controlaAcesso = control;
    shell.host.mutableUser().operador = operador;
    // The action's object name is the prefix plus the module code. It has to exist in the refused
    // rows too: a module without access is answered with a box, not with a missing entry.
    auto *action = shell.window->findChild<QAction *>("actModulo_" + code);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(shell.host.boxLog(), boxes);
    QCOMPARE(shelltest::fixtureCalls().contains("IniProc()"), opened);
    QCOMPARE(shell.subWindows().size(), opened ? 1 : 0);
}

void TstShellHost::servicesReachTheShell()
{
    Shell shell;
    QVERIFY(kiv::ControlaAcesso());
    QVERIFY(kiv::ExisteAcesso("DEMO", "KIV21100"));
    QVERIFY(!kiv::ExisteAcesso("DEMO", "KIV25200"));
    // ModuFili() is given no branch and uses the current user's. That is 02 from the Shell's
    // constructor, where the answer is yes; switching to 01 below turns it to no.
    QVERIFY(kiv::ModuFili("KIV21100"));
    shell.host.mutableUser().filial = "01";
    QVERIFY(!kiv::ModuFili("KIV21100"));
    QCOMPARE(kiv::ModuloAtiv(), 1);
    QCOMPARE(kiv::MsgG("Ope_N_Aces"), QString::fromUtf8("Operador não possui acesso a esta opção."));
    // An unknown key gives an empty text and does not throw.
    QCOMPARE(kiv::MsgG("Nao_Existe"), QString());
    QCOMPARE(kiv::MainForm(), shell.window.get());

    // Without a database the access question fails instead of answering yes.
    shell.host.setData(nullptr);
    QVERIFY_THROWS_EXCEPTION(kiv::DatabaseError, kiv::ExisteAcesso("DEMO", "KIV21100"));
    // Unlike the access question, the branch question does not throw without a database; it
    // answers no.
    QVERIFY(!kiv::ModuFili("KIV21100"));
}

void TstShellHost::nonInteractiveAnswers()
{
    Shell shell;
    using kiv::MsgType;
    // The host picks the answer that does least: No wherever it is offered, even beside Cancel;
    // Cancel when there is no No; OK only when it stands alone.
    QCOMPARE(kiv::host().messageBox("Gerar?", MsgType::Confirmation, kiv::mbYes | kiv::mbNo, 0), int(kiv::mrNo));
    QCOMPARE(kiv::host().messageBox("Salvar?", MsgType::Confirmation, kiv::mbYes | kiv::mbNo | kiv::mbCancel, 0),
             int(kiv::mrNo));
    QCOMPARE(kiv::host().messageBox("Continuar?", MsgType::Warning, kiv::mbOK | kiv::mbCancel, 0), int(kiv::mrCancel));
    QCOMPARE(kiv::host().messageBox("Pronto.", MsgType::Information, kiv::mbOK, 0), int(kiv::mrOk));
    // With captions of the caller's own, and in a lookup, nothing is chosen. The -1 cannot be
    // mistaken for a choice, as captions count from 10 and rows from 0.
    QCOMPARE(kiv::MsgAlertEx("Qual?", MsgType::Confirmation, {"Normal", "Cancelado"}, 2, 12, 0), -1);
    QCOMPARE(kiv::host().pickRow("Filiais", {"Código"}, {{"01"}, {"02"}}), -1);
    const QStringList log = shell.host.boxLog();
    // Six questions leave six lines in the order asked, so 4 is the box with its own captions and
    // 5 the lookup. A line holds the kind, the buttons offered, the answer taken and the text.
    QCOMPARE(log.size(), 6);
    QCOMPARE(log.at(0), QString::fromUtf8("confirmação [Sim/Não -> Não]: Gerar?"));
    QCOMPARE(log.at(4), QString::fromUtf8("confirmação [Normal/Cancelado -> nenhum]: Qual?"));
    QCOMPARE(log.at(5), QString::fromUtf8("pesquisa [2 linhas -> nenhuma]: Filiais"));
}

namespace {
// Presses a button of the modal box the host is about to show, by its caption; empty presses
// Escape.
void answerNextBox(const QString &caption, QString *title = nullptr)
{
    // The box blocks its caller in an event loop of its own, so the answer is queued beforehand:
    // the timer fires once that loop runs and the box is the active modal widget. Call this right
    // before the question; events processed in between would use the timer up.
    QTimer::singleShot(0, [caption, title] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (title)
            *title = box->windowTitle();
        if (caption.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *b : box->buttons()) {
            // The text may carry the ampersand of its shortcut key, as in "&Sim". It is removed
            // from the copy text() returns, so the button itself keeps it.
            if (b->text().remove('&') == caption) {
                b->click();
                // The click has ended the box; going on could reach the done(-99) below and spoil
                // the answer.
                return;
            }
        }
        box->done(-99); // no such button: the test sees a wrong answer
    });
}
} // namespace

// The press column holds the caption as shown on the button. The buttons are a set of mb flags,
// while the answer is a single mr code.
void TstShellHost::interactiveAnswers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");
    const int yesNo = kiv::mbYes | kiv::mbNo;
    const int yesNoCancel = kiv::mbYes | kiv::mbNo | kiv::mbCancel;
    QTest::newRow("Yes") << yesNo << QString::fromUtf8("Sim") << int(kiv::mrYes);
    QTest::newRow("No") << yesNo << QString::fromUtf8("Não") << int(kiv::mrNo);
    // An empty caption makes answerNextBox() press Escape. The box must still end with one of the
    // buttons offered: No here, Cancel where that exists.
    QTest::newRow("Escape without Cancel is No") << yesNo << QString() << int(kiv::mrNo);
    QTest::newRow("Cancel") << yesNoCancel << "Cancelar" << int(kiv::mrCancel);
    QTest::newRow("Escape with Cancel") << yesNoCancel << QString() << int(kiv::mrCancel);
    QTest::newRow("OK") << int(kiv::mbOK) << "OK" << int(kiv::mrOk);
    QTest::newRow("no buttons given: OK") << 0 << "OK" << int(kiv::mrOk);
}

void TstShellHost::interactiveAnswers()
{
    QFETCH(int, buttons);
    QFETCH(QString, press);
    QFETCH(int, answer);
    Shell shell;
    // The constructor has switched this off. The order is fixed: interactive mode, then the queued
    // answer, then the call that blocks.
    shell.host.setInteractive(true);
    answerNextBox(press);
    QCOMPARE(kiv::host().messageBox("Gerar?", kiv::MsgType::Confirmation, buttons, 0), answer);
}

void TstShellHost::interactivePick()
{
    Shell shell;
    shell.host.setInteractive(true);

    // Alert boxes answer 10 for the first caption, 11 for the second.
    answerNextBox("Cancelado");
    QCOMPARE(kiv::MsgAlertEx("Qual?", kiv::MsgType::Confirmation, {"Normal", "Cancelado"}, 2, 12, 0), 11);

    // Declared before the answer is queued, because the timer writes into it while errorBox() is
    // waiting.
    QString title;
    answerNextBox("OK", &title);
    kiv::host().errorBox("Falhou.");
    QCOMPARE(title, QStringLiteral("Erro"));

    // The lookup: type a filter, Enter picks the row it leaves.
    QTimer::singleShot(0, [] {
        // The lookup is not a QMessageBox, so answerNextBox() cannot serve it; its filter field is
        // found by object name.
        QWidget *dialog = QApplication::activeModalWidget();
        auto *filter = dialog ? dialog->findChild<QLineEdit *>("edtFiltro") : nullptr;
        if (!filter)
            return;
        // Case does not count: "gal" matches Galeão but neither Guarulhos nor the codes, so one
        // row is left.
        QTest::keyClicks(filter, "gal");
        QTest::keyClick(filter, Qt::Key_Return);
    });
    // The answer counts in the list handed in, not in the filtered one: Galeão is the only row
    // left on screen but has index 1 here.
    QCOMPARE(kiv::host().pickRow("Filiais", {"Código", "Nome"}, {{"01", "Guarulhos"}, {"02", "Galeão"}}), 1);
}

void TstShellHost::busyIsCounted()
{
    Shell shell;
    kiv::ActiveShowAvi(kiv::MainForm(), 0);
    kiv::ActiveShowAvi(kiv::MainForm(), 1);
    auto *busy = shell.window->findChild<kiv::BusyAnimation *>("busyAnimation");
    QVERIFY(busy);
    kiv::DeactiveShowAvi();
    // Two shows and one hide leave a count of 1, so it stays up. isHidden() asks for the widget's
    // own state, so the result does not depend on the main window being shown.
    QVERIFY(!busy->isHidden());
    kiv::DeactiveShowAvi();
    QVERIFY(busy->isHidden());
    kiv::DeactiveShowAvi(); // an extra hide does not go below zero
    // The count goes from 0 to 1 here. Had the extra hide taken it to -1, this show would only
    // reach 0 and the animation would stay hidden.
    kiv::ActiveShowAvi(kiv::MainForm(), 6);
    QVERIFY(!busy->isHidden());
    kiv::DeactiveShowAvi();
    QVERIFY(busy->isHidden());
}

void TstShellHost::screenSize()
{
    Shell shell;
    QCOMPARE(kiv::host().screenSize(), QGuiApplication::primaryScreen()->size());
    // Replaces the measured size for later calls, for this host only.
    shell.host.setScreenOverride(QSize(640, 480));
    QCOMPARE(kiv::host().screenSize(), QSize(640, 480));
}

void TstShellHost::help()
{
    // The host's help service opens the shell's help window on the context's page, no box
    // (the pages and contexts: tst_helpwindow).
    Shell shell;
    // Returns without waiting for the window to be closed, so no answer has to be queued.
    kiv::host().openHelp("Zazedez.hlp", 10121100);
    QVERIFY(shell.host.boxLog().isEmpty());
    auto *window = shell.window->findChild<QWidget *>("frmAjuda");
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The page's name in the title shows that the context number led to the right page.
    QVERIFY(window->windowTitle().contains(QString::fromUtf8("Geração do Plano de Vôo")));
}

void TstShellHost::setupScript()
{
    Shell shell;
    SetupScript script(shell.host);
    const bool ok = script.runLines({
        "# comments and blank lines are skipped",
        "",
        "open KIVFIX01 PROGRAMA",
        "invoke frmFixture sbtHelpClick",
        "click lblFixture",
        "set naoexiste 1",
        "wait depois",
        "pisca frmFixture",
    });
    QVERIFY(!ok);
    // With no number after PROGRAMA the second argument is 0. Only the first two calls are
    // compared, as the form's own calls may follow.
    QCOMPARE(shelltest::fixtureCalls().mid(0, 2), (QStringList{"Initialize", "IniProc(PROGRAMA,0)"}));
    auto *help = shell.window->findChild<QWidget *>("frmAjuda");
    QVERIFY(help && help->isVisible());
    // The first step that cannot be carried out ends the script (each refusal: tst_setupscript).
    QCOMPARE(script.errors(), (QStringList{
                                  "setup script line 5 (click lblFixture): lblFixture is not a button",
                              }));
}

QTEST_MAIN(TstShellHost)
#include "tst_shellhost.moc"
