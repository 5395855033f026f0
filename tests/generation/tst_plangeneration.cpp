// Plan generation, the screen's shortcuts and the billing-period lock with its operator
// dialog, through the scripted host, remote object and fixture database.
#include "tests/generation/generationfixture.h"

#include "kiv21100/generation/frmconfoper.h"

#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace kivtest;
using kiv21100::TfrmConfOper;

namespace {
// U+00F8 separates the fields of a flight line. It is built from its code point, so the expected
// text does not depend on how this source file is encoded.
const QString O = QString(QChar(0x00F8));

// Builds one flight line as the generation call is expected to send it. line("AA", "1", "01")
// gives 0001øAAø1ø01ø18/12/2026 06:45:00 followed by CR LF. Since each line carries its own line
// end, several flights are expected by plain concatenation.
QString line(const char *cia, const char *voo, const char *trecho)
{
    return "0001" + O + cia + O + voo + O + trecho + O + "18/12/2026 06:45:00\r\n";
}

// The remote calls of one whole refresh, in order. GetParamComis with a capital G belongs to the
// refresh, while getParamComis is the lock check before a generation. The comparisons are
// case-sensitive, so the two spellings must not be merged.
const QStringList kRefresh{"GetParamComis", "GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"};

// A control of the screen that records the keys it receives.
class KeyRecorder : public QWidget {
public:
    explicit KeyRecorder(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

protected:
    // The base handler is not called, so the key stays accepted and Qt does not pass it on to the
    // parent widgets. A shortcut that still works with this control in focus therefore cannot
    // depend on the key bubbling up from it.
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest::keyClick sends separate presses for the modifiers before the key itself. Leaving
        // them out lets Ctrl+Shift+Enter record just Key_Return, so the test can compare the list
        // with a single key.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift && event->key() != Qt::Key_Alt)
            keys << event->key();
    }
};

// Picks only the generation calls out of the recorded ones, so a test can count them without
// caring about the lock check and the refresh around them.
QList<kivtest::RecordedCall> generations(const ScreenFixture &s) { return s.remote.callsOf("GeraPlanoVoo"); }
} // namespace

// Qt Test runs every private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test builds its own ScreenFixture, so form, host log and remote answers start
// anew. The globals stGrupOper and boIdCriado live outside the fixture, so the tests that create
// the dialog directly set the group themselves.
class TstPlanGeneration : public QObject {
    Q_OBJECT

private slots:
    // An empty flightList stands for the refused case, and the test branches on it. The
    // highlighted positions count from 0.
    void highlightedEntriesGoLastToFirst_data()
    {
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QList<int>>("highlighted");
        QTest::addColumn<QString>("flightList");
        // Positions 0, 3 and 5 are highlighted, and the call must list 5 first, then 3, then 0: FF
        // 6, DD 4, AA 1.
        QTest::newRow("positions 1, 4 and 6")
            << false << QList<int>{0, 3, 5} << line("FF", "6", "02") + line("DD", "4", "01") + line("AA", "1", "01");
        QTest::newRow("one entry") << false << QList<int>{2} << line("CC", "3", "01");
        // Here the list holds six flights with none highlighted, while the next row has an empty
        // list. Both must end in the same message.
        QTest::newRow("nothing highlighted") << false << QList<int>{} << QString();
        QTest::newRow("no selected flights") << true << QList<int>{} << QString();
    }
    void highlightedEntriesGoLastToFirst()
    {
        QFETCH(bool, emptyList);
        QFETCH(QList<int>, highlighted);
        QFETCH(QString, flightList);
        ScreenFixture s;
        refreshWith(s, emptyList ? QList<Leg>{} : sixLegs());
        // Makes sure the setup really filled or emptied the list. Otherwise the refused rows could
        // pass for the wrong reason.
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")).size(), emptyList ? 0 : 6);
        for (int i : highlighted)
            widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(i, true);
        QVERIFY(s.run("sbtGeraPlanoClick"));

        // With nothing to generate, the handler must stop before the lock check: no remote call at
        // all and no busy state entered. The empty call log also relies on refreshWith leaving
        // none of its own calls recorded.
        if (flightList.isEmpty()) {
            QCOMPARE(s.host.errors(), QStringList{"Não existem vôos selecionados!"});
            QVERIFY(s.remote.calls.isEmpty());
            QVERIFY(s.host.busyKinds.isEmpty());
            return;
        }
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(generations(s).size(), 1);
        // Parameter 2 is the logged-in operator and parameter 3 the cancelled flag. Other tests
        // read them by these positions.
        QCOMPARE(generations(s).first().params, (QJsonArray{flightList, "0001", "DEMO", false}));
        // the lock check before, the whole refresh after
        const QStringList methods = s.remote.methods();
        // Calls 0 and 1 are the lock check and the generation, 2 to 6 the refresh, and 7 the
        // forecast read that closes the sequence. Nothing may follow it, because mid(7) takes the
        // whole rest.
        QCOMPARE(methods.mid(0, 2), (QStringList{"getParamComis", "GeraPlanoVoo"}));
        QCOMPARE(methods.mid(2, 5), kRefresh);
        QCOMPARE(methods.mid(7), QStringList{"GetPrevPaxTemp"});
        // Only the first two busy kinds are fixed, 6 before 1, which leaves the refresh free to
        // enter more. The depth of 0 and the missing underflow then show that entries and exits
        // balance.
        QCOMPARE(s.host.busyKinds.mid(0, 2), (QList<int>{6, 1}));
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(!s.host.busyUnderflow);
        QVERIFY(!s.form->property("boGeraCancelado").toBool());
    }

