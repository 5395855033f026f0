// "Emissão do Delivery" (KIV02200) against the real server on demo data: the delivery issued
// with its note written as a PDF holding the plan's numbers, the billing-period lock with the
// generation module's operator confirmation, and every refusal.
#include "kiv02200/module/frmemitedelivery.h"
#include "kiv21100/generation/frmconfoper.h"
#include "tests/kivplan/planfixture.h"
#include "tests/support/findwidget.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

// Drives the delivery form inside its loaded module library and checks the outcome on the form, in
// the database and in the PDF. Each case prepares a flight plan by SQL, opens the form on it,
// queues the answers to the coming message boxes and then runs the button's handler by name. The
// host and module are made anew for each case, but the database and the record of plans already
// handed out last for the whole run, so init() puts the billing lock back.
extern QPointer<kiv02200::TfrmEmiteDelivery> frmEmiteDelivery;

using namespace kivtest;

class TstEmiteDelivery : public QObject {
    Q_OBJECT

    PrivateDocuments m_documents;
    // Declared after m_documents, so HOME already points at the private folder when the module
    // case is constructed.
    PlanModuleCase<kiv02200::TfrmEmiteDelivery> m_case{"KIV02200", frmEmiteDelivery};

    // Answers the operator dialog with a password, when it opens; counts the dialogs.
    int answerDialogs(const QString &password, const std::function<void()> &action)
    {
        // The action is expected to block inside a modal dialog, so the answer has to come from a
        // timer that fires in the dialog's own event loop; an interval of zero fires whenever that
        // loop is idle.
        int shown = 0;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<kiv21100::TfrmConfOper *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->property("acted").toBool())
                return;
            // The timer can fire again while this dialog is still up; the mark keeps it from being
            // answered or counted twice.
            dialog->setProperty("acted", true);
            ++shown;
            if (!password.isEmpty()) {
                QTest::keyClicks(kivtest::widget<QLineEdit>(dialog, "edtSenha"), password);
                dialog->sbtConfirma->click();
            }
            // Dismisses the dialog when no password was given, and also when the confirmation left
            // it open; otherwise the action would stay blocked.
            if (dialog->isVisible())
                dialog->close();
        });
        poll.start();
        action();
        return shown;
    }

    void setLock(const QVariant &lockDate, const QVariant &group)
    {
        // A null group is stored as SQL NULL. The change stays in the demo database until the next
        // setLock().
        m_case.plans->sql.exec(
            QStringLiteral("UPDATE PARAMCOMIS SET DTBLOQDEL = ?, CDGRUPOPALTDEL = ? WHERE CDFILIAL = ?"),
            {lockDate, group, m_case.demo.branch()});
    }

