// Changing the equipment or prefix of the current flight: the lookups, the server's rebuild
// (Yes) and the walk over the forecast's rows (No).
#include "tests/forecast/forecastfixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kivtest;

namespace {
// Drives the equipment and prefix lookups of a ForecastScreen and checks what the operator sees,
// what goes to the server and what the forecast rows hold afterwards. A test that needs aircraft
// fills the tables with fleet, loads flights, queues the answers to the coming list and questions
// in s.host, and only then runs the click handler. The handler takes the answers while it runs, so
// one queued later would come too late. Answering Yes leads to AtualizaPrefEqui and a reload;
// answering No leads to SetPrevPaxTemp for the rows. rowValues then reads one field from the rows
// to show whether the change stayed or was undone.
const QString O = QString(QChar(0x00F8));
// Builds one flight line as the rebuild call sends it: fields parted by O, closed by CR LF. For
// "300" that is 0001, AB, 300, 01 and the departure time. The fixed parts have to agree with the
// flights abLeg makes, because the test compares the whole text.
QString branchLine(const char *voo) { return "0001" + O + "AB" + O + voo + O + "01" + O + "18/12/2026 06:45:00\r\n"; }

// Airline AB flies 320 (PR-ABC, PR-ABD) and 737 (PR-XYZ) at branch 0001; 777 only elsewhere.
void fleet(ForecastScreen &s)
{
    s.database.exec(QStringLiteral("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)"), {"AB", "AB", "Aerobras"});
    // The second and third values of 737, B737 and Boeing 737-800, are expected again in SGEQUIP
    // and DSEQUIP after a walk.
    for (const QVariantList &e : QList<QVariantList>{
             {"320", "A320", "Airbus A320"}, {"737", "B737", "Boeing 737-800"}, {"777", "B777", "Boeing 777"}})
        s.database.exec(QStringLiteral("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES (?, ?, ?)"), e);
    // Branch 0001 gets two aircraft. A lookup that ignored the branch would list three, because of
    // the 777 at 0002.
    for (const QVariantList &e : QList<QVariantList>{{"0001", "320"}, {"0001", "737"}, {"0002", "777"}})
        s.database.exec(QStringLiteral("INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, 'AB', ?)"), e);
    // PR-ZZZ is a 320 at the other branch, so a prefix lookup without the branch condition would
    // give three rows for the 320 instead of two.
    for (const QVariantList &p : QList<QVariantList>{{"0001", "320", "PR-ABC"},
                                                     {"0001", "320", "PR-ABD"},
                                                     {"0001", "737", "PR-XYZ"},
                                                     {"0002", "320", "PR-ZZZ"}})
        s.database.exec(
            QStringLiteral("INSERT INTO PREFIXOCIA (CDFILIAL, CDCIA, CDEQUIP, SGPREFIXO) VALUES (?, 'AB', ?, ?)"), p);
}

// Collects one field from all rows in row order. It moves the record set to its end, so a check of
// the current row, such as RecNo, has to come before the call. An empty set gives an empty list.
QStringList rowValues(ForecastScreen &s, const char *field)
{
    QStringList values;
    s.forecast().First();
    while (!s.forecast().Eof()) {
        values << s.text(field);
        s.forecast().Next();
    }
    return values;
}
} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name plus
// _data. Each run builds its own ForecastScreen, so no queue, call list or table content carries
// over.
class TstEquipmentChange : public QObject {
    Q_OBJECT

private slots:
    void lookupsListTheAirlinesAircraftAtTheBranch_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QVariant>("rowEquip");
        QTest::addColumn<int>("rows"); // rows listed; 0: the empty-list text
        QTest::addColumn<QString>("empty");
        QTest::newRow("equipment") << "btpEquipClick" << QVariant("320") << 2 << "";
        QTest::newRow("prefixes of the row's equipment") << "btpPrefixoClick" << QVariant("320") << 2 << "";
        QTest::newRow("prefixes of another equipment") << "btpPrefixoClick" << QVariant("737") << 1 << "";
        // The null QVariant stands for a row whose equipment is empty. No prefix matches it, so
        // the operator gets the message instead of an empty list.
        QTest::newRow("row without equipment lists no prefix")
            << "btpPrefixoClick" << QVariant() << 0 << "Não há prefixo cadastrado.";
    }
    void lookupsListTheAirlinesAircraftAtTheBranch()
    {
        QFETCH(QString, lookup);
        QFETCH(QVariant, rowEquip);
        QFETCH(int, rows);
        QFETCH(QString, empty);
        ForecastScreen s;
        fleet(s);
        // Has to be set before the flight is shown, because the rows take their equipment from it
        // when they are loaded.
        s.equip = rowEquip;
        s.showOneFlight();
        QVERIFY(s.run(lookup.toLatin1().constData())); // nothing picked
        // Each lookup has its own query, and the count below must come from the one this click
        // opened.
        const bool equipment = lookup == QLatin1String("btpEquipClick");
        const kiv::TADOIBQuery &query = equipment ? *widget<kiv::TADOIBQuery>(s.form, "qryEquipCia")
                                                  : *widget<kiv::TADOIBQuery>(s.form, "qryPrefixo");
        QCOMPARE(query.RecordCount(), rows);
        if (rows == 0) {
            // With no rows the message replaces the list; otherwise the list is the only thing
            // shown, with no error beside it.
            QCOMPARE(s.host.errors(), QStringList{empty});
        } else {
            QCOMPARE(s.host.errors(), QStringList());
            QCOMPARE(s.host.shown.size(), 1);
            QCOMPARE(s.host.shown.first().kind, QStringLiteral("pick"));
            QCOMPARE(s.host.shown.first().text, equipment ? QStringLiteral("Equipamento") : QStringLiteral("Prefixo"));
        }
        // Leaving the list without a choice must not reach the server, neither to rebuild nor to
        // send rows.
        QVERIFY(s.remote.calls.isEmpty());
    }

    void lookupsNeedACurrentFlight_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::newRow("equipment") << "btpEquipClick";
        QTest::newRow("prefix") << "btpPrefixoClick";
    }
    void lookupsNeedACurrentFlight()
    {
        QFETCH(QString, lookup);
        ForecastScreen s;
        fleet(s);
        // No flights, no highlight and index -1: the list has no current entry for the lookup to
        // work on.
        s.showSelected({}, {}, -1);
        QVERIFY(s.run(lookup.toLatin1().constData()));
        QCOMPARE(s.host.errors(), QStringList{"Não existem vôos selecionados!"});
        // Errors count among the things shown, so a size of 1 means the message alone.
        QCOMPARE(s.host.shown.size(), 1); // no list
    }

    // Yes: the server rebuilds the classes of every highlighted flight for the new aircraft.
    void yesRebuildsOnTheServer_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("sentEquip");
        QTest::addColumn<QString>("sentPrefix");
        // A new equipment makes the old prefix meaningless, so the prefix is sent empty.
        QTest::newRow("equipment: empty prefix") << "btpEquipClick"
                                                 << "Deseja atualizar as classes para o novo equipamento?"
                                                 << "737"
                                                 << "";
        // Only the prefix was picked; the equipment sent with it is the 320 the row already has.
        QTest::newRow("prefix: the row's equipment") << "btpPrefixoClick"
                                                     << "Deseja atualizar as classes para o novo prefixo?"
                                                     << "320"
                                                     << "PR-ABD";
    }
    void yesRebuildsOnTheServer()
    {
        QFETCH(QString, lookup);
        QFETCH(QString, question);
        QFETCH(QString, sentEquip);
        QFETCH(QString, sentPrefix);
        ForecastScreen s;
        fleet(s);
        // Flights 100 and 300 are highlighted and 300 is current. Flight 200 lies between them
        // without highlight and must not appear in the call.
        s.showSelected({abLeg("100"), abLeg("200"), abLeg("300")}, {0, 2}, 2);
        // The 7 is expected as the last parameter of AtualizaPrefEqui, as a number and not as
        // text.
        setDays(s, 7);
        s.host.pickAnswers.enqueue(1); // 737 after 320, PR-ABD after PR-ABC
        s.host.messageAnswers.enqueue(kiv::mrYes);
        s.equip = QStringLiteral("XXX"); // what the server answers after the rebuild
        QVERIFY(s.run(lookup.toLatin1().constData()));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.messages(), QStringList{question});
        // The order matters: a reload before the rebuild would bring back the old classes.
        QCOMPARE(s.remote.methods(), (QStringList{"AtualizaPrefEqui", "GetPrevPaxTemp"}));
        // The current flight, 300, comes before 100, and the two lines are joined in one parameter
        // with nothing added between them.
        QCOMPARE(s.remote.calls.first().params,
                 (QJsonArray{"0001", branchLine("300") + branchLine("100"), sentEquip, sentPrefix, "1", 7}));
        // Both highlighted flights are rebuilt, but only the current one is loaded again.
        QCOMPARE(s.remote.calls.at(1).params.at(2).toString(), QStringLiteral("300"));
        // XXX is not in the fleet tables, so it can only have come from the reload and not from
        // the picked list entry.
        QCOMPARE(rowValues(s, "CDEQUIPPPT"), QStringList(3, QStringLiteral("XXX")));
        QCOMPARE(s.host.busyKinds, (QList<int>{1, 6}));
        // Zero means each busy state that was begun has also been ended.
        QCOMPARE(s.host.busyDepth, 0);
    }

    void yesFailureIsTranslated()
    {
        ForecastScreen s;
        fleet(s);
        s.showOneFlight();
        // A coded server text without quotes. The check below wants the flight in quotes and
        // without the closing star, so showing the raw text would fail.
        s.remote.answerFailure(QStringLiteral("AtualizaPrefEqui"),
                               QString(QChar(0x00BF)) + "Evoo_N_Exi" + QString(11, ' ') + "AB 100/01*");
        s.host.pickAnswers.enqueue(1);
        s.host.messageAnswers.enqueue(kiv::mrYes);
        QVERIFY(s.run("btpEquipClick"));
        QCOMPARE(s.host.errors().size(), 1);
        QVERIFY2(s.host.errors().first().contains(QLatin1String("'AB 100/01'")), qPrintable(s.host.errors().first()));
        // After a failed rebuild the forecast is not loaded again, and the rows keep the old 320.
        QVERIFY(s.remote.callsOf("GetPrevPaxTemp").isEmpty());
        QCOMPARE(rowValues(s, "CDEQUIPPPT"), QStringList(3, QStringLiteral("320")));
        QCOMPARE(s.host.busyDepth, 0);
    }

    // No: the classes stay; every row takes the new aircraft and passes the capacity check.
    void noWritesEveryRow_data()
    {
        QTest::addColumn<bool>("gridActive");
        QTest::addColumn<int>("sends");
        QTest::newRow("posted from another control: one send") << false << 1;
        QTest::newRow("grid active: each post goes at once") << true << 3;
    }
    void noWritesEveryRow()
    {
        QFETCH(bool, gridActive);
        QFETCH(int, sends);
        ForecastScreen s;
        fleet(s);
        // Room for 200 in each class keeps the capacity question away: the rows hold 90, 10 and 4
        // passengers.
        for (const char *c : {"Y", "C", "F"})
            s.configEqui(QStringLiteral("737"), c, 200, 0);
        s.showOneFlight();
        // A widget gets the keyboard focus only in an active window. Without this wait the grid
        // case could run like the other one.
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        if (gridActive)
            widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")->setFocus();
        else
            widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setFocus();
        s.host.pickAnswers.enqueue(1); // 737
        s.host.messageAnswers.enqueue(kiv::mrNo);
        QVERIFY(s.run("btpEquipClick"));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.messages(), QStringList{"Deseja atualizar as classes para o novo equipamento?"});
        QCOMPARE(rowValues(s, "CDEQUIPPPT"), QStringList(3, "737"));
        QCOMPARE(rowValues(s, "SGEQUIP"), QStringList(3, "B737"));
        QCOMPARE(rowValues(s, "DSEQUIP"), QStringList(3, "Boeing 737-800"));
        // The old prefix belonged to the old equipment, so the walk clears it on each row.
        QCOMPARE(rowValues(s, "SGPREFIXOPPT"), QStringList(3, ""));
        QCOMPARE(rowValues(s, "QTTOTPAXATPPT"), (QStringList{"90", "10", "4"}));
        QCOMPARE(s.remote.methods(), QStringList(sends, QStringLiteral("SetPrevPaxTemp")));
        // The changes are summed over the sends: one send with three changes and three sends with
        // one each both give 3.
        int changes = 0;
        for (int i = 0; i < sends; ++i)
            changes += s.sentChanges(i).size();
        QCOMPARE(changes, 3);
        // last row first
        QCOMPARE(s.sentValue(s.sentChanges().first(), "CDCLASSEPPT").toString(), QStringLiteral("F"));
        // Nothing is left pending after the sends, so a later post cannot send these changes a
        // second time.
        QCOMPARE(s.forecast().ChangeCount(), 0);
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsBrowse);
        QCOMPARE(s.host.busyDepth, 0);
    }

    void noOnThePrefixKeepsTheEquipment()
    {
        ForecastScreen s;
        fleet(s);
        // The limits are given per flight here, not per equipment as in the walk with a new
        // aircraft; 500 is above each row's passengers.
        s.configVoo("100", "Y", 500, 0);
        s.configVoo("100", "C", 500, 0);
        s.configVoo("100", "F", 500, 0);
        s.showOneFlight();
        s.host.pickAnswers.enqueue(1); // PR-ABD
        s.host.messageAnswers.enqueue(kiv::mrNo);
        // Created after the flight is shown, so that the signals of the load are not counted.
        QSignalSpy repaints(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp"), &kiv::TClientDataSet::dataChanged);
        QVERIFY(s.run("btpPrefixoClick"));
        QCOMPARE(s.host.errors(), QStringList());
        // the bound controls heard of the walk once, at its end
        QCOMPARE(repaints.count(), 1);
        // after the walk the set stands on its first row
        QCOMPARE(s.forecast().RecNo(), 1);
        QCOMPARE(rowValues(s, "SGPREFIXOPPT"), QStringList(3, "PR-ABD"));
        QCOMPARE(rowValues(s, "CDEQUIPPPT"), QStringList(3, "320"));
        QCOMPARE(s.remote.methods(), QStringList{"SetPrevPaxTemp"});
    }

    // The second row of the walk (class C) is refused; what was not sent goes back.
    void refusedCapacityOnTheSecondRow_data()
    {
        QTest::addColumn<bool>("gridActive");
        QTest::addColumn<QStringList>("equipAfter"); // Y, C, F
        QTest::addColumn<int>("sends");
        // The walk goes F, C, Y. F is posted but still waiting when C is refused, so it is undone
        // too, and Y is never reached.
        QTest::newRow("nothing sent yet: all undone") << false << QStringList{"320", "320", "320"} << 0;
        // With the grid active F has gone to the server before C is refused. Undoing it here would
        // make the screen differ from the server.
        QTest::newRow("first row already sent stays") << true << QStringList{"320", "320", "737"} << 1;
    }
    void refusedCapacityOnTheSecondRow()
    {
        QFETCH(bool, gridActive);
        QFETCH(QStringList, equipAfter);
        QFETCH(int, sends);
        ForecastScreen s;
        fleet(s);
        s.configEqui(QStringLiteral("737"), "F", 200, 0);
        s.configEqui(QStringLiteral("737"), "C", 5, 0); // 10 passengers do not fit
        s.configEqui(QStringLiteral("737"), "Y", 200, 0);
        s.showOneFlight();
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        if (gridActive)
            widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")->setFocus();
        else
            widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setFocus();
        s.host.pickAnswers.enqueue(1);
        // The answers are used in the order they are queued: the first for the question about the
        // classes, the second for the capacity.
        s.host.messageAnswers.enqueue(kiv::mrNo); // keep the classes
        s.host.messageAnswers.enqueue(kiv::mrNo); // refuse the capacity
        QVERIFY(s.run("btpEquipClick"));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.messages(), (QStringList{"Deseja atualizar as classes para o novo equipamento?",
                                            s.question("Qtde_Maior_Suportada")}));
        QCOMPARE(rowValues(s, "CDEQUIPPPT"), equipAfter);
        QCOMPARE(s.remote.callsOf("SetPrevPaxTemp").size(), sends);
        QCOMPARE(s.forecast().ChangeCount(), 0);
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsBrowse);
        // The walk must release the controls on the refused path as well, or the grid would no
        // longer follow the record set.
        QVERIFY(!widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->ControlsDisabled());
    }

    void failingSendOfTheWalkUndoesIt()
    {
        ForecastScreen s;
        fleet(s);
        // The capacity is ample, so the failing send is the only thing that can stop the walk.
        for (const char *c : {"Y", "C", "F"})
            s.configEqui(QStringLiteral("737"), c, 200, 0);
        s.showOneFlight();
        s.remote.answerFailure(QStringLiteral("SetPrevPaxTemp"), QStringLiteral("Equipamento '737' não cadastrado."));
        s.host.pickAnswers.enqueue(1);
        s.host.messageAnswers.enqueue(kiv::mrNo);
        QVERIFY(s.run("btpEquipClick"));
        // This server text is shown unchanged, unlike the coded one of the failed rebuild.
        QCOMPARE(s.host.errors(), QStringList{"Equipamento '737' não cadastrado."});
        QCOMPARE(rowValues(s, "CDEQUIPPPT"), QStringList(3, "320"));
        QCOMPARE(s.forecast().ChangeCount(), 0);
        QCOMPARE(s.host.busyDepth, 0);
        // The counter must not have been lowered below its start either; a final depth of 0 alone
        // would not show that.
        QVERIFY(!s.host.busyUnderflow);
        QVERIFY(!widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->ControlsDisabled());
    }

private:
    // Sets the number of days that goes out with the rebuild. It is not a slot, so Qt Test does
    // not take it for a test.
    static void setDays(ForecastScreen &s, int days)
    {
        widget<kiv21100::TSpinEdit>(s.form, "speNrDias")->setValue(days);
    }
};

// Supplies main with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstEquipmentChange)
#include "tst_equipmentchange.moc"
