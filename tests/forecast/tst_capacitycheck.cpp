// The capacity check of a forecast post, on the fixture database, and what reaches the server.
#include "tests/forecast/forecastfixture.h"

#include <QtTest>

using namespace kivtest;

namespace {
// "a+b" as passengers and stand-by; "null" a row whose passengers are NULL; "" no row.
void parseConfig(const QString &config, QVariant *pax, QVariant *standby)
{
    // The row exists and its stand-by is a real 10; only the passengers are NULL. That separates
    // "a row without a usable total" from "no row".
    if (config == QLatin1String("null")) {
        *pax = QVariant();
        *standby = 10;
        return;
    }
    // "100+10" gives 100 and 10, "500" gives 500 and 0. An empty text would give 0 and 0, a real
    // capacity of nothing, so callers that mean "no row" must not call this at all.
    const QStringList parts = config.split(QLatin1Char('+'));
    *pax = parts.at(0).toInt();
    *standby = parts.value(1, QStringLiteral("0")).toInt();
}
} // namespace

// Each test builds its own ForecastScreen, so rows, database and recorded calls never carry over.
// Unless a test changes it, the forecast has class Y with 90+4, C with 10+0 and F with 4+0, which
// is where the expected old values come from.
class TstCapacityCheck : public QObject {
    Q_OBJECT

private slots:
    // Each row: the configurations in the database, the aircraft on the forecast row, the
    // quantities typed for class Y, and whether the operator is asked.
    void capacityComesFromTheFirstSourceThatHasIt_data()
    {
        QTest::addColumn<QString>("flight");     // CONFIGVOO of AB/100/01 class Y
        QTest::addColumn<QString>("prefixes");   // CONFIGPREF, "PREFIX=a+b;..."
        QTest::addColumn<QString>("equipments"); // CONFIGEQUI, "EQUIP=a+b;..."
        QTest::addColumn<QString>("registered"); // VOO of AB/100: "EQUIP/PREFIX"
        // Variants rather than strings, because a null one stands for a row that names no
        // aircraft.
        QTest::addColumn<QVariant>("rowEquip");
        QTest::addColumn<QVariant>("rowPrefix");
        QTest::addColumn<int>("pax");
        QTest::addColumn<int>("standby");
        QTest::addColumn<bool>("asks");

        const QVariant e320 = QStringLiteral("320"), pAbc = QStringLiteral("PR-ABC"), none;
        // 106 + 4 = 110 equals 100 + 10, and reaching the capacity is allowed. The sums are
        // compared, not each quantity: 106 passengers are more than the 100 configured and still
        // pass.
        QTest::newRow("flight 100+10, total 110 passes") << "100+10"
                                                         << ""
                                                         << ""
                                                         << "" << e320 << pAbc << 106 << 4 << false;
        // One more passenger gives 111 against 110, the smallest total that asks.
        QTest::newRow("flight 100+10, total 111 asks") << "100+10"
                                                       << ""
                                                       << ""
                                                       << "" << e320 << pAbc << 107 << 4 << true;
        // 120 is above the flight's 110 but far below the 500 of the other two sources, so the
        // question proves which one was read.
        QTest::newRow("flight config beats prefix and equipment") << "100+10"
                                                                  << "PR-ABC=500"
                                                                  << "320=500"
                                                                  << "" << e320 << pAbc << 120 << 0 << true;
        // The row of the flight is there, but a NULL total counts as not known, and the
        // equipment's 200 covers the 150.
        QTest::newRow("flight total null falls through") << "null"
                                                         << ""
                                                         << "320=200"
                                                         << "" << e320 << pAbc << 150 << 0 << false;
        // Unlike NULL, 0 is an answer: a single passenger exceeds it, although the equipment would
        // have room for 200.
        QTest::newRow("flight total 0 does not fall through") << "0+0"
                                                              << ""
                                                              << "320=200"
                                                              << "" << e320 << pAbc << 1 << 0 << true;
        QTest::newRow("prefix config beats equipment config") << ""
                                                              << "PR-ABC=100"
                                                              << "320=500"
                                                              << "" << e320 << pAbc << 150 << 0 << true;
        // The same fall-through one level down: the prefix has a row without a total, so 150 is
        // measured against the equipment's 200.
        QTest::newRow("prefix config with a null total: equipment decides") << ""
                                                                            << "PR-ABC=null"
                                                                            << "320=200"
                                                                            << "" << e320 << pAbc << 150 << 0 << false;
        // With no aircraft on the row, the one registered for the flight is taken, prefix first:
        // 90 is above the 80 of PR-XYZ, while the 200 of equipment 737 would have let it pass.
        QTest::newRow("no equipment on the row: the flight's prefix")
            << ""
            << "PR-XYZ=80"
            << "737=200"
            << "737/PR-XYZ" << none << none << 90 << 0 << true;
        // The registered prefix has no configuration, so the registered equipment decides: 90 fits
        // into 100.
        QTest::newRow("no equipment on the row: the flight's equipment")
            << ""
            << ""
            << "737=100"
            << "737/PR-XYZ" << none << none << 90 << 0 << false;
        // The row names an equipment, so the registration is left aside altogether. Filling in the
        // missing prefix from it would find PR-XYZ with 10, and 90 would ask.
        QTest::newRow("equipment without prefix: the empty prefix, then the equipment")
            << ""
            << "PR-XYZ=10"
            << "320=100"
            << "737/PR-XYZ" << e320 << none << 90 << 0 << false;
        // 90 is above the 50 of the row's own 320; both figures that belong to the registered
        // aircraft are 500 and would have passed.
        QTest::newRow("row's aircraft wins over the flight's registration")
            << ""
            << "PR-XYZ=500"
            << "320=50;737=500"
            << "737/PR-XYZ" << e320 << none << 90 << 0 << true;
        // When no source answers, the capacity is 0 and not unlimited, so any passenger at all
        // asks.
        QTest::newRow("no configuration: capacity 0, total 1 asks") << ""
                                                                    << ""
                                                                    << ""
                                                                    << "" << e320 << pAbc << 1 << 0 << true;
        QTest::newRow("no configuration: total 0 passes") << ""
                                                          << ""
                                                          << ""
                                                          << "" << e320 << pAbc << 0 << 0 << false;
        // The 500 of equipment 320 stays out of reach, since neither the row nor a registration
        // names that equipment.
        QTest::newRow("flight not registered, row without aircraft") << ""
                                                                     << ""
                                                                     << "320=500"
                                                                     << "" << none << none << 1 << 0 << true;
    }
    // Fills the database from the row, loads the forecast, types both quantities into class Y and
    // posts. The answer waiting is No, so a total above the capacity must leave everything as it
    // was, and any other must be sent.
    void capacityComesFromTheFirstSourceThatHasIt()
    {
        QFETCH(QString, flight);
        QFETCH(QString, prefixes);
        QFETCH(QString, equipments);
        QFETCH(QString, registered);
        QFETCH(QVariant, rowEquip);
        QFETCH(QVariant, rowPrefix);
        QFETCH(int, pax);
        QFETCH(int, standby);
        QFETCH(bool, asks);

        ForecastScreen s;
        QVariant a, b;
        // An empty column stores no row, which is not the same as a row with 0.
        if (!flight.isEmpty()) {
            parseConfig(flight, &a, &b);
            s.configVoo("100", "Y", a, b);
        }
        // "320=50;737=500" in such a column makes two rows, 50 for 320 and 500 for 737.
        for (const QString &p : prefixes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            parseConfig(p.section(QLatin1Char('='), 1), &a, &b);
            s.configPref(p.section(QLatin1Char('='), 0, 0), "Y", a, b);
        }
        for (const QString &e : equipments.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            parseConfig(e.section(QLatin1Char('='), 1), &a, &b);
            s.configEqui(e.section(QLatin1Char('='), 0, 0), "Y", a, b);
        }
        if (!registered.isEmpty())
            s.registeredAircraft("100", registered.section(QLatin1Char('/'), 0, 0),
                                 registered.section(QLatin1Char('/'), 1));
        // other classes and flights have roomy configurations that must not be read
        s.configVoo("100", "C", 1, 0);
        // Read by mistake, the 1000 of flight 200 would let a total of 111 pass, and the 1 of
        // class C would make 110 ask.
        s.configVoo("200", "Y", 1000, 0);
        // Must be set before the flight is shown: the fixture builds the forecast from these
        // members when the screen fetches it.
        s.equip = rowEquip;
        s.prefix = rowPrefix;
        s.showOneFlight();
        // A post is sent at once only while the grid is the active control; without this, the rows
        // that pass would record no call.
        s.focusGrid();
        s.gotoClass("Y");

        // Queued for every row. Where nothing is asked it stays unused, and the empty list of
        // messages shows that.
        s.host.messageAnswers.enqueue(kiv::mrNo);
        s.typeAndPost(QString::number(pax), QString::number(standby));

        // Answering No is not a failure, so nothing may be reported as an error either way.
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.messages(), asks ? QStringList{s.question("Qtde_Maior_Suportada")} : QStringList());
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsBrowse);
        // Zero for two reasons: the change was undone after the No, or it went out and was
        // accepted.
        QCOMPARE(s.forecast().ChangeCount(), 0);
        if (asks) {
            // refused: the row is back as it was and nothing went out
            QCOMPARE(s.field("QTTOTPAXATPPT")->AsInteger(), 90);
            QCOMPARE(s.field("QTPAXSBYPPT")->AsInteger(), 4);
            QVERIFY(s.remote.callsOf("SetPrevPaxTemp").isEmpty());
        } else {
            QCOMPARE(s.field("QTTOTPAXATPPT")->AsInteger(), pax);
            // The rows that type 90 again still have something to send, because the stand-by goes
            // from 4 to 0.
            QCOMPARE(s.remote.callsOf("SetPrevPaxTemp").size(), 1);
        }
    }

    // The counterpart of the refused post: 200 + 4 = 204 is above 110, but after a Yes the row
    // goes out as typed.
    void aboveCapacityAnsweredYesIsSent()
    {
        ForecastScreen s;
        s.configVoo("100", "Y", 100, 10);
        s.showOneFlight();
        s.focusGrid();
        s.gotoClass("Y");
        s.host.messageAnswers.enqueue(kiv::mrYes);
        s.typeAndPost(QStringLiteral("200"), QStringLiteral("4"));
        QCOMPARE(s.messages(), QStringList{s.question("Qtde_Maior_Suportada")});
        const QList<kiv::DeltaChange> sent = s.sentChanges();
        // Two fields were typed, but they belong to one row and make one change.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().kind, kiv::DeltaChange::Modify);
        QCOMPARE(s.sentValue(sent.first(), "QTTOTPAXATPPT").toDouble(), 200.0);
        // Not typed by anyone: setting the passenger quantity turns the loaded 1 into 3, and the
        // server has to receive that too.
        QCOMPARE(s.sentValue(sent.first(), "IDTPPREVPPT").toString(), QStringLiteral("3"));
        QCOMPARE(s.sentValue(sent.first(), "CDCLASSEPPT").toString(), QStringLiteral("Y"));
        QCOMPARE(s.host.busyKinds, QList<int>{1});
        // Back at 0, so the busy state shown for the send was also ended.
        QCOMPARE(s.host.busyDepth, 0);
    }

    // A capacity that can't be read is neither a pass nor a No: the post fails with the database's
    // error, nothing is sent, and the operator keeps the typed values to try again.
    void failingCapacityQueryKeepsTheRowInEdit()
    {
        ForecastScreen s;
        s.showOneFlight();
        s.focusGrid();
        // Dropped only after the flight is shown, so that the check of the post is what runs into
        // the missing table.
        s.database.exec(QStringLiteral("DROP TABLE CONFIGVOO"));
        s.typeAndPost(QStringLiteral("95"), QStringLiteral("4"));
        QCOMPARE(s.host.errors().size(), 1);
        QVERIFY2(s.host.errors().first().contains(QLatin1String("CONFIGVOO")), qPrintable(s.host.errors().first()));
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsEdit);
        // Still the typed 95; after a No it would be the loaded 90.
        QCOMPARE(s.field("QTTOTPAXATPPT")->AsInteger(), 95);
        QVERIFY(s.remote.callsOf("SetPrevPaxTemp").isEmpty());
    }

    // Text typed into the quantity cells.
    void typedQuantities_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        QTest::newRow("12") << "pt_BR"
                            << "12" << QVariant(12.0);
        // The text is converted with a 0 put in front, so an empty cell reads as "0" and "12" as
        // "012", which is still 12.
        QTest::newRow("cleared cell stores 0") << "pt_BR"
                                               << "" << QVariant(0.0);
        // A half goes to the even neighbour: 2,5 becomes 2 while 3,5 in the next row becomes 4.
        // Ordinary rounding up would give 3 here.
        QTest::newRow("2,5 goes to the even 2") << "pt_BR"
                                                << "2,5" << QVariant(2.0);
        QTest::newRow("3,5 goes to the even 4") << "pt_BR"
                                                << "3,5" << QVariant(4.0);
        // Shows that the fraction is rounded and not just cut off, which 2,5 alone would leave
        // open.
        QTest::newRow("2,6 rounds up") << "pt_BR"
                                       << "2,6" << QVariant(3.0);
        QTest::newRow("decimal point under a decimal-comma locale") << "pt_BR"
                                                                    << "2.5" << QVariant();
        QTest::newRow("decimal point locale reads 2.5") << "en_US"
                                                        << "2.5" << QVariant(2.0);
        // With the 0 in front the text is "0-3", which is no number, so negative quantities are
        // refused without a check of their own.
        QTest::newRow("minus sign stands after the 0") << "pt_BR"
                                                       << "-3" << QVariant();
        QTest::newRow("plus sign stands after the 0") << "pt_BR"
                                                      << "+3" << QVariant();
        QTest::newRow("letters") << "pt_BR"
                                 << "abc" << QVariant();
    }
    void typedQuantities()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        // Declared before the screen, so the format is in force while the screen is built and is
        // put back only after it is gone, also when a failed check leaves the test early.
        LocaleScope workstation{QLocale(locale)};
        ForecastScreen s;
        s.showOneFlight();
        s.gotoClass("Y");
        for (const char *name : {"QTTOTPAXATPPT", "QTPAXSBYPPT"}) {
            // Without this, an error from the first field would still be in the log when the
            // second is checked.
            s.host.clearLog();
            kiv::runReporting([&] {
                s.forecast().Edit();
                s.field(name)->SetText(typed);
            });
            if (stored.isValid()) {
                QCOMPARE(s.host.errors(), QStringList());
                // The stored value is the rounded one, a double such as 2.0, not the text that was
                // typed.
                QCOMPARE(s.field(name)->Value(), stored);
            } else {
                // the platform's conversion error quotes the text with its leading 0
                QCOMPARE(s.host.errors(),
                         QStringList{QStringLiteral("'0%1' não é um valor de ponto flutuante válido.").arg(typed)});
                // A refused text leaves the field at its loaded value, 90 passengers or 4
                // stand-by.
                QCOMPARE(s.field(name)->AsInteger(),
                         QString::fromLatin1(name) == QLatin1String("QTPAXSBYPPT") ? 4 : 90);
            }
            // Ends the edit without posting, so no capacity check runs and the second field starts
            // again from the loaded row.
            s.forecast().Cancel();
        }
    }

    void onlyThePassengerQuantityStampsTheForecastType()
    {
        ForecastScreen s;
        s.showOneFlight();
        s.gotoClass("Y");
        QCOMPARE(s.text("IDTPPREVPPT"), QStringLiteral("1"));
        s.forecast().Edit();
        // Stand-by first: once the passenger quantity has set the 3, this field's lack of effect
        // could no longer be seen.
        s.field("QTPAXSBYPPT")->SetText(QStringLiteral("7"));
        QCOMPARE(s.text("IDTPPREVPPT"), QStringLiteral("1"));
        s.field("QTTOTPAXATPPT")->SetText(QStringLiteral("50"));
        QCOMPARE(s.text("IDTPPREVPPT"), QStringLiteral("3"));
        s.forecast().Cancel();
        // The stamp is part of the row's edit and is undone together with the quantities.
        QCOMPARE(s.text("IDTPPREVPPT"), QStringLiteral("1"));
    }

    // A post made while another control is active waits; the next send carries it.
    void postOutsideTheGridWaitsForTheNextSend()
    {
        ForecastScreen s;
        // Roomy enough for 95 + 4 = 99, so the post raises no question and the only message later
        // is the one about the deletion.
        s.configVoo("100", "Y", 500, 0);
        s.configVoo("100", "C", 500, 0);
        s.showOneFlight();
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        // Any control but the grid would do; what matters is that the grid is not active when the
        // row is posted.
        widget<kiv21100::TSpinEdit>(s.form, "speNrDias")->setFocus();
        s.gotoClass("Y");
        s.typeAndPost(QStringLiteral("95"), QStringLiteral("4"));
        QVERIFY(s.remote.callsOf("SetPrevPaxTemp").isEmpty());
        // Posted and kept as pending, neither lost nor sent.
        QCOMPARE(s.forecast().ChangeCount(), 1);

        // the deletion goes at once, whatever control is active, and takes the edit with it
        s.gotoClass("F");
        s.host.messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(s.run("sbtExcluirClick"));
        QCOMPARE(s.messages(), QStringList{QStringLiteral("Confirma exclusão da classe PRI !")});
        // Reads the first recorded call, which is the deletion's, since the post before it made
        // none.
        const QList<kiv::DeltaChange> sent = s.sentChanges();
        // The changes travel in the order they were made, the waiting edit before the deletion.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).kind, kiv::DeltaChange::Modify);
        QCOMPARE(s.sentValue(sent.at(0), "QTTOTPAXATPPT").toDouble(), 95.0);
        QCOMPARE(sent.at(1).kind, kiv::DeltaChange::Delete);
        // A deleted row has no new values, so its key is read from the original ones.
        QCOMPARE(s.sentValue(sent.at(1), "CDCLASSEPPT").toString(), QStringLiteral("F"));
        QCOMPARE(s.forecast().ChangeCount(), 0);
        QCOMPARE(s.forecast().RecordCount(), 2);
    }

    void failingSendUndoesEveryPendingChange_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("post in the grid") << "post";
        QTest::newRow("deletion") << "delete";
    }
    // Reaches the failing send by both ways that lead to it, a post and a deletion. Either way the
    // record set must return to what the server last gave, all 3 rows with class C at 10, so that
    // the screen shows nothing that was not stored.
    void failingSendUndoesEveryPendingChange()
    {
        QFETCH(QString, operation);
        ForecastScreen s;
        s.configVoo("100", "Y", 500, 0);
        s.configVoo("100", "C", 500, 0);
        s.showOneFlight();
        s.focusGrid();
        // Set after the flight is shown and before the first change, so the very first send meets
        // the failure.
        s.remote.answerFailure(QStringLiteral("SetPrevPaxTemp"), QStringLiteral("#Qtde_Zerad*"));
        s.gotoClass("C");
        if (operation == QLatin1String("post")) {
            // 30 is well within the 500 of class C, so no question comes between the post and the
            // send.
            s.typeAndPost(QStringLiteral("30"), QStringLiteral("0"));
        } else {
            s.host.messageAnswers.enqueue(kiv::mrYes);
            QVERIFY(s.run("sbtExcluirClick"));
        }
        // shown as it came: no translation on this path
        QCOMPARE(s.host.errors(), QStringList{QStringLiteral("#Qtde_Zerad*")});
        QCOMPARE(s.forecast().ChangeCount(), 0);
        QCOMPARE(s.forecast().RecordCount(), 3);
        // Looked up again because undoing may move the current row; after the deletion it also
        // proves that class C is back.
        s.gotoClass("C");
        QCOMPARE(s.field("QTTOTPAXATPPT")->AsInteger(), 10);
        QCOMPARE(s.host.busyDepth, 0);
        // The depth of 0 above could also come from one end too many; this rules that out.
        QVERIFY(!s.host.busyUnderflow);
    }

    void deletingAClass_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<int>("sends");
        // Refused before any question: the Yes is queued all the same, and the test expects no
        // message to have used it.
        QTest::newRow("empty forecast") << true << int(kiv::mrYes) << QStringList{"Não existe classe a ser excluída!"}
                                        << 0 << 0;
        QTest::newRow("answered No") << false << int(kiv::mrNo) << QStringList() << 3 << 0;
        QTest::newRow("answered Yes") << false << int(kiv::mrYes) << QStringList() << 2 << 1;
    }
    void deletingAClass()
    {
        QFETCH(bool, empty);
        QFETCH(int, answer);
        QFETCH(QStringList, errors);
        QFETCH(int, rowsAfter);
        QFETCH(int, sends);
        ForecastScreen s;
        // Has to come before the flight is shown, since the answer with the forecast is built from
        // this list at that time.
        if (empty)
            s.classes.clear();
        s.showOneFlight();
        s.focusGrid();
        // In an empty forecast there is no class to find, and the lookup itself would fail the
        // test.
        if (!empty)
            s.gotoClass("C");
        s.host.messageAnswers.enqueue(answer);
        // Ctrl+Delete in the grid runs the screen's deletion, never the grid's own
        QTest::keyClick(widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp"), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(s.host.errors(), errors);
        // The question names the class by its description, EXE, while the change sent carries its
        // code, C.
        QCOMPARE(s.messages(),
                 empty ? QStringList() : QStringList{QStringLiteral("Confirma exclusão da classe EXE !")});
        QCOMPARE(s.forecast().RecordCount(), rowsAfter);
        QCOMPARE(s.remote.callsOf("SetPrevPaxTemp").size(), sends);
        // With no send there is no first call to read from.
        if (sends)
            QCOMPARE(s.sentValue(s.sentChanges().first(), "CDCLASSEPPT").toString(), QStringLiteral("C"));
    }
};

// The screen is made of real widgets that take focus and keys, so a full application object is
// needed here.
QTEST_MAIN(TstCapacityCheck)
#include "tst_capacitycheck.moc"
