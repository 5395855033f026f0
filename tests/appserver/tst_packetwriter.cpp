// Packets written straight as JSON text by the server: every value reads back as the packet
// the record sets' own JSON form gives, and the answer around it is a JSON-RPC answer.
#include "appserver/packets.h"
#include "framework/core/kiverror.h"
#include "framework/protocol/jsonrpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace kiv;
using kiv::appserver::PacketWriter;

namespace {
// The column order is a contract with write(), which fills columns 0 to 3 by position, and with
// the refusal tests, which count on the text coming first and the integer third. Reordering or
// retyping a column here means changing both.
DataPacket layout()
{
    DataPacket p;
    p.fields = {{QStringLiteral("DSVOO"), FieldType::String, 30},
                {QStringLiteral("QTPAX"), FieldType::Float, 0},
                {QStringLiteral("QTSBY"), FieldType::Int16, 0},
                {QStringLiteral("DTDECOLVOO"), FieldType::DateTime, 0}};
    return p;
}

// The row as the writer writes it: the text, the number, the integer, the moment (an invalid
// one as null), given as a QDateTime or as the date and time the database read.
enum class Moment { AsDateTime, AsWallTime };
// Needs a row of at least four values, since at() does not tolerate an index out of range. One
// call writes exactly one row.
void write(PacketWriter &w, const QVariantList &row, Moment moment)
{
    row.at(0).isNull() ? w.null() : w.text(row.at(0).toString());
    row.at(1).isNull() ? w.null() : w.number(row.at(1).toDouble());
    row.at(2).isNull() ? w.null() : w.integer(row.at(2).toInt());
    // The moment has no isNull() branch. For an empty QVariant, toDateTime() gives an invalid
    // QDateTime, so each dateTime() overload has to produce the null itself.
    if (moment == Moment::AsDateTime)
        w.dateTime(row.at(3).toDateTime());
    else
        w.dateTime(WallTime::of(row.at(3).toDateTime()));
}
} // namespace

