// Data and delta packets on the wire: JSON shapes, value types, moments, refusal of bad shapes,
// and the same packets loaded straight into a record set.
#include "fixture.h"
#include "framework/core/kiverror.h"
#include "framework/protocol/jsonrpc.h"
#include "framework/protocol/wiredatetime.h"
#include "framework/recordset/recordset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <cmath>

using namespace kiv;

// Checks that packets survive a trip through JSON text and that malformed ones raise Error,
// whether decoded first or loaded into a record set straight from the wire. Qt Test runs each
// private slot as a test, and a slot whose name ends in _data fills the table for the slot of the
// same name without that ending. The tests share no state: packets are built afresh by the static
// helpers, and record sets are local to a test. Most checks pit two paths against each other, such
// as fromJson against fromWire, or the answer reader against Qt's own JSON parser, and then
// against fixed values where both could be wrong alike.
class TstDataPacket : public QObject {
    Q_OBJECT

    static DataPacket allTypes()
    {
        // One row has a value in each column and one is null throughout. Tests address these
        // columns by position (2 is the Int16, 5 the moment), so a new field belongs at the end,
        // and the field count of 6 in dataPacketRoundTrip has to follow.
        DataPacket p;
        p.fields = {
            {QStringLiteral("DSVOO"), FieldType::String, 30},   {QStringLiteral("QTPAX"), FieldType::Float, 0},
            {QStringLiteral("QTSBY"), FieldType::Int16, 0},     {QStringLiteral("NRSEQ"), FieldType::Integer, 0},
            {QStringLiteral("IDATIVO"), FieldType::Boolean, 0}, {QStringLiteral("DTDECOLVOO"), FieldType::DateTime, 0}};
        p.rows.append(
            {QStringLiteral("Vôo Geração ø"), 12.5, 3, 100000, true, QDateTime(QDate(2004, 3, 5), QTime(6, 45))});
        p.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        return p;
    }
    // Goes through compact text and back, so a test reads what a receiver would parse and not the
    // JSON values still in memory.
    static QJsonValue reparsed(const QJsonObject &o)
    {
        return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
    }