    // Checks what is left on the screen when the refresh after a generation brings back no
    // selected flight: the forecast rows, the flight label and the delete button must not keep
    // showing the flight that has gone.
    void generationThatEmptiesTheSelectionEmptiesTheGrid()
    {
        ScreenFixture s;
        refreshWith(s, {leg("AA", "AA", "1", "01")});
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        // Highlight and current item are set separately. The generation goes by the highlight
        // alone, as the other tests show; the current item is set before the click handler, which
        // then loads the forecast rows.
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(0);
        QVERIFY(s.run("lstSelecClick"));
        // Two rows and an enabled delete button are the starting state. Without this check, the
        // zero rows and the disabled button at the end would prove nothing.
        QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->RecordCount(), 2);
        QVERIFY(widget<kiv::TButtonFlat>(s.form, "sbtExcluir")->isEnabled());
        // The server plans the flight: it is no longer among the selected ones.
        s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({}));
        QVERIFY(s.run("sbtGeraPlanoClick"));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), 0);
        // The data set has to stay open with no rows instead of being closed, so both the state
        // and the count are checked.
        QVERIFY(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->Active());
        QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->RecordCount(), 0);
        QCOMPARE(widget<QLabel>(s.form, "lblCiaVooTrecho")->text(), QString());
        QVERIFY(!widget<kiv::TButtonFlat>(s.form, "sbtExcluir")->isEnabled());
    }

    void cancelledGenerationAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("cancelledCalls");
        QTest::newRow("Não: nothing sent") << int(kiv::mrNo) << 0;
        QTest::newRow("Sim: sent as cancelled") << int(kiv::mrYes) << 1;
    }
    // Runs the cancelled generation with both answers to the confirmation, then a normal one on
    // the same form. A flag left over from the first run would only show in the second.
    void cancelledGenerationAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, cancelledCalls);
        ScreenFixture s;
        refreshWith(s, sixLegs());
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(1, true);
        // The answer is queued before the handler runs, because the question is asked and answered
        // inside that call.
        s.host.messageAnswers.enqueue(answer);
        QVERIFY(s.run("GerPlanCancelClick"));
        QCOMPARE(s.host.shown.first().text, QStringLiteral("Este vôo será gerado já cancelado. Confirma operação."));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(generations(s).size(), cancelledCalls);
        // With the answer mrNo there is no call, and first() on an empty list would be invalid,
        // hence the guard.
        if (cancelledCalls)
            QCOMPARE(generations(s).first().params.at(3).toBool(), true);
        // The flag must be down again whichever answer was given.
        QVERIFY(!s.form->property("boGeraCancelado").toBool());
        QCOMPARE(s.host.busyDepth, 0);

        // a later normal generation asks nothing and is not cancelled
        s.remote.clearCalls();
        s.host.clearLog();
        // After mrYes the refresh has loaded the list again, so the flight is highlighted once
        // more before the normal generation.
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(1, true);
        QVERIFY(s.run("sbtGeraPlanoClick"));
        QVERIFY(s.host.shown.isEmpty());
        QCOMPARE(generations(s).size(), 1);
        QCOMPARE(generations(s).first().params.at(3).toBool(), false);
    }

    // The flag must also be cleared when the remote call fails after the confirmation. If it
    // stayed set, the next normal generation would go out as cancelled.
    void failedCancelledGenerationClearsTheFlag()
    {
        ScreenFixture s;
        refreshWith(s, sixLegs());
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        s.host.messageAnswers.enqueue(kiv::mrYes);
        s.remote.answerFailure(QStringLiteral("GeraPlanoVoo"), QStringLiteral("the server is down"));
        QVERIFY(s.run("GerPlanCancelClick"));
        QCOMPARE(s.host.errors(), QStringList{"the server is down"});
        QVERIFY(!s.form->property("boGeraCancelado").toBool());
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(!s.host.busyUnderflow);
    }

    void pendingForecastEditIsPostedFirst_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused capacity: no generation") << true;
        QTest::newRow("accepted: posted, then generated") << false;
    }
    // A forecast row still being edited has to be posted before the generation starts, and a
    // refused post must stop everything. The test swaps the data set's events for its own to count
    // the posts and to refuse on demand.
    void pendingForecastEditIsPostedFirst()
    {
        QFETCH(bool, refused);
        ScreenFixture s;
        refreshWith(s, sixLegs());
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(0);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        QVERIFY(s.run("lstSelecClick"));
        // The capacity check belongs to the forecast grid; here it only refuses or accepts.
        int posts = 0;
        // This replaces whatever handler was set on the event. kiv::Abort ends the post silently:
        // the generation stops, but the host must show no error.
        widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->BeforePost = [&](kiv::TClientDataSet &) {
            ++posts;
            if (refused)
                throw kiv::Abort();
        };
        // With no AfterPost handler, a successful post sets off nothing of its own, and the first
        // recorded call is the one the generation makes.
        widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->AfterPost = nullptr;
        // Edit and SetValue leave the row pending on purpose, since posting it is what the
        // generation has to do. The logs are cleared afterwards so that they hold only what the
        // click causes.
        widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->Edit();
        widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")
            ->FieldByName(QStringLiteral("QTTOTPAXATPPT"))
            ->SetValue(500.0);
        s.remote.clearCalls();
        s.host.clearLog();

        QVERIFY(s.run("sbtGeraPlanoClick"));
        QCOMPARE(posts, 1);
        QCOMPARE(s.host.errors(), QStringList());
        if (refused) {
            // Not even the lock check may go out. The row stays in edit state, so the typed 500 is
            // not lost and can be corrected.
            QVERIFY(s.remote.calls.isEmpty());
            QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->State(), kiv::TClientDataSet::dsEdit);
        } else {
            QCOMPARE(generations(s).size(), 1);
            QCOMPARE(s.remote.methods().first(), QStringLiteral("getParamComis"));
        }
        QCOMPARE(s.host.busyDepth, 0);
    }

    void aLostAnswerReadsTheDayAgain()
    {
        // the generation may have been carried out although its answer never came: once the
        // operation has ended, the screen reads the day again
        ScreenFixture s;
        refreshWith(s, sixLegs());
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(4, true);
        // A failure marked AnswerLost differs from a plain one, where the server is known to have
        // refused and the screen is left as it was. Here the outcome is unknown, so the day must
        // be read again.
        s.remote.answerWith(QStringLiteral("GeraPlanoVoo"), [](const QJsonArray &) {
            kiv::RemoteResult lost = failureResult(QStringLiteral("A resposta não chegou."));
            lost.reach = kiv::RemoteResult::AnswerLost;
            return lost;
        });
        QVERIFY(s.run("sbtGeraPlanoClick"));
        QCOMPARE(s.host.errors(), QStringList{QStringLiteral("A resposta não chegou.")});
        // When the handler returns, only the lock check and the generation have gone out. The
        // refresh comes later from the event loop, which QTRY_VERIFY keeps running while it waits.
        QCOMPARE(s.remote.methods(), (QStringList{"getParamComis", "GeraPlanoVoo"}));
        QTRY_VERIFY(s.remote.methods().contains(QStringLiteral("GetVooSelec")));
        // Reading the day again must not send the generation a second time, as the first one may
        // have succeeded.
        QCOMPARE(s.remote.callsOf(QStringLiteral("GeraPlanoVoo")).size(), 1);
    }

    // Each row names the remote method that fails, the raw text it fails with and the text the
    // operator must see.
    void failedGenerationChangesNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        // The text between the padding and the closing asterisk is carried into the message, so AB
        // appears there as the company.
        QTest::newRow("# marker translated")
            << "GeraPlanoVoo"
            << "#Evoo_Ciclo   AB*"
            << "Geração interrompida. Falta ciclo para esta data para a companhia 'AB'. Verifique a opção "
               "Frequência de Ciclo para esta companhia.";
        // The other marker, U+00BF, must be handled like the # one. The expected text has two
        // spaces after "preço", and the comparison is exact, so they have to stay.
        QTest::newRow("¿ marker translated")
            << "GeraPlanoVoo" << QString(QChar(0x00BF)) + "Eser_PreDa" + QString(11, ' ') + "SRV-01234*"
            << "Geração interrompida. O serviço 'SRV-01234' não possui preço  cadastrado para esta data ou possui "
               "preço zero. Verifique se existe tabela de preço cadastrada para este serviço e se esta tabela se "
               "encontra vigente nesta data.";
        // Without a marker the text must reach the operator unchanged.
        QTest::newRow("database error as it came") << "GeraPlanoVoo"
                                                   << "ORA-00060: deadlock detected while waiting for resource"
                                                   << "ORA-00060: deadlock detected while waiting for resource";
        // GetVooAtendidos belongs to the refresh, so this failure comes after the generation has
        // already succeeded.
        QTest::newRow("failing refresh translated too") << "GetVooAtendidos"
                                                        << "#Qtde_Zerad     *"
                                                        << "Existe(m) vôo(s) com capacidade de pax zerada!";
    }
    void failedGenerationChangesNothing()
    {
        QFETCH(QString, method);
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        ScreenFixture s;
        refreshWith(s, sixLegs());
        // Both lists are noted before the click, so that a failed generation can be shown to have
        // left them untouched.
        const QStringList selectedBefore = s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec"));
        const QStringList availableBefore = s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp"));
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(4, true);
        s.remote.answerFailure(method, failure);
        QVERIFY(s.run("sbtGeraPlanoClick"));
        QCOMPARE(s.host.errors(), QStringList{shown});
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(!s.host.busyUnderflow);
        if (method == QLatin1String("GeraPlanoVoo")) {
            // nothing refreshed
            QCOMPARE(s.remote.methods(), (QStringList{"getParamComis", "GeraPlanoVoo"}));
            QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")), selectedBefore);
            QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")), availableBefore);
            // The highlight survives as well, so the operator can try again without choosing the
            // flight anew.
            QVERIFY(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->isSelected(4));
        } else {
            // The generation went through and the refresh stopped on its third call. Only the
            // first five calls are compared.
            QCOMPARE(s.remote.methods().mid(0, 5),
                     (QStringList{"getParamComis", "GeraPlanoVoo", "GetParamComis", "GetVooProd", "GetVooAtendidos"}));
        }
    }

    // Keys and modifiers are kept as plain int and cast back for keyClick. The effect is a word
    // that the test branches on.
    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Ctrl+Enter generates") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "generate";
        QTest::newRow("Ctrl+Shift+Enter generates")
            << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier) << "generate";
        // The keypad key is Key_Enter, not Key_Return, and carries the keypad modifier, so it
        // needs a row of its own.
        QTest::newRow("Ctrl+keypad Enter generates")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << "generate";
        QTest::newRow("Enter alone does not") << int(Qt::Key_Return) << int(Qt::NoModifier) << "none";
        QTest::newRow("Alt+Enter does not") << int(Qt::Key_Return) << int(Qt::AltModifier) << "none";
        QTest::newRow("F6 refreshes") << int(Qt::Key_F6) << int(Qt::NoModifier) << "refresh";
        QTest::newRow("Shift+F6 refreshes") << int(Qt::Key_F6) << int(Qt::ShiftModifier) << "refresh";
        QTest::newRow("F4 with the delete button disabled") << int(Qt::Key_F4) << int(Qt::NoModifier) << "none";
        QTest::newRow("Ctrl+C goes to the forecast grid") << int(Qt::Key_C) << int(Qt::ControlModifier) << "grid";
        QTest::newRow("Ctrl+Shift+C too") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier) << "grid";
        QTest::newRow("C alone does not") << int(Qt::Key_C) << int(Qt::NoModifier) << "none";
        QTest::newRow("Ctrl+Z reviews zero quantities") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "review";
        QTest::newRow("Z alone does not") << int(Qt::Key_Z) << int(Qt::NoModifier) << "none";
        QTest::newRow("F1 opens the help") << int(Qt::Key_F1) << int(Qt::NoModifier) << "help";
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        ScreenFixture s;
        refreshWith(s, sixLegs());
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        // The review row must pass with this button disabled, so Ctrl+Z may not depend on its
        // state.
        widget<kiv::TButtonFlat>(s.form, "sbtVerificar")->setEnabled(false);
        // The F4 row rests on this: the key does nothing because the delete button is disabled
        // after a refresh with no flight clicked.
        QVERIFY(!widget<kiv::TButtonFlat>(s.form, "sbtExcluir")->isEnabled());
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket({}));
        // The key goes to a control inside the form, not to the form itself, as it would for an
        // operator working in a field. The parent owns the recorder and deletes it.
        auto *recorder = new KeyRecorder(s.form->grbDadosRel);
        recorder->setFocus();
        // The empty script only counts how often the review dialog is shown.
        OnModal<kiv::TfrmRotiGeral> review([](kiv::TfrmRotiGeral &) {});

        QTest::keyClick(recorder, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorder->keys, QList<int>{key}); // the control gets the key as well
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.host.busyDepth, 0);
        const QStringList methods = s.remote.methods();
        if (effect == QLatin1String("generate")) {
            QCOMPARE(generations(s).size(), 1);
        } else if (effect == QLatin1String("refresh")) {
            QCOMPARE(methods, kRefresh);
        } else if (effect == QLatin1String("review")) {
            QCOMPARE(methods, QStringList{"GetPrevPaxTempZerada"});
            QCOMPARE(review.shown, 1);
        } else {
            // Covers none, grid and help alike: none of them may reach the server or open the
            // review.
            QCOMPARE(methods, QStringList());
            QCOMPARE(review.shown, 0);
        }
        // Compares in both directions: the grid must have the focus for the grid rows and must not
        // have it for the others.
        QCOMPARE(s.form->focusWidget() == widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp"),
                 effect == QLatin1String("grid"));
        const bool help = !s.host.shown.isEmpty() && s.host.shown.first().kind == QLatin1String("help");
        QCOMPARE(help, effect == QLatin1String("help"));
        if (help)
            QCOMPARE(s.host.shown.size(), 1); // once, not by the base form again
    }

    // The lock date against the plan date 18/12/2026; with an authorising group the dialog
    // is cancelled.
    void billingLock_data()
    {
        QTest::addColumn<QVariant>("lockDate");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("generated");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("dialogs");
        const QStringList locked{"Período bloqueado. Operação não permitida."};
        // Without a lock date the named group has no effect, and no dialog opens.
        QTest::newRow("no lock date, group named") << QVariant() << "02" << true << QStringList() << 0;
        // The lock reaches up to and including its own day. One second before midnight on 17/12
        // still leaves 18/12 open, whereas 18/12 at 00:00 in the next row locks it.
        QTest::newRow("plan date one day later")
            << QVariant(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59))) << "" << true << QStringList() << 0;
        QTest::newRow("plan date equal: locked")
            << QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0))) << "" << false << locked << 0;
        QTest::newRow("plan date earlier: locked")
            << QVariant(QDateTime(QDate(2026, 12, 20), QTime(0, 0))) << "" << false << locked << 0;
        // The group decides how a locked period ends: an empty one gives the message, a named one
        // opens the dialog instead, with no message even when it is cancelled.
        QTest::newRow("locked, group named: the dialog")
            << QVariant(QDateTime(QDate(2026, 12, 18), QTime(10, 30))) << "02" << false << QStringList() << 1;
    }
    void billingLock()
    {
        QFETCH(QVariant, lockDate);
        QFETCH(QString, group);
        QFETCH(bool, generated);
        QFETCH(QStringList, errors);
        QFETCH(int, dialogs);
        ScreenFixture s;
        addOperators(s.database);
        refreshWith(s, sixLegs());
        // Set after the first refresh, so that the answer is in place for the lock check of the
        // click.
        s.remote.answerPacket(QStringLiteral("getParamComis"), lockedParams(lockDate, group));
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        // The script cancels the dialog if one opens. In the other rows it never runs and its
        // count stays 0.
        OnModal<TfrmConfOper> dialog([](TfrmConfOper &d) { d.sbtCancel->click(); });
        QVERIFY(s.run("sbtGeraPlanoClick"));
        QCOMPARE(s.host.errors(), errors);
        QCOMPARE(dialog.shown, dialogs);
        QCOMPARE(generations(s).size(), generated ? 1 : 0);
        const auto check = s.remote.callsOf("getParamComis");
        QVERIFY(!check.isEmpty());
        QCOMPARE(check.first().params, QJsonArray{"0001"});
        // The group that came with the lock answer must remain readable in this data set, also
        // when it is empty.
        QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsParamComisAux")
                     ->FieldByName(QStringLiteral("CDGRUPOPALTDEL"))
                     ->AsString(),
                 group);
        // Kind 6 comes first in every row, and the depth returns to 0 whether the click ends in a
        // generation, a message or a cancelled dialog.
        QCOMPARE(s.host.busyKinds.first(), 6);
        QCOMPARE(s.host.busyDepth, 0);
    }

    void ctrlEnterInALockedPeriodActsOnce()
    {
        // The dialog opened while the key is delivered must not bring the key round again.
        ScreenFixture s;
        addOperators(s.database);
        refreshWith(s, sixLegs());
        s.remote.answerPacket(QStringLiteral("getParamComis"),
                              lockedParams(QDateTime(QDate(2026, 12, 31), QTime(0, 0)), QStringLiteral("02")));
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        // The code starts as the logged-in DEMO, a member of group 02, so only the password has to
        // be typed.
        OnModal<TfrmConfOper> script([](TfrmConfOper &d) {
            QTest::keyClicks(widget<QLineEdit>(&d, "edtSenha"), QStringLiteral("demo"));
            d.sbtConfirma->click();
        });
        QTest::keyClick(widget<kiv21100::TFlightListBox>(s.form, "lstSelec"), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(script.shown, 1);
        // A second lock check would mean that the same key press had started the handler twice.
        QCOMPARE(s.remote.methods().count(QStringLiteral("getParamComis")), 1); // the refresh asks GetParamComis
        QCOMPARE(generations(s).size(), 1);
    }

    void lockCheckFailurePassesOn()
    {
        ScreenFixture s;
        refreshWith(s, sixLegs());
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        // The same text is translated when it comes from the refresh, as the failing-refresh row
        // above expects. From the lock check it must reach the operator raw.
        s.remote.answerFailure(QStringLiteral("getParamComis"), QStringLiteral("#Qtde_Zerad     *"));
        QVERIFY(s.run("sbtGeraPlanoClick"));
        QCOMPARE(s.host.errors(), QStringList{"#Qtde_Zerad     *"}); // not translated on this path
        QVERIFY(generations(s).isEmpty());
        QCOMPARE(s.host.busyDepth, 0);
    }

    // The dialog of a locked period: what it starts with, what each confirmation answers.
    void operatorDialog_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("prefilled"); // code and name at start
        QTest::addColumn<QString>("typed");     // typed over the code; "" keeps it
        QTest::addColumn<int>("pick");          // row picked in the lookup, -1 none
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("generated");
        QTest::addColumn<QString>("codeAfter");
        // Code and name joined by a bar, as the script reads them from the two fields.
        const QString demo = QStringLiteral("DEMO|Operador de Demonstração");
        QTest::newRow("logged-in member, own password") << "02" << demo << "" << -1 << "demo"
                                                        << "confirm" << QStringList() << true << "DEMO";
        // DEMO is not in group 03, so both fields start empty and only the bar is left. The
        // missing code is reported before the password matters.
        QTest::newRow("logged-in outside the group: empty, Oper_Deve")
            << "03"
            << "|"
            << "" << -1 << "joao"
            << "confirm" << QStringList{"Operador deve ser informado."} << false << "";
        QTest::newRow("code outside the group: Oper_N_cad")
            << "02" << demo << "JOAO" << -1 << "joao"
            << "confirm" << QStringList{"Operador não cadastrado ou sem permissão para realizar a operação."} << false
            << "JOAO";
        QTest::newRow("valid code, empty password: Senha_deve")
            << "02" << demo << "" << -1 << ""
            << "confirm" << QStringList{"Senha deve ser informada."} << false << "DEMO";
        QTest::newRow("wrong password: Sen_Inv") << "02" << demo << "" << -1 << "superv"
                                                 << "confirm" << QStringList{"Senha inválida."} << false << "DEMO";
        // Pick 2 is the third row of the lookup. Sorted by code, these are 000000000123, DEMO and
        // SUPERV, so the password must be the one of SUPERV.
        QTest::newRow("another member picked in the lookup") << "02" << demo << "" << 2 << "superv"
                                                             << "confirm" << QStringList() << true << "SUPERV";
        // A numeric code is filled with zeros on the left to twelve digits: 123 becomes
        // 000000000123.
        QTest::newRow("short code typed, normalised") << "02" << demo << "123" << -1 << "123"
                                                      << "confirm" << QStringList() << true << "000000000123";
        // Only 1234 of 123456 gets into the field. Filled up it is 000000001234, which no operator
        // in the group has.
        QTest::newRow("typing stops at four characters")
            << "02" << demo << "123456" << -1 << "123"
            << "confirm" << QStringList{"Operador não cadastrado ou sem permissão para realizar a operação."} << false
            << "000000001234";
        // The right password is typed in this row and the next two, so only the way of leaving the
        // dialog can keep the generation from happening.
        QTest::newRow("cancel") << "02" << demo << "" << -1 << "demo"
                                << "cancel" << QStringList() << false << "DEMO";
        QTest::newRow("window closed") << "02" << demo << "" << -1 << "demo"
                                       << "close" << QStringList() << false << "DEMO";
        QTest::newRow("Escape") << "02" << demo << "" << -1 << "demo"
                                << "escape" << QStringList() << false << "DEMO";
    }
    void operatorDialog()
    {
        QFETCH(QString, group);
        QFETCH(QString, prefilled);
        QFETCH(QString, typed);
        QFETCH(int, pick);
        QFETCH(QString, password);
        QFETCH(QString, action);
        QFETCH(QStringList, errors);
        QFETCH(bool, generated);
        QFETCH(QString, codeAfter);
        ScreenFixture s;
        addOperators(s.database);
        refreshWith(s, sixLegs());
        s.remote.answerPacket(QStringLiteral("getParamComis"),
                              lockedParams(QDateTime(QDate(2026, 12, 31), QTime(0, 0)), group));
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        if (pick >= 0)
            s.host.pickAnswers.enqueue(pick);

        QString startedWith, endedWith, selectedPassword;
        bool confirmed = false;
        QStringList lookupHeaders;
        // The script runs while the dialog is open and copies what it sees into the variables
        // above, to be compared once the click has returned. A failing check inside it leaves only
        // this lambda, not the test function.
        OnModal<TfrmConfOper> script([&](TfrmConfOper &d) {
            startedWith =
                widget<QLineEdit>(&d, "medCdOperador")->text() + '|' + widget<QLineEdit>(&d, "edtNmOper")->text();
            QVERIFY(widget<QLineEdit>(&d, "edtSenha")->text().isEmpty());
            QCOMPARE(widget<QLineEdit>(&d, "edtSenha")->echoMode(), QLineEdit::Password);
            QVERIFY(!widget<QLineEdit>(&d, "edtNmOper")->isEnabled());
            if (!typed.isEmpty()) {
                // The field may already hold the logged-in code, so it is emptied before typing.
                widget<QLineEdit>(&d, "medCdOperador")->clear();
                QTest::keyClicks(widget<QLineEdit>(&d, "medCdOperador"), typed);
            }
            if (pick >= 0) {
                widget<kiv::TBtnPesquisa>(&d, "btpPesqOper")->click();
                lookupHeaders = d.operators().lookupHeaders();
            }
            QTest::keyClicks(widget<QLineEdit>(&d, "edtSenha"), password);
            // The password is masked with one asterisk for each character.
            QCOMPARE(widget<QLineEdit>(&d, "edtSenha")->displayText(), QString(password.size(), QLatin1Char('*')));
            if (action == QLatin1String("confirm"))
                d.sbtConfirma->click();
            else if (action == QLatin1String("cancel"))
                d.sbtCancel->click();
            else if (action == QLatin1String("close"))
                d.close();
            else
                QTest::keyClick(&d, Qt::Key_Escape);
            // The click runs its handler before returning, so the code is read here as the
            // confirmation left it, already filled with zeros where that applies.
            endedWith = widget<QLineEdit>(&d, "medCdOperador")->text();
            selectedPassword = widget<QLineEdit>(&d, "edtSenha")->selectedText();
            confirmed = d.boConfirmado;
        });
        QVERIFY(s.run("sbtGeraPlanoClick"));
        QCOMPARE(script.shown, 1);
        QCOMPARE(startedWith, prefilled);
        QCOMPARE(s.host.errors(), errors);
        // In every row a confirmed dialog and a sent generation go together.
        QCOMPARE(confirmed, generated);
        QCOMPARE(generations(s).size(), generated ? 1 : 0);
        if (generated) // the logged-in operator generates, whoever confirmed
            QCOMPARE(generations(s).first().params.at(2).toString(), QStringLiteral("DEMO"));
        QCOMPARE(endedWith, codeAfter);
        // the dialog stays open after a message, and closes itself after a valid password
        QCOMPARE(script.leftOpen, !errors.isEmpty());
        if (errors == QStringList{"Senha inválida."})
            QCOMPARE(selectedPassword, password); // selected for retyping
        if (pick >= 0)                            // the stored password value is never listed
            QCOMPARE(lookupHeaders, (QStringList{"Código", "Nome"}));
        // These globals outlast the dialog: the flag must be down once it has finished, and the
        // group must be the one that came with the lock answer.
        QVERIFY(!boIdCriado);
        QCOMPARE(stGrupOper, group);
        QCOMPARE(s.host.busyDepth, 0);
    }

    // Uses the dialog without the screen, to look at the rows of its lookup and at the message for
    // a group without operators.
    void lookupListsTheGroupWithoutPasswords()
    {
        ScreenFixture s;
        addOperators(s.database);
        TfrmConfOper dialog;
        // The dialog takes its group from this global, so it must be set before Initialize.
        stGrupOper = QStringLiteral("02");
        dialog.Initialize();
        dialog.btpPesqOperBeforePesq();
        QCOMPARE(dialog.operators().lookupRowCount(), 3);
        QStringList rows;
        // Each row is joined whole, so an extra column, such as a password, would show up as a
        // further bar and fail the comparison.
        for (int i = 0; i < 3; ++i)
            rows << dialog.operators().lookupRow(i).join('|');
        QCOMPARE(rows, (QStringList{"000000000123|Operador Numérico", "DEMO|Operador de Demonstração",
                                    "SUPERV|Supervisora de Faturamento"}));

        // The group is changed on the same dialog, so the search has to read the operators again
        // instead of reusing the three rows already loaded.
        stGrupOper = QStringLiteral("99");
        QVERIFY(kiv::invokeHandler(&dialog, "btpPesqOperClick"));
        QCOMPARE(s.host.errors(), QStringList{"Não há operador cadastrado com permissão para realizar esta operação."});
    }

    void leavingTheCodeLooksTheOperatorUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("short code normalised") << "123"
                                               << "000000000123"
                                               << "Operador Numérico" << QStringList();
        QTest::newRow("outside the group")
            << "JOAO"
            << "JOAO"
            << "" << QStringList{"Operador não cadastrado ou sem permissão para realizar a operação."};
        QTest::newRow("empty: nothing asked") << ""
                                              << ""
                                              << "" << QStringList();
    }
    // Types a code and moves on to the password field, with no button pressed. Leaving the code
    // field alone must fill it up with zeros and fetch the name, or show the message.
    void leavingTheCodeLooksTheOperatorUp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, errors);
        ScreenFixture s;
        addOperators(s.database);
        stGrupOper = QStringLiteral("02");
        TfrmConfOper dialog;
        dialog.Initialize();
        dialog.show();
        // Focus events reach the fields only in the active window. Without this, leaving the code
        // field would set off no lookup.
        QApplication::setActiveWindow(&dialog);
        widget<QLineEdit>(&dialog, "medCdOperador")->setFocus();
        widget<QLineEdit>(&dialog, "medCdOperador")->clear();
        QTest::keyClicks(widget<QLineEdit>(&dialog, "medCdOperador"), typed);
        widget<QLineEdit>(&dialog, "edtSenha")->setFocus();
        QCOMPARE(widget<QLineEdit>(&dialog, "medCdOperador")->text(), code);
        QCOMPARE(widget<QLineEdit>(&dialog, "edtNmOper")->text(), name);
        QCOMPARE(s.host.errors(), errors);
    }

    void secondLockedGenerationOpensAFreshDialog()
    {
        ScreenFixture s;
        addOperators(s.database);
        refreshWith(s, sixLegs());
        s.remote.answerPacket(QStringLiteral("getParamComis"),
                              lockedParams(QDateTime(QDate(2026, 12, 31), QTime(0, 0)), QStringLiteral("02")));
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        // QPointer turns null when the dialog is deleted. A plain pointer could equal the address
        // of the second dialog if the memory were used again, and the check below would then fail
        // wrongly.
        QPointer<TfrmConfOper> first;
        {
            // The inner block ends this script before the second one is set up, so each handles
            // just its own dialog.
            OnModal<TfrmConfOper> cancel([&](TfrmConfOper &d) {
                first = &d;
                // This text must not turn up in the next dialog.
                QTest::keyClicks(widget<QLineEdit>(&d, "edtSenha"), QStringLiteral("typed before cancelling"));
                d.sbtCancel->click();
            });
            QVERIFY(s.run("sbtGeraPlanoClick"));
            QCOMPARE(cancel.shown, 1);
        }
        QVERIFY(!boIdCriado);
        // Both start with the wrong value, so the checks at the end fail if the second script
        // never ran.
        QString password = QStringLiteral("not seen");
        bool answeredBefore = true;
        {
            OnModal<TfrmConfOper> look([&](TfrmConfOper &d) {
                QVERIFY(&d != first.data());
                password = widget<QLineEdit>(&d, "edtSenha")->text();
                answeredBefore = d.boConfirmado;
                d.sbtCancel->click();
            });
            // The cancelled run sent nothing and refreshed nothing, so the flight is still
            // highlighted and need not be chosen again.
            QVERIFY(s.run("sbtGeraPlanoClick"));
            QCOMPARE(look.shown, 1);
        }
        QCOMPARE(password, QString());
        QVERIFY(!answeredBefore);
        QVERIFY(generations(s).isEmpty());
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included below, after the
// class.
QTEST_MAIN(TstPlanGeneration)
#include "tst_plangeneration.moc"
