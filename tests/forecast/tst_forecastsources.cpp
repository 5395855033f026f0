// Forecasts rebuilt from history, maximum capacity or an average: what GeraPrevPax receives,
// the reload that follows and the refusals before it.
#include "tests/forecast/forecastfixture.h"

#include "framework/widgets/buttonflat.h"

#include <QtTest>

using namespace kivtest;

namespace {
// U+00F8 stands between the fields of a flight in the list text that the build call receives.
const QString O = QString(QChar(0x00F8));
// Expected text for one flight built by abLeg, ended by CR LF: line("100") gives AB, 100, 01 and
// the date with time, with the separator between them. Texts for several flights are simply
// joined.
QString line(const char *voo) { return "AB" + O + voo + O + "01" + O + "18/12/2026 06:45:00\r\n"; }

// Rows 0, 1 and 2 of the selected list; the highlighted and focused numbers in the tests below
// index into this order.
const QList<Leg> threeFlights{abLeg("100"), abLeg("200"), abLeg("300")};

// Writes through the inner line edit, so texts such as "", "00" or "-3" can be set exactly as they
// stand. The closing comparison makes sure the box has not rewritten the text before a test relies
// on it.
void setDaysText(ForecastScreen &s, const QString &text)
{
    auto *edit = widget<kiv21100::TSpinEdit>(s.form, "speNrDias")->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setText(text);
    QCOMPARE(widget<kiv21100::TSpinEdit>(s.form, "speNrDias")->text(), text);
}

// Clicks the real button, so the click itself selects the kind of forecast. A name other than the
// first two falls through to btfMedia, so new data rows must spell the names exactly.
void press(ForecastScreen &s, const QString &button)
{
    if (button == QStringLiteral("Histórico"))
        widget<kiv::TButtonFlat>(s.form, "sbtPrevHist")->click();
    else if (button == QStringLiteral("Máxima"))
        widget<kiv::TButtonFlat>(s.form, "sbtPrevMax")->click();
    else
        widget<kiv::TButtonFlat>(s.form, "btfMedia")->click();
}
} // namespace

