// The filter panel and the refresh, through the scripted host and remote object.
#include "tests/selection/screenfixture.h"

#include "framework/host/formregistry.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace kivtest;

// Handlers of the screen are run by name against a scripted server, and the cases compare the
// calls that went out with the lists, buttons and data sets that result. Leaving the filter panel
// checks branch and date, reads the parameters, then the day's flights, and then the passengers of
// the selected flight; entering it empties everything again. A refresh takes the same reads
// without the checks and sends them together where it can. The parameters decide the date type
// that the flight reads are called with, so their order matters throughout. Answers must be
// scripted before the handler runs.
class TstFilterRefresh : public QObject {
    Q_OBJECT

private slots:
    void panelExitBuildsEverythingInOrder()
    {
        ScreenFixture s;
        // This leg is also among the day's flights, so it must show up as selected and be missing
        // from the available list.
        s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({leg("XY", "XY", "2040", "02")}));
        QVERIFY(s.run("panFiltroExit"));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.remote.methods(), (QStringList{"GetParamComis", "GetVooProd", "GetVooAtendidos", "GetVooDisp",
                                                  "GetVooSelec", "GetPrevPaxTemp"}));
        const QJsonArray flightArgs = s.remote.callsOf("GetVooDisp").first().params;
        // The arguments are the date type, the index of the chosen ordering, the branch and the
        // day.
        QCOMPARE(flightArgs, (QJsonArray{0, 0, "0001", "2026-12-18T00:00:00"}));
        QCOMPARE(s.remote.callsOf("GetPrevPaxTemp").first().params,
                 (QJsonArray{"0001", "XY", "2040", "02", "2026-12-18T06:45:00"}));
        // Flight numbers are ordered as text within an airline, so 100 comes before 99.
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")),
                 (QStringList{"AB/100", "AB/99", "CD/7"}));
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")), QStringList{"XY/2040"});
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->itemIndex(), 0);
        // 18 December 2026 is a Friday.
        QCOMPARE(widget<QLineEdit>(s.form, "edtNmSemana")->text(), QStringLiteral("Sexta"));
        QCOMPARE(widget<QLineEdit>(s.form, "edtFilial")->text(), QStringLiteral("Porto Alegre"));
        QVERIFY(widget<kiv::TButtonFlat>(s.form, "sbtVerificar")->isEnabled());
        QVERIFY(widget<kiv::TButtonFlat>(s.form, "sbtAltPlanVoo")->isEnabled());
        QVERIFY(!widget<kiv::TButtonFlat>(s.form, "btfManutDel")->isEnabled());
        QVERIFY(widget<QLabel>(s.form, "lblCiaVooTrecho")->text().isEmpty());
        QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->RecordCount(), 2);
        // A depth of 0 shows that each start of the busy state was ended, and the underflow flag
        // that it was not ended once too often.
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(!s.host.busyUnderflow);

        // entering tears it down; leaving again, unchanged, reloads it all
        QVERIFY(s.run("panFiltroEnter"));
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 0);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), 0);
        QVERIFY(!widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTemp")->Active());
        QVERIFY(!widget<kiv::TClientDataSet>(s.form, "cdsVooProd")->Active());
        QVERIFY(!widget<kiv::TButtonFlat>(s.form, "sbtVerificar")->isEnabled());
        s.remote.clearCalls();
        QVERIFY(s.run("panFiltroExit"));
        // All six reads go out again although nothing in the filter changed, so leaving the panel
        // keeps no earlier answer.
        QCOMPARE(s.remote.methods().size(), 6);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 3);
    }

    // A refresh asks the server once: the parameters travel with the day's reads once they
    // have set the date type (the branch's exit before); a first refresh reads them first. When
    // new parameters change the date type the day is read again for it; a server that refuses
    // batches gets every read on its own.
    void refreshRequests_data()
    {
        QTest::addColumn<QString>("modeAtExit"); // empty: no branch exit before the refresh
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("refuseBatches");
        QTest::addColumn<QStringList>("batches");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<int>("dateTypeRead");
        // Batches are compared as one string of method names joined by blanks, so both the
        // grouping and the order are checked.
        const QString day = QStringLiteral("GetVooProd GetVooAtendidos GetVooDisp GetVooSelec");
        const QStringList dayMethods = day.split(QLatin1Char(' '));
        QTest::newRow("after the branch's exit: one request")
            << "1"
            << "1" << false << QStringList{"GetParamComis " + day} << QStringList{"GetParamComis"} + dayMethods << 0;
        // No date type has been set by parameters yet, so they are read outside any batch; mode 2
        // then makes the date type 1, and the day is read with it.
        QTest::newRow("first refresh: the parameters first")
            << ""
            << "2" << false << QStringList{day} << QStringList{"GetParamComis"} + dayMethods << 1;
        // The exit under mode 2 left the date type at 1, and the batch goes out with that. Its
        // parameters say mode 1, which means 0, so the four day reads are repeated: nine calls in
        // two batches.
        QTest::newRow("date type changed by the parameters: the day again")
            << "2"
            << "1" << false << QStringList{"GetParamComis " + day, day}
            << QStringList{"GetParamComis"} + dayMethods + dayMethods << 0;
        // No batch is logged, but the same five methods arrive one by one in the same order.
        QTest::newRow("server refuses batches")
            << "1"
            << "1" << true << QStringList() << QStringList{"GetParamComis"} + dayMethods << 0;
    }
    void refreshRequests()
    {
        QFETCH(QString, modeAtExit);
        QFETCH(QString, mode);
        QFETCH(bool, refuseBatches);
        QFETCH(QStringList, batches);
        QFETCH(QStringList, methods);
        QFETCH(int, dateTypeRead);
        ScreenFixture s;
        s.remote.refuseBatches = refuseBatches;
        if (!modeAtExit.isEmpty()) {
            // The exit gets its own answer, which is replaced below so that the refresh can find a
            // different mode.
            s.remote.answerPacket(QStringLiteral("GetParamComis"), paramComisPacket(modeAtExit));
            QVERIFY(s.run("medFilialExit"));
        }
        s.remote.answerPacket(QStringLiteral("GetParamComis"), paramComisPacket(mode));
        // Drops the exit's own read of the parameters, so the lists hold the refresh alone.
        s.remote.clearCalls();
        QVERIFY(s.run("sbtVerificarClick"));
        QCOMPARE(s.host.errors(), QStringList());
        QStringList sent;
        for (const QStringList &batch : s.remote.batches)
            sent << batch.join(QLatin1Char(' '));
        QCOMPARE(sent, batches);
        QCOMPARE(s.remote.methods(), methods);
        // The last read counts, because the day may have been read twice and only the second one
        // has the right date type.
        QCOMPARE(s.remote.callsOf("GetVooDisp").last().params.at(0).toInt(), dateTypeRead);
        QCOMPARE(widget<QComboBox>(s.form, "cbbTipoData")->currentIndex(), dateTypeRead);
        // No flight is selected here, so all four legs of the day are available.
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 4);
        QVERIFY(widget<kiv::TClientDataSet>(s.form, "cdsParamComis")->Active());
    }

    void argumentsAreReadFromTheControls()
    {
        ScreenFixture s;
        // A text that is none of the items counts as no ordering and is sent as -1.
        widget<QComboBox>(s.form, "cbbOrdena")->setEditText(QStringLiteral("qualquer"));
        QVERIFY(s.run("sbtVerificarClick"));
        QCOMPARE(s.remote.callsOf("GetVooProd").first().params, (QJsonArray{0, -1, "0001", "2026-12-18T00:00:00"}));
        // no ordering chosen: the time comes first, so the lists are ordered by time
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")),
                 (QStringList{"AB/99", "CD/7", "AB/100", "XY/2040"}));
    }

    void branchValidation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shownCode");
        // The branch is looked up before the server is asked, so an unknown code gives the message
        // without a remote call and stays in the field.
        QTest::newRow("unknown at the field's exit") << "9999"
                                                     << "medFilialExit"
                                                     << "Filial não cadastrada."
                                                     << "9999";
        QTest::newRow("empty at the field's exit") << ""
                                                   << "medFilialExit"
                                                   << ""
                                                   << "";
        // An empty branch is let through when only the field is left, but the panel cannot be left
        // without one.
        QTest::newRow("empty at the panel's exit") << ""
                                                   << "panFiltroExit"
                                                   << "Filial deve ser informada."
                                                   << "";
        // The code is filled with zeros to four characters, and the field shows the filled form.
        QTest::newRow("short code normalised") << "2"
                                               << "medFilialExit"
                                               << ""
                                               << "0002";
    }
    void branchValidation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, handler);
        QFETCH(QString, error);
        QFETCH(QString, shownCode);
        ScreenFixture s;
        widget<QLineEdit>(s.form, "medFilial")->setText(typed);
        QVERIFY(s.run(handler.toLatin1().constData()));
        QCOMPARE(s.host.errors(), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(widget<QLineEdit>(s.form, "medFilial")->text(), shownCode.toUpper());
        // A valid branch at the field's exit reads the parameters only; the flights wait for the
        // panel's exit.
        if (error.isEmpty() && !typed.isEmpty()) {
            QCOMPARE(s.remote.methods(), QStringList{"GetParamComis"});
            QVERIFY(widget<kiv::TClientDataSet>(s.form, "cdsParamComis")->Active());
        }
        // A refused branch must not cost a request.
        if (!error.isEmpty())
            QVERIFY(s.remote.methods().isEmpty());
        QCOMPARE(s.host.busyDepth, 0);
    }

    void typedBranchIsUpperCased()
    {
        ScreenFixture s;
        widget<QLineEdit>(s.form, "medFilial")->clear();
        // Real key presses are needed here, since the upper case is checked as the user types.
        QTest::keyClicks(widget<QLineEdit>(s.form, "medFilial"), QStringLiteral("0a0b"));
        QCOMPARE(widget<QLineEdit>(s.form, "medFilial")->text(), QStringLiteral("0A0B"));
        QVERIFY(widget<QLineEdit>(s.form, "edtFilial")->text().isEmpty()); // a change empties the name
    }

    void emptyDateRefused()
    {
        ScreenFixture s;
        // A null date stands for an emptied field; the panel's exit refuses it before any call and
        // leaves the refresh button off.
        widget<kiv::TDateEditPlus>(s.form, "depProxData")->SetDate(QDate());
        QVERIFY(s.run("panFiltroExit"));
        QCOMPARE(s.host.errors(), QStringList{"Data do plano de vôo deve ser informada."});
        QVERIFY(s.remote.methods().isEmpty());
        QVERIFY(!widget<kiv::TButtonFlat>(s.form, "sbtVerificar")->isEnabled());
    }

    void integrationMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("dateType");
        QTest::addColumn<bool>("choosable");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<QString>("timeColumn");
        QTest::newRow("empty") << ""
                               << "Decolagem" << false << false << "HRDECOLVOO";
        QTest::newRow("1") << "1"
                           << "Decolagem" << false << false << "HRDECOLVOO";
        // A mode that is no number is treated like an empty one: take-off times, no choice and no
        // timer.
        QTest::newRow("not a number") << "X"
                                      << "Decolagem" << false << false << "HRDECOLVOO";
        QTest::newRow("2") << "2"
                           << "Produção" << true << true << "HRPRODVOO";
        // The date type takes "02" as the number 2, but the timer starts only for the text "2"
        // itself.
        QTest::newRow("02: choosable, no timer") << "02"
                                                 << "Produção" << true << false << "HRPRODVOO";
    }
    void integrationMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, dateType);
        QFETCH(bool, choosable);
        QFETCH(bool, timer);
        QFETCH(QString, timeColumn);
        ScreenFixture s;
        s.remote.answerPacket(QStringLiteral("GetParamComis"), paramComisPacket(mode, 45000.0));
        QVERIFY(s.run("panFiltroExit"));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(widget<QComboBox>(s.form, "cbbTipoData")->currentText(), dateType);
        QCOMPARE(widget<QComboBox>(s.form, "cbbTipoData")->isEnabled(), choosable);
        QCOMPARE(widget<QTimer>(s.form, "timPlanoVoo")->isActive(), timer);
        // The interval is taken over even where the timer stays off.
        QCOMPARE(widget<QTimer>(s.form, "timPlanoVoo")->interval(), 45000);
        // The grid's fifth column is bound to the time field that belongs to the date type, so it
        // changes along with it.
        QCOMPARE(widget<kiv::TDBGrid>(s.form, "dbgVooProd")->Columns().at(4).fieldName, timeColumn);
        // the flight methods were called with the date type as it stood after the parameters
        QCOMPARE(s.remote.callsOf("GetVooDisp").first().params.at(0).toInt(), dateType == "Produção" ? 1 : 0);
    }

    void zeroIntervalNeverFiresButTickRunsAtExit()
    {
        ScreenFixture s;
        // An empty interval in the packet arrives as 0, which must not be handed to a running
        // timer as it stands.
        s.remote.answerPacket(QStringLiteral("GetParamComis"), paramComisPacket(QStringLiteral("2"), QVariant()));
        // Listening starts before the exit, so a tick during the exit itself would be counted too.
        QSignalSpy ticks(widget<QTimer>(s.form, "timPlanoVoo"), &QTimer::timeout);
        QVERIFY(s.run("panFiltroExit"));
        QCOMPARE(widget<QTimer>(s.form, "timPlanoVoo")->interval(), 0);
        QTest::qWait(50); // a timer of interval 0 would have fired on every pass of the loop
        QCOMPARE(ticks.count(), 0);
        // a refresh while switched on that brings an interval makes it tick
        s.remote.answerPacket(QStringLiteral("GetParamComis"), paramComisPacket(QStringLiteral("2"), 5.0));
        QVERIFY(s.run("sbtVerificarClick"));
        // With 5 milliseconds the timer ticks soon, but only while events are processed, so the
        // check is repeated until it holds.
        QTRY_VERIFY(ticks.count() > 0);
    }

    void selectedLegsLeaveTheAvailableList()
    {
        ScreenFixture s;
        QList<Leg> disp = s.day;
        disp << leg("AB", "AB", "100", "01", "14:05"); // the server lists it twice
        // Differs from the AB/99 of the day in letter case alone, and must not be taken for it.
        Leg otherCase = leg("ab", "ab", "99", "01");
        disp << otherCase;
        s.remote.answerPacket(QStringLiteral("GetVooDisp"), vooDispPacket(disp));
        Leg selected = leg("AB", "AB", "100", "01", "14:05");
        selected.dtDecolVoo = QDateTime(QDate(2026, 12, 19), QTime(0, 5)); // times take no part
        s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({selected, leg("AB", "AB", "99", "01")}));
        QVERIFY(s.run("sbtVerificarClick"));
        // Both copies of AB/100 and the one AB/99 are gone, while ab/99 stays because matching
        // respects case. The ordering does not, since ab comes before CD.
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")),
                 (QStringList{"ab/99", "CD/7", "XY/2040"}));
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")), (QStringList{"AB/100", "AB/99"}));
    }

    void manutDelFollowsServedFlightsAndApplication_data()
    {
        QTest::addColumn<int>("served");
        QTest::addColumn<int>("application");
        QTest::addColumn<bool>("enabled");
        // The button needs both conditions; each of the other rows takes one of them away.
        QTest::newRow("served, application 1") << 1 << 1 << true;
        QTest::newRow("none served") << 0 << 1 << false;
        QTest::newRow("other application") << 1 << 2 << false;
    }
    void manutDelFollowsServedFlightsAndApplication()
    {
        QFETCH(int, served);
        QFETCH(int, application);
        QFETCH(bool, enabled);
        ScreenFixture s;
        s.host.currentUser.moduloAtiv = application;
        // Takes the first leg of the day, or none when the count is 0, which gives a packet
        // without rows.
        s.remote.answerPacket(QStringLiteral("GetVooAtendidos"), vooAtendidosPacket(s.day.mid(0, served), "4"));
        QVERIFY(s.run("sbtVerificarClick"));
        QCOMPARE(widget<kiv::TButtonFlat>(s.form, "btfManutDel")->isEnabled(), enabled);
    }

    void f6RefreshesWithoutValidation()
    {
        ScreenFixture s;
        widget<QLineEdit>(s.form, "medFilial")->clear();
        // The shortcut refreshes straight from the field, without going through its exit, so the
        // empty branch is not refused.
        QTest::keyClick(widget<QLineEdit>(s.form, "medFilial"), Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.remote.methods().first(), QStringLiteral("GetParamComis"));
        QCOMPARE(s.remote.calls.first().params, QJsonArray{""});
        // Five calls are the parameters and the four day reads; with no flight selected there are
        // no passengers to read.
        QCOMPARE(s.remote.methods().size(), 5);
    }

    void failingCallKeepsWhatCameBefore()
    {
        ScreenFixture s;
        s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({leg("XY", "XY", "2040", "02")}));
        QVERIFY(s.run("sbtVerificarClick"));
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")), QStringList{"XY/2040"});

        // The second refresh brings a shorter list of available flights and then fails at the
        // selected ones, so the two lists show how far it got.
        s.remote.answerPacket(QStringLiteral("GetVooDisp"), vooDispPacket({leg("CD", "CD", "7", "01")}));
        s.remote.answerFailure(QStringLiteral("GetVooSelec"), QStringLiteral("Database is locked (the server's text)"));
        QVERIFY(s.run("sbtVerificarClick"));
        QCOMPARE(s.host.errors(), QStringList{"Database is locked (the server's text)"});
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")), QStringList{"CD/7"});     // rebuilt
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")), QStringList{"XY/2040"}); // as before
        // The busy state must end after a failure too, or the screen would stay locked in it.
        QCOMPARE(s.host.busyDepth, 0);
    }

    void wrongPacketIsAFailure()
    {
        ScreenFixture s;
        kiv::DataPacket broken = vooDispPacket(s.day);
        // The field is taken out of the description and its value out of each row, so rows and
        // fields still match in number and the missing field is the only defect. The index 2 below
        // relies on NRVOO being the third field.
        broken.fields.removeAt(broken.fieldIndex(QStringLiteral("NRVOO")));
        for (auto &row : broken.rows)
            row.removeAt(2);
        s.remote.answerPacket(QStringLiteral("GetVooDisp"), broken);
        // the selected flights travel in the same request; their answer must not be loaded
        s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({leg("XY", "XY", "2040", "02")}));
        QVERIFY(s.run("sbtVerificarClick"));
        QCOMPARE(s.host.errors().size(), 1);
        // The message names the missing field, which tells this failure apart from any other.
        QVERIFY(s.host.errors().first().contains(QStringLiteral("NRVOO")));
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")), QStringList());
        // The good answer for the selected flights is dropped as well, because it comes after the
        // broken one in the same request.
        QVERIFY(!widget<kiv::TClientDataSet>(s.form, "cdsVooSelec")->Active());
        QCOMPARE(s.host.busyDepth, 0);
    }

    void realFocusChangesEnterAndLeaveThePanel()
    {
        ScreenFixture s;
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        widget<QLineEdit>(s.form, "medFilial")->setFocus();
        QTRY_VERIFY(widget<QLineEdit>(s.form, "medFilial")->hasFocus());
        // Clears whatever entering the panel may have called, so the list starts with the leaving.
        s.remote.clearCalls();
        widget<kiv21100::TFlightListBox>(s.form, "lstDisp")
            ->setFocus(); // leaves the panel: branch field exit, then panel exit
        QTRY_COMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 4);
        // The parameters are read twice, once by the branch field's exit and once by the panel's,
        // and the day follows only after the second.
        QCOMPARE(s.remote.methods().mid(0, 3), (QStringList{"GetParamComis", "GetParamComis", "GetVooProd"}));
        widget<QComboBox>(s.form, "cbbOrdena")->setFocus(); // enters it again
        QTRY_COMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 0);
    }

    void openingPositionsOnTheCallersFlight_data()
    {
        QTest::addColumn<QString>("cia");
        QTest::addColumn<QString>("voo");
        QTest::addColumn<QString>("focusedList");
        QTest::addColumn<int>("focusedIndex");
        // Letter case is ignored when looking for the caller's flight: "cd" finds CD/7, third in
        // the list after AB/100 and AB/99.
        QTest::newRow("available, other letter case") << "cd"
                                                      << "7"
                                                      << "lstDisp" << 2;
        QTest::newRow("selected") << "XY"
                                  << "2040"
                                  << "lstSelec" << 0;
        // With no list named, the index is not looked at; the case only asks that opening works
        // without an error.
        QTest::newRow("in neither") << "ZZ"
                                    << "1"
                                    << "" << -1;
    }
    void openingPositionsOnTheCallersFlight()
    {
        QFETCH(QString, cia);
        QFETCH(QString, voo);
        QFETCH(QString, focusedList);
        QFETCH(int, focusedIndex);
        ScreenFixture s;
        // From here until it is given the new screen below, s.form must not be used.
        delete frmGeraPlanVoo; // the caller opens a fresh screen
        s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({leg("XY", "XY", "2040", "02")}));

        // Stands in for the opening screen. The new screen finds the date control and the pending
        // flights in it by their object names.
        QWidget caller;
        caller.setObjectName(QStringLiteral("frmChamador"));
        auto *date = new kiv::TDateEditPlus(QStringLiteral("depProxData"), &caller);
        date->SetDate(QDate(2026, 12, 20));
        // Declared after its parent, so it is destroyed first and the parent does not delete it a
        // second time; the date control above is on the heap and belongs to the parent.
        kiv::TClientDataSet pending(QStringLiteral("cdsVoo_Pendentes"), &caller);
        for (const char *f : {"CDCIA", "NRVOO", "CDTRECHO"}) {
            pending.AddField(kiv::FieldDef::string(QString::fromLatin1(f), 5));
        }
        // The fields have to be declared before this, since it opens an empty set made of them.
        pending.CreateDataSet();
        pending.Append();
        pending.FieldByName("CDCIA")->SetAsString(cia);
        pending.FieldByName("NRVOO")->SetAsString(voo);
        // The leg code has to match as well: XY/2040 is on leg 02, the others are looked for on
        // 01.
        pending.FieldByName("CDTRECHO")->SetAsString(cia == "XY" ? "02" : "01");
        pending.Post();
        caller.show();

        // The caller is passed as a handle and not as a pointer, behind the program's name.
        QVariant param = QVariantList{QStringLiteral("KIV21100"), kiv::FormHandles::handleOf(&caller)};
        IniProc(&param);
        s.form = frmGeraPlanVoo;
        QCOMPARE(s.host.errors(), QStringList());
        // The date comes from the caller's control, 20 December instead of the 18th used in the
        // other cases.
        QCOMPARE(widget<kiv::TDateEditPlus>(s.form, "depProxData")->Date(), QDate(2026, 12, 20));
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 3);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->selectedCount(), 0); // focus mark only
        if (focusedList == "lstDisp")
            QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->itemIndex(), focusedIndex);
        else if (focusedList == "lstSelec")
            QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->itemIndex(), focusedIndex);
    }
};

QTEST_MAIN(TstFilterRefresh)
#include "tst_filterrefresh.moc"
