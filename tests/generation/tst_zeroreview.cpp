// The zero-quantity review: the dialog over the screen's zero-quantity rows, saving one row or
// many marked rows at once, and the current flight it leaves behind.
#include "tests/generation/generationfixture.h"

#include "kiv21100/generation/frmvooszerados.h"

#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"
#include "framework/widgets/numberedit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace kivtest;
using kiv21100::TfrmVoosZerados;

namespace {
// Zero rows of the six legs: AA/1 Y, AA/1 C, CC/3 Y, EE/5 Y.
QList<ZeroRow> fourZeroRows()
{
    // Held in a local because the lambda below searches it once per row and returns a copy of the
    // leg it finds.
    const QList<Leg> legs = sixLegs();
    auto of = [&](const char *cia) {
        for (const Leg &l : legs)
            if (l.cdCia == QLatin1String(cia))
                return l;
        // A code that is not among the six legs gives a default Leg instead of a failure, so keep
        // the codes below in step with sixLegs().
        return Leg();
    };
    // The order matters to the tests. SetRowSelected and SetRecNo count these rows from 1, model
    // indexes count them from 0: CC/3 Y is record 3 but model row 2.
    return {{of("AA"), "Y", "ECO"}, {of("AA"), "C", "EXE"}, {of("CC"), "Y", "ECO"}, {of("EE"), "Y", "ECO"}};
}

// Decodes the change log carried as the first parameter of a recorded save. The call index counts
// from 0, and that save must have been recorded before this is used.
kiv::DeltaPacket sentDelta(const ScreenFixture &s, int call = 0)
{
    return kiv::DeltaPacket::fromJson(s.remote.callsOf("SetPrevPaxTempZerada").at(call).params.at(0));
}

// Flight and class of a change, with its two quantities now: "CC/3/Y 120+4".
QString changeText(const kiv::DeltaPacket &d, int i)
{
    const auto &c = d.changes.at(i);
    // Looks the column up by name, so the texts do not depend on the order of the packet's fields.
    // It reads the current values, that is, what the save is asking the server to store.
    auto v = [&](const char *f) { return c.current.at(d.fieldIndex(QString::fromLatin1(f))).toString(); };
    return v("CDCIAPPT") + '/' + v("NRVOOPPT") + '/' + v("CDCLASSEPPT") + ' ' + v("QTTOTPAXATPPT") + '+'
           + v("QTPAXSBYPPT");
}

// True only when both labels and both number edits are enabled. False covers four disabled
// controls as well as a mixture of the two.
bool quantityControlsEnabled(const TfrmVoosZerados &d)
{
    const bool all = widget<QLabel>(&d, "lblQuant1")->isEnabled() && widget<QLabel>(&d, "lblQuant2")->isEnabled()
                     && widget<kiv::TNumberEdit>(&d, "nbeQtPax")->isEnabled()
                     && widget<kiv::TNumberEdit>(&d, "nbeQtSby")->isEnabled();
    const bool none = !widget<QLabel>(&d, "lblQuant1")->isEnabled() && !widget<QLabel>(&d, "lblQuant2")->isEnabled()
                      && !widget<kiv::TNumberEdit>(&d, "nbeQtPax")->isEnabled()
                      && !widget<kiv::TNumberEdit>(&d, "nbeQtSby")->isEnabled();
    // A mixture only writes a warning to the test log; the result is then false, as for four
    // disabled controls.
    if (!all && !none)
        qWarning("the four quantity controls disagree");
    return all;
}
} // namespace

