// The whole day on the real server, as the operator works it: the generation screen generates
// a flight, opens the plan change on its plan (quantities changed, the plan cancelled and
// reinstated), the delivery issue (its note holds the plan's numbers) and the delivery
// maintenance on the served flight (closed and reopened), and its panels follow each step. The
// four modules are entered through their libraries' entry points with the start parameters
// the generation screen hands to the host; the screens are reached by their published names.
#include "kivplan/module/frmplanobase.h"
#include "tests/kivplan/planfixture.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QStandardPaths>

using namespace kivtest;

namespace {
// Finds a child of the form, at any depth, by object name and type. A name that is not there ends
// the whole run through qFatal, so callers use the result without a null check.
template <class T>
T *named(QObject *form, const char *name)
{
    T *found = form->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// QAbstractButton::click() does nothing on a disabled button, so a step the screen does not allow
// shows up in the checks that follow the click, not here.
void click(QObject *form, const char *button) { named<QAbstractButton>(form, button)->click(); }

// Reads the set's current record, so the caller has to place the cursor first; for cdsVooProd
// refreshScreen() does that.
QString field(QObject *form, const char *set, const char *name)
{
    return named<kiv::TClientDataSet>(form, set)->FieldByName(QString::fromLatin1(name))->AsString();
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they form one story: generatesAFlight
// fills m_screen and m_plan, and each later slot works on the plan in the state the slot before
// left it. Reordering the slots, or running a later one alone, breaks the chain.
class TstPlanDayLive : public QObject {
    Q_OBJECT

    PrivateDocuments m_documents;
    LiveDemo m_demo;
    ScriptedHost m_host;
    // Built from m_demo, and declared after it so that it is destroyed first.
    std::unique_ptr<DemoPlans> m_plans;
    // The windows are deleted in cleanupTestCase, so these libraries outlive the screens they
    // opened.
    std::unique_ptr<ModuleLibrary> m_generation, m_change, m_issue, m_maintenance;
    // Not owned here: the window is one of the host's child windows and is deleted with them. It
    // stays null until generatesAFlight has opened the screen, which is what the later slots check
    // first.
    QWidget *m_screen = nullptr;
    // Filled in two steps: the key and the departure come from the available flight, while dthr is
    // known only once the plan has been generated.
    DemoPlan m_plan;

    // The module the generation screen asked the host for last, entered as the shell does.
    kivplan::TfrmPlanoBase &enterLoaded(ModuleLibrary &module, const QString &code)
    {
        // The last request must be for the expected module; otherwise its parameters would be
        // handed to the wrong library.
        if (m_host.loadedModules.isEmpty() || m_host.loadedModules.last().first != code)
            qFatal("%s was not opened", qPrintable(code));
        module.withParams(m_host.loadedModules.last().second);
        // Entering the module gives back no form, so the screen is looked up among the host's
        // windows by the code on its label. A null entry is skipped, because qobject_cast of null
        // gives null.
        for (const auto &w : m_host.childWindows)
            if (auto *f = qobject_cast<kivplan::TfrmPlanoBase *>(w.data());
                f && named<QLabel>(f, "lblCodTela")->text() == code)
                return *f;
        // qFatal does not return, so the function needs no value after it.
        qFatal("no screen of %s", qPrintable(code));
    }

    // The generation screen's panels after a refresh, standing on our plan.
    void refreshScreen()
    {
        click(m_screen, "sbtVerificar");
        QCOMPARE(m_host.errors(), QStringList());
        // A refresh may leave the cursor elsewhere, so it is put back on the plan; the field()
        // reads and the button clicks that follow depend on it.
        QVERIFY(named<kiv::TClientDataSet>(m_screen, "cdsVooProd")
                    ->Locate(QStringLiteral("CDCIA;NRVOO;CDTRECHO"), {m_plan.cdCia, m_plan.nrVoo, m_plan.cdTrecho}));
    }

    // The delivery state of our plan, or "none" when the plan has no row among the served flights.
    // Over the day it goes from "none" to 2 (issued), 4 (closed) and 1 (reopened).
    QString servedState()
    {
        auto *served = named<kiv::TClientDataSet>(m_screen, "cdsVooAtendidos");
        return served->Locate(QStringLiteral("CDCIA;NRVOO;CDTRECHO"), {m_plan.cdCia, m_plan.nrVoo, m_plan.cdTrecho})
                   ? served->FieldByName(QStringLiteral("IDSITDEL"))->AsString()
                   : QStringLiteral("none");
    }

private slots:
    void initTestCase()
    {
        // An empty text means the server started. A failure here makes Qt Test skip all the test
        // slots, so none of them meets the null members.
        const QString error = m_demo.start();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
        m_plans = std::make_unique<DemoPlans>(m_demo);
        signInWithModules(m_host, m_demo);
        m_generation = std::make_unique<ModuleLibrary>(QStringLiteral("KIV21100"));
        m_change = std::make_unique<ModuleLibrary>(QStringLiteral("KIV01500"));
        m_issue = std::make_unique<ModuleLibrary>(QStringLiteral("KIV02200"));
        m_maintenance = std::make_unique<ModuleLibrary>(QStringLiteral("KIV25200"));
    }

    void cleanupTestCase()
    {
        // Runs while the libraries and the host still exist; an entry that is already null is
        // harmless to delete.
        for (const auto &w : m_host.childWindows)
            delete w.data();
        kiv::TDMDBGeral::setInstance(nullptr);
    }

    void generatesAFlight()
    {
        // The only module entered from its menu; the other three are entered with the parameters
        // of a load request.
        m_generation->menu();
        QVERIFY(!m_host.childWindows.isEmpty());
        m_screen = m_host.childWindows.first();
        QCOMPARE(m_screen->objectName(), QStringLiteral("frmGeraPlanVoo"));
        // The date has to be in place before the panel's exit handler runs; the available flights
        // are read after both.
        named<kiv::TDateEditPlus>(m_screen, "depProxData")->SetDate(QDate::currentDate());
        QVERIFY(kiv::invokeHandler(m_screen, "panFiltroExit")); // leaving the filter panel
        QCOMPARE(m_host.errors(), QStringList());

        // An available flight of an airline with cycle frequencies, taken to the selected list.
        auto *available = named<QAbstractItemView>(m_screen, "lstDisp");
        auto *disp = named<kiv::TClientDataSet>(m_screen, "cdsVooDisp");
        QVERIFY(disp->RecordCount() > 0);
        // Leaves the cursor on the first flight whose airline has at least one CICLOFREQ row in
        // the branch. Running into Eof means there is none, which the check after the loop
        // reports.
        for (disp->First(); !disp->Eof(); disp->Next()) {
            const QString cia = disp->FieldByName(QStringLiteral("CDCIA"))->AsString();
            if (m_plans->sql
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM CICLOFREQ WHERE CDFILIAL = ? AND CDCIA = ?"),
                            {m_demo.branch(), cia})
                    .toInt()
                > 0)
                break;
        }
        QVERIFY(!disp->Eof());
        // The values are copied now because the set's cursor and rows may change once the flight
        // moves to the selected list. The generated plan's own date and time is added further
        // down.
        m_plan = {m_demo.branch(), disp->FieldByName(QStringLiteral("CDCIA"))->AsString(),
                  disp->FieldByName(QStringLiteral("NRVOO"))->AsString(),
                  disp->FieldByName(QStringLiteral("CDTRECHO"))->AsString(),
                  disp->FieldByName(QStringLiteral("DTDECOLVOO"))->AsDateTime()};
        const QString entry = disp->FieldByName(QStringLiteral("CIAVOOTRECHO"))->AsString();
        // The set and the list show the same flights, and the CIAVOOTRECHO text ties them
        // together. The limit of -1 asks for every hit, so the size check also proves that the
        // text is unique; MatchFixedString ignores case.
        const QModelIndexList items = available->model()->match(available->model()->index(0, 0), Qt::DisplayRole, entry,
                                                                -1, Qt::MatchFixedString);
        QCOMPARE(items.size(), 1);
        // Anything already selected would move along with our flight.
        available->clearSelection();
        available->selectionModel()->select(items.first(), QItemSelectionModel::Select);
        click(m_screen, "sbtDireita");
        QCOMPARE(m_host.errors(), QStringList());

        // Only that flight highlighted among the selected, with passengers in its forecast.
        auto *selected = named<QAbstractItemView>(m_screen, "lstSelec");
        // The selected list may hold other flights, so each row is set explicitly, ours on and the
        // rest off; the generation then has one flight to work on.
        for (int i = 0; i < selected->model()->rowCount(); ++i) {
            const QModelIndex at = selected->model()->index(i, 0);
            selected->selectionModel()->select(at, at.data().toString().compare(entry, Qt::CaseInsensitive) == 0
                                                       ? QItemSelectionModel::Select
                                                       : QItemSelectionModel::Deselect);
        }
        QCOMPARE(selected->selectionModel()->selectedRows().size(), 1);
        // Done after the flight was taken to the selected list and before the plan is generated:
        // an UPDATE touches only rows that already exist, and the generation has to find the 50
        // passengers there.
        m_plans->sql.exec(
            QStringLiteral("UPDATE PREVPAXTEMP SET QTTOTPAXATPPT = 50 WHERE CDFILIAL = ? AND CDCIAPPT = ? "
                           "AND NRVOOPPT = ? AND CDTRECHOPPT = ?"),
            {m_plan.filial, m_plan.cdCia, m_plan.nrVoo, m_plan.cdTrecho});
        click(m_screen, "sbtGeraPlano");
        QCOMPARE(m_host.errors(), QStringList());
        refreshScreen();
        QCOMPARE(field(m_screen, "cdsVooProd", "IDSITABASPV"), QStringLiteral("1"));
        // refreshScreen() left the cursor on the new plan. With this value m_plan is complete, and
        // the next slot compares it with the plan the change screen opens.
        m_plan.dthr = named<kiv::TClientDataSet>(m_screen, "cdsVooProd")
                          ->FieldByName(QStringLiteral("DTHRPLAVOOPV"))
                          ->AsDateTime();
        QCOMPARE(servedState(), QStringLiteral("none"));
    }

    void changesTheQuantitiesAndCancelsAndReinstates()
    {
        QVERIFY(m_screen);
        refreshScreen();
        named<kiv::TDBGrid>(m_screen, "dbgVooProd")->setFocus();
        click(m_screen, "sbtAltPlanVoo");
        kivplan::TfrmPlanoBase &change = enterLoaded(*m_change, QStringLiteral("KIV01500"));
        // Flight and time together show that the start parameters carried our plan and not a
        // neighbouring one.
        QCOMPARE(change.currentPlan()->nrVoo, m_plan.nrVoo);
        QCOMPARE(change.currentPlan()->dthrPlaVooPv, m_plan.dthr);

        kiv::TClientDataSet &classes = *change.cdsClasses;
        classes.First();
        const QString cls = classes.FieldByName(QStringLiteral("CDCLASSE"))->AsString();
        // Answers are queued before the step that may ask. Should this question not come up, the
        // leftover does no harm: all the message answers queued in this class are mrYes.
        m_host.messageAnswers.enqueue(kiv::mrYes); // above the capacity, if it is
        // SetText takes the path of typed input, and Post stores the row in the set before the
        // save handler runs.
        QVERIFY(kiv::runHandler(&change, [&] {
            classes.Edit();
            classes.FieldByName(QStringLiteral("QTTOTPAX"))->SetText(QStringLiteral("42"));
            classes.Post();
        }));
        QVERIFY(kiv::invokeHandler(&change, "btfGravarClick"));
        QCOMPARE(m_host.errors(), QStringList());
        // Read from the database, not the screen: for a class Y the text has to contain "Y 42/".
        QVERIFY(m_plans->classes(m_plan).contains(cls + QStringLiteral(" 42/")));

        m_host.messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(kiv::invokeHandler(&change, "btfCancelaPlanoClick"));
        refreshScreen();
        // Cancelling turns state 1 into 3 and disables the delivery button; reinstating below
        // brings both back.
        QCOMPARE(field(m_screen, "cdsVooProd", "IDSITABASPV"), QStringLiteral("3"));
        QVERIFY(!named<QAbstractButton>(m_screen, "sbtEmiteDelivery")->isEnabled());

        m_host.messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(kiv::invokeHandler(&change, "btfReativaPlanoClick"));
        refreshScreen();
        QCOMPARE(field(m_screen, "cdsVooProd", "IDSITABASPV"), QStringLiteral("1"));
        QVERIFY(named<QAbstractButton>(m_screen, "sbtEmiteDelivery")->isEnabled());
        QCOMPARE(m_host.errors(), QStringList());
    }

    void issuesTheDelivery()
    {
        QVERIFY(m_screen);
        refreshScreen();
        click(m_screen, "sbtEmiteDelivery");
        kivplan::TfrmPlanoBase &issue = enterLoaded(*m_issue, QStringLiteral("KIV02200"));
        QCOMPARE(issue.currentPlan()->nrVoo, m_plan.nrVoo);
        m_host.messageAnswers.enqueue(kiv::mrYes);
        m_host.alertAnswers.enqueue(12);
        QVERIFY(kiv::invokeHandler(&issue, "btfEmiteDeliveryClick"));
        QCOMPARE(m_host.errors(), QStringList());
        // The note is written to the operator's documents under the branch and the number.
        const int number = m_plans->value("SELECT NRDELIVERY FROM DELIVERY WHERE", m_plan).toInt();
        // The file name pads the number to six digits, so 123 becomes 000123, while the heading
        // inside the note has it unpadded.
        const QString text =
            pdfText(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                    + QStringLiteral("/Delivery %1-%2.pdf").arg(m_plan.filial).arg(number, 6, 10, QLatin1Char('0')));
        QVERIFY2(text.contains(QStringLiteral("Delivery nº %1").arg(number)), qPrintable(text));
        // The 42 was saved by the slot before. The white space on both sides keeps 142 or 420 from
        // passing for it.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\s42\\s"))));

        refreshScreen();
        QCOMPARE(servedState(), QStringLiteral("2"));
    }

    void closesAndReopensTheDelivery()
    {
        QVERIFY(m_screen);
        refreshScreen();
        auto *served = named<kiv::TClientDataSet>(m_screen, "cdsVooAtendidos");
        // The order matters: the second pass reopens what the first one closed.
        for (const char *action : {"btfFechaDeliveryClick", "btfReabreDeliveryClick"}) {
            // refreshScreen() places only cdsVooProd, so the served flight has to be made current
            // separately before its maintenance is opened.
            QVERIFY(
                served->Locate(QStringLiteral("CDCIA;NRVOO;CDTRECHO"), {m_plan.cdCia, m_plan.nrVoo, m_plan.cdTrecho}));
            click(m_screen, "btfManutDel");
            kivplan::TfrmPlanoBase &maintenance = enterLoaded(*m_maintenance, QStringLiteral("KIV25200"));
            QCOMPARE(maintenance.currentPlan()->nrVoo, m_plan.nrVoo);
            m_host.messageAnswers.enqueue(kiv::mrYes);
            QVERIFY(kiv::invokeHandler(&maintenance, action));
            QCOMPARE(m_host.errors(), QStringList());
            // Back on the generation screen: its next activation refreshes the panels, once.
            static_cast<kiv::TfrmRotiGeral *>(m_screen)->notifyActivated();
            // Reopening does not bring back the 2 of a freshly issued delivery; the state becomes
            // 1.
            QCOMPARE(servedState(), QLatin1String(action) == QLatin1String("btfFechaDeliveryClick")
                                        ? QStringLiteral("4")
                                        : QStringLiteral("1"));
        }
    }
};

// The screens are widgets, so this main creates a full QApplication.
QTEST_MAIN(TstPlanDayLive)
#include "tst_plandaylive.moc"
