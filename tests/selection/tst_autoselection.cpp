// Automatic selection on the timer's tick: which available flights are marked, the question,
// and the move on acceptance.
#include "tests/selection/screenfixture.h"

#include <QtTest>

using namespace kivtest;

namespace {
// The cases fire the screen's timer handler by hand against a fixed clock and look at which
// available flights get marked, whether the question is shown and what is sent when it is
// accepted. The helper prepare loads five flights of one airline, gives that airline the flag for
// automatic selection, fixes the time and runs a refresh. It then clears the logged calls and
// messages, so what a case finds afterwards comes from the tick alone. It has to run before the
// tick, and a case that needs other flags or another time changes them in between.
const QString O = QString(QChar(0x00F8));

// Five legs with production times around 14:00; airline AA asks for automatic selection.
void prepare(ScreenFixture &s, const QString &mode, const QVariant &window = 30.0)
{
    QList<Leg> legs;
    int n = 1;
    for (const char *time : {"13:50", "14:00", "14:20", "14:30", "14:31"}) {
        // All five legs take off at 09:00 and differ in number and production time, so the marked
        // numbers tell which time was compared.
        Leg l = leg("AA", "AA", QByteArray::number(n++).constData(), "01", "09:00");
        l.hrProdVoo = QString::fromLatin1(time);
        legs << l;
    }
    s.remote.answerPacket(QStringLiteral("GetVooDisp"), vooDispPacket(legs));
    s.remote.answerPacket(QStringLiteral("GetParamComis"), paramComisPacket(mode, 60000.0, window));
    s.database.exec(QStringLiteral("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)"),
                    {QStringLiteral("AA"), QStringLiteral("AA"), QStringLiteral("Aerolinhas A")});
    s.database.exec(QStringLiteral("INSERT INTO CIAFILI (CDFILIAL, CDCIA, IDBREAKCIA) VALUES (?, ?, ?)"),
                    {QStringLiteral("0001"), QStringLiteral("AA"), QStringLiteral("S")});
    // At 42 seconds past 14:00, the 14:30 flight is within 30 minutes and the 14:31 flight is
    // beyond them.
    s.form->setClock([] { return QTime(14, 0, 42); });
    QVERIFY(s.run("sbtVerificarClick"));
    s.remote.clearCalls();
    s.host.clearLog();
}

QStringList selectedFlights(const ScreenFixture &s)
{
    QStringList f;
    // Goes through the list from top to bottom, so the numbers come in list order and not in the
    // order of marking.
    for (int i = 0; i < widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(); ++i)
        if (widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->isSelected(i))
            f << widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->entry(i)->key().NRVOO;
    return f;
}
} // namespace

class TstAutoSelection : public QObject {
    Q_OBJECT

private slots:
    void flightsInsideTheWindowAreOffered()
    {
        // With the window of 30 minutes, 14:20 is 20 minutes ahead and 14:30 exactly 30, and the
        // limit itself still counts.
        ScreenFixture s;
        prepare(s, QStringLiteral("2"));
        QVERIFY(s.run("timPlanoVooTimer"));
        // 13:50 and 14:00 are not ahead, 14:31 is 31 minutes ahead
        QCOMPARE(selectedFlights(s), (QStringList{"3", "4"}));
        QCOMPARE(s.host.shown.size(), 1);
        QCOMPARE(s.host.shown.first().text,
                 QStringLiteral(
                     "Existe(m) vôo(s) dentro do período de minutos parametrizado, deseja selecioná-lo(s)?|Sim|Não"));
        QVERIFY(s.remote.calls.isEmpty()); // declined (the scripted answer is the second button)
    }

    void acceptingMovesEverySelectedEntry()
    {
        ScreenFixture s;
        prepare(s, QStringLiteral("2"));
        widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->setSelected(0, true); // chosen by hand, outside the window
        // The queued answer replaces the scripted one, which would decline.
        s.host.alertAnswers.enqueue(10);
        QVERIFY(s.run("timPlanoVooTimer"));
        const auto calls = s.remote.callsOf(QStringLiteral("GeraPrevPax"));
        QCOMPARE(calls.size(), 1);
        // The three entries go out in one call, each adding one line break to the second argument:
        // the one marked by hand and the two found by the tick.
        QCOMPARE(calls.first().params.at(1).toString().count(QStringLiteral("\r\n")), 3);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->count(), 3);
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 2);
    }

    void nothingQualifies_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QTime>("now");
        QTest::newRow("airline flag N") << "2"
                                        << "N" << QTime(14, 0);
        // The flag is compared with its letter case, so a small s is not a yes.
        QTest::newRow("airline flag small s") << "2"
                                              << "s" << QTime(14, 0);
        QTest::newRow("no row for the airline") << "2"
                                                << "" << QTime(14, 0);
        QTest::newRow("late evening, flights after midnight do not count") << "2"
                                                                           << "S" << QTime(23, 55);
        QTest::newRow("mode 3: no time counts") << "3"
                                                << "S" << QTime(14, 0);
        // Take-off at 09:00 lies five hours behind the clock, so no flight is ahead even though
        // the production times would qualify.
        QTest::newRow("mode 1 compares take-off times (09:00)") << "1"
                                                                << "S" << QTime(14, 0);
    }
    void nothingQualifies()
    {
        QFETCH(QString, mode);
        QFETCH(QString, flag);
        QFETCH(QTime, now);
        ScreenFixture s;
        prepare(s, mode);
        // The flags change after prepare has filled the lists, so the tick must look them up
        // itself. An empty flag leaves the table without a row for the airline.
        s.database.exec(QStringLiteral("DELETE FROM CIAFILI"));
        if (!flag.isEmpty())
            s.database.exec(QStringLiteral("INSERT INTO CIAFILI (CDFILIAL, CDCIA, IDBREAKCIA) VALUES (?, ?, ?)"),
                            {QStringLiteral("0001"), QStringLiteral("AA"), flag});
        s.form->setClock([now] { return now; });
        QVERIFY(s.run("timPlanoVooTimer"));
        QCOMPARE(selectedFlights(s), QStringList());
        QVERIFY(s.host.shown.isEmpty());
    }

    void windowEdgesAndAnEmptyList()
    {
        ScreenFixture s;
        // A window of 31 minutes takes in the 14:31 flight as well, which the default of 30 leaves
        // out.
        prepare(s, QStringLiteral("2"), 31.0);
        QVERIFY(s.run("timPlanoVooTimer"));
        QCOMPARE(selectedFlights(s), (QStringList{"3", "4", "5"})); // exactly the window ahead
        // With no entries left, the tick must finish without an error and without asking.
        widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->clear();
        s.host.clearLog();
        QVERIFY(s.run("timPlanoVooTimer"));
        QVERIFY(s.host.shown.isEmpty());
    }
};

QTEST_MAIN(TstAutoSelection)
#include "tst_autoselection.moc"
