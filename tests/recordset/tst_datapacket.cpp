// Data and delta packets on the wire: JSON shapes, value types, refusal of bad shapes.
#include "framework/core/kiverror.h"
#include "framework/recordset/recordset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace kiv;

// Takes data and delta packets through toJson() and fromJson(), checks which malformed packets are
// refused with Error, and loads a parsed packet into a declared data set. The round trips take
// their values from allTypes() and pass the JSON through reparsed(), so what comes back was read
// from JSON text and not from the object in memory. The refusals are table-driven:
// badShapes_data() lists the packets and badShapes() picks the parser by the delta flag. The tests
// share no state.
class TstDataPacket : public QObject {
    Q_OBJECT

    static DataPacket allTypes()
    {
        DataPacket p;
        // The order matters to the tests, which address fields by position: 0 is the text, 2 the
        // int16, 5 the date and time.
        p.fields = {
            {QStringLiteral("DSVOO"), FieldType::String, 30},   {QStringLiteral("QTPAX"), FieldType::Float, 0},
            {QStringLiteral("QTSBY"), FieldType::Int16, 0},     {QStringLiteral("NRSEQ"), FieldType::Integer, 0},
            {QStringLiteral("IDATIVO"), FieldType::Boolean, 0}, {QStringLiteral("DTDECOLVOO"), FieldType::DateTime, 0}};
        // The accented letters show any encoding loss. 12.5 is exact in binary, so it can be
        // compared for equality, and 100000 does not fit an int16, so NRSEQ has to be a full
        // integer.
        p.rows.append(
            {QStringLiteral("Vôo Geração ø"), 12.5, 3, 100000, true, QDateTime(QDate(2004, 3, 5), QTime(6, 45))});
        // One null for each field, so the round trip covers null in all six types.
        p.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        return p;
    }
    static QJsonValue reparsed(const QJsonObject &o)
    {
        // Going through text drops the C++ types: a number comes back as a plain JSON number, and
        // the packet's field list has to say what it was.
        return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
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
        // The text carries no zone or offset; it is the wall-clock time that went in.
        QCOMPARE(row.at(5).toString(), QStringLiteral("2004-03-05T06:45:00"));
        // A null is written as JSON null and not skipped, which keeps the row as long as the field
        // list.
        QVERIFY(json.value(QLatin1String("rows")).toArray().at(1).toArray().at(0).isNull());

        const DataPacket back = DataPacket::fromJson(reparsed(json));
        // QCOMPARE leaves the test when it fails, so a wrong size stops here before the loop
        // indexes past the end.
        QCOMPARE(back.fields.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(back.fields[i].name, p.fields[i].name);
            QCOMPARE(back.fields[i].type, p.fields[i].type);
            QCOMPARE(back.fields[i].size, p.fields[i].size);
        }
        QCOMPARE(back.rows, p.rows);
        QCOMPARE(back.rows[0][0].toString(), QStringLiteral("Vôo Geração ø"));
        // allTypes() put 3 in as a plain int, and the int16 field must give an int back, not a
        // double or a short.
        QCOMPARE(back.rows[0][2].typeId(), int(QMetaType::Int));
        // Without an offset in the text the value has to be read as local time, the spec that
        // QDateTime gives a bare date and time.
        QCOMPARE(back.rows[0][5].toDateTime().timeSpec(), Qt::LocalTime);
        // The lower-case spelling finds DTDECOLVOO: the lookup ignores case.
        QCOMPARE(back.fieldIndex(QStringLiteral("dtdecolvoo")), 5);
    }