// Most tests push rows through the writer, parse the finished text with Qt's own JSON parser and
// compare the result with a packet or answer built the ordinary way, so the exact bytes are not
// pinned. Each test builds its own writer from layout(), so no state passes between them.
class TstPacketWriter : public QObject {
    Q_OBJECT

private slots:
    void readsBackAsThePacket_data()
    {
        QTest::addColumn<QVariantList>("row");
        const QDateTime at(QDate(2004, 3, 5), QTime(6, 45, 7));
        QTest::newRow("plain") << QVariantList{QStringLiteral("AB 1234"), 120.0, 4, at};
        // -32768 here and 32767 in the accents row are the two ends of the Int16 column.
        QTest::newRow("quotes and backslash") << QVariantList{QStringLiteral("a\"b\\c/d"), -0.5, -32768, at};
        QTest::newRow("control characters")
            << QVariantList{QStringLiteral("l1\nl2\tx\r") + QChar(0x01) + QChar(0x1F), 1e-7, 0, at};
        QTest::newRow("accents") << QVariantList{QStringLiteral("Geração do Plano de Vôo ø"), 1234567.25, 32767, at};
        // U+1F6EB takes two QChars in a QString, D83D and DEEB, which must be encoded together as
        // one character.
        QTest::newRow("beyond the basic plane")
            << QVariantList{QStringLiteral("avião ") + QString::fromUcs4(U"\U0001F6EB"), 3.0e300, 7, at};
        QTest::newRow("empty text and midnight")
            << QVariantList{QString(), 0.0, 0, QDateTime(QDate(2030, 12, 31), QTime(0, 0))};
        QTest::newRow("nulls") << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()};
        QTest::newRow("year before 1000")
            << QVariantList{QStringLiteral("x"), 1.0, 1, QDateTime(QDate(999, 1, 2), QTime(3, 4, 5))};
        QTest::newRow("last second of a year")
            << QVariantList{QStringLiteral("y"), 2.0, 2, QDateTime(QDate(9998, 12, 31), QTime(23, 59, 59))};
    }
    void readsBackAsThePacket()
    {
        QFETCH(QVariantList, row);
        DataPacket expected = layout();
        expected.rows.append(row);
        // The row is expected twice because it is written twice, once through each dateTime()
        // overload; a difference in either one fails the comparison.
        expected.rows.append(row);
        PacketWriter w(layout());
        write(w, row, Moment::AsDateTime);
        write(w, row, Moment::AsWallTime);
        // No call ends a row: the fourth value completes it, so eight values count as two rows.
        QCOMPARE(w.rows(), 2);
        const QByteArray text = w.finish().text;

        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + text));
        const DataPacket written = DataPacket::fromJson(doc.object());
        // The reference also goes through JSON text and back, so both sides hold the value types
        // that fromJson() yields rather than the variants of the test row.
        const DataPacket reference = DataPacket::fromJson(
            QJsonDocument::fromJson(QJsonDocument(expected.toJson()).toJson(QJsonDocument::Compact)).object());
        // QCOMPARE leaves the test function on failure, so the loop below never indexes past the
        // shorter list.
        QCOMPARE(written.fields.size(), reference.fields.size());
        for (int i = 0; i < written.fields.size(); ++i) {
            QCOMPARE(written.fields[i].name, reference.fields[i].name);
            QCOMPARE(written.fields[i].type, reference.fields[i].type);
            QCOMPARE(written.fields[i].size, reference.fields[i].size);
        }
        QCOMPARE(written.rows, reference.rows);
    }

    void aLoneSurrogateIsReplaced()
    {
        PacketWriter w(layout());
        // D800 is the first half of a surrogate pair, and the "b" after it cannot be the second
        // half, so it has no valid UTF-8 form.
        write(w, {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), 1.0, 1, QDateTime()}, Moment::AsWallTime);
        const DataPacket p = DataPacket::fromJson(QJsonDocument::fromJson(w.finish().text).object());
        QCOMPARE(p.rows.at(0).at(0).toString(), QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
    }

    void anEmptyPacketHasItsFields()
    {
        const DataPacket p =
            DataPacket::fromJson(QJsonDocument::fromJson(PacketWriter(layout()).finish().text).object());
        QCOMPARE(p.fields.size(), 4);
        QVERIFY(p.rows.isEmpty());
    }

    // Each block starts a new writer, so a refused call cannot influence the next case.
    void refusesWhatDoesNotFitTheLayout()
    {
        {
            PacketWriter w(layout());
            QVERIFY_THROWS_EXCEPTION(kiv::Error, w.number(1)); // a number where the text goes
        }
        {
            PacketWriter w(layout());
            w.text(QStringLiteral("x"));
            // Fills the second column, so the next value falls on the Int16 one.
            w.number(1);
            QVERIFY_THROWS_EXCEPTION(kiv::Error, w.text(QStringLiteral("y"))); // a text in the integer
        }
        {
            PacketWriter w(layout());
            w.text(QStringLiteral("x"));
            QVERIFY_THROWS_EXCEPTION(kiv::Error, w.finish()); // a row cut short
        }
    }

    void writtenDataMakesTheSameAnswer()
    {
        PacketWriter w(layout());
        write(w, {QStringLiteral("AB"), 2.5, 3, QDateTime(QDate(2004, 3, 5), QTime(6, 45))}, Moment::AsWallTime);
        const QByteArray data = w.finish().text;
        const QJsonArray params{QStringLiteral("0001"), 0, true};
        // The string id contains a quote, which must be escaped in the answer around the data or
        // the text would not parse.
        for (const QJsonValue &id : {QJsonValue(7), QJsonValue(QStringLiteral("a\"1"))}) {
            const RemoteResult written = rpc::parseAnswer(rpc::successWritten(id, data, params));
            const RemoteResult reference =
                rpc::parseAnswer(rpc::success(id, QJsonDocument::fromJson(data).object(), params));
            QVERIFY(written.ok);
            QCOMPARE(written.data, reference.data);
            QCOMPARE(written.params, reference.params);
            // The RemoteResult comparisons above do not cover the id or the version, so the answer
            // is parsed again as plain JSON to check them.
            const QJsonObject answer = QJsonDocument::fromJson(rpc::successWritten(id, data, params)).object();
            QCOMPARE(answer.value(QLatin1String("id")), id);
            QCOMPARE(answer.value(QLatin1String("jsonrpc")).toString(), QStringLiteral("2.0"));
        }
    }
};

QTEST_GUILESS_MAIN(TstPacketWriter)
#include "tst_packetwriter.moc"
