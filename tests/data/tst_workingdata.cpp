// The flight-leg key, the entry texts of the flight lists, their order, and the flight-list
// texts sent to the server.
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/selection/flightlistbox.h"

#include <QtTest>

using namespace kiv21100;

namespace {
// The two times differ so that an expected text shows which one was picked: 06:45 is the take-off
// time of mode 1, 05:30 the production time of mode 2.
EntryTextParts abc1234()
{
    return {QStringLiteral("ABC"), QStringLiteral("1234"),  QStringLiteral("POA"),
            QStringLiteral("GRU"), QStringLiteral("06:45"), QStringLiteral("05:30")};
}

// Builds a key with fixed time texts: passing another `dt` changes only the date-time, so a key
// for 31/12/2004 23:59:07 still carries 06:45 as its take-off text.
TCiaVooTrecho key(const QString &filial, const QString &cia, const QString &voo, const QString &trecho,
                  const QDateTime &dt = QDateTime(QDate(2004, 3, 5), QTime(6, 45)))
{
    return TCiaVooTrecho(filial, cia, voo, trecho, QStringLiteral("05:30"), QStringLiteral("06:45"), dt);
}
} // namespace

// Qt Test pairs each slot with the `_data` slot of the same name; renaming only one of the two
// leaves QFETCH without its columns.
class TstWorkingData : public QObject {
    Q_OBJECT

private slots:
    void entryText_data()
    {
        // Each code is filled to five characters and parted from its neighbour by one blank, so
        // "ABC" takes six places before "1234". By company the time comes last; by hour it comes
        // first and the text ends in the filled destination, "GRU" and two blanks.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("byCompany");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mode 1, Cia") << "1" << true << "ABC   1234  POA   GRU   06:45";
        QTest::newRow("mode 1, Hora") << "1" << false << "06:45 ABC   1234  POA   GRU  ";
        QTest::newRow("mode 2, Cia: production time") << "2" << true << "ABC   1234  POA   GRU   05:30";
        QTest::newRow("mode 2, Hora") << "2" << false << "05:30 ABC   1234  POA   GRU  ";
        QTest::newRow("empty counts as 1") << "" << true << "ABC   1234  POA   GRU   06:45";
        QTest::newRow("not a number counts as 1") << "X" << true << "ABC   1234  POA   GRU   06:45";
        // In mode 3 the time is left out but its separating blank stays, which makes 24
        // characters: four codes of five and four blanks.
        QTest::newRow("mode 3, Cia: ends in a blank") << "3" << true << "ABC   1234  POA   GRU   ";
        QTest::newRow("mode 3, Hora: begins with a blank") << "3" << false << " ABC   1234  POA   GRU  ";
    }
    void entryText()
    {
        QFETCH(QString, mode);
        QFETCH(bool, byCompany);
        QFETCH(QString, expected);
        const QString text = kiv21100::entryText(abc1234(), mode, byCompany);
        QCOMPARE(text, expected);
        // With codes of up to five characters the text comes to 29: four times five, four blanks
        // and a five-character time.
        QVERIFY(text.size() <= 31);
    }

    void emptyDestinationIsFiveBlanks()
    {
        EntryTextParts p = abc1234();
        p.sgBaseDes.clear();
        // Nine blanks follow "POA": two that fill it, a separator, five for the missing
        // destination and another separator. The time thus starts in the same column as in the
        // other entries.
        QCOMPARE(kiv21100::entryText(p, QStringLiteral("1"), true), QStringLiteral("ABC   1234  POA         06:45"));
    }

    void ajustaBrancoNeverCuts()
    {
        QCOMPARE(Ajusta_Branco(QStringLiteral("AB"), 5), QStringLiteral("AB   "));
        // A text longer than the width comes back whole, so no part of a code is lost, though
        // whatever follows it in a line moves to the right.
        QCOMPARE(Ajusta_Branco(QStringLiteral("ABCDEFG"), 5), QStringLiteral("ABCDEFG"));
        QCOMPARE(Ajusta_Branco(QString(), 3), QStringLiteral("   "));
    }