private slots:
    void initTestCase()
    {
        const QString error = m_case.startDemo();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_case.begin();
        // The demo branch's lock: two days ago, group 02 (DEMO's, password "demo").
        setLock(QDate::currentDate().addDays(-2).startOfDay(), QStringLiteral("02"));
    }

    void cleanup() { m_case.end(); }

    void cleanupTestCase() { m_case.finish(); }

    void issuesTheDeliveryAndWritesItsNote()
    {
        // Yesterday is one day after the lock date set in init(), so no operator dialog is
        // expected. plan() hands out a flight once: this test, one lock row and the four refusals
        // use six different plans of yesterday.
        const DemoPlan plan = m_case.plans->plan(-1, "1", "");
        auto &form = m_case.openOn(plan);
        QVERIFY(form.btfEmiteDelivery->isEnabled());
        m_case.host->messageAnswers.enqueue(kiv::mrYes); // the confirmation
        m_case.host->alertAnswers.enqueue(12);           // "Fechar" on the note's question
        QVERIFY(kiv::invokeHandler(&form, "btfEmiteDeliveryClick"));
        QCOMPARE(m_case.host->errors(), QStringList());
        QCOMPARE(m_case.plans->delivery(plan), QStringLiteral("2"));
        const int number = m_case.plans->value("SELECT NRDELIVERY FROM DELIVERY WHERE", plan).toInt();
        QVERIFY(number > 0);
        // The space after the number ends it, so number 1 does not match a caption that says 12.
        QVERIFY(form.edtDelivery->text().startsWith(QStringLiteral("Emitido - nº %1 ").arg(number)));
        QVERIFY(!form.btfEmiteDelivery->isEnabled());

        // The note: number, branch, flight, operator, and each class with the total.
        const QString text = pdfText(form.lastNotePath);
        QVERIFY2(text.contains(QStringLiteral("Delivery nº %1").arg(number)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Filial: %1 Guarulhos").arg(plan.filial)));
        QVERIFY(text.contains(QStringLiteral("%1/%2").arg(plan.nrVoo, plan.cdTrecho)));
        QVERIFY(text.contains(plan.dthr.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        QVERIFY(text.contains(QStringLiteral("Operador: DEMO")));
        int pax = 0, sby = 0;
        for (const QVariantList &r :
             m_case.plans->sql
                 .select(QStringLiteral("SELECT C.SGCLASSE, P.QTTOTPAX, P.QTPAXSBY FROM "
                                        "PLANOVOOCLASSE P JOIN CLASSE C ON C.CDCLASSE = "
                                        "P.CDCLASSE WHERE P.CDFILIAL = ? AND P.CDCIA = ? AND "
                                        "P.NRVOO = ? AND P.CDTRECHO = ? AND P.DTHRPLAVOOPV = ?"),
                         {plan.filial, plan.cdCia, plan.nrVoo, plan.cdTrecho, plan.dthr})
                 .rows) {
            // The \s+ takes up the column spacing that pdftotext keeps, and the \b ends the last
            // number, so a count of 3 does not match 35.
            const QRegularExpression line(
                QStringLiteral("%1\\s+%2\\s+%3\\b").arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString()));
            QVERIFY2(text.contains(line), qPrintable(line.pattern() + QLatin1Char('\n') + text));
            pax += r.at(1).toInt();
            sby += r.at(2).toInt();
        }
        // Two classes of 100 and 4, and 20 and 1, would need a total line of 120 and 5.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Total\\s+%1\\s+%2\\b").arg(pax).arg(sby))));
        QCOMPARE(m_case.host->busyDepth, 0);
    }

    void billingPeriodLock_data()
    {
        // The lock date is two days ago, so daysAgo 1, 2 and 3 put the flight after, on and before
        // it; the lock date itself counts as locked. An empty error with issued false is the
        // operator giving up: nothing is issued and nothing is reported.
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("issued");
        QTest::newRow("after the lock date") << 1 << "02"
                                             << "" << 0 << "" << true;
        QTest::newRow("on the lock date, group's password") << 2 << "02"
                                                            << "demo" << 1 << "" << true;
        QTest::newRow("on the lock date, dialog closed") << 2 << "02"
                                                         << "" << 1 << "" << false;
        QTest::newRow("locked without a group") << 3 << ""
                                                << "" << 0 << "Período bloqueado. Operação não permitida." << false;
    }
    void billingPeriodLock()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, group);
        QFETCH(QString, password);
        QFETCH(int, dialogs);
        QFETCH(QString, error);
        QFETCH(bool, issued);
        setLock(QDate::currentDate().addDays(-2).startOfDay(), group.isEmpty() ? QVariant() : QVariant(group));
        const DemoPlan plan = m_case.plans->plan(-daysAgo, "1", "");
        // Fails just this row, where openOn() would end the whole program with qFatal().
        QVERIFY(plan.valid());
        auto &form = m_case.openOn(plan);
        m_case.host->messageAnswers.enqueue(kiv::mrYes);
        m_case.host->alertAnswers.enqueue(12);
        // A failing QVERIFY inside the lambda returns from the lambda only, so the dialogs are
        // still counted and compared.
        QCOMPARE(answerDialogs(password, [&] { QVERIFY(kiv::invokeHandler(&form, "btfEmiteDeliveryClick")); }),
                 dialogs);
        QCOMPARE(m_case.host->errors(), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(m_case.plans->delivery(plan), issued ? QStringLiteral("2") : QString());
    }

    void refusals_data()
    {
        // enabled is the button's state once the form is open. Two rows expect it disabled and
        // still run the handler by name, so the handler's own check is tested apart from the
        // button.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<bool>("changedElsewhere");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("error");
        QTest::newRow("delivered") << "1"
                                   << "4" << false << true << false << "já foi emitido (fechado).";
        QTest::newRow("cancelled") << "3"
                                   << "" << false << true << false << "está cancelado; não há delivery a emitir.";
        QTest::newRow("changed on another workstation")
            << "1"
            << "" << true << true << true << "foi alterado em outra estação depois de lido; nada foi gravado.";
        QTest::newRow("no access") << "1"
                                   << "" << false << false << true << "Operador sem acesso a este módulo.";
    }
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, delivery);
        QFETCH(bool, changedElsewhere);
        QFETCH(bool, access);
        QFETCH(bool, enabled);
        QFETCH(QString, error);
        const DemoPlan plan = m_case.plans->plan(-1, situation, delivery);
        auto &form = m_case.openOn(plan);
        QCOMPARE(form.btfEmiteDelivery->isEnabled(), enabled);
        // This change and the loss of access below come after openOn(): the form has read the old
        // version and was opened with access, so the refusal has to come from the click.
        if (changedElsewhere)
            m_case.plans->changeElsewhere(plan);
        if (!access)
            m_case.host->access.remove(QStringLiteral("DEMO|KIV02200"));
        m_case.host->messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(kiv::invokeHandler(&form, "btfEmiteDeliveryClick"));
        QCOMPARE(m_case.host->errors().size(), 1);
        QVERIFY2(m_case.host->errors().first().contains(error), qPrintable(m_case.host->errors().first()));
        QCOMPARE(m_case.plans->delivery(plan), delivery);
        QVERIFY(form.lastNotePath.isEmpty());
        QCOMPARE(m_case.host->busyDepth, 0);
    }
};

QTEST_MAIN(TstEmiteDelivery)
#include "tst_emitedelivery.moc"
