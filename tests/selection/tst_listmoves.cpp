// Moving flights between the lists, through the scripted host and remote object.
#include "tests/selection/screenfixture.h"

#include "framework/widgets/buttonflat.h"

#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QtTest>

using namespace kivtest;

namespace {
// Joins the fields of a flight in the texts the tests expect, as in "AB", "100", "01" and the
// departure time. It is built from its code point, so the expected text does not depend on the
// encoding of this source file.
const QString O = QString(QChar(0x00F8));

// The screen after a refresh: lstDisp AB/100, AB/99, CD/7, XY/2040; lstSelec as given.
void refreshed(ScreenFixture &s, const QList<Leg> &selected = {})
{
    // The answer has to be in place before the click, because the refresh run by that click is
    // what reads the selected flights and fills both lists.
    s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket(selected));
    QVERIFY(s.run("sbtVerificarClick"));
    // Forgets the calls and log entries of the refresh itself, so that a test can compare the
    // whole call list and busy list with what its own action caused.
    s.remote.clearCalls();
    s.host.clearLog();
}
} // namespace

// Checks how flights move between the available list and the selected list, and what the remote
// object and host see of it. Each test builds its own fixture, so no state passes from one to the
// next, and all but the drag-over test fill the lists through refreshed(). They then script any
// failure or message answer, act through a handler, key or mouse, and compare remote calls, list
// contents and the busy display. Test functions with a twin ending in _data run once for each row
// of it.
class TstListMoves : public QObject {
    Q_OBJECT

private slots:
    void threeSelectedGoInOneCallLastToFirst()
    {
        ScreenFixture s;
        refreshed(s);
        // Rows 0, 2 and 3 are AB/100, CD/7 and XY/2040. Leaving out row 1 makes a gap in the
        // selection, so AB/99 has to stay behind while its neighbours go.
        for (int i : {0, 2, 3})
            widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->setSelected(i, true);
        QVERIFY(s.run("sbtDireitaClick"));
        QCOMPARE(s.host.errors(), QStringList());
        const auto calls = s.remote.callsOf("GeraPrevPax");
        QCOMPARE(calls.size(), 1);
        const QJsonArray a = calls.first().params;
        QCOMPARE(a.size(), 10);
        QCOMPARE(a.at(0).toString(), QStringLiteral("0001"));
        // The records run from the highest selected row down: 3, 2, 0. Each holds four fields and
        // ends in CR LF, the last one too, and all three travel in the one argument.
        QCOMPARE(a.at(1).toString(), "XY" + O + "2040" + O + "02" + O + "18/12/2026 06:45:00\r\n" + "CD" + O + "7" + O
                                         + "01" + O + "18/12/2026 06:45:00\r\n" + "AB" + O + "100" + O + "01" + O
                                         + "18/12/2026 06:45:00\r\n");
        QCOMPARE(a.at(2).toString(), QStringLiteral("1"));
        QCOMPARE(a.at(3).toString(), QString());
        QCOMPARE(a.at(4).toString(), QString());
        // This argument is a time taken during the move, so it is checked by age, under 60
        // seconds, and not against a fixed value.
        QVERIFY(QDateTime::fromString(a.at(5).toString(), Qt::ISODate).secsTo(QDateTime::currentDateTime()) < 60);
        QCOMPARE(a.at(6).toString(), QString());
        QCOMPARE(a.at(7).toString(), QStringLiteral("9"));
        QCOMPARE(a.at(8).toString(), QStringLiteral("P"));
        QCOMPARE(a.at(9).toInt(), 0);
        // The target list ends up in ascending order although the call named the flights last to
        // first.
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")),
                 (QStringList{"AB/100", "CD/7", "XY/2040"}));
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->selectedCount(), 0);
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")), QStringList{"AB/99"});
        // One busy display of kind 1 covers the whole move, not one per flight. Depth 0 means that
        // what was begun has also been ended.
        QCOMPARE(s.host.busyKinds, QList<int>{1});
        QCOMPARE(s.host.busyDepth, 0);
        // the key moved with its entry
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->entry(2)->key().CDTRECHO, QStringLiteral("02"));
    }

    void nothingSelectedDoesNothing()
    {
        ScreenFixture s;
        refreshed(s);
        QVERIFY(s.run("sbtDireitaClick"));
        // With no selection the handler stops before both the remote call and the busy display.
        QVERIFY(s.remote.calls.isEmpty());
        QVERIFY(s.host.busyKinds.isEmpty());
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 4);
    }

    void allMovesAskFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("No changes nothing") << int(kiv::mrNo) << false << QStringList() << 0;
        // The 4 is the full content of lstDisp after the standard refresh. No row is selected
        // beforehand, so the move must not depend on a selection.
        QTest::newRow("Yes moves all") << int(kiv::mrYes) << false << QStringList{"GeraPrevPax"} << 4;
        QTest::newRow("Yes on an empty list") << int(kiv::mrYes) << true << QStringList() << 0;
    }
    void allMovesAskFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, emptyList);
        QFETCH(QStringList, methods);
        QFETCH(int, selectedAfter);
        ScreenFixture s;
        // Must come before refreshed(), since the refresh reads GetVooDisp. With the empty packet
        // lstDisp has no entries when the button is clicked.
        if (emptyList)
            s.remote.answerPacket(QStringLiteral("GetVooDisp"), vooDispPacket({}));
        refreshed(s);
        // Queued before the click because the question is asked, and answered from this queue,
        // while the handler runs.
        s.host.messageAnswers.enqueue(answer);
        QVERIFY(s.run("sbtTodosClick"));
        QCOMPARE(s.host.shown.first().text, QStringLiteral("Confirma operação?"));
        QCOMPARE(s.remote.methods(), methods);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), selectedAfter);
        // The busy display depends on the answer alone: Yes on an empty list still shows kind 1
        // once although no call follows, and No shows nothing.
        QCOMPARE(s.host.busyKinds, answer == kiv::mrYes ? QList<int>{1} : QList<int>{});
        QCOMPARE(s.host.busyDepth, 0);
        if (answer == kiv::mrYes)
            QCOMPARE(s.remote.callsOf("GeraPrevPax").size(), emptyList ? 0 : 1);
    }

    void movingBackDropsForecastsThenMoves()
    {
        ScreenFixture s;
        // The packet names XY/2040 first, yet it is found at row 1 below, because the list holds
        // CD/7 ahead of it.
        refreshed(s, {leg("XY", "XY", "2040", "02"), leg("CD", "CD", "7", "01")});
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(1, true); // XY/2040
        // Selection and focused row are set separately since the handler uses both: the selection
        // decides which flights move, the focused row which forecast is loaded.
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(1);
        QVERIFY(s.run("sbtEsquerdaClick"));
        QCOMPARE(s.host.errors(), QStringList());
        // The order matters: the forecasts of the leaving flight are dropped first, and only then
        // is a forecast read.
        QCOMPARE(s.remote.methods(), (QStringList{"LimpaTodaPrevPaxTemp", "GetPrevPaxTemp"}));
        QCOMPARE(s.remote.calls.first().params,
                 QJsonArray{"0001" + O + "XY" + O + "2040" + O + "02" + O + "18/12/2026 06:45:00\r\n"});
        // the forecast loaded is the focused flight's, read before it left the list
        QCOMPARE(s.remote.calls.at(1).params.at(2).toString(), QStringLiteral("2040"));
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")), QStringList{"CD/7"});
        // The refresh left only AB/100 and AB/99 here, as the other two flights were selected.
        // XY/2040 joins them while CD/7 stays on the other side.
        QCOMPARE(s.flights(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")),
                 (QStringList{"AB/100", "AB/99", "XY/2040"}));
        QVERIFY(widget<kiv::TButtonFlat>(s.form, "sbtExcluir")->isEnabled());
        QCOMPARE(s.host.busyDepth, 0);
    }

    void movingBackWithNothingSelected()
    {
        ScreenFixture s;
        refreshed(s, {leg("XY", "XY", "2040", "02")});
        // Puts a known text in the label, so that finding it empty afterwards proves the handler
        // cleared it and that it was not blank all along.
        widget<QLabel>(s.form, "lblCiaVooTrecho")->setText(QStringLiteral("shown before"));
        QVERIFY(s.run("sbtEsquerdaClick"));
        // Without a selection no drop call is sent, but the forecast is still read again, so this
        // case is not a plain no-op like its counterpart for sbtDireitaClick.
        QCOMPARE(s.remote.methods(), QStringList{"GetPrevPaxTemp"});
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), 1);
        QVERIFY(widget<QLabel>(s.form, "lblCiaVooTrecho")->text().isEmpty());
    }

    void doubleClicksKeysAndDrops_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("dispAfter");
        QTest::addColumn<int>("selecAfter");
        // Every row starts from 4 available and 1 selected. A move to the right gives 3 and 2, a
        // move to the left 5 and 0, and 4 and 1 means nothing moved.
        QTest::newRow("double click in lstDisp") << "lstDispDblClick" << 3 << 2;
        QTest::newRow("double click in lstSelec") << "lstSelecDblClick" << 5 << 0;
        QTest::newRow("> typed in lstDisp") << "disp>" << 3 << 2;
        // A key that points away from the other list is ignored: "<" has no effect in lstDisp, nor
        // ">" in lstSelec.
        QTest::newRow("< typed in lstDisp") << "disp<" << 4 << 1;
        QTest::newRow("> typed in lstSelec") << "selec>" << 4 << 1;
        QTest::newRow("< typed in lstSelec") << "selec<" << 5 << 0;
        QTest::newRow("drop on lstSelec") << "lstSelecDragDrop" << 3 << 2;
        QTest::newRow("drop on lstDisp") << "lstDispDragDrop" << 5 << 0;
    }
    void doubleClicksKeysAndDrops()
    {
        QFETCH(QString, action);
        QFETCH(int, dispAfter);
        QFETCH(int, selecAfter);
        ScreenFixture s;
        // EF/1 is not one of the four standard flights, so lstDisp keeps all 4 after the refresh
        // and grows to 5 when EF/1 is moved back.
        refreshed(s, {leg("EF", "EF", "1", "01")});
        // One entry is selected in each list, so an action that moved in the wrong direction would
        // find something to move and show up in the counts.
        widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->setSelected(1, true);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        // Tells the two kinds of action apart by prefix. "disp>" is typed into lstDisp as its last
        // character, ">", while "lstDispDblClick" begins with "lst" and is run as a handler name.
        if (action.startsWith("disp") || action.startsWith("selec")) {
            auto *list = action.startsWith("disp") ? widget<kiv21100::TFlightListBox>(s.form, "lstDisp")
                                                   : widget<kiv21100::TFlightListBox>(s.form, "lstSelec");
            QTest::keyClicks(list, action.right(1));
        } else {
            QVERIFY(s.run(action.toLatin1().constData()));
        }
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), dispAfter);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), selecAfter);
    }

    // The same handler answers for both directions: it accepts the two lists in either order, and
    // refuses a list paired with itself or an object that is not a list.
    void dragOverAcceptsOnlyTheOtherList()
    {
        ScreenFixture s;
        QObject notAList;
        QVERIFY(s.form->lstSelecDragOver(widget<kiv21100::TFlightListBox>(s.form, "lstDisp"),
                                         widget<kiv21100::TFlightListBox>(s.form, "lstSelec")));
        QVERIFY(s.form->lstSelecDragOver(widget<kiv21100::TFlightListBox>(s.form, "lstSelec"),
                                         widget<kiv21100::TFlightListBox>(s.form, "lstDisp")));
        QVERIFY(!s.form->lstSelecDragOver(widget<kiv21100::TFlightListBox>(s.form, "lstSelec"),
                                          widget<kiv21100::TFlightListBox>(s.form, "lstSelec")));
        QVERIFY(!s.form->lstSelecDragOver(&notAList, widget<kiv21100::TFlightListBox>(s.form, "lstSelec")));
    }

    void clickShowsTheFocusedFlight()
    {
        ScreenFixture s;
        refreshed(s, {leg("XY", "XY", "2040", "02"), leg("CD", "CD", "7", "01")});
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(0);
        QVERIFY(s.run("lstSelecClick"));
        QCOMPARE(s.remote.methods(), QStringList{"GetPrevPaxTemp"});
        // With exactly one flight selected the data source is linked. The second half of the test
        // shows the other case.
        QVERIFY(widget<kiv::TDataSource>(s.form, "dtsPrevPaxTemp")->Enabled());
        QCOMPARE(widget<QLabel>(s.form, "lblCiaVooTrecho")->text(),
                 widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->entry(0)->text());
        QVERIFY(widget<kiv::TButtonFlat>(s.form, "sbtPrevHist")->isEnabled());
        QCOMPARE(s.host.busyKinds, QList<int>{6});

        // Row 0 stays selected, so this makes two selected flights. The label then follows the
        // focused row 1, not the first selected one.
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(1, true);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(1);
        QVERIFY(s.run("lstSelecClick"));
        QVERIFY(!widget<kiv::TDataSource>(s.form, "dtsPrevPaxTemp")->Enabled()); // two selected: the link is off
        QCOMPARE(widget<QLabel>(s.form, "lblCiaVooTrecho")->text(),
                 widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->entry(1)->text());
    }

    void failingForecastBuildMovesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        // The failure text carries a lead character, a key padded with blanks, and a value closed
        // by "*". The value "AB 100/01" reappears between the quotes of the message shown; the
        // lead, padding and star do not.
        QTest::newRow("translated")
            << QString(QChar(0x00BF)) + "Evoo_N_Exi" + QString(11, ' ') + "AB 100/01*"
            << "Não existe configuração máxima de passageiros para o vôo 'AB 100/01', nem para seu prefixo e "
               "equipamento! Favor verificar na opção 'Menu Ambiente - Cadastros - Configuração de Passageiros\" e "
               "tentar novamente.";
        QTest::newRow("database error as it came") << "ORA-00054: resource busy"
                                                   << "ORA-00054: resource busy";
        // Plain text without that lead and key reaches the operator unchanged, as the database
        // error above does.
        QTest::newRow("unknown key as it came") << "Forecast conflict on AB 100"
                                                << "Forecast conflict on AB 100";
    }
    void failingForecastBuildMovesNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        ScreenFixture s;
        refreshed(s);
        widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->setSelected(0, true);
        // The entries may change lists only once the forecast build has succeeded, so a failure
        // here must leave the counts at 4 and 0.
        s.remote.answerFailure(QStringLiteral("GeraPrevPax"), failure);
        QVERIFY(s.run("sbtDireitaClick"));
        QCOMPARE(s.host.errors(), QStringList{shown});
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 4);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), 0);
        // The busy display has to be ended on the error path as well. Depth 0 together with no
        // underflow shows it was ended as often as it was begun, not more.
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(!s.host.busyUnderflow);
    }

    void failingForecastDropMovesNothing()
    {
        ScreenFixture s;
        refreshed(s, {leg("XY", "XY", "2040", "02")});
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, true);
        s.remote.answerFailure(QStringLiteral("LimpaTodaPrevPaxTemp"), QStringLiteral("#Voo_Ja_Can     *"));
        QVERIFY(s.run("sbtEsquerdaClick"));
        QCOMPARE(s.host.errors(), QStringList{"#Voo_Ja_Can     *"}); // passed on, not translated
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), 1);
        // 3 is the untouched state: XY/2040 is in the selected list, which leaves AB/100, AB/99
        // and CD/7 available.
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 3);
        QCOMPARE(s.host.busyDepth, 0);
    }

    void entriesAreDrawnByTheirState_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("background");
        QTest::newRow("lstDisp selected: maroon") << "lstDisp" << true << QColor(128, 0, 0);
        QTest::newRow("lstSelec selected: black") << "lstSelec" << true << QColor(0, 0, 0);
        // The invalid colour is a marker: the test replaces it with the tool-tip base colour of
        // the running palette, which differs between systems.
        QTest::newRow("not selected: tool-tip colour") << "lstDisp" << false << QColor();
    }
    void entriesAreDrawnByTheirState()
    {
        QFETCH(QString, list);
        QFETCH(bool, selected);
        QFETCH(QColor, background);
        ScreenFixture s;
        refreshed(s, {leg("XY", "XY", "2040", "02")});
        QImage image(600, 13, QImage::Format_RGB32);
        // Green is none of the fixed colours expected, so a pixel the drawing code left untouched
        // does not pass for a black or maroon background.
        image.fill(Qt::green);
        QPainter painter(&image);
        if (list == "lstDisp")
            s.form->lstDispDrawItem(&painter, image.rect(), 0, selected, false);
        else
            s.form->lstSelecDrawItem(&painter, image.rect(), 0, selected, false);
        painter.end();
        const QColor expected = background.isValid() ? background : QToolTip::palette().color(QPalette::ToolTipBase);
        QCOMPARE(image.pixelColor(590, 6), expected); // right of the text
        // the text: light on a selected entry, dark on the others
        bool light = false, dark = false;
        for (int x = 2; x < 120; ++x)
            for (int y = 0; y < 13; ++y) {
                // Only clear extremes count, above 200 or below 80 on a scale to 255, so the
                // in-between shades of smoothed letter edges do not decide the result.
                light = light || image.pixelColor(x, y).lightness() > 200;
                dark = dark || image.pixelColor(x, y).lightness() < 80;
            }
        // Only the shade that contrasts with the background says anything about the text. Maroon
        // (128, 0, 0) has lightness 64, so on a selected entry "dark" would be true with no text
        // at all.
        QVERIFY(selected ? light : dark);
    }

    void focusedEntryIsBlackWithAFocusRectangle_data()
    {
        QTest::addColumn<QString>("how");
        // The three rows differ only in how the list gets the focus; the drawing must come out the
        // same for each.
        QTest::newRow("Alt+V") << "Alt+V";
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("program") << "program";
    }
    void focusedEntryIsBlackWithAFocusRectangle()
    {
        QFETCH(QString, how);
        ScreenFixture s;
        refreshed(s, {leg("XY", "XY", "2040", "02"), leg("AB", "AB", "100", "01")});
        auto *list = widget<kiv21100::TFlightListBox>(s.form, "lstSelec");
        s.form->activateWindow();
        // Keyboard focus and the Alt+V shortcut need an active window, and activation is up to the
        // window system, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        // Starts the focus in another control, so that the list really has to gain it by the route
        // under test.
        widget<QLineEdit>(s.form, "medFilial")->setFocus();
        const QRect entry = list->entryRect(0);
        if (how == "Alt+V")
            QTest::keyClick(s.form, Qt::Key_V, Qt::AltModifier);
        else if (how == "mouse")
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        else
            list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // Set after the focus has arrived, so that all three routes end in the same state,
        // whatever a click or focus change did to the selection.
        list->setSelected(0, true);
        list->setItemIndex(0);
        // The whole viewport is drawn and then cut down to the entry, whose rectangle is in
        // viewport coordinates, as in the mouse click above.
        const QImage image = list->viewport()->grab().toImage().copy(entry);
        // black with white text and dots, nothing tinted
        int white = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Black, white and greys have nearly equal channels. A tinted pixel fails: maroon
                // has red 128 and blue 0, far beyond the 24 allowed for smoothing.
                QVERIFY2(qAbs(c.red() - c.blue()) < 24 && qAbs(c.green() - c.blue()) < 24,
                         qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(c.name())));
                white += c.lightness() > 200;
            }
        QVERIFY(white > 0);
        // the focus rectangle: dots along the top and bottom edges
        int topDots = 0, bottomDots = 0;
        for (int x = 0; x < image.width(); ++x) {
            topDots += image.pixelColor(x, 0).lightness() > 200;
            bottomDots += image.pixelColor(x, image.height() - 1).lightness() > 200;
        }
        // A dotted line lights only some of the pixels, so a quarter of the width is enough: an
        // entry 200 pixels wide needs more than 50 light ones on each edge.
        QVERIFY(topDots > image.width() / 4);
        QVERIFY(bottomDots > image.width() / 4);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstListMoves)
#include "tst_listmoves.moc"