    // Data packets every reader refuses (rows of the "json" and "delta" columns).
    static void addBadDataPackets()
    {
        // The trailing false fills the "delta" column. Both tables that call this helper must
        // therefore declare "json" and "delta", in that order, before the call.
        QTest::newRow("not an object") << QByteArray("[1,2]") << false;
        QTest::newRow("fields missing") << QByteArray(R"({"rows":[]})") << false;
        QTest::newRow("unknown type") << QByteArray(R"({"fields":[{"name":"A","type":"money"}],"rows":[]})") << false;
        QTest::newRow("field without name") << QByteArray(R"({"fields":[{"type":"string"}],"rows":[]})") << false;
        // Two fields are declared but the row holds one value; a short row is refused, not padded
        // with nulls.
        QTest::newRow("row too short") << QByteArray(
            R"({"fields":[{"name":"A","type":"string"},{"name":"B","type":"float"}],"rows":[["x"]]})")
                                       << false;
        // The text "12" would convert to a number, yet the JSON type has to match the field type.
        QTest::newRow("text in a float") << QByteArray(R"({"fields":[{"name":"A","type":"float"}],"rows":[["12"]]})")
                                         << false;
        QTest::newRow("fraction in an integer")
            << QByteArray(R"({"fields":[{"name":"A","type":"integer"}],"rows":[[1.5]]})") << false;
        // 40000 is a whole number but lies above 32767, the largest 16-bit signed value.
        QTest::newRow("int16 out of range")
            << QByteArray(R"({"fields":[{"name":"A","type":"int16"}],"rows":[[40000]]})") << false;
        QTest::newRow("number in a text")
            << QByteArray(R"({"fields":[{"name":"A","type":"string"}],"rows":[[5]]})") << false;
        QTest::newRow("bad date") << QByteArray(
            R"({"fields":[{"name":"A","type":"datetime"}],"rows":[["05/03/2004"]]})")
                                  << false;
    }

private slots:
    void dataPacketRoundTrip()
    {
        const DataPacket p = allTypes();
        const QJsonObject json = p.toJson();
        // The documented shape.
        const QJsonArray fields = json.value(QLatin1String("fields")).toArray();
        QCOMPARE(fields.at(0).toObject().value(QLatin1String("type")).toString(), QStringLiteral("string"));
        QCOMPARE(fields.at(0).toObject().value(QLatin1String("size")).toInt(), 30);
        QCOMPARE(fields.at(2).toObject().value(QLatin1String("type")).toString(), QStringLiteral("int16"));
        const QJsonArray row = json.value(QLatin1String("rows")).toArray().at(0).toArray();
        // A moment travels as ISO text to the second, with neither a zone nor a fraction.
        QCOMPARE(row.at(5).toString(), QStringLiteral("2004-03-05T06:45:00"));
        // An invalid QVariant, the null of a record, becomes a JSON null and keeps its place in
        // the row.
        QVERIFY(json.value(QLatin1String("rows")).toArray().at(1).toArray().at(0).isNull());

        const DataPacket back = DataPacket::fromJson(reparsed(json));
        QCOMPARE(back.fields.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(back.fields[i].name, p.fields[i].name);
            QCOMPARE(back.fields[i].type, p.fields[i].type);
            QCOMPARE(back.fields[i].size, p.fields[i].size);
        }
        QCOMPARE(back.rows, p.rows);
        QCOMPARE(back.rows[0][0].toString(), QStringLiteral("Vôo Geração ø"));
        // Variants of different numeric types can compare equal, so the row comparison above would
        // not notice a 3 that came back as a double. The stored type is checked separately: an
        // Int16 field holds an int.
        QCOMPARE(back.rows[0][2].typeId(), int(QMetaType::Int));
        // QDateTime equality compares instants, so the time spec needs its own check.
        QCOMPARE(back.rows[0][5].toDateTime().timeSpec(), Qt::LocalTime);
        // The lookup ignores case: the lower-case name finds DTDECOLVOO at position 5.
        QCOMPARE(back.fieldIndex(QStringLiteral("dtdecolvoo")), 5);
    }

    void deltaRoundTrip()
    {
        DeltaPacket d;
        d.fields = allTypes().fields;
        const QVector<QVariant> a = allTypes().rows[0];
        QVector<QVariant> b = a;
        b[0] = QStringLiteral("Classe Econômica");
        // Each kind carries the sides it needs: Modify has original and current, Delete only the
        // original, Insert only the current. Here b differs from a in column 0 alone.
        d.changes = {{DeltaChange::Modify, a, b}, {DeltaChange::Delete, a, {}}, {DeltaChange::Insert, {}, b}};
        const QJsonObject json = d.toJson();
        const QJsonArray changes = json.value(QLatin1String("changes")).toArray();
        QCOMPARE(changes.at(0).toObject().value(QLatin1String("kind")).toString(), QStringLiteral("modify"));
        // The side a change lacks is left out as a key, not written as null or as an empty array.
        QVERIFY(!changes.at(1).toObject().contains(QLatin1String("current")));
        QVERIFY(!changes.at(2).toObject().contains(QLatin1String("original")));

        const DeltaPacket back = DeltaPacket::fromJson(reparsed(json));
        QCOMPARE(back.changes.size(), 3);
        QCOMPARE(back.changes[0].kind, DeltaChange::Modify);
        QCOMPARE(back.changes[0].original, a);
        QCOMPARE(back.changes[0].current[0].toString(), QStringLiteral("Classe Econômica"));
        QCOMPARE(back.changes[1].kind, DeltaChange::Delete);
        QCOMPARE(back.changes[2].kind, DeltaChange::Insert);
        QCOMPARE(back.changes[2].current, b);
    }

