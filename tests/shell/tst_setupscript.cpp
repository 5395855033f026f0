// The setup script of a screenshot run: its steps on real widgets, the modal windows it
// answers or cancels (none waits), the first step that cannot be carried out ending it, and
// typing into a grid cell.
#include "shell/moduleloader.h"
#include "shell/setupscript.h"
#include "shell/shellhost.h"
#include "shelltestutil.h"

#include "framework/host/services.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace kiv::shell;

namespace {

// A window with a button that opens a modal dialog (edit + OK) and records what it answered,
// and a grid over an editable model.
class Screen : public QWidget {
public:
    // The script finds its controls by object name, so the names set here are the ones the test
    // scripts use. Renaming one breaks the steps that mention it.
    Screen()
    {
        setObjectName(QStringLiteral("frmScreen"));
        auto *layout = new QVBoxLayout(this);
        auto *open = new QPushButton(QStringLiteral("abrir"), this);
        open->setObjectName(QStringLiteral("btnOpen"));
        layout->addWidget(open);
        QObject::connect(open, &QPushButton::clicked, this, [this] { openDialog(); });
        // Two rows and two columns are the limits behind the expected errors for row 9 and for
        // cell 0, 7.
        model.setRowCount(2);
        model.setColumnCount(2);
        grid = new QTableView(this);
        grid->setObjectName(QStringLiteral("grdValues"));
        grid->setModel(&model);
        layout->addWidget(grid);
    }

    // Runs inside the button's click and returns only when the dialog is closed.
    void openDialog()
    {
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("dlgName"));
        dialog.setWindowTitle(QStringLiteral("Nome"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new QLineEdit(&dialog);
        edit->setObjectName(QStringLiteral("edtName"));
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setObjectName(QStringLiteral("btnOk"));
        layout->addWidget(edit);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        // exec() blocks in its own event loop, so the script must answer or cancel the dialog
        // while its click step is still in progress.
        const int result = dialog.exec();
        // The typed text is recorded for a cancelled dialog too: "ok:Maria" after OK, "cancel:X"
        // when X was typed but the window was then cancelled.
        answers << QStringLiteral("%1:%2").arg(result == QDialog::Accepted ? "ok" : "cancel", edit->text());
    }

    QStandardItemModel model;
    QTableView *grid = nullptr;
    QStringList answers;
};

// Installs a non-interactive host for the length of one test and collects its log lines. The
// loader is declared before the host, which is constructed with it.
struct Host {
    ModuleLoader loader{shelltest::fixtureDir()};
    ShellHost host{loader, nullptr};
    QStringList logged;
    Host()
    {
        host.setInteractive(false);
        host.setLogSink([this](const QString &line) { logged << line; });
        kiv::installHost(&host);
    }
    // The destructor body runs before the members are destroyed, so the global host is taken back
    // while the object still exists.
    ~Host() { kiv::installHost(nullptr); }
};

} // namespace

class TstSetupScript : public QObject {
    Q_OBJECT
private slots:
    void modalWindows_data();
    void modalWindows();
    void failingStepEndsTheScript_data();
    void failingStepEndsTheScript();
    void typesIntoAGridCell();
};

// The answers column lists the dialogs that were opened, in order, with their results. The logged
// column is a part of the log to look for, and an empty one is not checked.
void TstSetupScript::modalWindows_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("logged");

