// "Alteração do Plano de Vôo" (KIV01500) against the real server on demo data: opened on the
// caller's plan or from the menu, the quantities saved with the capacity check, the plan
// cancelled and reinstated, and every refusal the operator meets.
#include "kiv01500/module/frmaltplanvoo.h"
#include "tests/kivplan/planfixture.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"

// The module's global pointer to its form. As a QPointer it turns null when the form is destroyed;
// m_case is built on it, and the menu test reads the form through it.
extern QPointer<kiv01500::TfrmAltPlanVoo> frmAltPlanVoo;

using namespace kivtest;

// m_case holds the demo server, the host, the module and the plan queries. The server is started
// once, and begin() and end() frame each test. Most checks compare two sides: what the form shows,
// and what m_case.plans reads from the database past the form.
class TstAltPlanVoo : public QObject {
    Q_OBJECT

    PlanModuleCase<kiv01500::TfrmAltPlanVoo> m_case{"KIV01500", frmAltPlanVoo};

    // Types a passenger quantity through the record set: choose the row, counted from 1, then
    // edit, set the text and post. Nothing reaches the server until btfGravarClick runs, so
    // callers have to invoke that next.
    void setClass(kiv01500::TfrmAltPlanVoo &form, int row, const QString &pax)
    {
        kiv::TClientDataSet &c = *form.cdsClasses;
        c.SetRecNo(row);
        c.Edit();
        c.FieldByName(QStringLiteral("QTTOTPAX"))->SetText(pax);
        c.Post();
    }

private slots:
    void initTestCase()
    {
        // If the demo cannot be started, the class stops here with the reason, and Qt Test skips
        // the test functions.
        const QString error = m_case.startDemo();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

    void init() { m_case.begin(); }

    void cleanup() { m_case.end(); }

    void cleanupTestCase() { m_case.finish(); }

    void opensOnTheCallersPlan()
    {
        // The last two arguments are the situation and the delivery state, as in refusals().
        // Situation 1 shows as Normal and an empty delivery as Não emitido, which the checks below
        // rely on.
        const DemoPlan plan = m_case.plans->plan(-1, "1", "");
        QVERIFY(plan.valid());
        auto &form = m_case.openOn(plan);
        QCOMPARE(m_case.host->errors(), QStringList());
        QCOMPARE(form.medFilial->text(), plan.filial);
        QCOMPARE(form.depData->Date(), plan.dthr.date());
        QCOMPARE(form.currentPlan()->nrVoo, plan.nrVoo);
        QCOMPARE(form.currentPlan()->dthrPlaVooPv, plan.dthr);
        QVERIFY(form.edtCiaVoo->text().contains(plan.nrVoo + QLatin1Char('/') + plan.cdTrecho));
        QCOMPARE(form.edtSituacao->text(), QStringLiteral("Normal"));
        QCOMPARE(form.edtDelivery->text(), QStringLiteral("Não emitido"));
        QVERIFY(form.cdsClasses->RecordCount() > 0);
        QVERIFY(form.btfGravar->isEnabled());
        QCOMPARE(m_case.host->busyDepth, 0);

        // Entered again from another row, the one screen stands on that row.
        const DemoPlan other = m_case.plans->plan(-1, "1", "");
        QVERIFY(other.valid());
        // Compares addresses: opening a second plan has to reuse the existing form and not create
        // another one.
        QCOMPARE(&m_case.openOn(other), &form);
        QCOMPARE(form.currentPlan()->nrVoo, other.nrVoo);
    }

    void opensFromTheMenuOnABranchAndDay_data()
    {
        // A true typeBranch empties the branch field before the search, which must then stop with
        // the message given here.
        QTest::addColumn<bool>("typeBranch");
        QTest::addColumn<QString>("error");
        QTest::newRow("the operator's branch, today") << false << QString();
        QTest::newRow("no branch") << true << QStringLiteral("Filial deve ser informada.");
    }
    void opensFromTheMenuOnABranchAndDay()
    {
        QFETCH(bool, typeBranch);
        QFETCH(QString, error);
        m_case.module->menu();
        auto &form = *frmAltPlanVoo;
        // Opened from the menu there is no caller's plan, only the operator's branch and today's
        // date as defaults; a plan is there after the search.
        QVERIFY(!form.hasPlan());
        QCOMPARE(form.medFilial->text(), m_case.demo.branch());
        QCOMPARE(form.depData->Date(), QDate::currentDate());
        if (typeBranch)
            form.medFilial->clear();
        QVERIFY(kiv::invokeHandler(&form, "sbtBuscarClick"));
        if (!error.isEmpty()) {
            QCOMPARE(m_case.host->errors(), QStringList{error});
            // The search was turned down, so there are no plans to check.
            return;
        }
        QCOMPARE(m_case.host->errors(), QStringList());
        QVERIFY(form.cdsPlanos->RecordCount() > 0);
        QVERIFY(form.hasPlan()); // the first plan of the day
        // Moving in the record set alone has to change the current plan; no handler is called for
        // it.
        form.cdsPlanos->Last();  // moving in the list shows that plan
        QCOMPARE(form.currentPlan()->nrVoo, form.cdsPlanos->FieldByName(QStringLiteral("NRVOO"))->AsString());
    }

    // Typed as at the grid: above the capacity only with the operator's word.
    void savesQuantities_data()
    {
        QTest::addColumn<int>("extra");  // passengers over the capacity
        QTest::addColumn<int>("answer"); // to the capacity question
        QTest::addColumn<bool>("saved");
        // The waiting answer is No, yet the save must go through. That shows the capacity question
        // is not asked below the limit, since a No to it would have prevented the save.
        QTest::newRow("within the capacity") << -1 << int(kiv::mrNo) << true;
        QTest::newRow("above it, confirmed") << 5 << int(kiv::mrYes) << true;
        QTest::newRow("above it, refused") << 5 << int(kiv::mrNo) << false;
    }
    // Standby passengers count towards the capacity. The unconfirmed excess must leave the classes
    // as they were.
    void savesQuantities()
    {
        QFETCH(int, extra);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        const DemoPlan plan = m_case.plans->plan(-1, "1", "");
        auto &form = m_case.openOn(plan);
        const QString before = m_case.plans->classes(plan);
        kiv::TClientDataSet &c = *form.cdsClasses;
        c.First();
        const int capacity = c.FieldByName(QStringLiteral("VRQTTOTAL"))->AsInteger();
        const int sby = c.FieldByName(QStringLiteral("QTPAXSBY"))->AsInteger();
        // Brings passengers plus standby to the capacity plus extra. With a capacity of 100 and 4
        // on standby, extra 5 gives 101 passengers and a total of 105, while extra -1 gives 95 and
        // a total of 99.
        const int pax = capacity - sby + extra;
        const QString cls = c.FieldByName(QStringLiteral("CDCLASSE"))->AsString();
        // Queued beforehand, because the question comes up while the save handler is running.
        m_case.host->messageAnswers.enqueue(answer);
        QVERIFY(kiv::runHandler(&form, [&] { setClass(form, 1, QString::number(pax)); }));
        QVERIFY(kiv::invokeHandler(&form, "btfGravarClick"));
        QCOMPARE(m_case.host->errors(), QStringList());
        // Looks for the class with its new quantities in the database text, for example Y 95/4.
        if (saved)
            QVERIFY2(m_case.plans->classes(plan).contains(QStringLiteral("%1 %2/%3").arg(cls).arg(pax).arg(sby)),
                     qPrintable(m_case.plans->classes(plan)));
        else
            QCOMPARE(m_case.plans->classes(plan), before);
        // Holds after a save and after a refusal. The form has to follow the version stored in the
        // database, because a plan that changed since it was read is refused, as refusals() shows.
        QCOMPARE(form.planVersion(), m_case.plans->value("SELECT NRVERSAOPV FROM PLANOVOO WHERE", plan).toInt());
        QCOMPARE(m_case.host->busyDepth, 0);
    }

    // Goes through No, then Yes, then reinstating, on the same plan. The situation is read from
    // the database each time: 1 after the No, 3 once cancelled and 1 again at the end.
    void cancelsAndReinstatesWithConfirmation()
    {
        const DemoPlan plan = m_case.plans->plan(-1, "1", "");
        auto &form = m_case.openOn(plan);
        m_case.host->messageAnswers.enqueue(kiv::mrNo);
        QVERIFY(kiv::invokeHandler(&form, "btfCancelaPlanoClick"));
        QCOMPARE(m_case.plans->situation(plan), QStringLiteral("1"));
        m_case.host->messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(kiv::invokeHandler(&form, "btfCancelaPlanoClick"));
        QCOMPARE(m_case.plans->situation(plan), QStringLiteral("3"));
        QCOMPARE(form.edtSituacao->text(), QStringLiteral("Cancelado"));
        // Cancelling swaps what is possible: saving is disabled and reinstating becomes available.
        QVERIFY(!form.btfGravar->isEnabled());
        QVERIFY(form.btfReativaPlano->isEnabled());
        m_case.host->messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(kiv::invokeHandler(&form, "btfReativaPlanoClick"));
        QCOMPARE(m_case.plans->situation(plan), QStringLiteral("1"));
        QCOMPARE(m_case.host->errors(), QStringList());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<bool>("changedElsewhere");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("saveEnabled");
        QTest::addColumn<QString>("error");
        // The save button stays enabled, because the screen cannot know of the other change until
        // the server compares at saving.
        QTest::newRow("changed on another workstation")
            << "1"
            << "" << true << true << true << "foi alterado em outra estação depois de lido; nada foi gravado.";
        // A delivered or cancelled plan is recognised on opening, so for these two rows the button
        // is already disabled.
        QTest::newRow("delivered") << "1"
                                   << "4" << false << true << false
                                   << "já foi emitido; o plano não pode mais ser alterado.";
        QTest::newRow("cancelled") << "3"
                                   << "" << false << true << false
                                   << "está cancelado; reative-o antes de alterar as quantidades.";
        // Access is withdrawn after the form has opened, so the button is still enabled and the
        // refusal comes at saving.
        QTest::newRow("no access") << "1"
                                   << "" << false << false << true << "Operador sem acesso a este módulo.";
    }
    // Whatever the reason, the outcome must be the same: exactly one error with the expected text,
    // quantities unchanged in the database and the busy state left.
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, delivery);
        QFETCH(bool, changedElsewhere);
        QFETCH(bool, access);
        QFETCH(bool, saveEnabled);
        QFETCH(QString, error);
        const DemoPlan plan = m_case.plans->plan(-1, situation, delivery);
        auto &form = m_case.openOn(plan);
        // Checked before the other change and before access is withdrawn, so it shows the state
        // the form opened with.
        QCOMPARE(form.btfGravar->isEnabled(), saveEnabled);
        const QString before = m_case.plans->classes(plan);
        // Has to come after openOn, so that the form holds an outdated version of the plan.
        if (changedElsewhere)
            m_case.plans->changeElsewhere(plan);
        if (!access)
            m_case.host->access.remove(QStringLiteral("DEMO|KIV01500"));
        // A Yes is waiting in case a question comes up, so a No cannot be what stops the save.
        m_case.host->messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(kiv::runHandler(&form, [&] { setClass(form, 1, QStringLiteral("1")); }));
        // Pressed anyway (a disabled button takes no click): the server refuses the same.
        QVERIFY(kiv::invokeHandler(&form, "btfGravarClick"));
        QCOMPARE(m_case.host->errors().size(), 1);
        // Only part of the message is compared, as the full text may hold more than this fragment;
        // on a mismatch the whole text is printed.
        QVERIFY2(m_case.host->errors().first().contains(error), qPrintable(m_case.host->errors().first()));
        // The text was taken before changeElsewhere, so this also relies on that change leaving
        // the class quantities alone.
        QCOMPARE(m_case.plans->classes(plan), before);
        QCOMPARE(m_case.host->busyDepth, 0);
    }
};

QTEST_MAIN(TstAltPlanVoo)
#include "tst_altplanvoo.moc"