    void listOrder_data()
    {
        QTest::addColumn<QStringList>("texts"); // in the expected order
        const auto cia = [](const char *voo) {
            EntryTextParts p = abc1234();
            p.nrVoo = QString::fromLatin1(voo);
            return kiv21100::entryText(p, QStringLiteral("1"), true);
        };
        const auto hora = [](const char *time) {
            EntryTextParts p = abc1234();
            p.hrDecolVoo = QString::fromLatin1(time);
            return kiv21100::entryText(p, QStringLiteral("1"), false);
        };
        // Flight numbers are compared as text, character by character: "1" sorts before "9", so
        // 100 precedes 99. A numeric comparison would turn them round.
        QTest::newRow("flight 100 before 99") << QStringList{cia("100"), cia("99")};
        QTest::newRow("06:45, 14:05, 23:59") << QStringList{hora("06:45"), hora("14:05"), hora("23:59")};
        // The third character decides: the filling blank after "AB" sorts before the "C" of "ABC".
        QTest::newRow("shorter airline code first") << QStringList{"AB    1", "ABC   1"};
        // The final digit decides here, because "ab" and "AB" count as equal. A plain comparison
        // by character code would put the capitals first and fail this row.
        QTest::newRow("letter case ignored") << QStringList{"ab    2", "AB    3"};
        // Case matters only as a tie-break, at the first place where the texts differ: "Ab"
        // precedes "aB" because its first letter is the capital.
        QTest::newRow("equal but for case: capitals first") << QStringList{"AB    1", "Ab    1", "aB    1", "ab    1"};
        QTest::newRow("blank, digits, letters") << QStringList{" 1", "09", "1", "A", "b", "C"};
        // An accented letter is not folded into its base letter: "Ábc" comes after "zz", not among
        // the entries with A.
        QTest::newRow("accented after the alphabet") << QStringList{"ZZ    1", "zz    2", "Ábc   1", "ábc   2"};
    }
    void listOrder()
    {
        QFETCH(QStringList, texts);
        TFlightListBox list(QStringLiteral("lstDisp"));
        // Adding from the last text to the first keeps insertion order from passing for sorting.
        // All entries share one key, so only their texts can tell them apart.
        for (int i = texts.size() - 1; i >= 0; --i)
            list.addEntry(new FlightEntry(texts.at(i), std::make_unique<TCiaVooTrecho>(key("0001", "AB", "1", "01"))));
        QStringList order;
        for (int i = 0; i < list.count(); ++i)
            order << list.entry(i)->text();
        QCOMPARE(order, texts);

        // the whole batch placed at once gives the same order
        std::vector<FlightEntry *> batch;
        for (int i = texts.size() - 1; i >= 0; --i)
            batch.push_back(
                new FlightEntry(texts.at(i), std::make_unique<TCiaVooTrecho>(key("0001", "AB", "1", "01"))));
        // The list still holds the entries added one by one; they must be gone afterwards, or the
        // second comparison would find every text twice.
        list.replaceEntries(batch);
        order.clear();
        for (int i = 0; i < list.count(); ++i)
            order << list.entry(i)->text();
        QCOMPARE(order, texts);
    }