    void deltaRoundTrip()
    {
        DeltaPacket d;
        d.fields = allTypes().fields;
        const QVector<QVariant> a = allTypes().rows[0];
        // A copy, so changing b[0] leaves a as the row before the edit; the two differ in the
        // first field alone.
        QVector<QVariant> b = a;
        b[0] = QStringLiteral("Classe Econômica");
        // Each change is kind, original row, current row. A delete has no current row and an
        // insert no original one.
        d.changes = {{DeltaChange::Modify, a, b}, {DeltaChange::Delete, a, {}}, {DeltaChange::Insert, {}, b}};
        const QJsonObject json = d.toJson();
        const QJsonArray changes = json.value(QLatin1String("changes")).toArray();
        QCOMPARE(changes.at(0).toObject().value(QLatin1String("kind")).toString(), QStringLiteral("modify"));
        // The empty side is left out of the object altogether, not written as an empty array.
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
        QTest::newRow("not an object") << QByteArray("[1,2]") << false;
        QTest::newRow("fields missing") << QByteArray(R"({"rows":[]})") << false;
        QTest::newRow("unknown type") << QByteArray(R"({"fields":[{"name":"A","type":"money"}],"rows":[]})") << false;
        QTest::newRow("field without name") << QByteArray(R"({"fields":[{"type":"string"}],"rows":[]})") << false;
        QTest::newRow("row too short") << QByteArray(
            R"({"fields":[{"name":"A","type":"string"},{"name":"B","type":"float"}],"rows":[["x"]]})")
                                       << false;
        // "12" would convert to a number, but a float field takes a JSON number and not text that
        // looks like one.
        QTest::newRow("text in a float") << QByteArray(R"({"fields":[{"name":"A","type":"float"}],"rows":[["12"]]})")
                                         << false;
        QTest::newRow("fraction in an integer")
            << QByteArray(R"({"fields":[{"name":"A","type":"integer"}],"rows":[[1.5]]})") << false;
        // 40000 is a whole number and would pass as an integer; it is refused because an int16
        // ends at 32767.
        QTest::newRow("int16 out of range")
            << QByteArray(R"({"fields":[{"name":"A","type":"int16"}],"rows":[[40000]]})") << false;
        QTest::newRow("number in a text")
            << QByteArray(R"({"fields":[{"name":"A","type":"string"}],"rows":[[5]]})") << false;
        // Day, month, year with slashes, where the packet format has the ISO form such as
        // 2004-03-05T06:45:00.
        QTest::newRow("bad date") << QByteArray(
            R"({"fields":[{"name":"A","type":"datetime"}],"rows":[["05/03/2004"]]})")
                                  << false;
        QTest::newRow("unknown change") << QByteArray(
            R"({"fields":[{"name":"A","type":"string"}],"changes":[{"kind":"update","current":["x"]}]})")
                                        << true;
        // A modify needs both rows; here there is just the current one.
        QTest::newRow("modify without original")
            << QByteArray(R"({"fields":[{"name":"A","type":"string"}],"changes":[{"kind":"modify","current":["x"]}]})")
            << true;
    }
    void badShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, delta);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // doc.object() is empty for an array document, so without this choice the "not an object"
        // case would test an empty object instead of an array.
        const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        if (delta)
            QVERIFY_THROWS_EXCEPTION(Error, DeltaPacket::fromJson(v));
        else
            QVERIFY_THROWS_EXCEPTION(Error, DataPacket::fromJson(v));
    }

    void setLoadsFromTheWire()
    {
        // What the server writes is what a declared set takes: whole numbers into a float field.
        const QByteArray wire =
            R"({"fields":[{"name":"SGCLASSE","type":"string","size":5},{"name":"QTTOTPAXATPPT","type":"integer"}],
                                    "rows":[["Econ",120],["Exec",null]]})";
        TClientDataSet ds(QStringLiteral("cdsWire"));
        FieldDef sg;
        sg.name = QStringLiteral("SGCLASSE");
        sg.size = 5;
        ds.AddField(sg);
        FieldDef qt;
        qt.name = QStringLiteral("QTTOTPAXATPPT");
        // The packet calls this field an integer. The declared type differs on purpose and has to
        // win.
        qt.type = FieldType::Float;
        ds.AddField(qt);
        // The fields are declared before the data arrives, so the rows are fitted to them.
        ds.SetData(DataPacket::fromJson(QJsonDocument::fromJson(wire).object()));
        // Loading leaves the cursor on the first row; no First() is needed. The integer 120 shows
        // without decimals.
        QCOMPARE(ds.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->Text(), QStringLiteral("120"));
        ds.Next();
        QVERIFY(ds.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->IsNull());
        // The packet written back names the declared type, float, not the integer that came in.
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

QTEST_GUILESS_MAIN(TstDataPacket)
#include "tst_datapacket.moc"
