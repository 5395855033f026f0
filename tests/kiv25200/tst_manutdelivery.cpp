// "Manutenção do Delivery" (KIV25200) against the real server on demo data: opened on the
// caller's served flight, the delivery closed and reopened with a confirmation, and the
// refusals.
#include "kiv25200/module/frmmanutdelivery.h"
#include "tests/kivplan/planfixture.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"

#include <QLineEdit>

// Runs the close and reopen handlers of the delivery maintenance form and compares the state in
// the database with the one the form shows. A plan is given a delivery in a chosen state by SQL,
// the form is opened from a caller or from the menu, and the handler is run by name with its
// confirmation already queued. Each case takes another of yesterday's plans, seven in all.
extern QPointer<kiv25200::TfrmManutDelivery> frmManutDelivery;

using namespace kivtest;

class TstManutDelivery : public QObject {
    Q_OBJECT

    PlanModuleCase<kiv25200::TfrmManutDelivery> m_case{"KIV25200", frmManutDelivery};

private slots:
    void initTestCase()
    {
        const QString error = m_case.startDemo();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

    void init() { m_case.begin(); }

    void cleanup() { m_case.end(); }

    void cleanupTestCase() { m_case.finish(); }

    void closesAndReopens_data()
    {
        // state and after are IDSITDEL values: 2 issued, 4 closed, 1 reopened. Reopening a closed
        // delivery gives 1, not the 2 it may have had before, and answering no leaves the state as
        // it was.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("after");
        QTest::newRow("issued, closed") << "2"
                                        << "btfFechaDeliveryClick" << int(kiv::mrYes) << "4";
        QTest::newRow("issued, close not confirmed") << "2"
                                                     << "btfFechaDeliveryClick" << int(kiv::mrNo) << "2";
        QTest::newRow("closed, reopened") << "4"
                                          << "btfReabreDeliveryClick" << int(kiv::mrYes) << "1";
        QTest::newRow("reopened, closed") << "1"
                                          << "btfFechaDeliveryClick" << int(kiv::mrYes) << "4";
    }
    void closesAndReopens()
    {
        QFETCH(QString, state);
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(QString, after);
        const DemoPlan plan = m_case.plans->plan(-1, "1", state);
        auto &form = m_case.openOn(plan);
        QCOMPARE(form.currentPlan()->nrVoo, plan.nrVoo);
        // An issued delivery (2) has both buttons enabled. Closing is off only when it is already
        // closed (4), reopening only when it is already reopened (1).
        QCOMPARE(form.btfFechaDelivery->isEnabled(), state != QLatin1String("4"));
        QCOMPARE(form.btfReabreDelivery->isEnabled(), state != QLatin1String("1"));
        m_case.host->messageAnswers.enqueue(answer);
        // The temporary from toLatin1() lives until the whole expression ends, so the pointer
        // stays valid during the call.
        QVERIFY(kiv::invokeHandler(&form, action.toLatin1().constData()));
        QCOMPARE(m_case.host->errors(), QStringList());
        QCOMPARE(m_case.plans->delivery(plan), after);
        QCOMPARE(form.deliveryState(), after);
        // The served flights of the day show the new state.
        QVERIFY(form.cdsPlanos->Locate(QStringLiteral("CDCIA;NRVOO;CDTRECHO;DTHRPLAVOOPV"),
                                       {plan.cdCia, plan.nrVoo, plan.cdTrecho, plan.dthr}));
        // The list has to be refreshed along with the database; a form that only updated its own
        // state would still hold the old value here.
        QCOMPARE(form.cdsPlanos->FieldByName(QStringLiteral("IDSITDEL"))->AsString(), after);
        QCOMPARE(m_case.host->busyDepth, 0);
    }

    void opensFromTheMenuOnServedFlights()
    {
        const DemoPlan plan = m_case.plans->plan(-1, "1", "4");
        // With no caller there is no flight to stand on: the branch has to be filled in by the
        // form itself, while the day and the search are left to the operator. The form exists only
        // after this call, so the pointer is read afterwards.
        m_case.module->menu();
        auto &form = *frmManutDelivery;
        QCOMPARE(form.medFilial->text(), plan.filial);
        form.depData->SetDate(plan.dthr.date());
        QVERIFY(kiv::invokeHandler(&form, "sbtBuscarClick"));
        QCOMPARE(m_case.host->errors(), QStringList());
        QVERIFY(form.cdsPlanos->RecordCount() > 0);
        for (form.cdsPlanos->First(); !form.cdsPlanos->Eof(); form.cdsPlanos->Next())
            QVERIFY(!form.cdsPlanos->FieldByName(QStringLiteral("IDSITDEL"))->AsString().isEmpty());
        // The loop above left the set at its end; currentPlan() is checked against the located
        // row.
        QVERIFY(form.cdsPlanos->Locate(QStringLiteral("CDCIA;NRVOO;CDTRECHO;DTHRPLAVOOPV"),
                                       {plan.cdCia, plan.nrVoo, plan.cdTrecho, plan.dthr}));
        QCOMPARE(form.currentPlan()->nrVoo, plan.nrVoo);
        QVERIFY(form.edtDelivery->text().startsWith(QStringLiteral("Fechado")));
    }

    void refusals_data()
    {
        // An empty stateNow leaves the database alone, so that row tests the access check by
        // itself.
        QTest::addColumn<QString>("stateNow"); // set behind the screen's back
        QTest::addColumn<bool>("access");
        QTest::addColumn<QString>("error");
        QTest::newRow("changed on another workstation") << "4" << true << "(agora está fechado); nada foi gravado.";
        QTest::newRow("no access") << "" << false << "Operador sem acesso a este módulo.";
    }
    void refusals()
    {
        QFETCH(QString, stateNow);
        QFETCH(bool, access);
        QFETCH(QString, error);
        const DemoPlan plan = m_case.plans->plan(-1, "1", "2");
        auto &form = m_case.openOn(plan);
        // Only the delivery's state is written, not the plan's version number, so the handler has
        // to notice the changed state itself. It runs after openOn(), when the form has already
        // read state 2.
        if (!stateNow.isEmpty())
            m_case.plans->sql.exec(
                QStringLiteral("UPDATE DELIVERY SET IDSITDEL = ? WHERE CDFILIAL = ? AND CDCIA = ? AND "
                               "NRVOO = ? AND CDTRECHO = ? AND DTHRPLAVOOPV = ?"),
                {stateNow, plan.filial, plan.cdCia, plan.nrVoo, plan.cdTrecho, plan.dthr});
        if (!access)
            m_case.host->access.remove(QStringLiteral("DEMO|KIV25200"));
        m_case.host->messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(kiv::invokeHandler(&form, "btfFechaDeliveryClick"));
        QCOMPARE(m_case.host->errors().size(), 1);
        QVERIFY2(m_case.host->errors().first().contains(error), qPrintable(m_case.host->errors().first()));
        // The refused close must leave what was there: 4 from the other workstation, or the 2 that
        // plan() inserted.
        QCOMPARE(m_case.plans->delivery(plan), stateNow.isEmpty() ? QStringLiteral("2") : stateNow);
    }
};

QTEST_MAIN(TstManutDelivery)
#include "tst_manutdelivery.moc"