    QTest::newRow("no answer: cancelled") << QStringList{"click btnOpen"} << true << QStringList{"cancel:"}
                                          << "dlgName \"Nome\" cancelled (no answer given)";
    QTest::newRow("answered with the named choice")
        << QStringList{"answer dlgName", "  set edtName Maria", "  click btnOk", "end", "click btnOpen"} << true
        << QStringList{"ok:Maria"} << QString();
    // Each answer block serves one opening. Three clicks with two blocks give ok:A, ok:B and then
    // a cancelled dialog.
    QTest::newRow("one answer per opening, in order")
        << QStringList{"answer dlgName", "set edtName A", "click btnOk",  "end",
                       "answer dlgName", "set edtName B", "click btnOk",  "end",
                       "click btnOpen",  "click btnOpen", "click btnOpen"}
        << true << QStringList{"ok:A", "ok:B", "cancel:"} << "cancelled (no answer given)";
    // The value was set but nothing closed the window, so it is cancelled with X still in it. The
    // script ends there: the second click leaves no second entry.
    QTest::newRow("an answer that leaves the window open")
        << QStringList{"answer dlgName", "set edtName X", "end", "click btnOpen", "click btnOpen"} << false
        << QStringList{"cancel:X"} << "the answer to dlgName did not close it";
    QTest::newRow("a step of the answer fails")
        << QStringList{"answer dlgName", "click btnNada", "end", "click btnOpen", "click btnOpen"} << false
        << QStringList{"cancel:"} << "line 2 (click btnNada): no control named btnNada";
    // Without "end" the later click belongs to the block as well, so no dialog is opened and the
    // answers stay empty.
    QTest::newRow("answer block without end") << QStringList{"answer dlgName", "click btnOk", "click btnOpen"} << false
                                              << QStringList{} << "the answer block for dlgName has no \"end\"";
}

void TstSetupScript::modalWindows()
{
    QFETCH(QStringList, script);
    QFETCH(bool, ok);
    QFETCH(QStringList, answers);
    QFETCH(QString, logged);

    Host h;
    Screen screen;
    screen.show();
    SetupScript steps(h.host);
    QCOMPARE(steps.runLines(script), ok);
    QCOMPARE(screen.answers, answers);
    if (!logged.isEmpty())
        QVERIFY2(h.logged.join('\n').contains(logged), qPrintable(h.logged.join('\n')));
    // An error must be recorded exactly when the run reports failure.
    QCOMPARE(steps.errors().isEmpty(), ok);
}

// Each bad step is put into the same script as its fourth line; the error column holds only the
// part after the line number and the step.
void TstSetupScript::failingStepEndsTheScript_data()
{
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("error");

    QTest::newRow("not a button") << "click grdValues"
                                  << "grdValues is not a button";
    QTest::newRow("no such control") << "set naoexiste 1"
                                     << "no control named naoexiste";
    QTest::newRow("wait without a number") << "wait depois"
                                           << "wait expects milliseconds";
    QTest::newRow("unknown step") << "pisca frmScreen"
                                  << "unknown step \"pisca\"";
    // The rows are 0 and 1, so 9 is outside the model.
    QTest::newRow("no such row") << "select grdValues 9"
                                 << "grdValues has no row 9";
    QTest::newRow("cell out of the grid") << "cell grdValues 0 7 x"
                                          << "grdValues has no cell 0, 7";
    QTest::newRow("cell without text") << "cell grdValues 0"
                                       << "cell expects GRID ROW COLUMN TEXT";
    QTest::newRow("end outside a block") << "end"
                                         << "no answer block is open";
}

void TstSetupScript::failingStepEndsTheScript()
{
    QFETCH(QString, bad);
    QFETCH(QString, error);

    Host h;
    Screen screen;
    screen.show();
    SetupScript steps(h.host);
    // The step after the failing one would open the dialog: it must not run.
    QVERIFY(!steps.runLines({"# a comment", "", "focus grdValues", bad, "click btnOpen"}));
    QCOMPARE(steps.errors(), QStringList{QStringLiteral("setup script line 4 (%1): %2").arg(bad, error)});
    QVERIFY(screen.answers.isEmpty());
}

// Types into two cells in one script and reads the values from the model, not from the view, so
// the edits must have been committed.
void TstSetupScript::typesIntoAGridCell()
{
    Host h;
    Screen screen;
    screen.show();
    SetupScript steps(h.host);
    // The numbers are row and then column, counted from 0: "1 0" is the first cell of the second
    // row.
    QVERIFY2(steps.runLines({"cell grdValues 1 0 quinze", "cell grdValues 0 1 12"}),
             qPrintable(steps.errors().join('\n')));
    QCOMPARE(screen.model.item(1, 0)->text(), QStringLiteral("quinze"));
    QCOMPARE(screen.model.item(0, 1)->text(), QStringLiteral("12"));
    // The editor of the last typed cell must not stay open over the grid.
    QVERIFY(!screen.grid->isPersistentEditorOpen(screen.model.index(0, 1)));
}

QTEST_MAIN(TstSetupScript)
#include "tst_setupscript.moc"