// Each test scripts the answer to GetPrevPaxTempZerada, installs an OnModal script and only then
// runs revisaVoosZerados, because the script has to be waiting when the dialog opens. The script
// acts inside the dialog and leaves what it saw in local variables, which are checked after the
// run. The dialog works on cdsPrevPaxTempZerada, which is found on the screen's form, so the tests
// can read that record set even when the dialog is gone.
class TstZeroReview : public QObject {
    Q_OBJECT

private slots:
    // The expected texts stand in row order. Marking 1, 3 and 4 of fourZeroRows() must change AA/1
    // Y, CC/3 Y and EE/5 Y and leave out row 2, AA/1 C.
    void markedRowsTakeTheQuantities_data()
    {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("three marked rows get 120 and 4")
            << QList<int>{1, 3, 4} << QStringList{"AA/1/Y 120+4", "CC/3/Y 120+4", "EE/5/Y 120+4"};
        QTest::newRow("two marked rows") << QList<int>{2, 3} << QStringList{"AA/1/C 120+4", "CC/3/Y 120+4"};
    }
    void markedRowsTakeTheQuantities()
    {
        QFETCH(QList<int>, marked);
        QFETCH(QStringList, changes);
        ScreenFixture s;
        refreshWith(s, sixLegs());
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(fourZeroRows()));
        // Each start value is the opposite of what is expected, or impossible, so the checks after
        // the run fail if the script did not get that far.
        bool enabledBefore = true, stayedOpen = false;
        int pendingAfter = -1;
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            // A failing check in here returns from the lambda only; the test function goes on with
            // its own checks after the run.
            QCOMPARE(widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->Model()->rowCount(), 4);
            enabledBefore = quantityControlsEnabled(d);
            for (int r : marked)
                widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->SetRowSelected(r, true);
            // Marking alone has to enable the controls; the script does not move to another record
            // first.
            QVERIFY(quantityControlsEnabled(d));
            // Qt widgets ignore key events while disabled, so the typing works only after the
            // marks have enabled the edits.
            QTest::keyClicks(widget<kiv::TNumberEdit>(&d, "nbeQtPax"), QStringLiteral("120"));
            QTest::keyClicks(widget<kiv::TNumberEdit>(&d, "nbeQtSby"), QStringLiteral("4"));
            // Calls the save handler by name and not through the button. A click on sbtConfirma
            // would also end the dialog after a good save, which okMakesTheRowsFlightCurrent
            // relies on.
            QVERIFY(kiv::invokeHandler(&d, "sbtConfirmaClick"));
            stayedOpen = d.isVisible();
            pendingAfter = widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->ChangeCount();
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(script.shown, 1);
        QCOMPARE(s.host.errors(), QStringList());
        QVERIFY(!enabledBefore);
        QVERIFY(stayedOpen); // saving never closes the dialog
        QCOMPARE(s.remote.callsOf("GetPrevPaxTempZerada").first().params, QJsonArray{"0001"});
        // Several marked rows travel as several changes in one call, not as one call per row.
        QCOMPARE(s.remote.callsOf("SetPrevPaxTempZerada").size(), 1);
        const kiv::DeltaPacket delta = sentDelta(s);
        QStringList sent;
        for (int i = 0; i < delta.changes.size(); ++i)
            sent << changeText(delta, i);
        // Compares content and order, so an extra, missing or swapped change fails.
        QCOMPARE(sent, changes);
        QCOMPARE(pendingAfter, 0); // merged after the send
        QCOMPARE(s.host.busyKinds, (QList<int>{6, 1}));
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(frmVoosZerados.isNull()); // released
    }

    // With a single mark the quantity controls stay disabled and the value is typed into the grid
    // cell. The keys 8 and 0 give 80 passengers, and the save has to pick that up from the cell
    // editor that is still open.
    void oneMarkedRowSendsWhatWasTyped()
    {
        ScreenFixture s;
        refreshWith(s, sixLegs());
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(fourZeroRows()));
        bool enabled = true;
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            kiv::TDBGrid *grid = widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp");
            grid->setFocus();
            // Model row 2 and the row 3 marked next are the same record, counted from 0 and from
            // 1.
            grid->setCurrentIndex(grid->Model()->index(2, 5)); // CC/3 Y, passengers
            grid->SetRowSelected(3, true);
            enabled = quantityControlsEnabled(d);
            QTest::keyClick(grid, Qt::Key_8); // opens the cell editor with the key
            // The editor exists only once the first key has opened it, so it has to be looked up
            // after that key and not before.
            auto *editor = grid->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            // The second digit goes to the editor itself, which already holds the 8; together they
            // make 80.
            QTest::keyClick(editor, Qt::Key_0);
            QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->State(), kiv::TClientDataSet::dsEdit);
            // The record is still being edited here. The handler has to commit the cell and post
            // the record before it builds the change log, or the typed 80 would be missing from
            // it.
            QVERIFY(kiv::invokeHandler(&d, "sbtConfirmaClick"));
            QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->State(),
                     kiv::TClientDataSet::dsBrowse);
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(s.host.errors(), QStringList());
        QVERIFY(!enabled);
        const kiv::DeltaPacket delta = sentDelta(s);
        QCOMPARE(delta.changes.size(), 1);
        // Standby stays at 0, which shows that the disabled quantity controls were not written
        // into the single marked row.
        QCOMPARE(changeText(delta, 0), QStringLiteral("CC/3/Y 80+0"));
    }

    // Confirming with an empty list is not skipped: the save is still sent once, with a change log
    // that holds no changes.
    void noRowsSendAnEmptyChangeLog()
    {
        ScreenFixture s;
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket({}));
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            QCOMPARE(widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->Model()->rowCount(), 0);
            QVERIFY(kiv::invokeHandler(&d, "sbtConfirmaClick"));
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(script.shown, 1);
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.remote.callsOf("SetPrevPaxTempZerada").size(), 1);
        QCOMPARE(sentDelta(s).changes.size(), 0);
    }

    // The four quantity controls after a data change (a row move), by the rows marked.
    void quantityControlsFollowTheMarks_data()
    {
        // The threshold is two marks: with none or one the controls are disabled, from two upwards
        // they are enabled.
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << QList<int>{} << false;
        QTest::newRow("one") << QList<int>{2} << false;
        QTest::newRow("two") << QList<int>{1, 4} << true;
        QTest::newRow("all four") << QList<int>{1, 2, 3, 4} << true;
    }
    void quantityControlsFollowTheMarks()
    {
        QFETCH(QList<int>, marked);
        QFETCH(bool, enabled);
        ScreenFixture s;
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(fourZeroRows()));
        // Starting from the opposite of the expected values makes the test fail if the script does
        // not set them.
        bool after = !enabled, afterUnmarking = true;
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            for (int r : marked)
                widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->SetRowSelected(r, true);
            // Moving the record is the data change under test. With no marks it goes to record 3,
            // because first() must not be called on an empty list.
            widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")
                ->SetRecNo(marked.isEmpty() ? 3 : marked.first());
            after = quantityControlsEnabled(d);
            // Going back to one mark has to disable the controls again, whatever the data row had
            // marked before.
            widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->ClearSelectedRows();
            widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->SetRowSelected(1, true);
            widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->SetRecNo(1);
            afterUnmarking = quantityControlsEnabled(d);
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(script.shown, 1);
        QCOMPARE(after, enabled);
        QVERIFY(!afterUnmarking);
    }

    // Model row 3 is the fourth and last record. If Down appended a record there, RecordCount
    // would be 5 instead of 4.
    void downOnTheLastRowAddsNoRow()
    {
        ScreenFixture s;
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(fourZeroRows()));
        int rows = -1;
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->setFocus();
            widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")
                ->setCurrentIndex(widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp")->Model()->index(3, 5));
            QTest::keyClick(widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp"), Qt::Key_Down);
            rows = widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->RecordCount();
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(rows, 4);
        QCOMPARE(s.host.errors(), QStringList());
    }

    // The first save fails and the second, with the same change, succeeds. Between the two the
    // change must still be pending, so that the operator can retry without typing it again.
    void failedSaveKeepsTheChanges()
    {
        ScreenFixture s;
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(fourZeroRows()));
        // The queued failure is used up by the first save, which is why two calls are recorded but
        // only one error.
        s.remote.queueFailure(QStringLiteral("SetPrevPaxTempZerada"), QStringLiteral("#Qtde_Zerad     *"));
        int pending = -1;
        bool open = false;
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            kiv::TClientDataSet &zeros = *widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada");
            zeros.SetRecNo(4);
            zeros.Edit();
            // Left without a Post on purpose of the scenario: the save handler has to post the
            // edit itself, and after the failure it must still count as one pending change.
            zeros.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->SetAsInteger(33);
            // A real click, because a successful one would end the dialog; the failure has to hold
            // that back.
            d.sbtConfirma->click(); // fails: stays open, nothing merged
            pending = zeros.ChangeCount();
            open = d.isVisible();
            QVERIFY(kiv::invokeHandler(&d, "sbtConfirmaClick")); // the same change again
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(s.host.errors(), QStringList{"#Qtde_Zerad     *"}); // not translated
        QCOMPARE(pending, 1);
        QVERIFY(open);
        QCOMPARE(s.remote.callsOf("SetPrevPaxTempZerada").size(), 2);
        // Index 1 is the second save. Record 4 is EE/5 Y, so the retry must carry the 33
        // passengers with standby still at 0.
        QCOMPARE(changeText(sentDelta(s, 1), 0), QStringLiteral("EE/5/Y 33+0"));
        QCOMPARE(widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->ChangeCount(), 0);
        QVERIFY(s.remote.callsOf("GetPrevPaxTemp").isEmpty()); // the failed confirmation gave no OK
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(!s.host.busyUnderflow);
    }

    // When the rows cannot be read, the error is shown as the server sent it, the dialog does not
    // appear and the busy state is left again.
    void failedLoadShowsNoDialog()
    {
        ScreenFixture s;
        s.remote.answerFailure(QStringLiteral("GetPrevPaxTempZerada"), QStringLiteral("#Evoo_Ciclo   AB*"));
        // The script does nothing; it is installed only so that its shown counter can prove that
        // no dialog came up.
        OnModal<TfrmVoosZerados> script([](TfrmVoosZerados &) {});
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(s.host.errors(), QStringList{"#Evoo_Ciclo   AB*"});
        QCOMPARE(script.shown, 0);
        QVERIFY(frmVoosZerados.isNull());
        QCOMPARE(s.host.busyDepth, 0);
    }

    // OK: the flight of the dialog's current row becomes the current flight, with its
    // passenger cell open for editing.
    void okMakesTheRowsFlightCurrent_data()
    {
        QTest::addColumn<int>("ordering");
        QTest::addColumn<int>("row");        // the dialog's current row
        QTest::addColumn<QString>("flight"); // current flight afterwards
        // Row 4 of the dialog is EE/5 Y and row 3 is CC/3 Y. Row 5 is the ZZ/9 row that the test
        // appends; the screen does not list that flight, so BB/2 stays current.
        QTest::newRow("ordered by airline") << 0 << 4 << "EE/5";
        QTest::newRow("ordered by time") << 1 << 3 << "CC/3";
        QTest::newRow("flight not in the list") << 0 << 5 << "BB/2";
    }
    void okMakesTheRowsFlightCurrent()
    {
        QFETCH(int, ordering);
        QFETCH(int, row);
        QFETCH(QString, flight);
        ScreenFixture s;
        // Chosen before the refresh, so that the lists are filled in this order. The order changes
        // a flight's position, which is why the test looks positions up by text.
        widget<QComboBox>(s.form, "cbbOrdena")->setCurrentIndex(ordering);
        refreshWith(s, sixLegs());
        QList<ZeroRow> zeros = fourZeroRows();
        zeros.append({leg("ZZ", "ZZ", "9", "01"), "Y", "ECO"});
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(zeros));
        const int bb = s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")).indexOf(QStringLiteral("BB/2"));
        // Current item and highlighting are separate states of the list. Both start on BB/2, so a
        // change to one of them can be told from a change to the other.
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(bb);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(bb, true);
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->SetRecNo(row);
            // The click saves and, since the save succeeds, ends the dialog with OK; the screen
            // then acts on the record chosen above.
            d.sbtConfirma->click();
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(s.host.errors(), QStringList());
        QVERIFY(!script.leftOpen); // the confirm button ended it
        // Looked up again by text, with the flight expected for this data row.
        const int at = s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")).indexOf(flight);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->itemIndex(), at);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->selectedCount(), 1); // highlighting unchanged
        QVERIFY(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->isSelected(bb));
        // saved first, then the forecast of the new current flight
        QCOMPARE(s.remote.methods(), (QStringList{"GetPrevPaxTempZerada", "SetPrevPaxTempZerada", "GetPrevPaxTemp"}));
        // The third parameter is the flight number. section('/', 1) takes what follows the first
        // slash, so EE/5 gives 5.
        QCOMPARE(s.remote.calls.last().params.at(2).toString(), flight.section('/', 1));
        QCOMPARE(widget<QLabel>(s.form, "lblCiaVooTrecho")->text(),
                 widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->entry(at)->text());
        kiv::TDBGrid *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
        // The grid must be ready for typing, with its editor open on the passenger column and not
        // merely focused.
        QVERIFY(grid->EditorMode());
        QCOMPARE(grid->SelectedField()->FieldName(), QStringLiteral("QTTOTPAXATPPT"));
        QCOMPARE(s.host.busyDepth, 0);
    }

    // Cancelling on record 4, EE/5, must neither save nor make that flight current: the list stays
    // on item 1 and the forecast grid does not open its editor.
    void otherResultsLeaveTheScreenAlone()
    {
        ScreenFixture s;
        refreshWith(s, sixLegs());
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(fourZeroRows()));
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(1);
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada")->SetRecNo(4);
            d.sbtCancel->click();
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(script.shown, 1);
        // The full list of calls holds just the load, which rules out both a save and a forecast
        // read.
        QCOMPARE(s.remote.methods(), QStringList{"GetPrevPaxTempZerada"});
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->itemIndex(), 1);
        QVERIFY(!widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")->EditorMode());
    }

    // A double click on a row saves without giving OK. The dialog stays open and, as no OK
    // follows, the screen reads no forecast.
    void doubleClickSavesAndStaysOpen()
    {
        ScreenFixture s;
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"), zeroRowsPacket(fourZeroRows()));
        bool open = false;
        OnModal<TfrmVoosZerados> script([&](TfrmVoosZerados &d) {
            kiv::TDBGrid *grid = widget<kiv::TDBGrid>(&d, "dbgPrevPaxTemp");
            // visualRect gives viewport coordinates, so the mouse events have to go to the
            // viewport and not to the grid.
            const QPoint cell = grid->visualRect(grid->Model()->index(1, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell); // the first click of the two
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
            open = d.isVisible();
        });
        QVERIFY(s.run("revisaVoosZerados"));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.remote.callsOf("SetPrevPaxTempZerada").size(), 1);
        QVERIFY(open);
        QVERIFY(s.remote.callsOf("GetPrevPaxTemp").isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TstZeroReview)
#include "tst_zeroreview.moc"