    // Entries "A".."F", B and E selected, the focus mark on one; the letters in `gone` are
    // removed: the others keep their order, their selection and the focus mark.
    void removingEntriesKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<int>("focusedBefore");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("selectedLeft");
        QTest::addColumn<int>("focusedAfter");
        QTest::newRow("none") << "" << 3 << "ABCDEF"
                              << "BE" << 3;
        // The focus mark follows its entry, not its index: D stands at 3, and at 2 once C is gone.
        QTest::newRow("one in the middle, focus after it") << "C" << 3 << "ABDEF"
                                                           << "BE" << 2;
        QTest::newRow("runs at both ends") << "ABEF" << 2 << "CD"
                                           << "" << 0;
        QTest::newRow("every other") << "ACE" << 5 << "BDF"
                                     << "B" << 2;
        // When the focused entry itself is removed, the mark goes to the first remaining entry,
        // here A, and not to a neighbour of the gap. With nothing left the index is -1, as the
        // last row shows.
        QTest::newRow("the focused one goes") << "DE" << 3 << "ABCF"
                                              << "B" << 0;
        QTest::newRow("all") << "ABCDEF" << 1 << ""
                             << "" << -1;
    }
    void removingEntriesKeepsTheOthers()
    {
        QFETCH(QString, gone);
        QFETCH(int, focusedBefore);
        QFETCH(QString, left);
        QFETCH(QString, selectedLeft);
        QFETCH(int, focusedAfter);
        TFlightListBox list(QStringLiteral("lstDisp"));
        std::vector<FlightEntry *> batch;
        for (const QChar c : QStringLiteral("ABCDEF"))
            batch.push_back(new FlightEntry(c, std::make_unique<TCiaVooTrecho>(key("0001", "AB", "1", "01"))));
        list.replaceEntries(batch);
        // The batch is already in sorted order, so indexes 0 to 5 are A to F, and 1 and 4 select B
        // and E.
        list.setSelected(1, true);
        list.setSelected(4, true);
        list.setItemIndex(focusedBefore);
        int asked = 0;
        // Each text is a single letter, so `contains` tells whether that letter is among those to
        // remove; an empty `gone` removes nothing. The counter shows whether the list asks about
        // an entry more than once.
        list.removeEntriesIf([&](const FlightEntry &e) {
            ++asked;
            return gone.contains(e.text());
        });
        QCOMPARE(asked, 6); // each entry once
        QString order, selected;
        for (int i = 0; i < list.count(); ++i) {
            order += list.entry(i)->text();
            if (list.isSelected(i))
                selected += list.entry(i)->text();
        }
        QCOMPARE(order, left);
        QCOMPARE(selected, selectedLeft);
        // The count is checked apart from the flags, so a total that still includes removed
        // entries is noticed.
        QCOMPARE(list.selectedCount(), int(selectedLeft.size()));
        QCOMPARE(list.itemIndex(), focusedAfter);
    }

    void keyTextsAreCutNeverFilled()
    {
        // Branch and airline keep their first four characters, the flight number and both times
        // their first five. Shorter texts stay as given: " 01" keeps its leading blank and "6:45"
        // gets no leading zero.
        const TCiaVooTrecho k(QStringLiteral("000123"), QStringLiteral("ABCDE"), QStringLiteral("1234567"),
                              QStringLiteral(" 01"), QStringLiteral("05:30:00"), QStringLiteral("6:45"), {});
        QCOMPARE(k.CDFILIAL, QStringLiteral("0001"));
        QCOMPARE(k.CDCIA, QStringLiteral("ABCD"));
        QCOMPARE(k.NRVOO, QStringLiteral("12345"));
        QCOMPARE(k.CDTRECHO, QStringLiteral(" 01"));
        QCOMPARE(k.HRPRODVOO, QStringLiteral("05:30"));
        QCOMPARE(k.HRDECOLVOO, QStringLiteral("6:45"));
    }

    void sameLeg_data()
    {
        QTest::addColumn<bool>("same");
        QTest::addColumn<QString>("cia2");
        QTest::addColumn<QDateTime>("dt2");
        // Only the date-time differs here, as `key` gives both keys the same time texts; it has no
        // part in the comparison. The airline code must match exactly, including case and trailing
        // blanks.
        QTest::newRow("other take-off date") << true << "AB" << QDateTime(QDate(2004, 3, 6), QTime(23, 0));
        QTest::newRow("other letter case") << false << "ab" << QDateTime(QDate(2004, 3, 5), QTime(6, 45));
        QTest::newRow("trailing blank") << false << "AB " << QDateTime(QDate(2004, 3, 5), QTime(6, 45));
    }
    void sameLeg()
    {
        QFETCH(bool, same);
        QFETCH(QString, cia2);
        QFETCH(QDateTime, dt2);
        QCOMPARE(key("0001", "AB", "123", "01").sameLeg(key("0001", cia2, "123", "01", dt2)), same);
    }

    void flightListTexts()
    {
        const TCiaVooTrecho a = key("0001", "AB", "123", "01");
        const TCiaVooTrecho b = key("0001", "XY", "9", "02", QDateTime(QDate(2004, 12, 31), QTime(23, 59, 7)));
        // Given by its code point, the separator does not depend on the encoding of this source.
        const QString o = QString(QChar(0x00F8));
        QCOMPARE(forecastFlightList({&a}), "AB" + o + "123" + o + "01" + o + "05/03/2004 06:45:00\r\n");
        // Each flight is a line of its own and the last one ends in \r\n too. The time is taken
        // from the key's date-time, seconds included: the second flight shows 23:59:07 although
        // its take-off text is 06:45.
        QCOMPARE(forecastFlightList({&a, &b}), "AB" + o + "123" + o + "01" + o + "05/03/2004 06:45:00\r\n" + "XY" + o
                                                   + "9" + o + "02" + o + "31/12/2004 23:59:07\r\n");
        // This form differs from the forecast list only in the branch put before the airline.
        QCOMPARE(branchFlightList({&b}), "0001" + o + "XY" + o + "9" + o + "02" + o + "31/12/2004 23:59:07\r\n");
        QCOMPARE(forecastFlightList({}), QString());
        QCOMPARE(branchFlightList({}), QString());
        // the separator is the single byte 0xF8 in the suite's code page
        QCOMPARE(forecastFlightList({&a}).toLatin1().at(2), char(0xF8));
    }
};

QTEST_MAIN(TstWorkingData)
#include "tst_workingdata.moc"