class TstForecastSources : public QObject {
    Q_OBJECT

private slots:
    // The buttons are clicked as the operator clicks them: each tells its own kind.
    void buildSendsTheHighlightedFlightsAndTheCurrentAircraft_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("highlighted");
        QTest::addColumn<int>("focused");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("sentDays");
        // The list runs from the last highlighted row to the first: rows 0, 1, 2 are sent as 300,
        // 200, 100. The focused row has no influence on that order.
        QTest::newRow("Máxima, three flights, the second focused")
            << "Máxima" << QList<int>{0, 1, 2} << 1 << "0" << line("300") + line("200") + line("100") << "3" << 0;
        QTest::newRow("Histórico, one flight") << "Histórico" << QList<int>{0} << 0 << "0" << line("100") << "2" << 0;
        QTest::newRow("Histórico with days 0 is sent")
            << "Histórico" << QList<int>{2} << 2 << "0" << line("300") << "2" << 0;
        // Média refuses the text "0" (see refusedBeforeAnythingIsSent) but lets "00" through,
        // which is sent as the number 0. The refusal therefore depends on the text, not on its
        // value.
        QTest::newRow("Média with 00 passes") << "Média" << QList<int>{0} << 0 << "00" << line("100") << "5" << 0;
        QTest::newRow("Média with a negative number")
            << "Média" << QList<int>{1} << 1 << "-3" << line("200") << "5" << -3;
        QTest::newRow("Média with 30 days, two flights")
            << "Média" << QList<int>{0, 2} << 2 << "30" << line("300") + line("100") << "5" << 30;
    }
    void buildSendsTheHighlightedFlightsAndTheCurrentAircraft()
    {
        QFETCH(QString, button);
        QFETCH(QList<int>, highlighted);
        QFETCH(int, focused);
        QFETCH(QString, days);
        QFETCH(QString, list);
        QFETCH(QString, kind);
        QFETCH(int, sentDays);
        ForecastScreen s;
        // These two values must come back as parameters 3 and 4 of the build call.
        s.equip = QStringLiteral("737");
        s.prefix = QStringLiteral("PR-XYZ");
        s.showSelected(threeFlights, highlighted, focused);
        setDaysText(s, days);
        press(s, button);

        QCOMPARE(s.host.errors(), QStringList());
        // The exact order matters: the build has to finish before the reload can fetch its result.
        // It also lets the checks below take the first call as GeraPrevPax and the second as
        // GetPrevPaxTemp.
        QCOMPARE(s.remote.methods(), (QStringList{"GeraPrevPax", "GetPrevPaxTemp"}));
        const QJsonArray a = s.remote.calls.first().params;
        QCOMPARE(a.size(), 10);
        QCOMPARE(a.at(0).toString(), QStringLiteral("0001"));
        QCOMPARE(a.at(1).toString(), list);
        QCOMPARE(a.at(2).toString(), kind);
        QCOMPARE(a.at(3).toString(), QStringLiteral("737"));
        QCOMPARE(a.at(4).toString(), QStringLiteral("PR-XYZ"));
        QVERIFY(qAbs(QDateTime::fromString(a.at(5).toString(), Qt::ISODate).secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(a.at(6).toString(), QString());
        QCOMPARE(a.at(7).toString(), QStringLiteral("9"));
        QCOMPARE(a.at(8).toString(), QStringLiteral("P"));
        QCOMPARE(a.at(9).toInt(), sentDays);
        // the current flight's forecast is reloaded
        QCOMPARE(s.remote.calls.at(1).params.at(2).toString(),
                 widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->entry(focused)->key().NRVOO);
        // The reload follows the focused row, not the first highlighted one: with rows 0, 1, 2
        // highlighted and row 1 focused, the screen shows flight 200.
        QCOMPARE(s.text("NRVOOPPT"), widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->entry(focused)->key().NRVOO);
        QCOMPARE(s.host.busyKinds, (QList<int>{1, 6}));
        QCOMPARE(s.host.busyDepth, 0);
    }

    // After the reload the cursor waits in the passenger column, when the grid shows data.
    void focusGoesToThePassengerColumn_data()
    {
        QTest::addColumn<QList<int>>("highlighted");
        QTest::addColumn<bool>("inGrid");
        // Row 1 is focused in both cases, so only the number of highlighted flights differs.
        QTest::newRow("one flight selected") << QList<int>{1} << true;
        QTest::newRow("several selected: the link is off") << QList<int>{0, 1} << false;
    }
    void focusGoesToThePassengerColumn()
    {
        QFETCH(QList<int>, highlighted);
        QFETCH(bool, inGrid);
        ForecastScreen s;
        s.showSelected(threeFlights, highlighted, 1);
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        // The focus starts in the list, so the case with several flights can show that the click
        // leaves it there.
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setFocus();
        widget<kiv::TButtonFlat>(s.form, "sbtPrevHist")->click();
        QCOMPARE(s.host.errors(), QStringList());
        kiv::TDBGrid *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
        if (inGrid) {
            QCOMPARE(s.form->focusWidget(), static_cast<QWidget *>(grid));
            QCOMPARE(grid->SelectedIndex(), grid->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
        } else {
            QCOMPARE(s.form->focusWidget(),
                     static_cast<QWidget *>(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")));
        }
    }

    // With row 0 no longer highlighted and row 2 focused, there is no flight to build for. That is
    // not an error as long as the list holds flights: GeraPrevPax is skipped and flight 300 is
    // still reloaded.
    void focusedButNotHighlightedOnlyReloads()
    {
        ForecastScreen s;
        s.showSelected(threeFlights, {0}, 0);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setSelected(0, false);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setItemIndex(2);
        widget<kiv::TButtonFlat>(s.form, "sbtPrevMax")->click();
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.remote.methods(), QStringList{"GetPrevPaxTemp"});
        QCOMPARE(s.text("NRVOOPPT"), QStringLiteral("300"));
    }

    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("flights");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("daysFocused");
        QTest::newRow("Histórico without flights") << "Histórico"
                                                   << "5" << false << "Não existem vôos selecionados!" << false;
        QTest::newRow("Média without flights") << "Média"
                                               << "5" << false << "Não existem vôos selecionados!" << false;
        QTest::newRow("Média with 0 days") << "Média"
                                           << "0" << true << "Número de dias deve ser informado." << true;
        // Both conditions fail here, and the single expected message shows that the days are
        // checked first.
        QTest::newRow("Média with 0 days comes before the flight check")
            << "Média"
            << "0" << false << "Número de dias deve ser informado." << true;
    }
    void refusedBeforeAnythingIsSent()
    {
        QFETCH(QString, button);
        QFETCH(QString, days);
        QFETCH(bool, flights);
        QFETCH(QString, error);
        QFETCH(bool, daysFocused);
        ForecastScreen s;
        // An empty list has no row to focus, hence -1.
        s.showSelected(flights ? QList<Leg>{abLeg("100")} : QList<Leg>{}, {}, flights ? 0 : -1);
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setFocus();
        setDaysText(s, days);
        // the buttons may be off; the handlers run as their shortcuts would run them
        QVERIFY(s.run(button == QStringLiteral("Média") ? "btfMediaClick" : "sbtPrevHistClick"));
        QCOMPARE(s.host.errors(), QStringList{error});
        QVERIFY(s.remote.calls.isEmpty());
        // Comparing the two booleans checks both directions: a days refusal must move the focus to
        // the box, and a flight refusal must not.
        QCOMPARE(s.form->focusWidget() == widget<kiv21100::TSpinEdit>(s.form, "speNrDias"), daysFocused);
    }

    void failuresOfTheBuild_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("translated server failure") << "0"
                                                   << "#Hist_N_Exi*"
                                                   << "Não existe histórico para a companhia/vôo/trecho informados!";
        QTest::newRow("database error as it came") << "0"
                                                   << "ORA-01400: cannot insert NULL"
                                                   << "ORA-01400: cannot insert NULL";
        // An empty failure means the server is not told to fail; the error comes from reading the
        // empty days text as a number.
        QTest::newRow("days text not a number") << ""
                                                << ""
                                                << "'' não é um valor inteiro válido.";
    }
    void failuresOfTheBuild()
    {
        QFETCH(QString, days);
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        ForecastScreen s;
        s.showOneFlight();
        setDaysText(s, days);
        if (!failure.isEmpty())
            s.remote.answerFailure(QStringLiteral("GeraPrevPax"), failure);
        widget<kiv::TButtonFlat>(s.form, "sbtPrevHist")->click();
        QCOMPARE(s.host.errors(), QStringList{shown});
        QVERIFY(s.remote.callsOf("GetPrevPaxTemp").isEmpty()); // nothing reloaded
        // The three records loaded by showOneFlight are still there after the failed build.
        QCOMPARE(s.forecast().RecordCount(), 3);
        QCOMPARE(s.host.busyDepth, 0);
        QVERIFY(!s.host.busyUnderflow);
    }

    void daysAreReadAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error"); // "" none
        QTest::addColumn<QVariant>("sent"); // days sent, null: nothing sent
        QTest::newRow("emptied box") << ""
                                     << "'' não é um valor inteiro válido." << QVariant();
        // QVariant(0) is not null, so this row expects one build with 0 days, while the null
        // QVariant() above expects none.
        QTest::newRow("00") << "00"
                            << "" << QVariant(0);
        QTest::newRow("negative") << "-3"
                                  << "" << QVariant(-3);
    }
    void daysAreReadAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QVariant, sent);
        ForecastScreen s;
        s.showOneFlight();
        // A starting value unlike any typed text, so a box that fell back to its earlier value
        // would be noticed.
        setDaysText(s, QStringLiteral("7"));
        auto *edit = widget<kiv21100::TSpinEdit>(s.form, "speNrDias")->findChild<QLineEdit *>();
        // Real mouse and key events are used instead of setDaysText, so the box's own handling of
        // input and of losing focus takes part.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        // Empties the box first; for the row with an empty text, keyClicks then adds nothing and
        // the box stays empty.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        // Presses elsewhere (the label beside the box, then the forecast grid, which takes the
        // focus from the box) change nothing of what was typed.
        QTest::mouseClick(widget<QLabel>(s.form, "lblDias"), Qt::LeftButton);
        kiv::TDBGrid *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
        // Item views receive mouse presses on their viewport, so the click goes there, at the
        // centre of the first cell.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        // The text must survive the loss of focus, so the button is pressed only once the box has
        // lost it.
        QTRY_VERIFY(!edit->hasFocus());
        QTest::mouseClick(widget<kiv::TButtonFlat>(s.form, "btfMedia"), Qt::LeftButton);
        QCOMPARE(widget<kiv21100::TSpinEdit>(s.form, "speNrDias")->text(), typed);
        QCOMPARE(s.host.errors(), error.isEmpty() ? QStringList() : QStringList{error});
        const auto builds = s.remote.callsOf("GeraPrevPax");
        QCOMPARE(builds.size(), sent.isNull() ? 0 : 1);
        if (!builds.isEmpty())
            QCOMPARE(builds.first().params.at(9).toInt(), sent.toInt());
    }

    void failingReloadKeepsTheEarlierForecast()
    {
        ForecastScreen s;
        s.showOneFlight();
        // Queued after showOneFlight, so the first load succeeds and the failure meets the reload
        // that follows the build.
        s.remote.queueFailure(QStringLiteral("GetPrevPaxTemp"), QStringLiteral("#Hist_N_Exi*"));
        // The server side now holds one class instead of three, so a count of 3 below can only
        // come from the forecast loaded earlier.
        s.classes = {{"Y", "ECO", 1, 1}};
        widget<kiv::TButtonFlat>(s.form, "sbtPrevMax")->click();
        // The same code is translated when GeraPrevPax fails (see failuresOfTheBuild_data), but is
        // shown unchanged when the reload fails.
        QCOMPARE(s.host.errors(), QStringList{"#Hist_N_Exi*"}); // outside the translated stretch
        QCOMPARE(s.forecast().RecordCount(), 3);
        QCOMPARE(s.host.busyDepth, 0);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TstForecastSources)
#include "tst_forecastsources.moc"
