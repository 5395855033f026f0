// The forecast grid: keys, the forecast buttons that follow the data link, refused rows and
// the drawing of cells.
#include "tests/forecast/forecastfixture.h"

#include "framework/widgets/buttonflat.h"

#include <QApplication>
#include <QPainter>
#include <QToolTip>
#include <QtTest>

using namespace kivtest;

namespace {
// Drives the forecast screen with simulated keys and clicks, then checks the record set, the
// flight list, the messages shown and the remote calls logged on the way. Each test builds its own
// ForecastScreen, shows one or three flights when it needs them, acts, and reads the outcome from
// that same object. The log of remote calls is the main witness: SetPrevPaxTemp means a quantity
// went out, GetPrevPaxTemp that a flight's forecast was loaded. Where a message needs a particular
// answer, it is queued before the key that raises it. Entry 0 of the three flights is 100, entry 1
// is 200 and entry 2 is 300.
const QList<Leg> threeFlights{abLeg("100"), abLeg("200"), abLeg("300")};

// The four states come back in a fixed order. Callers compare them with four equal values, so a
// single button out of step with the others fails the check.
QList<bool> buttons(const ForecastScreen &s)
{
    return {widget<kiv::TButtonFlat>(s.form, "sbtExcluir")->isEnabled(),
            widget<kiv::TButtonFlat>(s.form, "sbtPrevHist")->isEnabled(),
            widget<kiv::TButtonFlat>(s.form, "sbtPrevMax")->isEnabled(),
            widget<kiv::TButtonFlat>(s.form, "btfMedia")->isEnabled()};
}
} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TstForecastGrid : public QObject {
    Q_OBJECT

private slots:
    void pageKeysMoveTheCurrentFlight_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("after");      // focused and only highlighted entry afterwards
        QTest::addColumn<QString>("loaded"); // flight whose forecast was loaded, "" none
        // From entry 1 the key leads to entry 2, flight 300, and exactly one load is expected.
        QTest::newRow("PageDown from the second") << int(Qt::Key_PageDown) << 1 << 2 << "300";
        // At either end the entry stays where it is and nothing may be loaded again, which the
        // empty string stands for.
        QTest::newRow("PageDown at the last") << int(Qt::Key_PageDown) << 2 << 2 << "";
        QTest::newRow("PageUp from the second") << int(Qt::Key_PageUp) << 1 << 0 << "100";
        QTest::newRow("PageUp at the first") << int(Qt::Key_PageUp) << 0 << 0 << "";
    }
    void pageKeysMoveTheCurrentFlight()
    {
        QFETCH(int, key);
        QFETCH(int, focused);
        QFETCH(int, after);
        QFETCH(QString, loaded);
        ForecastScreen s;
        // The same entry is both highlighted and focused. The load counts below hold only if
        // showing the flights leaves no GetPrevPaxTemp in the log.
        s.showSelected(threeFlights, {focused}, focused);
        s.focusGrid();
        QTest::keyClick(widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp"), Qt::Key(key));
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->itemIndex(), after);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->selectedCount(), 1);
        QVERIFY(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->isSelected(after));
        const auto loads = s.remote.callsOf("GetPrevPaxTemp");
        // Checked before first() is used below, since a failed QCOMPARE returns from the test and
        // so keeps first() off an empty list.
        QCOMPARE(loads.size(), loaded.isEmpty() ? 0 : 1);
        if (!loaded.isEmpty()) {
            // The third parameter of the load is the flight number; the next checks make sure the
            // record set and the label show that same flight.
            QCOMPARE(loads.first().params.at(2).toString(), loaded);
            QCOMPARE(s.text("NRVOOPPT"), loaded);
            QCOMPARE(widget<QLabel>(s.form, "lblCiaVooTrecho")->text(),
                     widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->entry(after)->text());
        }
    }

    // A quantity typed in a cell goes out before the page key shows another flight; refused at
    // the capacity check, the screen stays on its flight with nothing sent.
    void pageKeysSaveTheTypedQuantityFirst_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("confirmed"); // the answer to the capacity question, if asked
        QTest::addColumn<int>("after");
        QTest::newRow("within the capacity") << 7 << false << 2;
        // 95 is above the 90 configured for flight 200, so the question comes up and Yes lets both
        // the send and the move happen.
        QTest::newRow("above it, confirmed") << 95 << true << 2;
        QTest::newRow("above it, refused") << 95 << false << 1;
    }
    void pageKeysSaveTheTypedQuantityFirst()
    {
        QFETCH(int, typed);
        QFETCH(bool, confirmed);
        QFETCH(int, after);
        ForecastScreen s;
        // Flight 200 is entry 1, the one shown next, so this limit applies to the row typed into.
        s.configVoo("200", "Y", 90, 4);
        s.showSelected(threeFlights, {1}, 1);
        s.focusGrid();
        auto *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
        // The row has to be class Y, the one configured above; in another class the typed quantity
        // would not be measured against the 90.
        s.gotoClass("Y");
        grid->SetSelectedIndex(grid->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
        // From here on the log holds just what typing and the page key cause, so a count of 1 or 0
        // below is theirs alone.
        s.remote.clearCalls();
        const QString digits = QString::number(typed);
        QTest::keyClicks(grid, digits.left(1)); // the first digit opens the cell's editor
        QWidget *editor = QApplication::focusWidget();
        // Without an editor of its own holding the focus, the remaining digits and the page key
        // would go to the wrong widget.
        QVERIFY(editor && editor != grid);
        // 95 is typed as 9 into the grid and 5 into the editor; for 7 nothing is left to type
        // here.
        QTest::keyClicks(editor, digits.mid(1));
        // Queued ahead of the key because the question is asked while keyClick is still running.
        // With 7 no question comes and the answer stays unused.
        s.host.messageAnswers.enqueue(confirmed ? kiv::mrYes : kiv::mrNo);
        QTest::keyClick(editor, Qt::Key_PageDown);

        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.messages().size(), typed > 90 ? 1 : 0);
        // Sending and moving on go together: entry 2 means one save and one load, entry 1 means
        // neither.
        const bool sent = after == 2;
        QCOMPARE(s.remote.callsOf("SetPrevPaxTemp").size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(s.sentValue(s.sentChanges().first(), "QTTOTPAXATPPT").toInt(), typed);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->itemIndex(), after);
        QCOMPARE(s.remote.callsOf("GetPrevPaxTemp").size(), sent ? 1 : 0);
        QCOMPARE(s.text("NRVOOPPT"), sent ? QStringLiteral("300") : QStringLiteral("200"));
    }

    // The grid never adds a row, and no row is refused with a message.
    void newRowsAreRefusedSilently_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Insert") << int(Qt::Key_Insert);
        QTest::newRow("Down on the last row") << int(Qt::Key_Down);
    }
    void newRowsAreRefusedSilently()
    {
        QFETCH(int, key);
        ForecastScreen s;
        s.showOneFlight();
        s.focusGrid();
        // On the last row, Down has no next row to go to, which is the case that could otherwise
        // start a new one.
        s.forecast().Last();
        QTest::keyClick(widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp"), Qt::Key(key));
        QCOMPARE(s.host.shown.size(), 0);
        // Besides the unchanged count of three rows, the set must not be left in an unfinished
        // insert.
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsBrowse);
        QCOMPARE(s.forecast().DisplayRowCount(), 3);
        QVERIFY(buttons(s) == QList<bool>(4, true));
    }

    // The refusal is an exception, kiv::Abort, raised out of Append; afterwards the set must be
    // back in browse with no row left behind.
    void zeroQuantitySetRefusesNewRecords()
    {
        ForecastScreen s;
        kiv::TClientDataSet &zeros = *widget<kiv::TClientDataSet>(s.form, "cdsPrevPaxTempZerada");
        zeros.CreateDataSet();
        bool refused = false;
        try {
            zeros.Append();
        } catch (const kiv::Abort &) {
            // Reached for kiv::Abort alone; an exception of another type is not caught here and
            // does not count as a refusal.
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(zeros.State(), kiv::TClientDataSet::dsBrowse);
        QCOMPARE(zeros.DisplayRowCount(), 0);
    }

    // Typing in the cell, moving to another row posts, checks and sends; the buttons are off
    // while the row is in edit.
    void typingInTheGridPostsAndSends()
    {
        ForecastScreen s;
        // The limit of 500 lies above the 123 typed below, so no question interferes with the
        // send.
        s.configVoo("100", "Y", 500, 0);
        s.showOneFlight();
        s.focusGrid();
        kiv::TDBGrid *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
        grid->SetSelectedIndex(grid->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
        QTest::keyClick(grid, Qt::Key_1);
        // The cast gives null when the focus is still on the grid or on anything but a line edit,
        // and the test stops at the next check.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("23"));
        // Has to be checked before Down, which posts the row and ends the edit.
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsEdit);
        QVERIFY(buttons(s) == QList<bool>(4, false));
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsBrowse);
        // RecNo counts from 1, so 2 is the second row: Down both posted the first and moved on.
        QCOMPARE(s.forecast().RecNo(), 2);
        const QList<kiv::DeltaChange> sent = s.sentChanges();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(s.sentValue(sent.first(), "QTTOTPAXATPPT").toDouble(), 123.0);
        // The test types only the quantity, yet the change sent must also carry "3" in this field.
        QCOMPARE(s.sentValue(sent.first(), "IDTPPREVPPT").toString(), QStringLiteral("3"));
        QVERIFY(buttons(s) == QList<bool>(4, true));
    }

    // 999 typed against a limit of 100 raises the question. After No, record, current cell and
    // selection must all still point at the refused row.
    void refusedCapacityKeepsTheMarkOnTheRefusedRow()
    {
        ForecastScreen s;
        s.configVoo("100", "Y", 100, 0);
        s.showOneFlight();
        s.focusGrid();
        kiv::TDBGrid *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
        const int pax = grid->ColumnOfField(QStringLiteral("QTTOTPAXATPPT"));
        grid->SetSelectedIndex(pax);
        QTest::keyClick(grid, Qt::Key_9);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("99"));
        QTest::keyClick(editor, Qt::Key_Down); // the question is answered Não
        QCOMPARE(s.messages(), QStringList{s.question("Qtde_Maior_Suportada")});
        // Record 1 and grid row 0 are the same row, counted from 1 and from 0. They are checked
        // separately because the record could stay while the grid's mark moves on.
        QCOMPARE(s.forecast().RecNo(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
        // The whole selection must be this one cell, so a second cell left marked in the next row
        // fails too.
        QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->model()->index(0, pax)});
        QVERIFY(s.remote.callsOf("SetPrevPaxTemp").isEmpty());
    }

    void typedQuantityIsPostedBeforeAnotherFlight_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("movesOn");
        // Both rows type the same 123; only the limit differs, 500 letting it through and 100
        // raising the question.
        QTest::newRow("within the capacity: sent, then the other flight") << 500 << true;
        QTest::newRow("refused question: the click does not move on") << 100 << false;
    }
    void typedQuantityIsPostedBeforeAnotherFlight()
    {
        QFETCH(int, capacity);
        QFETCH(bool, movesOn);
        ForecastScreen s;
        s.configVoo("100", "Y", capacity, 0);
        s.showSelected(threeFlights, {0}, 0);
        s.focusGrid();
        kiv::TDBGrid *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
        grid->SetSelectedIndex(grid->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
        QTest::keyClick(grid, Qt::Key_1);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("23"));

        // The operator clicks the second flight while the typed 123 is still in the cell.
        kiv21100::TFlightListBox *list = widget<kiv21100::TFlightListBox>(s.form, "lstSelec");
        // A scroll area gets its mouse events through its viewport, so the click is sent there, at
        // the centre of entry 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(1).center());
        QCOMPARE(s.host.errors(), QStringList());
        const auto sends = s.remote.callsOf("SetPrevPaxTemp");
        QCOMPARE(sends.size(), movesOn ? 1 : 0);
        if (movesOn)
            QCOMPARE(s.sentValue(s.sentChanges().first(), "QTTOTPAXATPPT").toDouble(), 123.0);
        // 123 above 100 gives one question. No answer is queued for it, and the expectations for
        // that row are those of a No.
        QCOMPARE(s.messages().size(), movesOn ? 0 : 1);
        const auto loads = s.remote.callsOf("GetPrevPaxTemp");
        QCOMPARE(loads.size(), movesOn ? 1 : 0);
        QCOMPARE(list->itemIndex(), movesOn ? 1 : 0);
        // In the refused case the click must not leave the second flight highlighted, either alone
        // or beside the first.
        QCOMPARE(list->selectedCount(), 1);
        QCOMPARE(s.text("NRVOOPPT"), movesOn ? QStringLiteral("200") : QStringLiteral("100"));
        // Holds for both rows: a refusal drops the edit instead of leaving it pending.
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsBrowse);
        if (!movesOn)
            QCOMPARE(s.text("QTTOTPAXATPPT"), QStringLiteral("90")); // the refused value is gone
    }

    // The values are set through the fields, with no cell editor open, so the key goes to the grid
    // itself while the row is in edit. One save and a return to browse show that it posted.
    void ctrlEnterPostsTheRow()
    {
        ForecastScreen s;
        s.showOneFlight();
        s.focusGrid();
        s.forecast().Edit();
        s.field("QTPAXSBYPPT")->SetText(QStringLiteral("0"));
        s.field("QTTOTPAXATPPT")->SetText(QStringLiteral("0"));
        QTest::keyClick(widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp"), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsBrowse);
        QCOMPARE(s.remote.callsOf("SetPrevPaxTemp").size(), 1);
    }

    void forecastButtonsFollowTheDataLink_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("enabled");
        // This text matches none of the conditions in the test, so the screen is checked just as
        // showOneFlight leaves it.
        QTest::newRow("browse with rows") << "browse" << true;
        QTest::newRow("row in edit") << "edit" << false;
        QTest::newRow("edit cancelled") << "cancelled" << true;
        QTest::newRow("data link off") << "link off" << false;
        QTest::newRow("record set closed") << "closed" << false;
        QTest::newRow("forecast without rows") << "empty" << false;
    }
    void forecastButtonsFollowTheDataLink()
    {
        QFETCH(QString, situation);
        QFETCH(bool, enabled);
        ForecastScreen s;
        // Emptied before the flight is shown, as the forecast is to come up without rows;
        // afterwards it would be too late.
        if (situation == QLatin1String("empty"))
            s.classes.clear();
        s.showOneFlight();
        if (situation == QLatin1String("edit") || situation == QLatin1String("cancelled"))
            s.forecast().Edit();
        // This situation has already gone through Edit above, so it shows the buttons coming back
        // on after being off.
        if (situation == QLatin1String("cancelled"))
            s.forecast().Cancel();
        if (situation == QLatin1String("link off"))
            widget<kiv::TDataSource>(s.form, "dtsPrevPaxTemp")->SetEnabled(false);
        if (situation == QLatin1String("closed"))
            s.forecast().Close();
        QVERIFY(buttons(s) == QList<bool>(4, enabled));
    }

    void cellsAreDrawnByTheirState_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("background");
        QTest::newRow("current cell white on black") << true << QColor(Qt::black);
        // An invalid colour marks the tool-tip background, which the test looks up from the
        // palette at run time because it depends on the platform's style.
        QTest::newRow("other cells on the tool-tip colour") << false << QColor();
    }
    void cellsAreDrawnByTheirState()
    {
        QFETCH(bool, selected);
        QFETCH(QColor, background);
        ForecastScreen s;
        s.showOneFlight();
        QImage image(52, 18, QImage::Format_RGB32);
        // Green is neither expected background, so a pixel the handler leaves unpainted shows up
        // as a mismatch.
        image.fill(Qt::green);
        QPainter painter(&image);
        {
            // Makes row 0 the one read while drawing; the braces end the scope before the checks.
            kiv::TClientDataSet::DisplayRowScope row(s.forecast(), 0); // as the grid paints
            s.form->dbgPrevPaxTempDrawColumnCell(&painter, image.rect(), 1, selected, false);
        }
        painter.end();
        const QColor fill = background.isValid() ? background : QToolTip::palette().color(QPalette::ToolTipBase);
        // The image is 52 pixels wide, so x = 50 is close to the right edge: the background must
        // fill the cell, not just lie behind the text.
        QCOMPARE(image.pixelColor(50, 9), fill); // right of the text "90"
        QCOMPARE(image.pixelColor(1, 1), fill);  // the text starts 2 pixels in
        const QColor ink = selected ? QColor(Qt::white)
                                    : widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")->palette().color(QPalette::Text);
        // Smoothed text may hold no pixel of the exact ink colour, so one that differs from the
        // background and is nearer to the ink in lightness is enough. White on black: a grey of
        // lightness 40 is 215 from the ink, against 255 for the background, and counts.
        bool inked = false;
        for (int x = 2; x < 30 && !inked; ++x)
            for (int y = 2; y < 18 && !inked; ++y)
                inked = image.pixelColor(x, y) != fill
                        && qAbs(image.pixelColor(x, y).lightness() - ink.lightness())
                               < qAbs(fill.lightness() - ink.lightness());
        QVERIFY(inked);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstForecastGrid)
#include "tst_forecastgrid.moc"
