// The record set engine: loading, fields, cursor and state machine, events, change log.
#include "fixture.h"
#include "framework/core/kiverror.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kiv;
using fixture::column;

using Operation = std::function<void(TClientDataSet &)>;
// Lets an Operation travel in a QVariant, which the data columns of eventOrder need.
Q_DECLARE_METATYPE(Operation)

class TstClientDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<TClientDataSet> loaded(int rows = 3)
    {
        // Each test gets its own open set, standing on the first row. The name matters:
        // refusedPacket expects to find it in the error text.
        auto ds = std::make_unique<TClientDataSet>(QStringLiteral("cdsPrev"));
        fixture::declare(*ds);
        ds->SetData(fixture::packet(rows));
        return ds;
    }
    // FieldByName throws on an unknown name, so the result needs no null check. The field belongs
    // to the set and must not outlive it.
    static TField *f(TClientDataSet &ds, const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }

private slots:
    void loadAndReplace()
    {
        auto ds = loaded();
        QVERIFY(ds->Active());
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        QCOMPARE(ds->RecordCount(), 3);
        QCOMPARE(ds->RecNo(), 1);
        QCOMPARE(column(*ds, "CDCLASSE"), QStringList({"F", "C", "Y"}));
        QCOMPARE(f(*ds, "QTSBY")->Value().typeId(), int(QMetaType::Double)); // integer column into a float field
        QCOMPARE(f(*ds, "DTHRPLA")->AsDateTime(), fixture::planDate());

        // Data() gives the data fields only, no calculated and no undeclared packet columns.
        const DataPacket out = ds->Data();
        // Seven fields are declared; without the calculated TOTAL six remain.
        QCOMPARE(out.fields.size(), 6);
        QCOMPARE(out.fieldIndex(QStringLiteral("TOTAL")), -1);
        QCOMPARE(out.fieldIndex(QStringLiteral("EXTRA")), -1);
        // Column names are found in any case. The third row holds 10 * 3 = 30.
        QCOMPARE(out.rows.at(2).at(out.fieldIndex(QStringLiteral("qtpax"))).toDouble(), 30.0);

        // A second packet replaces everything, pending changes included.
        ds->Edit();
        // A pending change and a cursor on the last row are set up so that the next load has
        // something to reset: ChangeCount goes from 1 to 0 and RecNo from 3 to 1.
        f(*ds, "QTPAX")->SetValue(99);
        ds->Post();
        ds->Last();
        QCOMPARE(ds->ChangeCount(), 1);
        DataPacket one = fixture::packet(1);
        one.rows[0][1] = QStringLiteral("J");
        ds->SetData(one);
        QCOMPARE(ds->RecordCount(), 1);
        QCOMPARE(ds->RecNo(), 1);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(f(*ds, "CDCLASSE")->AsString(), QStringLiteral("J"));
    }

    // Each row spoils one column of an otherwise good packet and names the field the error has to
    // mention.
    void refusedPacket_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type"); // FieldType given in the packet; -1 drops the column, -2: see below
        QTest::addColumn<QString>("fieldInMessage");
        QTest::newRow("missing field") << "QTSBY" << -1 << "QTSBY";
        QTest::newRow("text for a float") << "QTPAX" << int(FieldType::String) << "QTPAX";
        QTest::newRow("number for a text") << "SGCLASSE" << int(FieldType::Integer) << "SGCLASSE";
        QTest::newRow("date for a text") << "ORDEM" << int(FieldType::DateTime) << "ORDEM";
        QTest::newRow("boolean for a date") << "DTHRPLA" << int(FieldType::Boolean) << "DTHRPLA";
        QTest::newRow("float beyond whole numbers") << "QTSBY" << -2 << "QTSBY";
    }
    // A load is all or nothing: a packet that does not fit must leave the open set exactly as it
    // was.
    void refusedPacket()
    {
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(QString, fieldInMessage);
        // QTSBY is declared as a float; for the range case the set declares it as an integer.
        auto ds = std::make_unique<TClientDataSet>(QStringLiteral("cdsPrev"));
        fixture::declare(*ds, type == -2 ? FieldType::Integer : FieldType::Float);
        ds->SetData(fixture::packet(3));
        // Off the first row, so that a cursor reset by the failed load would be noticed.
        ds->Next();
        // Attached after the good load, so the log holds only what the refused one fires.
        fixture::EventLog log;
        log.attach(*ds);

        DataPacket bad = fixture::packet(5);
        const int col = bad.fieldIndex(column);
        if (type == -2) {
            bad.fields[col].type = FieldType::Float;
            // The bad value sits in the last of five rows, so four good rows come before it and
            // still none of them may end up in the set. A 32-bit integer ends at 2147483647.
            bad.rows[4][col] = 1e12; // a float column into an integer field, out of its range
        } else if (type < 0) {
            // The column goes from the field list and from every row, so the positions still agree
            // and the missing field is the only thing wrong.
            bad.fields.remove(col);
            for (auto &row : bad.rows)
                row.remove(col);
        } else {
            bad.fields[col].type = FieldType(type);
            // With null values only the declared column type can cause the refusal, not something
            // in the data.
            for (auto &row : bad.rows)
                row[col] = QVariant();
        }
        try {
            ds->SetData(bad);
            QFAIL("packet accepted");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(fieldInMessage), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QLatin1String("cdsPrev")), qPrintable(e.text()));
        }
        // The packet has five rows, so a count of 3 shows the old rows are still there. The empty
        // log further down shows that the packet is checked before BeforeClose would fire.
        QCOMPARE(ds->RecordCount(), 3);
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(f(*ds, "SGCLASSE")->AsString(), QStringLiteral("Exec"));
        QCOMPARE(log.take(), QString()); // not even closed
    }

    void packetFieldsWhenNoneDeclared()
    {
        // A set without declared fields takes the packet's (the server's own sets do).
        TClientDataSet ds(QStringLiteral("cdsAny"));
        ds.SetData(fixture::packet(2));
        // All seven packet columns become fields, EXTRA included, with the packet's own types:
        // QTSBY stays an integer here.
        QCOMPARE(ds.FieldCount(), 7);
        QCOMPARE(f(ds, "EXTRA")->Size(), 3);
        QCOMPARE(f(ds, "QTSBY")->DataType(), FieldType::Integer);
        // Fields taken from a packet go when the set closes, so that another packet can bring
        // others. Declared fields stay, as stateMachine shows by reading one on a closed set.
        ds.Close();
        QCOMPARE(ds.FieldCount(), 0);
        // FindField gives null for an unknown name, where FieldByName throws.
        QVERIFY(!ds.FindField(QStringLiteral("EXTRA")));
    }

    void calculatedFields()
    {
        int calcs = 0;
        auto ds = std::make_unique<TClientDataSet>(QStringLiteral("cdsPrev"));
        fixture::declare(*ds);
        // The fixture's handler is copied before it is replaced, so the counting one can still
        // call it.
        const auto calc = ds->OnCalcFields;
        ds->OnCalcFields = [&](TClientDataSet &s) { ++calcs, calc(s); };
        ds->SetData(fixture::packet(3));
        // One calculation per row on loading, not one per read.
        QCOMPARE(calcs, 3);
        QCOMPARE(column(*ds, "TOTAL"), QStringList({"11", "22", "33"}));

        ds->Edit();
        f(*ds, "QTPAX")->SetValue(100);
        QCOMPARE(f(*ds, "TOTAL")->AsFloat(), 101.0); // follows the edit buffer
        ds->Post();
        QCOMPARE(column(*ds, "TOTAL"), QStringList({"101", "22", "33"}));
        // TOTAL stays out of the change log as well, in the field list and in the row values, so
        // nothing tries to save it.
        QVERIFY(ds->Delta().fields.size() == 6 && ds->Delta().changes.at(0).current.size() == 6);

        // Undoing brings back the loaded 10 and calculates again: 10 + 1 = 11.
        ds->CancelUpdates();
        QCOMPARE(column(*ds, "TOTAL"), QStringList({"11", "22", "33"}));

        // Outside the calc event a calculated field is as read-only as any in browse.
        QVERIFY_THROWS_EXCEPTION(Error, f(*ds, "TOTAL")->SetValue(5));
    }

    // The values pair up with the field names by position. No case expects a hit on row 1, so a
    // successful search always shows as a cursor move.
    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<int>("recNo"); // 0: not found, cursor stays on 1
        QTest::newRow("case ignored") << "SGCLASSE" << QVariantList{"ECON"} << true << 3;
        QTest::newRow("case kept") << "SGCLASSE" << QVariantList{"ECON"} << false << 0;
        QTest::newRow("exact case") << "SGCLASSE" << QVariantList{"Econ"} << false << 3;
        // Field names are found in any case, whatever ignoreCase says; the flag concerns the
        // values, here "c" against "C".
        QTest::newRow("two fields") << "cdclasse;ORDEM" << QVariantList{"c", "2"} << true << 2;
        QTest::newRow("two fields, one differs") << "CDCLASSE;ORDEM" << QVariantList{"C", "3"} << true << 0;
        // The text is converted to the field's type first, so "20" finds 20.0.
        QTest::newRow("number as text") << "QTPAX" << QVariantList{"20"} << true << 2;
        QTest::newRow("number as int") << "QTSBY" << QVariantList{3} << true << 3;
        // The whole value has to match; sharing the beginning "Econ" is not enough.
        QTest::newRow("text longer than the field") << "SGCLASSE" << QVariantList{"Econom"} << true << 0;
        // A value that cannot be converted counts as not found and does not throw.
        QTest::newRow("not a number") << "QTPAX" << QVariantList{"abc"} << true << 0;
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, ignoreCase);
        QFETCH(int, recNo);
        auto ds = loaded();
        QCOMPARE(ds->Locate(fields, values, ignoreCase), recNo > 0);
        QCOMPARE(ds->RecNo(), recNo > 0 ? recNo : 1);
    }

    // One set goes through all the states in turn. Each block starts from the rows and the cursor
    // the block before left, so a step added in the middle changes what the later checks should
    // expect.
    void stateMachine()
    {
        TClientDataSet ds(QStringLiteral("cdsPrev"));
        fixture::declare(ds);
        QCOMPARE(ds.State(), TClientDataSet::dsInactive);
        QVERIFY(f(ds, "QTPAX")->IsNull()); // a closed set reads as null
        QVERIFY_THROWS_EXCEPTION(Error, ds.Edit());

        ds.CreateDataSet();
        QCOMPARE(ds.State(), TClientDataSet::dsBrowse);
        QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
        // Records count from 1; 0 says there is no current record.
        QCOMPARE(ds.RecNo(), 0);
        QVERIFY_THROWS_EXCEPTION(Error, f(ds, "QTPAX")->SetValue(1)); // browse: not editable
        QVERIFY_THROWS_EXCEPTION(Error, ds.Delete());

        ds.Edit(); // on an empty set: insert
        QCOMPARE(ds.State(), TClientDataSet::dsInsert);
        f(ds, "CDCLASSE")->SetValue(QStringLiteral("Y"));
        ds.Append(); // posts the first, starts the second
        QCOMPARE(ds.RecordCount(), 1);
        f(ds, "CDCLASSE")->SetValue(QStringLiteral("F"));
        ds.Post();
        QCOMPARE(column(ds, "CDCLASSE"), QStringList({"Y", "F"}));
        ds.First();
        ds.Insert(); // before the current record
        f(ds, "CDCLASSE")->SetValue(QStringLiteral("J"));
        // The displayed rows include the one being inserted: two posted and one open.
        QCOMPARE(ds.DisplayRowCount(), 3);
        ds.Post();
        QCOMPARE(column(ds, "CDCLASSE"), QStringList({"J", "Y", "F"}));
        // Insert put J in front of Y, the current record, so J is now number 1.
        QCOMPARE(ds.RecNo(), 1);

        ds.SetRecNo(2);
        ds.Edit();
        f(ds, "CDCLASSE")->SetValue(QStringLiteral("W"));
        ds.Cancel();
        QCOMPARE(f(ds, "CDCLASSE")->AsString(), QStringLiteral("Y"));
        QCOMPARE(ds.State(), TClientDataSet::dsBrowse);

        ds.Edit();
        f(ds, "CDCLASSE")->SetValue(QStringLiteral("W"));
        // The posted W stays in second place and the cursor goes on to F, the third record.
        ds.Next(); // moving posts
        QCOMPARE(ds.State(), TClientDataSet::dsBrowse);
        QCOMPARE(column(ds, "CDCLASSE"), QStringList({"J", "W", "F"}));

        // Opens a row in front of F; the cancel has to return to F, not to the row before or to
        // the first.
        ds.Insert();
        ds.Cancel(); // back where it was
        QCOMPARE(ds.RecNo(), 3);
        QCOMPARE(ds.RecordCount(), 3);

        // F is the last record, so the cursor cannot move. Eof turns true on such an attempt and
        // not on arriving at the last row; otherwise the loop below would skip it and count 2.
        ds.Next();
        QVERIFY(ds.Eof());
        ds.First();
        QVERIFY(ds.Bof() && !ds.Eof());
        int visited = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            ++visited;
        QCOMPARE(visited, 3);

        ds.Edit();
        ds.Close(); // drops the edit and the rows
        QCOMPARE(ds.State(), TClientDataSet::dsInactive);
        QCOMPARE(ds.RecordCount(), 0);
    }

    void fieldRules()
    {
        TClientDataSet ds(QStringLiteral("cdsRules"));
        ds.AddField(FieldDef::string("CODE", 4).asRequired());
        ds.AddField(FieldDef::string("FIXED", 4).asReadOnly());
        ds.AddField(fixture::field("SMALL", FieldType::Int16));
        QVERIFY_THROWS_EXCEPTION(Error, ds.FieldByName(QStringLiteral("NOPE")));
        ds.CreateDataSet();
        // Once the set is open its fields are fixed, since the rows are laid out by them.
        QVERIFY_THROWS_EXCEPTION(Error, ds.AddField(fixture::field("LATE", FieldType::String)));

        ds.Append();
        // Text that is too long is shortened silently, seven characters to four, whereas a number
        // out of range throws.
        f(ds, "code")->SetValue(QStringLiteral("ABCDEFG"));
        QCOMPARE(f(ds, "CODE")->AsString(), QStringLiteral("ABCD")); // cut to the size
        QVERIFY_THROWS_EXCEPTION(Error, f(ds, "FIXED")->SetValue(QStringLiteral("x")));
        // The largest Int16 is 32767; the value is refused and does not wrap round.
        QVERIFY_THROWS_EXCEPTION(ConversionError, f(ds, "SMALL")->SetValue(40000));
        f(ds, "SMALL")->SetValue(2.5); // half to even
        QCOMPARE(f(ds, "SMALL")->AsInteger(), 2);
        // A required field is checked on Post and not when it is cleared, so it may be empty in
        // between. After the refusal the row stays open and can be completed.
        f(ds, "CODE")->Clear();
        QVERIFY_THROWS_EXCEPTION(Error, ds.Post()); // required
        QCOMPARE(ds.State(), TClientDataSet::dsInsert);
    }

    // What the operator types against what the field shows afterwards. Dates are read day first.
    void textEntry_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text"); // Text() afterwards; "!" for a conversion error
        QTest::newRow("whole float") << "QTPAX"
                                     << "12"
                                     << "12";
        QTest::newRow("fraction") << "QTPAX"
                                  << "2.5"
                                  << "2.5";
        QTest::newRow("empty number is null") << "QTPAX"
                                              << ""
                                              << "";
        QTest::newRow("not a number") << "QTPAX"
                                      << "12a"
                                      << "!";
        // A time of midnight is left out of the text.
        QTest::newRow("date only") << "DTHRPLA"
                                   << "05/03/2004"
                                   << "05/03/2004";
        // Day and month are padded to two digits and the seconds are added.
        QTest::newRow("date and time") << "DTHRPLA"
                                       << "5/3/2004 06:45"
                                       << "05/03/2004 06:45:00";
        // A day the month does not have is refused and not carried over into March.
        QTest::newRow("not a date") << "DTHRPLA"
                                    << "31/02/2004"
                                    << "!";
        // Spaces and accents survive, and the five characters just fill the field, so nothing is
        // cut.
        QTest::newRow("text kept as typed") << "SGCLASSE"
                                            << " Vôo "
                                            << " Vôo ";
    }
    void textEntry()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        auto ds = loaded();
        TField *fld = ds->FieldByName(field);
        // The loaded text, such as "10" for QTPAX; after a refused entry the field must still show
        // it.
        const QString before = fld->Text();
        ds->Edit();
        if (text == QLatin1String("!")) {
            QVERIFY_THROWS_EXCEPTION(ConversionError, fld->SetText(typed));
            QCOMPARE(fld->Text(), before); // nothing stored
        } else {
            fld->SetText(typed);
            QCOMPARE(fld->Text(), text);
            // An empty entry stores null, not zero.
            QCOMPARE(fld->IsNull(), text.isEmpty());
        }
    }

    void onSetTextAndOnChange()
    {
        auto ds = loaded();
        QStringList seen;
        TField *pax = f(*ds, "QTPAX");
        // With OnSetText set, storing the value is the handler's job. The leading zero lets an
        // empty text become 0; "2.5" becomes "02.5", and nearbyint rounds the half to the even 2.
        pax->OnSetText = [&](TField &fld, const QString &t) {
            seen << QStringLiteral("set:") + t;
            fld.SetValue(std::nearbyint(QString(QLatin1Char('0') + t).toDouble()));
        };
        // Runs after the value is stored, so Text() already gives the new one. It may write other
        // fields of the same row; ORDEM has no handler of its own, so this does not go round in
        // circles.
        pax->OnChange = [&](TField &fld) {
            seen << QStringLiteral("change:") + fld.Text();
            fld.DataSet().FieldByName(QStringLiteral("ORDEM"))->SetValue(QStringLiteral("3"));
        };
        ds->Edit();
        pax->SetText(QStringLiteral("2.5"));
        // The typed text comes first, then a single change with the rounded value.
        QCOMPARE(seen, QStringList({"set:2.5", "change:2"}));
        QCOMPARE(f(*ds, "ORDEM")->AsString(), QStringLiteral("3"));
        pax->SetAsString(QStringLiteral("7")); // no OnSetText
        QCOMPARE(seen.last(), QStringLiteral("change:7"));
    }

    // Every operation starts on a fresh set of three rows, in browse on the first. The expected
    // text is the complete list of events, so an extra one fails as much as a missing one.
    void eventOrder_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("events");
        // A reload counts as a close and an open. AfterScroll follows only when there is a row to
        // stand on, as the two empty cases below show.
        QTest::newRow("load into an open set") << Operation([](TClientDataSet &ds) { ds.SetData(fixture::packet(2)); })
                                               << "BeforeClose AfterClose BeforeOpen AfterOpen AfterScroll";
        QTest::newRow("load no rows") << Operation([](TClientDataSet &ds) { ds.SetData(fixture::packet(0)); })
                                      << "BeforeClose AfterClose BeforeOpen AfterOpen";
        QTest::newRow("create empty") << Operation([](TClientDataSet &ds) { ds.CreateDataSet(); })
                                      << "BeforeClose AfterClose BeforeOpen AfterOpen";
        QTest::newRow("next") << Operation([](TClientDataSet &ds) { ds.Next(); }) << "BeforeScroll AfterScroll";
        QTest::newRow("first on the first") << Operation([](TClientDataSet &ds) { ds.First(); }) << "";
        // The jump from row 1 to row 3 is one move; the rows passed over fire nothing.
        QTest::newRow("locate") << Operation([](TClientDataSet &ds) { ds.Locate(QStringLiteral("CDCLASSE"), {"Y"}); })
                                << "BeforeScroll AfterScroll";
        QTest::newRow("edit and post") << Operation([](TClientDataSet &ds) {
            ds.Edit();
            ds.FieldByName(QStringLiteral("QTPAX"))->SetValue(1);
            ds.Post();
        }) << "BeforeEdit AfterEdit BeforePost AfterPost";
        QTest::newRow("edit and cancel") << Operation([](TClientDataSet &ds) {
            ds.Edit();
            ds.Cancel();
        }) << "BeforeEdit AfterEdit BeforeCancel AfterCancel";
        // The edit is posted before the move begins, which lets a BeforePost handler stop the
        // move.
        QTest::newRow("move while editing") << Operation([](TClientDataSet &ds) {
            ds.Edit();
            ds.Last();
        }) << "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll";
        // BeforeInsert comes before anything else, so a refusal there finds the set untouched.
        // OnNewRecord runs between the two scroll events, when the new row already exists.
        QTest::newRow("append and post") << Operation([](TClientDataSet &ds) {
            ds.Append();
            ds.Post();
        }) << "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost";
        // Deleting also scrolls, because another record becomes the current one.
        QTest::newRow("delete") << Operation([](TClientDataSet &ds) { ds.Delete(); })
                                << "BeforeDelete BeforeScroll AfterDelete AfterScroll";
        QTest::newRow("close") << Operation([](TClientDataSet &ds) { ds.Close(); }) << "BeforeClose AfterClose";
        QTest::newRow("post in browse") << Operation([](TClientDataSet &ds) { ds.Post(); }) << "";
    }
    void eventOrder()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, events);
        auto ds = loaded();
        // Attached after loading, so the events of the first load are not in the list.
        fixture::EventLog log;
        log.attach(*ds);
        operation(*ds);
        QCOMPARE(log.take(), events);
    }

    void abortingBeforePostKeepsEdit()
    {
        auto ds = loaded();
        fixture::EventLog log;
        log.attach(*ds);
        // Replaces the recorder's own handler, so it has to log the event itself.
        ds->BeforePost = [&](TClientDataSet &) {
            log.names << QStringLiteral("BeforePost");
            throw Abort();
        };
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(55);
        QVERIFY_THROWS_EXCEPTION(Abort, ds->Post());
        QCOMPARE(ds->State(), TClientDataSet::dsEdit);
        QCOMPARE(f(*ds, "QTPAX")->AsFloat(), 55.0);  // the typed value is still there
        QVERIFY_THROWS_EXCEPTION(Abort, ds->Next()); // and a move is refused with it
        QCOMPARE(ds->RecNo(), 1);
        QCOMPARE(ds->ChangeCount(), 0);
        // BeforePost appears twice, once for Post and once for Next. There is no AfterPost, and no
        // BeforeScroll either, as the move stops at the refused post.
        QCOMPARE(log.take(), QStringLiteral("BeforeEdit AfterEdit BeforePost BeforePost"));

        // A handler that cancels the edit itself before refusing leaves the old values.
        ds->BeforePost = [](TClientDataSet &s) {
            s.Cancel();
            throw Abort();
        };
        // The caller still gets the Abort although the handler has already ended the edit.
        QVERIFY_THROWS_EXCEPTION(Abort, ds->Post());
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        QCOMPARE(f(*ds, "QTPAX")->AsFloat(), 10.0);
        QCOMPARE(ds->ChangeCount(), 0);
    }

    // The two refusals come at different points: BeforeInsert before the row exists, OnNewRecord
    // when it has been started and has to be taken out again.
    void refusedInsert_data()
    {
        QTest::addColumn<bool>("inOnNewRecord");
        QTest::newRow("BeforeInsert refuses") << false;
        QTest::newRow("OnNewRecord refuses") << true;
    }
    void refusedInsert()
    {
        QFETCH(bool, inOnNewRecord);
        auto ds = loaded();
        // On the second row, so that both a jump to the end by Append and a reset to the first
        // would be noticed.
        ds->Next();
        fixture::EventLog log;
        log.attach(*ds);
        auto refuse = [&](TClientDataSet &) {
            log.names << QStringLiteral("refused");
            throw Abort();
        };
        if (inOnNewRecord)
            ds->OnNewRecord = refuse;
        else
            ds->BeforeInsert = refuse;
        // The views listen to this signal; they must not hear of a row that in the end was not
        // inserted.
        QSignalSpy rows(ds.get(), &TClientDataSet::rowsChanged);
        QVERIFY_THROWS_EXCEPTION(Abort, ds->Append());
        QVERIFY_THROWS_EXCEPTION(Abort, ds->Insert());
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        QCOMPARE(ds->DisplayRowCount(), 3);
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(rows.count(), 0);
        QVERIFY(!log.names.contains(QStringLiteral("AfterInsert")));
    }

    // The change log holds the net result for each row, not the steps that led to it.
    void deltaContent()
    {
        auto ds = loaded();
        // Row 1 edited twice: one change, original as loaded.
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(11);
        ds->Post();
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(12);
        ds->Post();
        // Row 2 edited and changed back: no change.
        ds->Next();
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(21);
        ds->Post();
        ds->Edit();
        // 20 became 21 and is 20 again: equal to the loaded value, so the row drops out of the
        // log.
        f(*ds, "QTPAX")->SetValue(20);
        ds->Post();
        // Row 3 edited, then deleted: a delete of the loaded values.
        ds->Last();
        ds->Edit();
        f(*ds, "SGCLASSE")->SetValue(QStringLiteral("Eco"));
        ds->Post();
        // Only the delete remains. Its original is the loaded "Econ" and not the "Eco" posted just
        // before, because the stored row still has the loaded value.
        ds->Delete();
        // One insert kept, one inserted and deleted again.
        ds->Append();
        f(*ds, "CDCLASSE")->SetValue(QStringLiteral("J"));
        ds->Post();
        ds->Append();
        f(*ds, "CDCLASSE")->SetValue(QStringLiteral("Z"));
        ds->Post();
        // The row just posted is the current one, so Z goes. The server has not heard of it, and
        // insert and delete cancel out.
        ds->Delete();

        // The change to row 1, the delete of row 3 and the insert of J; row 2 and Z left nothing.
        QCOMPARE(ds->ChangeCount(), 3);
        const DeltaPacket d = ds->Delta();
        QCOMPARE(d.fields.size(), 6);
        const int pax = d.fieldIndex(QStringLiteral("QTPAX"));
        const int cls = d.fieldIndex(QStringLiteral("CDCLASSE"));
        const int sg = d.fieldIndex(QStringLiteral("SGCLASSE"));
        QCOMPARE(d.changes.size(), 3);
        QCOMPARE(d.changes[0].kind, DeltaChange::Modify);
        QCOMPARE(d.changes[0].original.at(pax).toDouble(), 10.0);
        QCOMPARE(d.changes[0].current.at(pax).toDouble(), 12.0);
        // A change carries the whole row, including the fields that were not touched.
        QCOMPARE(d.changes[0].current.at(cls).toString(), QStringLiteral("F"));
        QCOMPARE(d.changes[1].kind, DeltaChange::Delete);
        QCOMPARE(d.changes[1].original.at(sg).toString(), QStringLiteral("Econ"));
        QVERIFY(d.changes[1].current.isEmpty());
        QCOMPARE(d.changes[2].kind, DeltaChange::Insert);
        QCOMPARE(d.changes[2].current.at(cls).toString(), QStringLiteral("J"));
        // A field left unset in a new row is sent as null, not as 0.
        QVERIFY(d.changes[2].current.at(pax).isNull());
    }

    void mergeChangeLog()
    {
        auto ds = loaded();
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(15);
        ds->Post();
        ds->Last();
        ds->Delete();
        // Accepts the changes as they stand: the log is emptied but the rows keep their new
        // values, and the deleted one stays away.
        ds->MergeChangeLog();
        QCOMPARE(ds->ChangeCount(), 0);
        QVERIFY(ds->Delta().changes.isEmpty());
        QCOMPARE(column(*ds, "QTPAX"), QStringList({"15", "20"}));

        // The merged values are the new originals, and undo goes back to them only.
        ds->First();
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(16);
        ds->Post();
        // Position 3 is QTPAX, after ORDEM, CDCLASSE and SGCLASSE. The original is the merged 15,
        // no longer the loaded 10.
        QCOMPARE(ds->Delta().changes.at(0).original.at(3).toDouble(), 15.0);
        ds->CancelUpdates();
        QCOMPARE(column(*ds, "QTPAX"), QStringList({"15", "20"}));

        // A merge with a row still in edit posts it first.
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(17);
        ds->MergeChangeLog();
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(f(*ds, "QTPAX")->AsFloat(), 17.0);
    }

    void cancelUpdatesRestoresRows()
    {
        auto ds = loaded();
        ds->Edit();
        f(*ds, "SGCLASSE")->SetValue(QStringLiteral("Prim"));
        ds->Post();
        ds->Next();
        // The cursor passes to Y, so the Insert that follows puts J between F and Y, where C used
        // to be.
        ds->Delete(); // the middle row
        ds->Insert();
        f(*ds, "CDCLASSE")->SetValue(QStringLiteral("J"));
        ds->Post();
        ds->Append();
        // K is left unposted on purpose. It is already in the column because that lists the
        // displayed rows.
        f(*ds, "CDCLASSE")->SetValue(QStringLiteral("K"));
        QCOMPARE(column(*ds, "CDCLASSE"), QStringList({"F", "J", "Y", "K"}));

        ds->CancelUpdates(); // the unposted insert goes too
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        // C is back in its old place between F and Y and not at the end; the two inserted rows are
        // gone.
        QCOMPARE(column(*ds, "CDCLASSE"), QStringList({"F", "C", "Y"}));
        QCOMPARE(column(*ds, "SGCLASSE"), QStringList({"First", "Exec", "Econ"}));
        QCOMPARE(ds->ChangeCount(), 0);
        QVERIFY(ds->Delta().changes.isEmpty());
    }

    void dataSourceFollowsTheSet()
    {
        auto ds = loaded();
        TDataSource dts(QStringLiteral("dtsPrev"), ds.get());
        QStringList states;
        int dataChanges = 0;
        // The states are recorded as numbers; in this test 0 is inactive, 1 browse and 2 edit.
        dts.OnStateChange = [&](TDataSource &s) { states << QString::number(int(s.State())); };
        dts.OnDataChange = [&](TDataSource &) { ++dataChanges; };
        QCOMPARE(dts.State(), TClientDataSet::dsBrowse);

        ds->Edit();
        f(*ds, "QTPAX")->SetValue(1);
        ds->Post();
        QCOMPARE(states, QStringList({"2", "1"}));
        // Only a lower bound, so the number of notices during one edit is left open; a move,
        // below, has to give exactly one.
        QVERIFY(dataChanges >= 1);

        dataChanges = 0;
        ds->Next();
        QCOMPARE(dataChanges, 1);

        // A disabled link reports inactive whatever the set does, and passes on neither moves nor
        // edits.
        dts.SetEnabled(false);
        QCOMPARE(dts.State(), TClientDataSet::dsInactive);
        dataChanges = 0;
        ds->Next();
        ds->Edit();
        QCOMPARE(dataChanges, 0);
        QCOMPARE(states.last(), QStringLiteral("0"));
        dts.SetEnabled(true);
        // Enabling reports the state the set has reached meanwhile: the edit begun while the link
        // was off.
        QCOMPARE(states.last(), QStringLiteral("2")); // the set's own state again

        // Controls disabled: nothing reaches the link until they are enabled again, then once.
        ds->Cancel();
        // Cleared after the cancel, whose own return to browse would otherwise be in the list.
        states.clear();
        ds->DisableControls();
        ds->Edit();
        f(*ds, "QTPAX")->SetValue(2);
        ds->Post();
        ds->First();
        QVERIFY(states.isEmpty());
        // Created while the controls are still disabled, so it counts what enabling sends: one
        // notice for the edit, the post and the move together.
        QSignalSpy current(ds.get(), &TClientDataSet::currentChanged);
        ds->EnableControls();
        // Only the states before and after are compared, so an edit that began and ended in
        // between is not reported.
        QVERIFY(states.isEmpty()); // browse before, browse after
        QCOMPARE(current.count(), 1);
    }
};

// Nothing here needs a window, so the test runs on a plain core application without a display.
QTEST_GUILESS_MAIN(TstClientDataSet)
#include "tst_clientdataset.moc"