    void badShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("delta");
        addBadDataPackets();
        // The kinds on the wire are words such as "modify"; "update" is not one of them and is
        // refused even though the row itself fits the field.
        QTest::newRow("unknown change") << QByteArray(
            R"({"fields":[{"name":"A","type":"string"}],"changes":[{"kind":"update","current":["x"]}]})")
                                        << true;
        // A modify needs both sides, so a current row alone is refused.
        QTest::newRow("modify without original")
            << QByteArray(R"({"fields":[{"name":"A","type":"string"}],"changes":[{"kind":"modify","current":["x"]}]})")
            << true;
    }
    void badShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, delta);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // object() on a document that holds an array gives an empty object. Without this choice
        // the "[1,2]" row would test an object with no fields instead of an array.
        const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        if (delta)
            QVERIFY_THROWS_EXCEPTION(Error, DeltaPacket::fromJson(v));
        else
            QVERIFY_THROWS_EXCEPTION(Error, DataPacket::fromJson(v));
    }

    // Loaded straight from the wire, a set holds what the two steps (decode, then load) give,
    // and refuses what they refuse, keeping its content.
    void straightLoadMatchesDecoded()
    {
        // The added row brings the lowest Int16 value, -32768, a negative integer, false and a
        // float with no fraction, which JSON does not tell apart from an integer. With the two
        // rows of allTypes the set must count 3 records.
        DataPacket p = allTypes();
        p.rows.append(
            {QStringLiteral("Econ"), 3.0, -32768, -7, false, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))});
        const QJsonValue wire = reparsed(p.toJson());
        TClientDataSet decoded(QStringLiteral("cdsDecoded"));
        decoded.SetData(DataPacket::fromJson(wire));
        TClientDataSet straight(QStringLiteral("cdsStraight"));
        straight.SetData(DataPacket::fromWire(wire));
        QCOMPARE(straight.RecordCount(), 3);
        QCOMPARE(straight.Data().rows, decoded.Data().rows);
        // Comparing the two sets with each other would pass if both were wrong in the same way, so
        // the rows are also held against the source packet.
        QCOMPARE(straight.Data().rows, p.rows);
        // A packet made by fromWire must also be able to write itself out again, with the same
        // JSON as the packet it came from.
        QCOMPARE(DataPacket::fromWire(wire).toJson(), p.toJson());

        // Declared fields in another order and case, an extra column, whole numbers into float
        // and small-integer fields.
        for (FieldType sbyType : {FieldType::Float, FieldType::Int16}) {
            // Both sets are declared alike and fed the same JSON value, so a difference in their
            // rows can come only from fromJson against fromWire.
            const QJsonValue classes = reparsed(fixture::packet(5).toJson());
            TClientDataSet twoSteps(QStringLiteral("cdsTwoSteps"));
            fixture::declare(twoSteps, sbyType);
            twoSteps.SetData(DataPacket::fromJson(classes));
            TClientDataSet direct(QStringLiteral("cdsDirect"));
            fixture::declare(direct, sbyType);
            direct.SetData(DataPacket::fromWire(classes));
            QCOMPARE(direct.Data().rows, twoSteps.Data().rows);
            QCOMPARE(fixture::column(direct, "TOTAL"), fixture::column(twoSteps, "TOTAL"));
            // Fixed values for one column, in record order, so that two sets that are both empty
            // or both shuffled do not pass as equal.
            QCOMPARE(fixture::column(direct, "CDCLASSE"), (QStringList{"F", "C", "Y", "F", "C"}));
        }
    }

    void straightLoadRefuses_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Not read by the test below, but addBadDataPackets streams two values per row and needs
        // this column.
        QTest::addColumn<bool>("delta");
        addBadDataPackets();
    }
    void straightLoadRefuses()
    {
        QFETCH(QByteArray, json);
        TClientDataSet ds(QStringLiteral("cdsKept"));
        // The set is filled first so that a refused load has content it could lose.
        ds.SetData(allTypes());
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        // The whole expression is under test: the Error may come from fromWire or only later from
        // SetData, and either counts as a refusal.
        QVERIFY_THROWS_EXCEPTION(Error, ds.SetData(DataPacket::fromWire(v)));
        QCOMPARE(ds.Data().rows, allTypes().rows);
    }

    void wireMoments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment");
        // An invalid QDateTime in the "moment" column means that the text must be refused.
        const QDateTime plan(QDate(2004, 3, 5), QTime(6, 45));
        QTest::newRow("to the second") << "2004-03-05T06:45:00" << plan;
        // The quarter second is cut off, so the result equals the plain 06:45:00.
        QTest::newRow("fraction dropped") << "2004-03-05T06:45:00.250" << plan;
        QTest::newRow("last second of a year")
            << "2026-12-31T23:59:59" << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
        QTest::newRow("date alone") << "2004-03-05" << QDateTime();
        QTest::newRow("space for T") << "2004-03-05 06:45:00" << QDateTime();
        QTest::newRow("no seconds") << "2004-03-05T06:45" << QDateTime();
        // 2004 is a leap year, but February still ends on the 29th; the day is checked against the
        // month and not just against 31.
        QTest::newRow("day 30 of February") << "2004-02-30T00:00:00" << QDateTime();
        QTest::newRow("hour 24") << "2004-03-05T24:00:00" << QDateTime();
        // The second character is a capital letter O, not a zero.
        QTest::newRow("letter in the year") << "2O04-03-05T06:45:00" << QDateTime();
        QTest::newRow("zone") << "2004-03-05T06:45:00Z" << QDateTime();
        QTest::newRow("workstation form") << "05/03/2004 06:45:00" << QDateTime();
    }
    void wireMoments()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        // Two invalid QDateTime values compare equal, so this line covers the refused texts as
        // well. dateTimeFromText reports a refusal by an invalid result and does not throw.
        QCOMPARE(wire::dateTimeFromText(text), moment);
        if (moment.isValid())
            QCOMPARE(wire::dateTimeFromText(wire::dateTimeText(moment)), moment);
        // Packets and call arguments read moments alike (an argument may also be a date alone).
        const QByteArray packet =
            QByteArray("{\"fields\":[{\"name\":\"A\",\"type\":\"datetime\"}],\"rows\":[[\"") + text.toUtf8() + "\"]]}";
        const QJsonObject o = QJsonDocument::fromJson(packet).object();
        if (moment.isValid()) {
            QCOMPARE(DataPacket::fromJson(o).rows[0][0].toDateTime(), moment);
            QCOMPARE(rpc::dateTimeFromWire(text), moment);
        } else {
            // In a packet the same bad text raises Error, so it cannot slip into the rows as a
            // null.
            QVERIFY_THROWS_EXCEPTION(Error, DataPacket::fromJson(o));
        }
    }

    // Date columns: "yyyy-MM-dd" on the wire, a QDate in the set, shown as "dd/MM/yyyy".
    void dateColumns()
    {
        const QByteArray wire = R"({"fields":[{"name":"DTINIVIG","type":"date"}],"rows":[["2004-01-31"],[null]]})";
        const DataPacket p = DataPacket::fromJson(QJsonDocument::fromJson(wire).object());
        QCOMPARE(p.fields[0].type, FieldType::Date);
        QCOMPARE(p.rows[0][0], QVariant(QDate(2004, 1, 31)));
        // The comparison is byte for byte. It works because QJsonObject writes its keys in sorted
        // order, which the text above follows, and because no size is written for this column.
        QCOMPARE(QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact), wire);
        // A date column takes a date alone; even a moment at midnight is refused.
        QVERIFY_THROWS_EXCEPTION(
            Error,
            DataPacket::fromJson(
                QJsonDocument::fromJson(R"({"fields":[{"name":"D","type":"date"}],"rows":[["2004-01-31T00:00:00"]]})")
                    .object()));

        TClientDataSet ds(QStringLiteral("cdsVigencia"));
        ds.AddField(FieldDef::date("DTINIVIG"));
        ds.SetData(DataPacket::fromWire(QJsonDocument::fromJson(wire).object()));
        TField *f = ds.FieldByName(QStringLiteral("DTINIVIG"));
        QCOMPARE(f->Value(), QVariant(QDate(2004, 1, 31)));
        QCOMPARE(f->Text(), QStringLiteral("31/01/2004"));
        // Read as a moment, a date stands at midnight of its day.
        QCOMPARE(f->AsDateTime(), QDateTime(QDate(2004, 1, 31), QTime(0, 0)));
        QVERIFY_THROWS_EXCEPTION(ConversionError, f->AsFloat());
        ds.Edit();
        // Typed text is read day first, so 05/03/2004 is 5 March.
        f->SetText(QStringLiteral("05/03/2004"));
        QCOMPARE(f->Value(), QVariant(QDate(2004, 3, 5)));
        f->SetValue(QDateTime(QDate(2004, 3, 6), QTime(6, 45)));
        QCOMPARE(f->Value(), QVariant(QDate(2004, 3, 6))); // the time of day dropped
        // Both refused assignments leave the field as it was: the delta checked after Post still
        // holds 6 March, the last value accepted.
        QVERIFY_THROWS_EXCEPTION(ConversionError, f->SetText(QStringLiteral("31/02/2004")));
        QVERIFY_THROWS_EXCEPTION(ConversionError, f->SetValue(12.0));
        ds.Post();
        QCOMPARE(ds.Delta().changes.at(0).current.at(0), QVariant(QDate(2004, 3, 6)));
    }

    // Answers read with their rows left as text give what Qt's parser gives for the whole
    // answer: the same rows, the same refusals. Rows in the plain form stay text; others, and
    // answers whose path to the rows is not plain, go through Qt's parser as a whole.
    void answerRowsReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // True when the reader is expected to find the rows in the plain form and leave them as
        // text. It counts only for answers that are valid JSON and carry no error.
        QTest::addColumn<bool>("plain");
        // Five columns, so a well-formed row below needs five values in the order string, float,
        // integer, boolean, datetime.
        const QByteArray fields = "[{\"name\":\"S\",\"type\":\"string\"},{\"name\":\"F\",\"type\":\"float\"},"
                                  "{\"name\":\"I\",\"type\":\"integer\"},{\"name\":\"B\",\"type\":\"boolean\"},"
                                  "{\"name\":\"D\",\"type\":\"datetime\"}]";
        // The "params" member comes after the rows, so the reader has to find the exact end of the
        // rows to read on correctly.
        const auto answer = [&](const QByteArray &rows) {
            return "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"data\":{\"fields\":" + fields + ",\"rows\":" + rows
                   + "},\"params\":[\"x\"]}}";
        };
        const auto rows = [&](const char *name, const QByteArray &r, bool plain) {
            QTest::newRow(name) << answer(r) << plain;
        };
        rows("empty", "[]", true);
        rows("plain values", "[[\"AB\",2.5,3,true,\"2004-03-05T06:45:00\"],[null,null,null,null,null]]", true);
        rows("spaces between", " [ [ \"AB\" , -0.5 , -7 , false , null ] ,\n\t[\"\",0,0,true,null] ] ", true);
        rows("escapes", "[[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e7\\u4E2D\",1,1,true,null]]", true);
        rows("accents and wide characters", "[[\"Vôo Geração ø 中\",1,1,true,null]]", true);
        // Minus zero equals zero in an ordinary comparison; the sign check at the end of the test
        // is what gives this row its meaning.
        rows("minus zero", "[[\"\",-0,-0,true,null],[\"\",-0.0,0,true,null]]", true);
        // Fifteen digits on each side of the point still count as plain. The row with sixteen
        // digits before the point does not, and goes through Qt's parser.
        rows("fifteen digits", "[[\"\",123456789012345.123456789012345,999999999,true,null]]", true);
        // 2.0 has no fractional part, so an integer field takes it, while the 3.5 further down is
        // refused.
        rows("integral fraction in an integer", "[[\"\",1,2.0,true,null]]", true);
        rows("exponent", "[[\"\",1e3,1,true,null]]", false);
        rows("sixteen digits", "[[\"\",1234567890123456,1,true,null]]", false);
        rows("surrogate pair", "[[\"\\ud83d\\ude00\",1,1,true,null]]", false);
        // The four bytes are the UTF-8 form of the same character that the surrogate pair above
        // spells with escapes.
        rows("character beyond the plane", "[[\"\xF0\x9F\x98\x80\",1,1,true,null]]", false);
        rows("noncharacter", "[[\"\\uffff\",1,1,true,null]]", false);
        rows("nul escape", "[[\"\\u0000\",1,1,true,null]]", false);
        rows("raw tab in a text", "[[\"a\tb\",1,1,true,null]]", false);
        rows("a row that is no array", "[[\"\",1,1,true,null],7]", false);
        rows("nested value", "[[[\"x\"],1,1,true,null]]", false);
        // refused by both readers
        rows("row too short", "[[\"AB\",2.5]]", true);
        // Plain form and fitting values are separate matters: these rows are kept as text and the
        // answer is accepted, and the wrong type comes to light only when the packet is decoded.
        rows("text in a float", "[[\"AB\",\"2.5\",3,true,null]]", true);
        rows("fraction in an integer", "[[\"AB\",2.5,3.5,true,null]]", true);
        // 2147483648 is one more than the largest 32-bit signed integer.
        rows("integer out of range", "[[\"AB\",2.5,2147483648,true,null]]", true);
        rows("bad moment", "[[\"AB\",2.5,3,true,\"05/03/2004\"]]", true);
        rows("leading zero", "[[\"\",01,1,true,null]]", false);
        rows("trailing comma", "[[\"\",1,1,true,null],]", false);
        rows("bare word", "[[\"\",1,1,yes,null]]", false);
        rows("unterminated text", "[[\"ab,1,1,true,null]]", false);
        // 0xC3 opens a two-byte sequence, but 0x28 is an opening parenthesis and not a
        // continuation byte.
        rows("bad UTF-8", "[[\"\xC3\x28\",1,1,true,null]]", false);
        // These two bytes would spell a slash, which UTF-8 allows only as a single byte.
        rows("overlong UTF-8", "[[\"\xC0\xAF\",1,1,true,null]]", false);
        rows("bad escape", "[[\"\\x41\",1,1,true,null]]", false);
        rows("unclosed rows", "[[\"\",1,1,true,null]", false);
        // the path to the rows
        QTest::newRow("rows twice") << QByteArray("{\"result\":{\"data\":{\"fields\":" + fields
                                                  + ",\"rows\":[],\"rows\":[[\"A\",1,1,true,null]]}}}")
                                    << false;
        // The first "data" has no rows and the second has one. A reader that stopped at the first
        // would load a different set from the one Qt's parser gives.
        QTest::newRow("data twice") << QByteArray(
            "{\"result\":{\"data\":{\"fields\":[],\"rows\":[]},\"data\":{\"fields\":" + fields
            + ",\"rows\":[[\"A\",1,1,true,null]]}}}")
                                    << false;
        QTest::newRow("escaped key") << QByteArray("{\"result\":{\"data\":{\"fields\":" + fields
                                                   + ",\"r\\u006fws\":[[\"A\",1,1,true,null]]}}}")
                                     << false;
        // The word "rows" stands inside a string value here; a bare search for the key would take
        // [[1]] for the rows.
        QTest::newRow("rows in a text") << QByteArray(
            "{\"result\":{\"data\":{\"fields\":[],\"x\":\"\\\"rows\\\":[[1]]\"}}}")
                                        << false;
        // The rows are plain, but a stray comma follows "data". Rows already set aside must not be
        // handed out when the remainder is not JSON.
        QTest::newRow("broken after the rows")
            << QByteArray("{\"result\":{\"data\":{\"fields\":" + fields + ",\"rows\":[[\"A\",1,1,true,null]]},}}")
            << true;
        QTest::newRow("broken before the rows") << QByteArray("{\"result\":{\"data\":{\"fields\":" + fields
                                                              + ",\"x\":[},\"rows\":[[\"A\",1,1,true,null]]}}}")
                                                << true;
        // Valid JSON with a result beside the error: the error decides, so ok is false and no rows
        // are kept.
        QTest::newRow("an error") << QByteArray(
            "{\"error\":{\"code\":-32000,\"message\":\"Falhou.\"},\"result\":{\"data\":"
            "{\"fields\":[],\"rows\":[]}}}")
                                  << true;
    }
    void answerRowsReadAsQtReadsThem()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, plain);
        // Broken JSON does not throw here; it is reported through ok and errorText.
        const RemoteResult read = rpc::parseAnswer(answer);
        QJsonParseError error{};
        const QJsonDocument whole = QJsonDocument::fromJson(answer, &error);
        const bool json = error.error == QJsonParseError::NoError;
        QCOMPARE(read.errorText.isEmpty(), read.ok);
        // Rows are left as text exactly when they are plain and the whole answer is good. For an
        // answer with no records the text must still not be empty, since the "empty" row expects
        // plain.
        QCOMPARE(!read.dataRows.isEmpty(), plain && json && read.ok);
        const QJsonObject result = whole.object().value(QLatin1String("result")).toObject();
        QCOMPARE(read.ok, json && !whole.object().contains(QLatin1String("error")));
        if (!read.ok)
            return;
        QCOMPARE(read.params, result.value(QLatin1String("params")).toArray());
        const QJsonValue data = result.value(QLatin1String("data"));
        // Both stay empty unless a reader refuses, so an empty text stands for acceptance in the
        // checks below.
        QString qtRefusal, ourRefusal;
        TClientDataSet reference(QStringLiteral("cdsQt")), loaded(QStringLiteral("cdsText"));
        try {
            reference.SetData(DataPacket::fromJson(data));
        } catch (const Error &e) {
            qtRefusal = e.text();
        }
        try {
            const DataPacket packet = DataPacket::fromWire(read.data, read.dataRows);
            // Without this condition, fromJson could throw here for a packet Qt's path refused,
            // and its text would land in ourRefusal. The test would then pass even if fromWire had
            // accepted the packet.
            if (qtRefusal.isEmpty())
                QCOMPARE(packet.toJson(), DataPacket::fromJson(data).toJson());
            loaded.SetData(packet);
        } catch (const Error &e) {
            ourRefusal = e.text();
        }
        // The wording has to agree too, not merely the fact of a refusal.
        QCOMPARE(ourRefusal, qtRefusal);
        if (!qtRefusal.isEmpty())
            return;
        QCOMPARE(loaded.RecordCount(), reference.RecordCount());
        const QVector<QVector<QVariant>> ours = loaded.Data().rows, theirs = reference.Data().rows;
        // Equality treats -0.0 and 0.0 as the same value, which is why the loop below looks at the
        // sign separately.
        QCOMPARE(ours, theirs);
        // the same doubles to the bit, the sign of zero included
        for (int r = 0; r < ours.size(); ++r)
            for (int c = 0; c < ours[r].size(); ++c)
                if (ours[r][c].typeId() == QMetaType::Double)
                    QCOMPARE(std::signbit(ours[r][c].toDouble()), std::signbit(theirs[r][c].toDouble()));
    }

    void setLoadsFromTheWire()
    {
        // What the server writes is what a declared set takes: whole numbers into a float field.
        const QByteArray wire =
            R"({"fields":[{"name":"SGCLASSE","type":"string","size":5},{"name":"QTTOTPAXATPPT","type":"integer"}],
                                    "rows":[["Econ",120],["Exec",null]]})";
        TClientDataSet ds(QStringLiteral("cdsWire"));
        ds.AddField(FieldDef::string("SGCLASSE", 5));
        ds.AddField(FieldDef::floating("QTTOTPAXATPPT"));
        ds.SetData(DataPacket::fromJson(QJsonDocument::fromJson(wire).object()));
        // The integer 120 shows without a decimal part although the declared field is a float.
        QCOMPARE(ds.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->Text(), QStringLiteral("120"));
        ds.Next();
        QVERIFY(ds.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->IsNull());
        // The set describes its columns by its own declaration: the wire said "integer", and what
        // it writes back says "float".
        QCOMPARE(ds.Data()
                     .toJson()
                     .value(QLatin1String("fields"))
                     .toArray()
                     .at(1)
                     .toObject()
                     .value(QLatin1String("type"))
                     .toString(),
                 QStringLiteral("float"));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstDataPacket)
#include "tst_datapacket.moc"
