// The methods of Kiv21100.rdmGeraPlanVoo through the real HTTP interface, rule by rule, on
// the small fixture of ServerFixture. Runs on SQLite, and on Firebird and PostgreSQL when
// KIV_TEST_FIREBIRD / KIV_TEST_POSTGRES name a test database.
#include "tests/appserver/serverfixture.h"

#include <QJsonDocument>
#include <QtTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace kivtest;

namespace {
// Messages that begin with it carry a name, then the leg right-aligned in twenty characters, then
// an asterisk. "AB 1234/01" has ten characters and gets ten blanks before it, "AB 777/01" has nine
// and gets eleven. The blanks in the expected texts below are therefore part of the contract and
// change with the length of the leg.
const QString kLong = QString(QChar(0x00BF)); // the marker of a 20-character argument

// Writes a listed leg as one comparable text, such as "AB 1234/01 2004-03-05T06:45:00". The caller
// names the date field because the lists of plans carry the take-off as DTHRPLAVOOPV and the lists
// of available and selected legs as DTDECOLVOO. A field the row lacks becomes an empty text, so a
// wrong name shows up as a leg without its moment.
QString legOf(const QVariantMap &row, const char *dateField)
{
    // The form of arg that takes several texts replaces the markers in one pass, so a percent sign
    // inside a code is not taken for a later marker.
    return QStringLiteral("%1 %2/%3 %4")
        .arg(row.value("SGCIA").toString(), row.value("NRVOO").toString(), row.value("CDTRECHO").toString(),
             row.value(QLatin1String(dateField)).toString());
}

// "F 8/0, C 16/0, Y 170/8"
QString classesOf(const QList<QVariantMap> &rows)
{
    // The rows keep the order of the packet, so a comparison with this text also checks the order
    // of the classes. F stands before C in the expected texts, which is the order the server gives
    // and not the alphabet's.
    QStringList parts;
    for (const QVariantMap &r : rows)
        parts << QStringLiteral("%1 %2/%3")
                     .arg(r.value("CDCLASSEPPT").toString())
                     .arg(r.value("QTTOTPAXATPPT").toInt())
                     .arg(r.value("QTPAXSBYPPT").toInt());
    return parts.join(QStringLiteral(", "));
}

// "E2 PR-BBB", "-" for a missing code; the same on every row or "mixed"
QString aircraftOf(const QList<QVariantMap> &rows)
{
    // An empty text means that no row has been looked at yet. That works because the text built
    // for a row is never empty: with both codes missing it is still "- -". A forecast without rows
    // therefore gives an empty text, which differs from any aircraft a test expects.
    QString first;
    for (const QVariantMap &r : rows) {
        const QString equip = r.value("CDEQUIPPPT").isNull() ? QStringLiteral("-") : r.value("CDEQUIPPPT").toString();
        const QString prefix =
            r.value("SGPREFIXOPPT").isNull() ? QStringLiteral("-") : r.value("SGPREFIXOPPT").toString();
        // A missing code is a dash, so an equipment without a prefix reads "E2 -" and cannot be
        // mistaken for a prefix that came back as an empty text.
        const QString a = equip + QLatin1Char(' ') + prefix;
        if (first.isEmpty())
            first = a;
        else if (first != a)
            return QStringLiteral("mixed");
    }
    return first;
}

// Rows are arrays without names, read by position in the order of the packet's fields. An index
// past the last row gives an empty array rather than a failure here, so the comparison that
// follows is what notices a row that is not there.
QJsonArray rowOf(const QJsonObject &packet, int index) { return packet.value("rows").toArray().at(index).toArray(); }
} // namespace

// One object serves one engine: the server fixture and the logged-in client are built once in
// initTestCase and shared by the tests, and init puts the data back before each of them. A test
// may therefore change rows freely, but one that damages the database file or its permissions
// builds a fixture of its own.
class TstMethods : public QObject {
    Q_OBJECT
public:
    // A reason to skip is only kept here and acted on in initTestCase, because QSKIP works inside
    // a running test function. An empty reason means that the engine is to be tested.
    explicit TstMethods(const QString &engine, const QString &skipReason = QString())
        : m_engine(engine), m_skipReason(skipReason)
    {
    }

private:
    QString m_engine;
    QString m_skipReason;
    // Declared before the fixture so that it is destroyed after it: members go in reverse order,
    // and the server must have let go of its database before the directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<ServerFixture> m_fx;
    // Holds the session the tests share, opened against the port of the fixture, so it is created
    // after the fixture and released before it.
    std::unique_ptr<RpcClient> m_client;

    // Valid only between initTestCase and cleanupTestCase, since it dereferences the pointer
    // without a check.
    RpcClient &client() { return *m_client; }

    // The four arguments shared by the flight listings: the date type (0 take-off, 1 production),
    // the ordering (0 airline, 1 time, -1 none chosen), the branch and the day. The defaults ask
    // for the fixture's day at branch 01, where most expected lists live.
    QJsonArray dayArgs(int dateType, int ordering, const QDate &day = fixtureDay(), const QString &branch = "01")
    {
        // startOfDay gives the first moment the day has in the local zone, which is not midnight
        // where summer time begins at that hour.
        return {dateType, ordering, branch, wire(day.startOfDay())};
    }

    // Builds forecasts for the legs of the list, in the lines forecastLine writes, and is also how
    // a test selects a leg, as GetVooSelec lists the legs with a forecast. Empty equipment and
    // prefix leave the choice to the server. The number of days counts for kind 5, the average,
    // which refuses zero.
    RpcAnswer prevPax(const QString &list, const QString &kind, const QString &equip = QString(),
                      const QString &prefix = QString(), int days = 0, const QString &branch = "01")
    {
        // The clock sent is always five in the morning of the fixture's day, so no result depends
        // on when the tests run. The "P" sent here comes back in IDTPGERPPT of each forecast row,
        // which forecastSources checks.
        return client().call("GeraPrevPax", {branch, list, kind, equip, prefix,
                                             wire(QDateTime(fixtureDay(), QTime(5, 0))), "", "9", "P", days});
    }

    // Reads one take-off's forecast as the raw packet, for tests that send its rows back in a
    // delta and need the fields and the untouched original values. Branch and leg are fixed at 01.
    // The slot of the same name without arguments is the test of this method's layout.
    QJsonObject forecastPacket(const QString &cia, const QString &voo, const QDateTime &takeOff)
    {
        // A failed call does not stop the test here: its answer is written to the log and the
        // caller goes on with what data() gives, so it is the caller's comparison that fails, with
        // the cause in the log above it.
        const RpcAnswer a = client().call("GetPrevPaxTemp", {"01", cia, voo, "01", wire(takeOff)});
        if (!a.ok())
            qWarning() << a.raw;
        return a.data();
    }

    // The same forecast with each value under its field's name, for tests that only compare what
    // was stored.
    QList<QVariantMap> forecastOf(const QString &cia, const QString &voo, const QDateTime &takeOff)
    {
        return packetRows(forecastPacket(cia, voo, takeOff));
    }

    // The rows a failing call must leave alone.
    QString snapshot()
    {
        // Gathers forecasts, plans, plan classes and the branches' last generation into one text,
        // a line per row. Tests of refused calls take it before and after the call and compare the
        // two. A null and an empty text look alike in it, and only the columns named in the
        // queries are compared.
        QStringList out;
        for (const char *q :
             {"SELECT CDCIAPPT, NRVOOPPT, DTHRPLAPPT, CDCLASSEPPT, QTTOTPAXATPPT, QTPAXSBYPPT, "
              "CDEQUIPPPT, SGPREFIXOPPT FROM PREVPAXTEMP ORDER BY 1, 2, 3, 4",
              "SELECT CDCIA, NRVOO, DTHRPLAVOOPV, IDSITABASPV FROM PLANOVOO ORDER BY 1, 2, 3",
              "SELECT CDCIA, NRVOO, DTHRPLAVOOPV, CDCLASSE, QTTOTPAX FROM PLANOVOOCLASSE ORDER BY 1, 2, 3, 4",
              "SELECT DTHRULTGERA FROM PARAMCOMIS ORDER BY CDFILIAL"}) {
            // Each query has an order of its own, as an engine may return unordered rows
            // differently from one read to the next, and two equal states would then give
            // different texts.
            for (const QVariantList &r : m_fx->sql().select(QString::fromLatin1(q)).rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << v.toString();
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out.join(QLatin1Char('\n'));
    }

    // Forecast rows of the listed legs written straight into the table, one class each with
    // passengers, as a generation of another server racing this one could leave them beside a
    // plan.
    void writeForecastRows(const QString &list)
    {
        // Lines end in CR LF, so the last one leaves an empty part that is skipped. An empty list
        // writes nothing, which is what the data rows without a raced leg rely on.
        for (const QString &line : list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // The fields of a line are airline, flight, leg and take-off, separated by the
            // character "ø". The line must have the four of them, because they are taken by
            // position without a check.
            const QStringList f = line.split(QChar(0x00F8));
            // 120 passengers in one class keep the row clear of the refusal of forecasts without
            // passengers, so what a generation says about such a leg comes from the plan beside
            // it. Branch 01 is fixed, as the list's lines do not carry one.
            m_fx->sql().exec(
                "INSERT INTO PREVPAXTEMP (CDFILIAL, CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, CDCLASSEPPT, ORDEM, "
                "QTTOTPAXATPPT, QTPAXSBYPPT, IDTPPREVPPT, CDEQUIPPPT, SGPREFIXOPPT, IDTPGERPPT, DTHRGERAPPT) "
                "VALUES ('01', ?, ?, ?, ?, 'Y', '1', 120, 0, '1', 'E1', NULL, 'P', ?)",
                {f.at(0), f.at(1), f.at(2), QDateTime::fromString(f.at(3), QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                 QDateTime(fixtureDay(), QTime(5, 0))});
        }
    }

    // A correction as the server expects it: the fields of the packet that was read, and the
    // changes whose rows follow those fields by position. Taking the fields from the same packet
    // keeps names and positions in step.
    QJsonObject delta(const QJsonObject &packet, const QJsonArray &changes)
    {
        return QJsonObject{{"fields", packet.value("fields")}, {"changes", changes}};
    }

    // Finds a column by name, so the corrections do not depend on the order of the fields. It
    // gives -1 for a name the packet lacks, so the name has to be one the server sends.
    int fieldIndex(const QJsonObject &packet, const QString &name) { return packetFieldNames(packet).indexOf(name); }

    // The take-off has to be the scheduled one: the server refuses the same leg at 07:00 with the
    // sentence that it does not take off then.
    QDateTime ab1234() const { return at(fixtureDay(), "06:45"); }
    // The fixture's day is a Friday, on which AB 777 flies. It does not fly the next day, which is
    // why tests that need it twice take the Monday.
    QDateTime ab777() const { return at(fixtureDay(), "05:10"); }

private slots:
    // Skipping or failing here keeps QtTest from running any test of this engine, so the other
    // slots may use the fixture and the client without checking them. QtTest still calls
    // cleanupTestCase, with both pointers possibly null.
    void initTestCase()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        // The temporary directory is handed over because it outlives the fixture that is built on
        // the target.
        const QString target = engineTarget(m_engine, m_dir);
        m_fx = std::make_unique<ServerFixture>(target);
        m_client = std::make_unique<RpcClient>(m_fx->port());
        // The login without arguments is the operator DEMO, the name found in the server's log and
        // in the refusals about the operator of this session.
        QVERIFY(m_client->login());
    }

    // QtTest calls this before each test function and again before each of its data rows, so every
    // row starts from the fixture's own legs and plans and no row sees what an earlier one wrote.
    void init() { m_fx->reset(); }

    void cleanupTestCase()
    {
        // The client goes before the server it is connected to. Both calls do nothing on a null
        // pointer, which is the case when the engine was skipped.
        m_client.reset();
        m_fx.reset();
    }

    // --- parameters -----------------------------------------------------------------------

    void paramComis_data()
    {
        // The expected row is compact JSON, compared as text, and an empty text means that the
        // answer has no row. Branch 03 exists without parameters and is answered with an empty
        // list, unlike branch 99 of unknownBranch, which is an error.
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("row");
        QTest::newRow("branch with a lock date and a group") << "01"
                                                             << R"([null,"1","1",30,60000,"01","2004-02-29T23:59:59"])";
        QTest::newRow("branch with a last generation") << "02"
                                                       << R"(["2004-03-01T08:00:00","2","2",null,null,null,null])";
        QTest::newRow("branch without parameters") << "03" << QString();
    }

    void paramComis()
    {
        QFETCH(QString, branch);
        QFETCH(QString, row);
        const RpcAnswer a = client().call("GetParamComis", {branch});
        QVERIFY2(a.ok(), a.raw.constData());
        const QJsonObject p = a.data();
        // The whole description of the fields is compared, not just the names: texts carry a size,
        // and dates and numbers have none.
        QCOMPARE(
            QJsonDocument(p.value("fields").toArray()).toJson(QJsonDocument::Compact),
            QByteArray(R"([{"name":"DTHRULTGERA","type":"datetime"},{"name":"IDTPGERBREAK","size":1,"type":"string"},)"
                       R"({"name":"IDINTKIVPCP","size":1,"type":"string"},{"name":"QTMINBREAK","type":"float"},)"
                       R"({"name":"QTMININTBD","type":"float"},{"name":"CDGRUPOPALTDEL","size":2,"type":"string"},)"
                       R"({"name":"DTBLOQDEL","type":"datetime"}])"));
        const QJsonArray rows = p.value("rows").toArray();
        // Without parameters the fields still come, checked just above, and only the rows are
        // missing.
        if (row.isEmpty()) {
            QCOMPARE(rows.size(), 0);
        } else {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(QJsonDocument(rows.at(0).toArray()).toJson(QJsonDocument::Compact), row.toUtf8());
        }
    }

    void unknownBranch_data()
    {
        // One call for each way a branch reaches the server: as the first argument, as the third
        // one of a listing, and inside a line of the list for LimpaTodaPrevPaxTemp, which has no
        // branch argument. The sentence has to be the same for them.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonArray>("params");
        QTest::newRow("parameters") << "GetParamComis" << QJsonArray{"99"};
        QTest::newRow("available flights") << "GetVooDisp" << QJsonArray{0, 0, "99", "2004-03-05T00:00:00"};
        QTest::newRow("forecast") << "GetPrevPaxTemp" << QJsonArray{"99", "0001", "1234", "01", "2004-03-05T06:45:00"};
        QTest::newRow("zero quantities") << "GetPrevPaxTempZerada" << QJsonArray{"99"};
        QTest::newRow("clearing forecasts")
            << "LimpaTodaPrevPaxTemp" << QJsonArray{branchLine("99", "0001", "1234", "01", at(fixtureDay(), "06:45"))};
    }

    void unknownBranch()
    {
        QFETCH(QString, method);
        QFETCH(QJsonArray, params);
        const RpcAnswer a = client().call(method, params);
        // -32000 marks a refusal by the rules of the application. Arguments refused for their
        // characters come back as -32602, as badInputIsRefusedBeforeTheDatabase shows.
        QCOMPARE(a.code(), -32000);
        QCOMPARE(a.message(), QStringLiteral("Filial '99' não cadastrada."));
    }

    // --- the four flight listings ----------------------------------------------------------

    void flightListings_data()
    {
        // The lists are compared in order. Flights are sorted as texts, so AB 1234 stands before
        // AB 777 when the airline orders the list, although 777 is the smaller number and takes
        // off earlier.
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("dateType");
        QTest::addColumn<int>("ordering");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("legs");
        const QDate d = fixtureDay();
        // AB 100 and CD 99 fly this day too but have plans for it, as the rows of GetVooProd below
        // show, so they are not available. What is left are the three legs that still need a plan.
        QTest::newRow("available by take-off, by airline")
            << "GetVooDisp" << 0 << 0 << d
            << QStringList{"AB 1234/01 2004-03-05T06:45:00", "AB 777/01 2004-03-05T05:10:00",
                           "EF 500/01 2004-03-05T23:59:00"};
        QTest::newRow("available by take-off, by time")
            << "GetVooDisp" << 0 << 1 << d
            << QStringList{"AB 777/01 2004-03-05T05:10:00", "AB 1234/01 2004-03-05T06:45:00",
                           "EF 500/01 2004-03-05T23:59:00"};
        // -1 is accepted and gives the order of the time, the same list as ordering 1. Another
        // number outside 0 and 1, such as 5, is refused in badDayArguments.
        QTest::newRow("available, no ordering chosen on the screen: by time")
            << "GetVooDisp" << 0 << -1 << d
            << QStringList{"AB 777/01 2004-03-05T05:10:00", "AB 1234/01 2004-03-05T06:45:00",
                           "EF 500/01 2004-03-05T23:59:00"};
        // By production, a take-off shortly after midnight belongs to the day before. CD 99 of the
        // 6th at 01:30 is therefore listed for the 5th, while its take-off of the 5th at 01:30
        // belongs to the 4th and is planned already.
        QTest::newRow("available by production: CD 99 of the next morning")
            << "GetVooDisp" << 1 << 0 << d
            << QStringList{"AB 1234/01 2004-03-05T06:45:00", "AB 777/01 2004-03-05T05:10:00",
                           "CD 99/01 2004-03-06T01:30:00", "EF 500/01 2004-03-05T23:59:00"};
        // CD 99 comes last. Ordered by the hour of take-off alone, without the date, its 01:30
        // would put it first.
        QTest::newRow("available by production, by production time")
            << "GetVooDisp" << 1 << 1 << d
            << QStringList{"AB 777/01 2004-03-05T05:10:00", "AB 1234/01 2004-03-05T06:45:00",
                           "EF 500/01 2004-03-05T23:59:00", "CD 99/01 2004-03-06T01:30:00"};
        QTest::newRow("Saturday: AB 777 does not fly, nothing planned yet")
            << "GetVooDisp" << 0 << 0 << d.addDays(1)
            << QStringList{"AB 100/01 2004-03-06T14:05:00", "AB 1234/01 2004-03-06T06:45:00",
                           "CD 99/01 2004-03-06T01:30:00", "EF 500/01 2004-03-06T23:59:00"};
        // AB 1234 is missing because it has a plan for the 4th, listed two rows of plans further
        // down. AB 888 is here for the last time: generationFailures uses its take-off of the next
        // day as one that is no longer scheduled.
        QTest::newRow("the day AB 888 flew last")
            << "GetVooDisp" << 0 << 0 << d.addDays(-1)
            << QStringList{"AB 100/01 2004-03-04T14:05:00", "AB 888/01 2004-03-04T11:00:00",
                           "CD 99/01 2004-03-04T01:30:00", "EF 500/01 2004-03-04T23:59:00"};
        QTest::newRow("before the schedule starts") << "GetVooDisp" << 0 << 0 << QDate(2003, 12, 31) << QStringList();
        QTest::newRow("nothing selected yet") << "GetVooSelec" << 0 << 0 << d << QStringList();
        QTest::newRow("plans by take-off")
            << "GetVooProd" << 0 << 0 << d
            << QStringList{"AB 100/01 2004-03-05T14:05:00", "CD 99/01 2004-03-05T01:30:00"};
        QTest::newRow("plans by take-off, by time")
            << "GetVooProd" << 0 << 1 << d
            << QStringList{"CD 99/01 2004-03-05T01:30:00", "AB 100/01 2004-03-05T14:05:00"};
        // The same day with date type 0 gives two plans. With type 1, CD 99 at 01:30 moves to the
        // list of the day before, where the next row finds it.
        QTest::newRow("plans by production: CD 99 of 01:30 belongs to the day before")
            << "GetVooProd" << 1 << 0 << d << QStringList{"AB 100/01 2004-03-05T14:05:00"};
        QTest::newRow("plans of the day before by production")
            << "GetVooProd" << 1 << 0 << d.addDays(-1)
            << QStringList{"AB 1234/01 2004-03-04T06:45:00", "CD 99/01 2004-03-05T01:30:00"};
        QTest::newRow("served") << "GetVooAtendidos" << 0 << 0 << d << QStringList{"AB 100/01 2004-03-05T14:05:00"};
    }

    void flightListings()
    {
        QFETCH(QString, method);
        QFETCH(int, dateType);
        QFETCH(int, ordering);
        QFETCH(QDate, day);
        QFETCH(QStringList, legs);
        const RpcAnswer a = client().call(method, dayArgs(dateType, ordering, day));
        QVERIFY2(a.ok(), a.raw.constData());
        // These two methods list plans and the other two list scheduled legs, and the take-off has
        // another field name in each pair.
        const bool plans = method == QLatin1String("GetVooProd") || method == QLatin1String("GetVooAtendidos");
        QStringList got;
        for (const QVariantMap &r : packetRows(a.data()))
            got << legOf(r, plans ? "DTHRPLAVOOPV" : "DTDECOLVOO");
        QCOMPARE(got, legs);
    }

    // Fields are written as name, type and size. Rows travel as bare arrays, so a field moved to
    // another place would shift the values a client reads, and the first row is compared whole to
    // tie the values to the places.
    void listingLayouts_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("firstRow");
        QTest::newRow("available")
            << "GetVooDisp"
            << "SGCIA:string:5 CDCIA:string:4 NRVOO:string:5 CDTRECHO:string:4 IDTIPVOO:string:1 SGBASEORI:string:5 "
               "SGBASEDES:string:5 CDFILIAL:string:4 HRPRODVOO:string:5 HRDECOLVOO:string:5 DTDECOLVOO:datetime:0"
            << R"(["AB","0001","1234","01","N","POA","GRU","01","05:00","06:45","2004-03-05T06:45:00"])";
        QTest::newRow("plans")
            << "GetVooProd"
            << "SGCIA:string:5 NRVOO:string:5 SGBASEORI:string:5 SGBASEDES:string:5 CDCIA:string:4 CDTRECHO:string:4 "
               "IDTIPVOO:string:1 DTHRPLAVOOPV:datetime:0 IDSITABASPV:string:1 HRPRODVOO:string:5 HRDECOLVOO:string:5"
            << R"(["AB","100","GRU","POA","0001","01","N","2004-03-05T14:05:00","1","12:00","14:05"])";
        QTest::newRow("served")
            << "GetVooAtendidos"
            << "IDSITDEL:string:1 SGCIA:string:5 NRVOO:string:5 SGBASEORI:string:5 SGBASEDES:string:5 CDCIA:string:4 "
               "CDTRECHO:string:4 IDTIPVOO:string:1 DTHRPLAVOOPV:datetime:0 IDSITABASPV:string:1 HRDECOLVOO:string:5"
            << R"(["4","AB","100","GRU","POA","0001","01","N","2004-03-05T14:05:00","1","14:05"])";
    }

    void listingLayouts()
    {
        QFETCH(QString, method);
        QFETCH(QString, fields);
        QFETCH(QString, firstRow);
        const RpcAnswer a = client().call(method, dayArgs(0, 0));
        QVERIFY2(a.ok(), a.raw.constData());
        QStringList got;
        // A field without a size, as the dates are, reads as size 0, because toInt of a missing
        // JSON value gives 0.
        for (const QJsonValue f : a.data().value("fields").toArray())
            got << QStringLiteral("%1:%2:%3").arg(f["name"].toString(), f["type"].toString()).arg(f["size"].toInt());
        QCOMPARE(got.join(' '), fields);
        // Sorted by airline and flight, the first row is known for each method: AB 1234 among the
        // available legs and AB 100 in both lists of plans.
        QCOMPARE(QJsonDocument(rowOf(a.data(), 0)).toJson(QJsonDocument::Compact), firstRow.toUtf8());
    }

    // Follows one leg through selection and back: a forecast moves it from the available list to
    // the selected one, and dropping the forecast returns it. No other mark of the selection is
    // set in between, so the two lists are told apart by the forecast rows alone.
    void selectedLegsLeaveTheAvailableList()
    {
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "1").ok());
        const RpcAnswer selec = client().call("GetVooSelec", dayArgs(0, 0));
        QCOMPARE(
            QJsonDocument(selec.data().value("rows").toArray()).toJson(QJsonDocument::Compact),
            QByteArray(R"([["AB","0001","1234","01","N","POA","01","05:00","06:45","2004-03-05T06:45:00","GRU"]])"));
        // The selected list has its own order of fields: the branch comes before the times and
        // SGBASEDES closes the row, while in the available list it follows SGBASEORI.
        QCOMPARE(packetFieldNames(selec.data()),
                 QStringList({"SGCIA", "CDCIA", "NRVOO", "CDTRECHO", "IDTIPVOO", "SGBASEORI", "CDFILIAL", "HRPRODVOO",
                              "HRDECOLVOO", "DTDECOLVOO", "SGBASEDES"}));
        QStringList available;
        for (const QVariantMap &r : packetRows(client().call("GetVooDisp", dayArgs(0, 0)).data()))
            available << legOf(r, "DTDECOLVOO");
        // Three legs were available and one was selected, so two remain.
        QCOMPARE(available, QStringList({"AB 777/01 2004-03-05T05:10:00", "EF 500/01 2004-03-05T23:59:00"}));
        // the forecast belongs to that take-off only: the next day the leg is available again
        QCOMPARE(client().call("GetVooSelec", dayArgs(0, 0, fixtureDay().addDays(1))).data()["rows"].toArray().size(),
                 0);

        QVERIFY(client().call("LimpaTodaPrevPaxTemp", {branchLine("01", "0001", "1234", "01", ab1234())}).ok());
        QCOMPARE(client().call("GetVooSelec", dayArgs(0, 0)).data()["rows"].toArray().size(), 0);
        // Back to the three legs of the first data row of flightListings.
        QCOMPARE(client().call("GetVooDisp", dayArgs(0, 0)).data()["rows"].toArray().size(), 3);
    }

    // --- a refresh in one batch ------------------------------------------------------------

    void aBatchAnswersAsItsCallsAlone_data()
    {
        // The rows vary what the lists may share when they are read together: the kind of date,
        // the order, legs of the next morning, and a day on which each of the four lists may be
        // empty.
        QTest::addColumn<int>("dateType");
        QTest::addColumn<int>("ordering");
        QTest::addColumn<QDate>("day");
        QTest::newRow("by take-off, by airline") << 0 << 0 << fixtureDay();
        QTest::newRow("by production, by time: next morning's legs") << 1 << 1 << fixtureDay();
        QTest::newRow("the day before by production") << 1 << 0 << fixtureDay().addDays(-1);
        QTest::newRow("a day without legs") << 0 << 0 << QDate(2003, 12, 31);
    }

    void aBatchAnswersAsItsCallsAlone()
    {
        QFETCH(int, dateType);
        QFETCH(int, ordering);
        QFETCH(QDate, day);
        // on the fixture's day every list has rows: a forecast selects AB 1234, the plans and
        // the delivery are the fixture's
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "1").ok());
        // The same arguments go to the four lists, as a screen that refreshes itself sends them,
        // with the parameters of the branch read first.
        const QJsonArray args = dayArgs(dateType, ordering, day);
        QJsonArray calls{client().callObject("GetParamComis", {"01"})};
        for (const char *method : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
            calls.append(client().callObject(QString::fromLatin1(method), args));
        const BatchAnswer batch = client().batch(calls);
        QCOMPARE(batch.answers.size(), calls.size());
        for (int i = 0; i < calls.size(); ++i) {
            // The very object of the batch is posted again alone, with the same id, so that the
            // two answers can be compared whole. None of these calls writes anything, so the
            // second run finds the data the batch found.
            const RpcAnswer alone = client().post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"),
                                                  QJsonDocument(calls.at(i).toObject()).toJson(QJsonDocument::Compact));
            QVERIFY2(alone.ok(), alone.raw.constData());
            // Whole bodies are compared, id included. An answer in the wrong place of the batch
            // would fail here even if its content were right.
            QCOMPARE(batch.at(i).body, alone.body);
        }
    }

    void airlineSignsAsTheEngineJoinsThem()
    {
        // Legs and plans of airline codes the engine may or may not match to CIA: one with no
        // airline, one written with a trailing blank. The lists show the sign the engine's own
        // join finds (Firebird ignores trailing blanks in comparisons, the others do not).
        const QDate start(2004, 1, 1);
        // 0003 is the code of EF, so the second one differs from a known airline by the blank
        // alone. The leg is flight 950 and the plan flight 951, so that the plan does not take the
        // leg out of the available list.
        for (const char *cia : {"0009", "0003 "}) {
            m_fx->sql().exec("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, SGBASEDES, "
                             "HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG) VALUES "
                             "('01', ?, '950', '01', 'N', 'POA', 'GRU', '08:00', '07:00', 'XXXXXXX', ?)",
                             {QString::fromLatin1(cia), start});
            m_fx->sql().exec("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV, "
                             "CDOPERADOR, DTHRGERACAO) VALUES ('01', ?, '951', '01', ?, '1', 'DEMO', ?)",
                             {QString::fromLatin1(cia), at(fixtureDay(), "09:00"), at(fixtureDay(), "05:00")});
        }
        // Asks the engine itself for the expected signs, so no difference between engines is
        // written into the test. The left join keeps legs without an airline, whose null sign
        // becomes an empty text, as in "0009=".
        const auto joined = [&](const char *table, const char *voo) {
            QStringList out;
            for (const QVariantList &r :
                 m_fx->sql()
                     .select(QStringLiteral("SELECT X.CDCIA, C.SGCIA FROM %1 X LEFT JOIN CIA C ON C.CDCIA = X.CDCIA "
                                            "WHERE X.NRVOO = ? ORDER BY X.CDCIA")
                                 .arg(QLatin1String(table)),
                             {QString::fromLatin1(voo)})
                     .rows)
                out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
            return out;
        };
        // Takes the signs from the server's list, for the one flight number the test added. The
        // sort brings them into the order of the code, the one the query above asks for.
        const auto listed = [&](const char *method, const char *voo) {
            QStringList out;
            for (const QVariantMap &r : packetRows(client().call(method, dayArgs(0, 0)).data()))
                if (r.value("NRVOO").toString() == QLatin1String(voo))
                    out << r.value("CDCIA").toString() + QLatin1Char('=') + r.value("SGCIA").toString();
            out.sort();
            return out;
        };
        QCOMPARE(listed("GetVooDisp", "950"), joined("TRECHOVOO", "950"));
        QCOMPARE(listed("GetVooProd", "951"), joined("PLANOVOO", "951"));
        // Both legs have to be listed, so a leg whose airline is unknown is shown with an empty
        // sign and not dropped.
        QCOMPARE(listed("GetVooDisp", "950").size(), 2);
    }

    // Guards against a batch answering a later list from rows read for an earlier one. A read
    // before the writer is right to lack the change, and a read after it has to show it, although
    // all the calls travel in one request.
    void aWriterInABatchIsSeenByTheCallsAfterIt()
    {
        // the lists read before a writer, and again after it, in one request
        const QJsonArray day = dayArgs(0, 0);
        const QString forecast = forecastLine("0001", "1234", "01", ab1234());
        // The checks below use the positions of these calls: 0 to 2 before any write, 3 the
        // forecast, 4 and 5 after it, 6 the generation, 7 to 9 after that. A call inserted in the
        // middle moves the positions after it.
        const QJsonArray calls{
            client().callObject("GetVooDisp", day),
            client().callObject("GetVooSelec", day),
            client().callObject("GetVooProd", day),
            client().callObject("GeraPrevPax", {"01", forecast, "1", "", "", wire(QDateTime(fixtureDay(), QTime(5, 0))),
                                                "", "9", "P", 0}),
            client().callObject("GetVooDisp", day),
            client().callObject("GetVooSelec", day),
            client().callObject("GeraPlanoVoo",
                                {branchLine("01", "0001", "1234", "01", ab1234()), "01", "DEMO", false}),
            client().callObject("GetVooSelec", day),
            client().callObject("GetVooProd", day),
            client().callObject("GetVooAtendidos", day),
        };
        const BatchAnswer batch = client().batch(calls);
        QCOMPARE(batch.answers.size(), calls.size());
        // A failed call returns its raw answer as the only entry, so the comparison that fails
        // prints the server's message.
        const auto legs = [&](int index, const char *dateField) {
            const RpcAnswer a = batch.at(index);
            QStringList out;
            if (!a.ok())
                return QStringList{a.raw};
            for (const QVariantMap &r : packetRows(a.data()))
                out << legOf(r, dateField);
            return out;
        };
        // The one leg that both writers touch. It goes from available to selected with the
        // forecast, and from selected to planned with the generation.
        const QString leg = QStringLiteral("AB 1234/01 2004-03-05T06:45:00");
        QVERIFY(legs(0, "DTDECOLVOO").contains(leg));
        QCOMPARE(legs(1, "DTDECOLVOO"), QStringList());
        QVERIFY(!legs(2, "DTHRPLAVOOPV").contains(leg));
        QVERIFY2(batch.at(3).ok(), batch.at(3).raw.constData());
        QVERIFY(!legs(4, "DTDECOLVOO").contains(leg));
        QCOMPARE(legs(5, "DTDECOLVOO"), QStringList{leg});
        QVERIFY2(batch.at(6).ok(), batch.at(6).raw.constData());
        // The generation used up the forecast, so the leg is no longer selected.
        QCOMPARE(legs(7, "DTDECOLVOO"), QStringList());
        QCOMPARE(legs(8, "DTHRPLAVOOPV"),
                 QStringList({"AB 100/01 2004-03-05T14:05:00", leg, "CD 99/01 2004-03-05T01:30:00"}));
        // A plan just generated is not served yet. The list stays as the fixture has it, and the
        // new leg in it would be a mistake.
        QCOMPARE(legs(9, "DTHRPLAVOOPV"), QStringList{"AB 100/01 2004-03-05T14:05:00"});
    }

    void badDayArguments_data()
    {
        // The sentence repeats the value as it was received and names the argument by its place
        // and meaning. A date that does not exist is refused and not moved on to the first of
        // March.
        QTest::addColumn<QJsonArray>("params");
        QTest::addColumn<QString>("message");
        QTest::newRow("a day that does not exist")
            << QJsonArray{0, 0, "01", "2004-02-30T00:00:00"}
            << "O argumento 4 (data) de GetVooDisp não é uma data válida: '2004-02-30T00:00:00'. #Dt_Inv";
        QTest::newRow("not a date at all")
            << QJsonArray{0, 0, "01", "amanhã"}
            << "O argumento 4 (data) de GetVooDisp não é uma data válida: 'amanhã'. #Dt_Inv";
        QTest::newRow("date type out of range") << QJsonArray{2, 0, "01", "2004-03-05T00:00:00"}
                                                << "O tipo de data deve ser 0 (decolagem) ou 1 (produção), não 2.";
        QTest::newRow("ordering out of range") << QJsonArray{0, 5, "01", "2004-03-05T00:00:00"}
                                               << "A ordenação deve ser 0 (companhia) ou 1 (horário), não 5.";
    }

    void badDayArguments()
    {
        QFETCH(QJsonArray, params);
        QFETCH(QString, message);
        const RpcAnswer a = client().call("GetVooDisp", params);
        QCOMPARE(a.code(), -32000);
        QCOMPARE(a.message(), message);
    }

    // --- forecasts -------------------------------------------------------------------------

    void forecastSources_data()
    {
        // Kind 1 takes the latest plan, 2 the plan of the same weekday, 3 the maximum of the
        // configuration and 5 the mean of the last days. Each row runs on AB 1234 of the fixture's
        // day, so the differences between the results come from the kind and the aircraft.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("equip");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("aircraft");
        QTest::newRow("selection: the latest normal plan") << "1"
                                                           << ""
                                                           << "" << 0 << "C 8/0, Y 100/2"
                                                           << "E1 PR-AAA";
        QTest::newRow("history: the latest plan on a Friday") << "2"
                                                              << ""
                                                              << "" << 0 << "C 10/1, Y 120/3"
                                                              << "E1 PR-AAA";
        QTest::newRow("maximum: the flight's own configuration") << "3"
                                                                 << ""
                                                                 << "" << 0 << "C 20/2, Y 150/10"
                                                                 << "E1 PR-AAA";
        // The numbers are the means of the two plans in the rows above: C (8 + 10) / 2 = 9 and Y
        // (100 + 120) / 2 = 110. The stand-by counts give 0.5 and 2.5 and are stored as 1 and 3,
        // so halves go up. The cancelled plan of two days before does not count.
        QTest::newRow("average of a week, the cancelled plan left out") << "5"
                                                                        << ""
                                                                        << "" << 7 << "C 9/1, Y 110/3"
                                                                        << "E1 PR-AAA";
        // One day back reaches the plan of the 4th only, so the mean is that plan itself and
        // equals the selection.
        QTest::newRow("average of one day") << "5"
                                            << ""
                                            << "" << 1 << "C 8/0, Y 100/2"
                                            << "E1 PR-AAA";
        QTest::newRow("maximum of another equipment") << "3"
                                                      << "E2"
                                                      << "" << 0 << "F 8/0, C 16/0, Y 170/8"
                                                      << "E2 -";
        // A prefix can have a configuration of its own: E2 has three classes, its aircraft PR-BBB
        // just Y with other quantities. The equipment was sent empty and is filled in from the
        // prefix.
        QTest::newRow("maximum of a prefix, which brings its equipment") << "3"
                                                                         << ""
                                                                         << "PR-BBB" << 0 << "Y 160/5"
                                                                         << "E2 PR-BBB";
        QTest::newRow("the registered aircraft given counts as none given") << "3"
                                                                            << "E1"
                                                                            << "PR-AAA" << 0 << "C 20/2, Y 150/10"
                                                                            << "E1 PR-AAA";
        // Building a forecast passes over a prefix the airline does not have and uses the
        // registered aircraft. AtualizaPrefEqui refuses the same prefix with a message, as
        // aircraftChangeFailures shows.
        QTest::newRow("a prefix of another airline is left out") << "3"
                                                                 << ""
                                                                 << "PR-CCC" << 0 << "C 20/2, Y 150/10"
                                                                 << "E1 PR-AAA";
        // The classes come from E2 and the quantities from the plan, so F, which the plan does not
        // have, starts at zero while C and Y keep what was carried.
        QTest::newRow("history on another equipment: its classes, the plan's quantities")
            << "2"
            << "E2"
            << "" << 0 << "F 0/0, C 10/1, Y 120/3"
            << "E2 -";
    }

    void forecastSources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, equip);
        QFETCH(QString, prefix);
        QFETCH(int, days);
        QFETCH(QString, classes);
        QFETCH(QString, aircraft);
        // a forecast already there is replaced as a whole
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "3", "E2").ok());
        // The forecast on E2 written first has a class F. If this call only updated the rows it
        // knows, that class would stay behind and show in the cases whose expected text has none.
        const RpcAnswer a = prevPax(forecastLine("0001", "1234", "01", ab1234()), kind, equip, prefix, days);
        QVERIFY2(a.ok(), a.raw.constData());
        QVERIFY(a.dataIsNull());
        const QList<QVariantMap> rows = forecastOf("0001", "1234", ab1234());
        QCOMPARE(classesOf(rows), classes);
        QCOMPARE(aircraftOf(rows), aircraft);
        // The kind and the way of generation are written on every class of the forecast and not
        // just on its first row.
        for (const QVariantMap &r : rows) {
            QCOMPARE(r.value("IDTPPREVPPT").toString(), kind);
            QCOMPARE(r.value("IDTPGERPPT").toString(), QStringLiteral("P"));
        }
    }

    // A leg listed at two take-offs is read once for the list, and each take-off gets the
    // whole forecast of its configuration and aircraft.
    void aLegListedAtTwoTakeOffs()
    {
        // The two take-offs fall on a Friday and a Saturday, both days AB 1234 flies, so only the
        // date tells the two forecasts apart.
        const QDateTime nextDay = at(fixtureDay().addDays(1), "06:45");
        const RpcAnswer a =
            prevPax(forecastLine("0001", "1234", "01", ab1234()) + forecastLine("0001", "1234", "01", nextDay), "3");
        QVERIFY2(a.ok(), a.raw.constData());
        for (const QDateTime &takeOff : {ab1234(), nextDay}) {
            const QList<QVariantMap> rows = forecastOf("0001", "1234", takeOff);
            // Both classes have to be there for each take-off. A read shared by the two must be
            // handed out to both and not used up by the first.
            QCOMPARE(classesOf(rows), QStringLiteral("C 20/2, Y 150/10"));
            QCOMPARE(aircraftOf(rows), QStringLiteral("E1 PR-AAA"));
        }
    }

    void forecastPacket()
    {
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "3").ok());
        const RpcAnswer a = client().call("GetPrevPaxTemp", {"01", "0001", "1234", "01", "2004-03-05T06:45:00"});
        QVERIFY2(a.ok(), a.raw.constData());
        // Layout of the forecast packet, which the screen edits and sends back through
        // SetPrevPaxTemp. It carries the branch and the take-off, so a row sent back names its own
        // key.
        QCOMPARE(packetFieldNames(a.data()),
                 QStringList({"ORDEM", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "CDCLASSEPPT", "QTPAXSBYPPT",
                              "QTTOTPAXATPPT", "DTHRPLAPPT", "SGCLASSE", "DSEQUIP", "IDTPPREVPPT", "CDEQUIPPPT",
                              "SGPREFIXOPPT", "SGEQUIP", "IDTPGERPPT", "CDFILIAL"}));
        QCOMPARE(
            QJsonDocument(a.data().value("rows").toArray()).toJson(QJsonDocument::Compact),
            QByteArray(
                R"([["1","0001","1234","01","C",2,20,"2004-03-05T06:45:00","C","Airbus A320","3","E1","PR-AAA","A320","P","01"],)"
                R"(["2","0001","1234","01","Y",10,150,"2004-03-05T06:45:00","Y","Airbus A320","3","E1","PR-AAA","A320","P","01"]])"));
        // the take-off travels by reference and comes back
        QCOMPARE(a.params().at(4).toString(), QStringLiteral("2004-03-05T06:45:00"));
        // Position 5 is QTPAXSBYPPT. It travels as a float here and as int16 in the zero-quantity
        // list.
        QCOMPARE(a.data()["fields"].toArray().at(5)["type"].toString(), QStringLiteral("float"));
        // another take-off of the leg has no forecast
        QCOMPARE(forecastOf("0001", "1234", ab1234().addDays(1)).size(), 0);
    }

    void forecastFailures_data()
    {
        // Each row is a request that has to be refused whole. The list is given as raw text in the
        // rows about malformed lines and through forecastLine in the others, and the number of
        // days matters for kind 5.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("equip");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("message");
        const QDate d = fixtureDay();
        QTest::newRow("history without a plan on that weekday")
            << forecastLine("0003", "500", "01", at(d, "23:59")) << "2"
            << "" << 0 << kLong + "Hist_N_Exi           EF 500/01*";
        // The take-off is on the 6th and one day is allowed, so only the 5th counts, and AB 1234
        // has no plan that day. Its plan of the 4th lies one day too far back.
        QTest::newRow("average without a plan in the days")
            << forecastLine("0001", "1234", "01", at(d.addDays(1), "06:45")) << "5"
            << "" << 1 << kLong + "Hist_N_Exi          AB 1234/01*";
        QTest::newRow("maximum without any configuration") << forecastLine("0001", "777", "01", at(d, "05:10")) << "3"
                                                           << "" << 0 << kLong + "Evoo_N_Exi           AB 777/01*";
        // The selection needs a configuration or a plan and AB 777 has neither. With equipment E2
        // the same leg is accepted with zero passengers, which zeroQuantityForecasts uses.
        QTest::newRow("selection without configuration nor plan")
            << forecastLine("0001", "777", "01", at(d, "05:10")) << "1"
            << "" << 0 << kLong + "Evoo_N_Exi           AB 777/01*";
        QTest::newRow("maximum of an equipment without configuration")
            << forecastLine("0001", "1234", "01", ab1234()) << "3"
            << "E4" << 0 << kLong + "Evoo_N_Exi          AB 1234/01*";
        QTest::newRow("a leg already planned")
            << forecastLine("0001", "100", "01", at(d, "14:05")) << "1"
            << "" << 0 << "O vôo AB 100/01 já possui plano de vôo gerado para 05/03/2004 14:05.";
        // The cancelled plan of the 3rd blocks the take-off as a normal one does, but with another
        // message. generatingAsCancelled produces the same answer from a plan it has just written.
        QTest::newRow("a leg whose plan was cancelled")
            << forecastLine("0001", "1234", "01", at(d.addDays(-2), "06:45")) << "1"
            << "" << 0 << kLong + "Voo_Ja_Can          AB 1234/01*";
        QTest::newRow("unknown kind")
            << forecastLine("0001", "1234", "01", ab1234()) << "4"
            << "" << 0 << "Tipo de previsão '4' desconhecido: 1 (seleção), 2 (histórico), 3 (máxima) ou 5 (média).";
        QTest::newRow("average of no days") << forecastLine("0001", "1234", "01", ab1234()) << "5"
                                            << "" << 0 << "A média precisa de um número de dias maior que zero, não 0.";
        QTest::newRow("an empty list") << ""
                                       << "1"
                                       << "" << 0 << "A lista de vôos está vazia. #No_Selec";
        QTest::newRow("a line with three fields")
            << QString("0001ø1234ø05/03/2004 06:45:00\r\n") << "1"
            << "" << 0
            << "Linha 1 da lista de vôos mal formada: esperados 4 campos separados por 'ø', há 3 "
               "('0001ø1234ø05/03/2004 06:45:00').";
        QTest::newRow("a take-off that is not a date")
            << QString("0001ø1234ø01ø31/02/2004 06:45:00\r\n") << "1"
            << "" << 0
            << "Linha 1 da lista de vôos: a decolagem '31/02/2004 06:45:00' não é uma data e hora "
               "\"dd/mm/aaaa hh:nn:ss\" válida. #Dt_Inv";
        // The lists use day/month/year with a slash, while single date arguments use the ISO form.
        // An ISO date inside a line is refused and not guessed at.
        QTest::newRow("a take-off in another format")
            << QString("0001ø1234ø01ø2004-03-05 06:45:00\r\n") << "1"
            << "" << 0
            << "Linha 1 da lista de vôos: a decolagem '2004-03-05 06:45:00' não é uma data e hora "
               "\"dd/mm/aaaa hh:nn:ss\" válida. #Dt_Inv";
        QTest::newRow("a code too long")
            << QString("00001ø1234ø01ø05/03/2004 06:45:00\r\n") << "1"
            << "" << 0 << "Linha 1 da lista de vôos: o campo companhia '00001' deve ter de 1 a 4 caracteres.";
        QTest::newRow("a leg the branch does not fly") << forecastLine("0001", "4321", "01", ab1234()) << "1"
                                                       << "" << 0
                                                       << "Linha 1 da lista de vôos: a filial '01' não tem na escala o "
                                                          "vôo '4321', trecho '01', da companhia '0001'.";
        QTest::newRow("a time the leg does not take off")
            << forecastLine("0001", "1234", "01", at(d, "07:00")) << "1"
            << "" << 0 << "Linha 1 da lista de vôos: o vôo AB 1234/01 não decola em 05/03/2004 07:00.";
        QTest::newRow("a weekday the leg does not fly")
            << forecastLine("0001", "777", "01", at(d.addDays(1), "05:10")) << "1"
            << "" << 0 << "Linha 1 da lista de vôos: o vôo AB 777/01 não decola em 06/03/2004 05:10.";
        // The maximum exists for AB 1234 and not for AB 777. The first leg alone would have been
        // stored, so the unchanged snapshot shows that the two lines stand or fall together.
        QTest::newRow("a second line that fails undoes the first")
            << forecastLine("0001", "1234", "01", ab1234()) + forecastLine("0001", "777", "01", at(d, "05:10")) << "3"
            << "" << 0 << kLong + "Evoo_N_Exi           AB 777/01*";
    }

    void forecastFailures()
    {
        QFETCH(QString, list);
        QFETCH(QString, kind);
        QFETCH(QString, equip);
        QFETCH(int, days);
        QFETCH(QString, message);
        // Taken after the fixture's reset and before the call, so any forecast left by a refused
        // list makes the two texts differ.
        const QString before = snapshot();
        const RpcAnswer a = prevPax(list, kind, equip, QString(), days);
        QCOMPARE(a.code(), -32000);
        QCOMPARE(a.message(), message);
        QCOMPARE(snapshot(), before);
        // The failure also has to reach the server's log, with the method and the operator of the
        // session.
        QVERIFY(m_fx->log().last().contains(QStringLiteral("GeraPrevPax by DEMO failed")));
    }

    void changingTheAircraft_data()
    {
        // Each change starts from the history forecast, C 10/1 and Y 120/3 on E1. The last column
        // is what the two arguments hold after the call, written as equipment|prefix.
        QTest::addColumn<QString>("equip");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("aircraft");
        QTest::addColumn<QString>("back");
        QTest::newRow("another equipment: a new class at zero, the others keep their quantities")
            << "E2"
            << ""
            << "F 0/0, C 10/1, Y 120/3"
            << "E2 -"
            << "E2|";
        // PR-BBB is configured with Y alone, so C is dropped with its ten passengers and Y keeps
        // its 120. The equipment was sent empty and has to return as E2, because the caller shows
        // it.
        QTest::newRow("a prefix: the classes it lacks go, its equipment comes back") << ""
                                                                                     << "PR-BBB"
                                                                                     << "Y 120/3"
                                                                                     << "E2 PR-BBB"
                                                                                     << "E2|PR-BBB";
        QTest::newRow("an equipment and one of its prefixes") << "E2"
                                                              << "PR-BBB"
                                                              << "Y 120/3"
                                                              << "E2 PR-BBB"
                                                              << "E2|PR-BBB";
    }

    void changingTheAircraft()
    {
        QFETCH(QString, equip);
        QFETCH(QString, prefix);
        QFETCH(QString, classes);
        QFETCH(QString, aircraft);
        QFETCH(QString, back);
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "2").ok());
        // The line of this list begins with the branch, unlike those of GeraPrevPax, and it has to
        // be the branch of the first argument.
        const RpcAnswer a = client().call(
            "AtualizaPrefEqui", {"01", branchLine("01", "0001", "1234", "01", ab1234()), equip, prefix, "1", 0});
        QVERIFY2(a.ok(), a.raw.constData());
        const QList<QVariantMap> rows = forecastOf("0001", "1234", ab1234());
        QCOMPARE(classesOf(rows), classes);
        QCOMPARE(aircraftOf(rows), aircraft);
        // Positions 2 and 3 are the equipment and the prefix. They come back with what the server
        // settled on, so an empty equipment returns filled.
        QCOMPARE(a.params().at(2).toString() + "|" + a.params().at(3).toString(), back);
    }

    void aircraftChangeFailures_data()
    {
        // Aircraft and leg are checked before anything is written: each row must leave the
        // forecast of AB 1234, built beforehand, exactly as it was.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("equip");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("message");
        const QString ab = branchLine("01", "0001", "1234", "01", at(fixtureDay(), "06:45"));
        QTest::newRow("a prefix of another airline")
            << ab << ""
            << "PR-CCC"
            << "O prefixo 'PR-CCC' não pertence à companhia 'AB' na filial '01'.";
        QTest::newRow("a prefix of another equipment") << ab << "E1"
                                                       << "PR-BBB"
                                                       << "O prefixo 'PR-BBB' é do equipamento 'E2', não do 'E1'.";
        QTest::newRow("an equipment the airline does not fly")
            << ab << "E3"
            << ""
            << "A companhia 'AB' não opera o equipamento 'E3' na filial '01'.";
        QTest::newRow("an unknown equipment") << ab << "E9"
                                              << ""
                                              << "Equipamento 'E9' não cadastrado.";
        QTest::newRow("no aircraft at all") << ab << ""
                                            << ""
                                            << "Informe o equipamento ou o prefixo da troca.";
        // E4 passes the check of what the airline flies, where E3 fails, and is refused for having
        // no configuration. The two cases therefore give different messages.
        QTest::newRow("an aircraft without configuration") << ab << "E4"
                                                           << "" << kLong + "Evoo_N_Exi          AB 1234/01*";
        // The first leg has a forecast and could be changed. The second one's failure must undo
        // it, which the comparison of the snapshots shows.
        QTest::newRow("a leg without forecast, after one that has it")
            << ab + branchLine("01", "0001", "777", "01", at(fixtureDay(), "05:10")) << "E2"
            << ""
            << "O vôo AB 777/01 não tem previsão de passageiros para 05/03/2004 05:10.";
        QTest::newRow("a line of another branch")
            << branchLine("02", "0001", "1234", "01", at(fixtureDay(), "09:00")) << "E2"
            << ""
            << "Linha 1 da lista de vôos: o vôo é da filial '02', a chamada é da filial '01'.";
    }

    void aircraftChangeFailures()
    {
        QFETCH(QString, list);
        QFETCH(QString, equip);
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "2").ok());
        const QString before = snapshot();
        const RpcAnswer a = client().call("AtualizaPrefEqui", {"01", list, equip, prefix, "1", 0});
        QCOMPARE(a.code(), -32000);
        QCOMPARE(a.message(), message);
        QCOMPARE(snapshot(), before);
    }

    // --- corrections sent as deltas ----------------------------------------------------------

    void savingCorrections()
    {
        // The maximum gives C 20/2 and Y 150/10 on E1, the values the changes below name as their
        // originals.
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "3").ok());
        const QJsonObject packet = forecastPacket("0001", "1234", ab1234());
        const int pax = fieldIndex(packet, "QTTOTPAXATPPT");
        const int kind = fieldIndex(packet, "IDTPPREVPPT");
        const int equip = fieldIndex(packet, "CDEQUIPPPT");
        const int prefix = fieldIndex(packet, "SGPREFIXOPPT");
        // The rows come in the order of ORDEM, C first and Y second.
        const QJsonArray c = rowOf(packet, 0), y = rowOf(packet, 1);
        // A copy, so that y keeps the values as they were read. The server compares those with the
        // stored row before it writes.
        QJsonArray yNew = y;
        yNew[pax] = 140;
        yNew[kind] = "3";
        yNew[equip] = "E2";
        yNew[prefix] = QJsonValue::Null;
        // A change of kind "modify" carries the row before and after, and "delete" just the row
        // before. Both travel in one delta and are applied together.
        const QJsonArray changes{QJsonObject{{"kind", "modify"}, {"original", y}, {"current", yNew}},
                                 QJsonObject{{"kind", "delete"}, {"original", c}}};
        const RpcAnswer a = client().call("SetPrevPaxTemp", {delta(packet, changes)});
        QVERIFY2(a.ok(), a.raw.constData());
        const QList<QVariantMap> rows = forecastOf("0001", "1234", ab1234());
        QCOMPARE(classesOf(rows), QStringLiteral("Y 140/10"));
        QCOMPARE(aircraftOf(rows), QStringLiteral("E2 -"));
        // The row sent back still said A320 in SGEQUIP, because only the code was changed. B737 in
        // the answer shows that the name is looked up from CDEQUIPPPT and not taken from the
        // delta.
        QCOMPARE(rows.first().value("SGEQUIP").toString(), QStringLiteral("B737"));
        QCOMPARE(rows.first().value("IDTPPREVPPT").toString(), QStringLiteral("3"));
    }

    void refusedCorrections_data()
    {
        // The first column is a short instruction that refusedCorrections turns into the second
        // change of the delta: a word for the special cases, or "set" or "original" followed by a
        // field and a JSON value.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString row = "A previsão da companhia 0001, vôo 1234, trecho 01, classe Y, de 05/03/2004 06:45";
        QTest::newRow("a row changed since it was read")
            << "stale"
            << row
                   + " foi alterada ou excluída por outro operador depois de lida; nada foi gravado. "
                     "Recarregue a previsão e repita a alteração.";
        // A number no column can hold cannot equal the stored one, so the answer is the ordinary
        // conflict and not an error of the engine about its range. The next row does the same
        // below the smallest 32-bit integer, -2147483648.
        QTest::newRow("an original quantity no row can hold")
            << "original QTTOTPAXATPPT 7.3e125"
            << row
                   + " foi alterada ou excluída por outro operador depois de lida; nada foi gravado. "
                     "Recarregue a previsão e repita a alteração.";
        QTest::newRow("an original stand-by below any integer")
            << "original QTPAXSBYPPT -3e10"
            << row
                   + " foi alterada ou excluída por outro operador depois de lida; nada foi gravado. "
                     "Recarregue a previsão e repita a alteração.";
        QTest::newRow("a row deleted since it was read")
            << "gone"
            << row
                   + " foi alterada ou excluída por outro operador depois de lida; nada foi gravado. "
                     "Recarregue a previsão e repita a alteração.";
        QTest::newRow("a new class")
            << "insert"
            << row + ": as classes de uma previsão vêm da configuração do avião; incluir uma classe não é permitido.";
        // Quantities are whole numbers from 0 to 32767, the largest value of a signed 16-bit
        // integer, which is the type of the zero-quantity list. The rows try a value below, a
        // fraction, and 40000, which is above.
        QTest::newRow("a negative quantity")
            << "negative" << row + ": QTTOTPAXATPPT deve ser um número inteiro de 0 a 32767, não '-1'.";
        QTest::newRow("a fraction of a passenger")
            << "fraction" << row + ": QTTOTPAXATPPT deve ser um número inteiro de 0 a 32767, não '2.5'.";
        QTest::newRow("a changed key") << "key"
                                       << row + ": o campo CDCLASSEPPT faz parte da chave e não pode ser alterado.";
        QTest::newRow("an unknown equipment") << "equip" << row + ": equipamento 'E9' não cadastrado.";
        QTest::newRow("a stand-by the zero-quantity listing cannot carry")
            << "set QTPAXSBYPPT 40000" << row + ": QTPAXSBYPPT deve ser um número inteiro de 0 a 32767, não '40000'.";
        QTest::newRow("an equipment the airline does not fly at the branch")
            << "set CDEQUIPPPT \"E3\"" << row + ": a companhia '0001' não opera o equipamento 'E3' na filial '01'.";
        QTest::newRow("a prefix of another airline")
            << "set SGPREFIXOPPT \"PR-CCC\""
            << row + ": o prefixo 'PR-CCC' não pertence à companhia '0001' na filial '01'.";
        QTest::newRow("a prefix nobody registered")
            << "set SGPREFIXOPPT \"AB-CD\""
            << row + ": o prefixo 'AB-CD' não pertence à companhia '0001' na filial '01'.";
    }

    void refusedCorrections()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "3").ok());
        const QJsonObject packet = forecastPacket("0001", "1234", ab1234());
        const int pax = fieldIndex(packet, "QTTOTPAXATPPT");
        const QJsonArray c = rowOf(packet, 0), y = rowOf(packet, 1);
        // the first change is fine; the second fails and takes the first with it
        QJsonArray cNew = c;
        // Twenty passengers become 25, a correction that would be accepted alone. It stands first
        // so that an unchanged snapshot proves it was undone with the second.
        cNew[pax] = 25;
        QJsonArray changes{QJsonObject{{"kind", "modify"}, {"original", c}, {"current", cNew}}};
        QJsonArray yOriginal = y, yNew = y;
        QString kind = QStringLiteral("modify");
        // The stored quantity is 150. Saying it was read as 149 is what a client would send if
        // someone else had saved in between.
        if (change == "stale") {
            yOriginal[pax] = 149;
            yNew[pax] = 160;
        } else if (change == "gone") {
            // Deleted behind the client's back, after the packet was read. The snapshot is taken
            // further down, so this deletion counts as the state the call must leave alone.
            m_fx->sql().exec("DELETE FROM PREVPAXTEMP WHERE CDCLASSEPPT = ?", {"Y"});
            yNew[pax] = 160;
        } else if (change == "insert") {
            kind = QStringLiteral("insert");
        } else if (change == "negative") {
            yNew[pax] = -1;
        } else if (change == "fraction") {
            yNew[pax] = 2.5;
        } else if (change == "key") {
            // The class is part of the row's key. Changing it would turn one row into another, so
            // it is refused even though F is a class other equipment has.
            yNew[fieldIndex(packet, "CDCLASSEPPT")] = "F";
        } else if (change == "equip") {
            yNew[fieldIndex(packet, "CDEQUIPPPT")] = "E9";
        } else if (change.startsWith("set ") || change.startsWith("original ")) {
            // "set FIELD json-value" changes the row; "original FIELD json-value", what it was read as
            const QStringList parts = change.split(' ');
            // The value is wrapped in brackets because a JSON document is read here as an array,
            // not as a bare value. The instruction set CDEQUIPPPT "E3" gives ["E3"], and its only
            // element is the text. The parts are joined again in case the value has blanks.
            const QJsonValue value = QJsonDocument::fromJson("[" + parts.mid(2).join(' ').toUtf8() + "]").array().at(0);
            if (parts.at(0) == QLatin1String("set")) {
                yNew[fieldIndex(packet, parts.at(1))] = value;
            } else {
                // The falsified original goes with a real change to 160 passengers, so the request
                // asks for something to be written and the conflict cannot be passed over as an
                // empty change.
                yOriginal[fieldIndex(packet, parts.at(1))] = value;
                yNew[pax] = 160;
            }
        }
        QJsonObject second{{"kind", kind}, {"current", yNew}};
        // An inserted row has no earlier state, so only a modification gets an original.
        if (kind == QLatin1String("modify"))
            second.insert("original", yOriginal);
        changes.append(second);
        // Taken after every preparation, the deletion included, and right before the call.
        const QString before = snapshot();
        const RpcAnswer a = client().call("SetPrevPaxTemp", {delta(packet, changes)});
        QCOMPARE(a.code(), -32000);
        QCOMPARE(a.message(), message);
        QCOMPARE(snapshot(), before);
    }

    void zeroQuantityForecasts()
    {
        // AB 777 on the new equipment has no history: zeros, on Friday and on Monday
        const QDateTime friday = ab777(), monday = at(fixtureDay().addDays(3), "05:10");
        // Kind 1 finds no plan for AB 777 and takes the classes of E2 with zero passengers. Two
        // take-offs are built to show that the list joins them and that saving reaches both.
        QVERIFY(
            prevPax(forecastLine("0001", "777", "01", friday) + forecastLine("0001", "777", "01", monday), "1", "E2")
                .ok());
        // A forecast with passengers, which has to stay out of the list below.
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "1").ok());
        // The list also tells the server which branch the session works on. Its rows have no
        // branch field, so saving them depends on this call having been made by the same session.
        const RpcAnswer listed = client().call("GetPrevPaxTempZerada", {"01"});
        QVERIFY2(listed.ok(), listed.raw.constData());
        const QJsonObject packet = listed.data();
        QStringList layout;
        for (const QJsonValue f : packet.value("fields").toArray())
            layout << f["name"].toString() + ":" + f["type"].toString();
        // There is neither a branch nor a take-off among the fields. A row stands for a class of a
        // leg on all the take-offs listed.
        QCOMPARE(layout.join(' '),
                 QStringLiteral("CDCIAPPT:string SGCIA:string NRVOOPPT:string CDTRECHOPPT:string "
                                "CDCLASSEPPT:string SGBASEORI:string SGBASEDES:string SGCLASSE:string "
                                "QTTOTPAXATPPT:int16 QTPAXSBYPPT:int16"));
        // one row per class of the leg, whatever the number of its take-offs
        QCOMPARE(QJsonDocument(packet.value("rows").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([["0001","AB","777","01","F","POA","FLN","F",0,0],)"
                            R"(["0001","AB","777","01","C","POA","FLN","C",0,0],)"
                            R"(["0001","AB","777","01","Y","POA","FLN","Y",0,0]])"));

        QJsonArray y = rowOf(packet, 2), yNew = y;
        // Positions 8 and 9 are the passengers and the stand-by passengers in the layout checked
        // above.
        yNew[8] = 120;
        yNew[9] = 4;
        const RpcAnswer saved =
            client().call("SetPrevPaxTempZerada",
                          {delta(packet, {QJsonObject{{"kind", "modify"}, {"original", y}, {"current", yNew}}})});
        QVERIFY2(saved.ok(), saved.raw.constData());
        // One change to one row wrote both take-offs. The other two classes stay at zero.
        for (const QDateTime &takeOff : {friday, monday}) {
            const QList<QVariantMap> rows = forecastOf("0001", "777", takeOff);
            QCOMPARE(classesOf(rows), QStringLiteral("F 0/0, C 0/0, Y 120/4"));
            // The forecast was built with kind 1. Saving quantities turns the kind of the
            // corrected row into 3.
            QCOMPARE(rows.at(2).value("IDTPPREVPPT").toString(), QStringLiteral("3"));
        }
        // Y now has passengers and leaves the list, while F and C remain.
        QCOMPARE(client().call("GetPrevPaxTempZerada", {"01"}).data()["rows"].toArray().size(), 2);

        // the same change again finds the rows changed: a conflict
        const RpcAnswer again =
            client().call("SetPrevPaxTempZerada",
                          {delta(packet, {QJsonObject{{"kind", "modify"}, {"original", y}, {"current", yNew}}})});
        // The stored quantity is 120 now, no longer the zero given as original, so repeating a
        // request does not count as success.
        QCOMPARE(again.message(),
                 QStringLiteral("A previsão zerada da companhia 0001, vôo 777, trecho 01, classe Y foi "
                                "alterada ou excluída por outro operador depois de lida; nada foi "
                                "gravado. Recarregue a previsão e repita a alteração."));
        // a session that listed nothing does not know the branch of the rows
        RpcClient other(m_fx->port());
        QVERIFY(other.login(QStringLiteral("SUPERV"), QStringLiteral("superv")));
        // The same delta from a session that never asked for the list is refused before any row is
        // compared, with a message about the missing list.
        const RpcAnswer unlisted =
            other.call("SetPrevPaxTempZerada",
                       {delta(packet, {QJsonObject{{"kind", "modify"}, {"original", y}, {"current", yNew}}})});
        QCOMPARE(unlisted.code(), -32000);
        QVERIFY(unlisted.message().startsWith(QStringLiteral("Nenhuma lista de vôos com quantidade zerada")));
        // with nothing changed there is nothing to do
        QVERIFY(other.call("SetPrevPaxTempZerada", {delta(packet, {})}).ok());
    }

    void clearingForecasts()
    {
        // E2 is named because AB 777 has no configuration of its own, and the maximum would fail
        // without one. Each leg gets the three classes of E2.
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()) + forecastLine("0001", "777", "01", ab777()), "3",
                        "E2")
                    .ok());
        const RpcAnswer a = client().call("LimpaTodaPrevPaxTemp", {branchLine("01", "0001", "1234", "01", ab1234())});
        QVERIFY2(a.ok(), a.raw.constData());
        QCOMPARE(forecastOf("0001", "1234", ab1234()).size(), 0);
        // The leg that was not listed keeps its three rows, so the call clears the listed
        // take-offs and not the branch.
        QCOMPARE(forecastOf("0001", "777", ab777()).size(), 3);
        // a malformed line anywhere drops nothing
        const RpcAnswer bad = client().call("LimpaTodaPrevPaxTemp", {branchLine("01", "0001", "777", "01", ab777())
                                                                     + QStringLiteral("01ø0001ø777\r\n")});
        QCOMPARE(bad.code(), -32000);
        // The first line was good and named rows that exist. They are still there, so the list is
        // checked to its end before the first row is dropped.
        QCOMPARE(forecastOf("0001", "777", ab777()).size(), 3);
    }

    // --- generation --------------------------------------------------------------------------

    void generatingPlans()
    {
        // CD 99 takes off on the 6th because its take-off of the 5th has a plan in the fixture.
        const QDateTime cd99 = at(fixtureDay().addDays(1), "01:30");
        QVERIFY(
            prevPax(forecastLine("0001", "1234", "01", ab1234()) + forecastLine("0002", "99", "01", cd99), "3").ok());
        const QString list =
            branchLine("01", "0001", "1234", "01", ab1234()) + branchLine("01", "0002", "99", "01", cd99);
        // the operator's code is read as the login reads it
        const RpcAnswer a = client().call("GeraPlanoVoo", {list, "01", " demo", false});
        QVERIFY2(a.ok(), a.raw.constData());
        QVERIFY(a.dataIsNull());

        const kiv::SqlRows plans = m_fx->sql().select(
            "SELECT CDCIA, NRVOO, DTHRPLAVOOPV, IDSITABASPV, CDEQUIP, SGPREFIXO, CDOPERADOR FROM PLANOVOO "
            "WHERE DTHRPLAVOOPV IN (?, ?) ORDER BY CDCIA",
            {ab1234(), cd99});
        // The two moments in the query leave out the fixture's plans, so these are the rows just
        // generated.
        QCOMPARE(plans.size(), 2);
        // From the fourth column on: the situation "1" of a normal plan, the aircraft of the
        // forecast, and the operator. The call sent " demo" and the plan holds DEMO.
        QCOMPARE(plans.rows[0].mid(3), QVariantList({"1", "E1", "PR-AAA", "DEMO"}));
        QCOMPARE(plans.rows[1].at(4).toString(), QStringLiteral("E1"));
        // CD 99 was forecast without a prefix, and the plan has to store a null for it.
        QVERIFY(plans.rows[1].at(5).isNull());
        const kiv::SqlRows classes = m_fx->sql().select("SELECT CDCLASSE, QTTOTPAX, QTPAXSBY FROM PLANOVOOCLASSE WHERE "
                                                        "CDCIA = ? AND DTHRPLAVOOPV = ? ORDER BY CDCLASSE",
                                                        {"0001", ab1234()});
        // The quantities of the forecast arrive unchanged, passengers and stand-by for each class.
        QCOMPARE(classes.rows, QList<QVariantList>({{"C", 20, 2}, {"Y", 150, 10}}));
        // The forecasts are used up by the generation. The count covers the whole table, as these
        // two legs were the only ones selected.
        QCOMPARE(m_fx->count("PREVPAXTEMP"), 0);
        // Branch 01 has a null here in the fixture, as paramComis shows, so a value can only come
        // from this generation.
        QVERIFY(!m_fx->sql().scalar("SELECT DTHRULTGERA FROM PARAMCOMIS WHERE CDFILIAL = ?", {"01"}).isNull());

        QStringList planned;
        for (const QVariantMap &r : packetRows(client().call("GetVooProd", dayArgs(0, 0)).data()))
            planned << legOf(r, "DTHRPLAVOOPV") + " " + r.value("IDSITABASPV").toString();
        // The plan generated for CD 99 is of the 6th and not in this list. The line for 01:30 of
        // the 5th is the fixture's own plan.
        QCOMPARE(planned, QStringList({"AB 100/01 2004-03-05T14:05:00 1", "AB 1234/01 2004-03-05T06:45:00 1",
                                       "CD 99/01 2004-03-05T01:30:00 1"}));
    }

    // Forecasts whose rows name different aircraft (as corrections and aircraft changes may
    // leave them), written out of order, two legs in one call: each plan takes the aircraft of
    // its forecast's first row by ORDEM, then class, and every class with both its quantities;
    // the forecast of another take-off of a listed leg stays.
    void generationTakesEveryClassAndTheFirstRowsAircraft()
    {
        // One forecast row as it is written into the table. A null prefix stands for NULL in the
        // database.
        struct Row {
            const char *voo;
            QDateTime takeOff;
            const char *cls, *ordem;
            int pax, sby;
            const char *equip, *prefix;
        };
        // For AB 1234, D and F share ORDEM 1 and D comes first by class, so the plan has to take
        // E1 without a prefix. Taking the first row written or the first by class alone would give
        // A's E3, and F's E2 would win if the tie were left to the order of writing.
        const Row rows[] = {{"1234", ab1234(), "A", "3", 5, 1, "E3", "PR-AAA"},
                            {"1234", ab1234(), "F", "1", 0, 4, "E2", "PR-FFF"},
                            {"777", ab777(), "Y", "2", 9, 0, "E2", "PR-777"},
                            {"1234", ab1234(), "D", "1", 12, 0, "E1", nullptr},
                            {"1234", ab1234(), "B", "2", 7, 2, "E2", "PR-BBB"},
                            {"1234", ab1234().addDays(1), "Y", "1", 3, 0, "E1", nullptr}};
        for (const Row &r : rows)
            m_fx->sql().exec(
                "INSERT INTO PREVPAXTEMP (CDFILIAL, CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, CDCLASSEPPT, ORDEM, "
                "QTTOTPAXATPPT, QTPAXSBYPPT, IDTPPREVPPT, CDEQUIPPPT, SGPREFIXOPPT, IDTPGERPPT, DTHRGERAPPT) "
                "VALUES ('01', '0001', ?, '01', ?, ?, ?, ?, ?, '1', ?, ?, 'P', ?)",
                {QString::fromLatin1(r.voo), r.takeOff, QString::fromLatin1(r.cls), QString::fromLatin1(r.ordem), r.pax,
                 r.sby, QString::fromLatin1(r.equip),
                 r.prefix ? QVariant(QString::fromLatin1(r.prefix)) : QVariant(QMetaType::fromType<QString>()),
                 QDateTime(fixtureDay(), QTime(5, 0))});
        const RpcAnswer a = client().call("GeraPlanoVoo", {branchLine("01", "0001", "1234", "01", ab1234())
                                                               + branchLine("01", "0001", "777", "01", ab777()),
                                                           "01", "DEMO", false});
        QVERIFY2(a.ok(), a.raw.constData());

        // Describes a plan as its aircraft followed by a line per class. NULL is spelled out, so a
        // missing prefix is told apart from an empty one. A take-off without a plan and classes
        // gives an empty list.
        auto plan = [&](const char *voo, const QDateTime &takeOff) {
            const kiv::SqlRows p = m_fx->sql().select(
                "SELECT CDEQUIP, SGPREFIXO FROM PLANOVOO WHERE CDCIA = '0001' AND NRVOO = ? AND DTHRPLAVOOPV = ?",
                {QString::fromLatin1(voo), takeOff});
            QStringList out;
            for (const QVariantList &r : p.rows)
                out << r.at(0).toString() + "/" + (r.at(1).isNull() ? QStringLiteral("NULL") : r.at(1).toString());
            for (const QVariantList &r :
                 m_fx->sql()
                     .select(
                         "SELECT CDCLASSE, QTTOTPAX, QTPAXSBY FROM PLANOVOOCLASSE WHERE CDCIA = '0001' AND NRVOO = ? "
                         "AND DTHRPLAVOOPV = ? ORDER BY CDCLASSE",
                         {QString::fromLatin1(voo), takeOff})
                     .rows)
                out << QStringLiteral("%1 %2 %3").arg(r.at(0).toString()).arg(r.at(1).toInt()).arg(r.at(2).toInt());
            return out;
        };
        // The prefix is NULL although other rows of the forecast name one: equipment and prefix
        // are taken from the same row and not filled up from the next. F is kept with no
        // passengers and four on stand-by.
        QCOMPARE(plan("1234", ab1234()), QStringList({"E1/NULL", "A 5 1", "B 7 2", "D 12 0", "F 0 4"}));
        QCOMPARE(plan("777", ab777()), QStringList({"E2/PR-777", "Y 9 0"}));
        const kiv::SqlRows left = m_fx->sql().select("SELECT NRVOOPPT, DTHRPLAPPT, CDCLASSEPPT FROM PREVPAXTEMP");
        // One row is left, of the same leg a day later, so rows are dropped by take-off and not by
        // leg.
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.rows[0].at(0).toString(), QStringLiteral("1234"));
        QCOMPARE(left.rows[0].at(1).toDateTime(), ab1234().addDays(1));
    }

    // On SQLite a generation drops the forecast rows it read by their row ids: ids beyond a
    // double's precision, interleaved with another leg's, still name exactly those rows.
    void forecastRowsDroppedByTheirExactIds()
    {
        // The other engines have no ROWID that can be set, and the statements below would fail
        // there.
        if (m_fx->db().dialect() != kiv::Dialect::SQLite)
            QSKIP("row ids only on SQLite");
        const QDateTime cd99 = at(fixtureDay().addDays(1), "01:30");
        QVERIFY(
            prevPax(forecastLine("0001", "1234", "01", ab1234()) + forecastLine("0002", "99", "01", cd99), "3").ok());
        auto forecastRows = [&] {
            QStringList out;
            for (const QVariantList &r :
                 m_fx->sql().select("SELECT NRVOOPPT, CDCLASSEPPT FROM PREVPAXTEMP ORDER BY 1, 2").rows)
                out << r.at(0).toString() + " " + r.at(1).toString();
            return out;
        };
        const QStringList before = forecastRows();
        // One leg gets the odd ids from 2^62 + 1 and the other the even ones from 2^62. Doubles of
        // this size lie 1024 apart, so an id that went through one would lose its last digits and
        // name another leg's row. The numbers still fit a signed 64-bit integer.
        qint64 planned = (qint64(1) << 62) + 1, other = qint64(1) << 62;
        // The rows are read to the end before the first update, so a row that has moved to its new
        // id is not met a second time.
        for (const QVariantList &r : m_fx->sql().select("SELECT ROWID, NRVOOPPT FROM PREVPAXTEMP").rows) {
            // A reference to the counter of the row's leg: adding 2 moves that counter alone and
            // keeps odd and even apart.
            qint64 &id = r.at(1).toString() == "1234" ? planned : other;
            m_fx->sql().exec("UPDATE PREVPAXTEMP SET ROWID = ? WHERE ROWID = ?", {id, r.at(0)});
            id += 2;
        }
        const RpcAnswer a =
            client().call("GeraPlanoVoo", {branchLine("01", "0001", "1234", "01", ab1234()), "01", "DEMO", false});
        QVERIFY2(a.ok(), a.raw.constData());
        QStringList expected;
        for (const QString &row : before)
            if (row.startsWith("99 "))
                expected << row;
        // Makes sure both legs had rows. Without this the comparison could hold with nothing to
        // drop or nothing to keep.
        QVERIFY(!expected.isEmpty() && expected.size() < before.size());
        // Just the rows of CD 99 remain, with the same classes as before.
        QCOMPARE(forecastRows(), expected);
    }

    // Lists longer than a batch of keys and of inserted rows: 80 daily legs of AB (E1, whose
    // configuration is Y alone), leg i with normal plans a week back (Y i+1) and yesterday
    // (Y 2i+2) and a cancelled one between; the first leg also a week later, after a plan of
    // its own tomorrow (Y 7).
    void longLists_data()
    {
        // The last three columns say which plans count. The weights 0 and 1 make a forecast equal
        // to yesterday's plan, 1 and 0 to the one a week back, and 1 and 1 to the mean of both.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("weekBack"); // the weights of the two plans in the forecast of leg i
        QTest::addColumn<int>("yesterday");
        QTest::addColumn<int>("weekLater"); // the forecast of the first leg a week later
        QTest::newRow("selection: each take-off its latest plan") << "1" << 0 << 0 << 1 << 7;
        // A week later is a Friday again, and the latest Friday with a plan is still the one a
        // week before the fixture's day, with one passenger for the first leg. Tomorrow's plan is
        // on a Saturday and does not count.
        QTest::newRow("history: the plan of the weekday") << "2" << 0 << 1 << 0 << 1;
        // For the take-off a week later the seven days before it hold one plan, tomorrow's with 7
        // passengers, so the mean is 7. The older plans lie outside.
        QTest::newRow("average of a week: the cancelled plan left out") << "5" << 7 << 1 << 1 << 7;
    }

    void longLists()
    {
        QFETCH(QString, kind);
        QFETCH(int, days);
        QFETCH(int, weekBack);
        QFETCH(int, yesterday);
        QFETCH(int, weekLater);
        const QDate d = fixtureDay();
        const int legs = 80;
        auto flight = [](int i) { return QString::number(2000 + i); };
        // Legs are seven minutes apart from midnight on. The last of the 80 takes off at 79 x 7 =
        // 553 minutes, 09:13, so every one stays within its day.
        auto time = [](int i) { return QTime(0, 0).addSecs(i * 7 * 60); };
        // The history is dated as generated a day before its take-off. The last query of the test
        // relies on this: it tells the plans generated during the run, whose generation is later
        // than their take-off in 2004, from the ones written here.
        auto insertPlan = [&](int i, const QDateTime &moment, const QString &situation, int pax) {
            m_fx->sql().exec(
                "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV, CDEQUIP, "
                "CDOPERADOR, DTHRGERACAO) VALUES ('01', '0001', ?, '01', ?, ?, 'E1', 'DEMO', ?)",
                {flight(i), moment, situation, moment.addDays(-1)});
            m_fx->sql().exec("INSERT INTO PLANOVOOCLASSE (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
                             "QTTOTPAX, QTPAXSBY) VALUES ('01', '0001', ?, '01', ?, 'Y', ?, 0)",
                             {flight(i), moment, pax});
        };
        QString forecastList, branchList;
        QStringList expected;
        // Adds one take-off to both forms of the list and to the expected rows in the same step,
        // so the three cannot drift apart.
        auto list = [&](int i, const QDateTime &takeOff, int pax) {
            forecastList += forecastLine("0001", flight(i), "01", takeOff);
            branchList += branchLine("01", "0001", flight(i), "01", takeOff);
            expected << QStringLiteral("%1 %2 Y %3").arg(flight(i), listDate(takeOff)).arg(pax);
        };
        for (int i = 0; i < legs; ++i) {
            m_fx->sql().exec("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, SGBASEDES, "
                             "HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG) "
                             "VALUES ('01', '0001', ?, '01', 'N', 'POA', 'GRU', ?, ?, 'XXXXXXX', ?)",
                             {flight(i), time(i).toString("HH:mm"), time(i).toString("HH:mm"), QDate(2004, 1, 1)});
            m_fx->sql().exec("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDEQUIP) VALUES ('01', '0001', ?, 'E1')",
                             {flight(i)});
            insertPlan(i, QDateTime(d.addDays(-7), time(i)), "1", i + 1);
            // A cancelled plan with 999 passengers, far above any other quantity, so counting it
            // by mistake would change the result visibly.
            insertPlan(i, QDateTime(d.addDays(-3), time(i)), "3", 999);
            insertPlan(i, QDateTime(d.addDays(-1), time(i)), "1", 2 * (i + 1));
            // The weighted mean of i + 1 and 2(i + 1). With both weights at 1, the first leg gives
            // 3 / 2 = 1.5 and is expected as 2, and the second gives 6 / 2 = 3. With a single
            // weight the result is that plan's own number.
            list(i, QDateTime(d, time(i)), qRound((weekBack + 2.0 * yesterday) * (i + 1) / (weekBack + yesterday)));
        }
        // Lies after the take-off of the fixture's day, so it must not touch that forecast, and
        // before the one a week later, where it is the latest plan.
        insertPlan(0, QDateTime(d.addDays(1), time(0)), "1", 7);
        list(0, QDateTime(d.addDays(7), time(0)), weekLater);
        expected.sort();

        // Runs a query with flight, take-off, class and passengers and writes its rows as list
        // does. Sorting here instead of in the query avoids the engines' different orders of text.
        auto rowsOf = [&](const char *query) {
            QStringList out;
            for (const QVariantList &r : m_fx->sql().select(QString::fromLatin1(query)).rows)
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(r.at(0).toString(), listDate(r.at(1).toDateTime()), r.at(2).toString())
                           .arg(r.at(3).toInt());
            out.sort();
            return out;
        };
        const RpcAnswer a = prevPax(forecastList, kind, QString(), QString(), days);
        QVERIFY2(a.ok(), a.raw.constData());
        QCOMPARE(rowsOf("SELECT NRVOOPPT, DTHRPLAPPT, CDCLASSEPPT, QTTOTPAXATPPT FROM PREVPAXTEMP "
                        "WHERE NRVOOPPT >= '2000'"),
                 expected);
        // built again, each forecast is replaced as a whole
        QVERIFY(prevPax(forecastList, kind, QString(), QString(), days).ok());
        // One row for each take-off, the 80 legs and the first one's second. Rows left from the
        // first building would raise the number.
        QCOMPARE(m_fx->count("PREVPAXTEMP"), legs + 1);

        // The list has the first leg at both its take-offs, so two plans of one leg are generated
        // in the same call.
        const RpcAnswer g = client().call("GeraPlanoVoo", {branchList, "01", "DEMO", false});
        QVERIFY2(g.ok(), g.raw.constData());
        // the plans generated now, not the history
        QCOMPARE(rowsOf("SELECT P.NRVOO, P.DTHRPLAVOOPV, C.CDCLASSE, C.QTTOTPAX FROM PLANOVOO P "
                        "JOIN PLANOVOOCLASSE C ON C.CDFILIAL = P.CDFILIAL AND C.CDCIA = P.CDCIA AND C.NRVOO = P.NRVOO "
                        "AND C.CDTRECHO = P.CDTRECHO AND C.DTHRPLAVOOPV = P.DTHRPLAVOOPV "
                        "WHERE P.NRVOO >= '2000' AND P.DTHRGERACAO > P.DTHRPLAVOOPV"),
                 expected);
        QCOMPARE(m_fx->count("PREVPAXTEMP"), 0);
    }

    // Codes that mean something inside a list of values bound as one (quote, backslash, comma,
    // braces, the word NULL, blanks inside), in one list with a plain leg: each leg is found,
    // forecast, replaced and planned as itself.
    void codesThatLookLikeSyntax()
    {
        // The last flight is the plain one. The codes with a comma, a brace or a quote would split
        // or end a value if a list of codes were written out as one text without escaping.
        const QStringList flights = {"1\"2", "3\\4", "5,6", "{7}", "NULL", "a b", "''", "8"};
        QString forecastList, branchList;
        for (int i = 0; i < flights.size(); ++i) {
            // Each flight takes off a minute after the one before, from 08:00 to 08:07. Two codes
            // mistaken for each other would also show a wrong time.
            const QTime time = QTime(8, 0).addSecs(i * 60);
            m_fx->sql().exec("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, SGBASEDES, "
                             "HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG) "
                             "VALUES ('01', '0001', ?, '01', 'N', 'POA', 'GRU', ?, ?, 'XXXXXXX', ?)",
                             {flights.at(i), time.toString("HH:mm"), time.toString("HH:mm"), QDate(2004, 1, 1)});
            m_fx->sql().exec("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDEQUIP) VALUES ('01', '0001', ?, 'E1')",
                             {flights.at(i)});
            forecastList += forecastLine("0001", flights.at(i), "01", QDateTime(fixtureDay(), time));
            branchList += branchLine("01", "0001", flights.at(i), "01", QDateTime(fixtureDay(), time));
        }
        // the legs' rows of the hour the list takes off in
        auto flightsIn = [&](const char *query) {
            QStringList out;
            // From eight o'clock up to, but not including, nine. The fixture's plans of the day,
            // at 01:30 and 14:05, fall outside, so the queries need no list of the odd codes.
            const QDateTime from(fixtureDay(), QTime(8, 0));
            for (const QVariantList &r :
                 m_fx->sql().select(QString::fromLatin1(query), {from, from.addSecs(3600)}).rows)
                out << r.at(0).toString() + " " + listDate(r.at(1).toDateTime());
            out.sort();
            return out;
        };
        QStringList expected;
        for (int i = 0; i < flights.size(); ++i)
            expected << flights.at(i) + " " + listDate(QDateTime(fixtureDay(), QTime(8, 0).addSecs(i * 60)));
        expected.sort();
        // The second round finds forecasts in place and has to drop them by the same codes before
        // writing them again. A code not matched in the drop would leave its old row behind.
        for (int round = 0; round < 2; ++round) { // built again, each forecast is replaced
            const RpcAnswer a = prevPax(forecastList, "3");
            QVERIFY2(a.ok(), a.raw.constData());
            QCOMPARE(flightsIn("SELECT NRVOOPPT, DTHRPLAPPT FROM PREVPAXTEMP WHERE DTHRPLAPPT >= ? AND DTHRPLAPPT < ?"),
                     expected);
        }
        const RpcAnswer g = client().call("GeraPlanoVoo", {branchList, "01", "DEMO", false});
        QVERIFY2(g.ok(), g.raw.constData());
        // The plans hold the codes as they were sent, so they pass unchanged through reading the
        // forecast and writing the plan.
        QCOMPARE(flightsIn("SELECT NRVOO, DTHRPLAVOOPV FROM PLANOVOO WHERE DTHRPLAVOOPV >= ? AND DTHRPLAVOOPV < ?"),
                 expected);
        QCOMPARE(m_fx->count("PREVPAXTEMP"), 0);
    }

    void generationFailures_data()
    {
        // A row sets the stage in up to two steps, forecasts through the server and then rows
        // written beside a plan, and names the list, the operator and the one message expected.
        // Most of them mix legs to fix which failure is answered.
        QTest::addColumn<QString>("forecast"); // legs forecast first, kind 1
        QTest::addColumn<QString>("equip");
        QTest::addColumn<QString>("raced"); // legs given forecast rows beside their plan
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("message");
        const QDate d = fixtureDay();
        const QString ab1234 = branchLine("01", "0001", "1234", "01", at(d, "06:45"));
        const QString ab100 = branchLine("01", "0001", "100", "01", at(d, "14:05"));
        const QString ab1234Cancelled = branchLine("01", "0001", "1234", "01", at(d.addDays(-2), "06:45"));
        const QString ab777 = branchLine("01", "0001", "777", "01", at(d, "05:10"));
        const QString ef500 = branchLine("01", "0003", "500", "01", at(d, "23:59"));
        const QString ab888 = branchLine("01", "0001", "888", "01", at(d, "11:00"));
        const QString ab9999 = branchLine("01", "0001", "9999", "01", at(d, "11:00"));
        const QString forecast1234 = forecastLine("0001", "1234", "01", at(d, "06:45"));
        const QString forecast777 = forecastLine("0001", "777", "01", at(d, "05:10"));
        const QString forecast500 = forecastLine("0003", "500", "01", at(d, "23:59"));
        const QString raced100 = forecastLine("0001", "100", "01", at(d, "14:05"));
        const QString raced1234Cancelled = forecastLine("0001", "1234", "01", at(d.addDays(-2), "06:45"));
        const QString planned100 = "O vôo AB 100/01 já possui plano de vôo gerado para 05/03/2004 14:05.";
        const QString cancelled1234 = kLong + "Voo_Ja_Can          AB 1234/01*";
        // This message begins with another marker, and its argument is right-aligned in five
        // characters instead of twenty: three blanks and EF.
        const QString noCycle = "#Evoo_Ciclo   EF*";
        const QString zero777 = kLong + "Qtde_Zerad           AB 777/01*";
        const QString noForecast1234 = "O vôo AB 1234/01 não tem previsão de passageiros para 05/03/2004 06:45; "
                                       "selecione-o antes de gerar o plano.";
        QTest::newRow("an airline without cycle frequency") << forecast500 << ""
                                                            << "" << ef500 << "DEMO" << noCycle;
        // On E2 the forecast of AB 777 exists with three classes, all at zero. It is found and
        // then refused for having no passengers, unless the plan is generated as cancelled.
        QTest::newRow("a forecast without passengers") << forecast777 << "E2"
                                                       << "" << ab777 << "DEMO" << zero777;
        // There is no forecast either, but the answer speaks of the plan, which tells the operator
        // more.
        QTest::newRow("a leg planned already") << QString() << ""
                                               << "" << ab100 << "DEMO" << planned100;
        QTest::newRow("a leg whose plan was cancelled") << QString() << ""
                                                        << "" << ab1234Cancelled << "DEMO" << cancelled1234;
        QTest::newRow("a leg without forecast") << QString() << ""
                                                << "" << ab1234 << "DEMO" << noForecast1234;
        // The forecast is in place and the list is good, so the operator's name is the one thing
        // wrong. A plan cannot be generated in the name of someone else.
        QTest::newRow("the operator of another session")
            << forecast1234 << ""
            << "" << ab1234 << "SUPERV"
            << "O operador da geração ('SUPERV') não é o operador desta sessão ('DEMO'); a geração foi recusada.";
        QTest::newRow("a line of another branch")
            << QString() << ""
            << "" << branchLine("02", "0001", "1234", "01", at(d, "09:00")) << "DEMO"
            << "Linha 1 da lista de vôos: o vôo é da filial '02', a chamada é da filial '01'.";
        // AB 1234 has passengers and could be planned. The snapshot shows that no plan of it stays
        // and that its forecast is not used up.
        QTest::newRow("a second leg that fails keeps the first from being planned")
            << forecast1234 + forecast777 << "E2"
            << "" << ab1234 + ab777 << "DEMO" << zero777;

        // The first leg that fails in list order is answered, a planned one as well as any other.
        QTest::newRow("a planned leg before a leg without passengers") << forecast777 << "E2"
                                                                       << "" << ab100 + ab777 << "DEMO" << planned100;
        QTest::newRow("a planned leg before a leg without forecast") << QString() << ""
                                                                     << "" << ab100 + ab1234 << "DEMO" << planned100;
        QTest::newRow("a cancelled plan before an airline without cycle frequency")
            << forecast500 << ""
            << "" << ab1234Cancelled + ef500 << "DEMO" << cancelled1234;
        // Three legs with three fates: the first could be planned, the second has a plan, the
        // third has no forecast. The answer is about the second, the first failure in the order of
        // the list.
        QTest::newRow("a good leg, a planned one, then a leg without forecast")
            << forecast1234 << ""
            << "" << ab1234 + ab100 + ab777 << "DEMO" << planned100;
        // The same two legs as in an earlier row, turned round. The answer turns with them, so no
        // kind of failure is preferred to another.
        QTest::newRow("a leg without passengers before a planned leg") << forecast777 << "E2"
                                                                       << "" << ab777 + ab100 << "DEMO" << zero777;
        QTest::newRow("an airline without cycle frequency before a cancelled plan")
            << forecast500 << ""
            << "" << ef500 + ab1234Cancelled << "DEMO" << noCycle;
        QTest::newRow("a leg without forecast before a planned leg")
            << QString() << ""
            << "" << ab1234 + ab100 << "DEMO" << noForecast1234;
        QTest::newRow("a planned leg before a leg whose schedule ended") << QString() << ""
                                                                         << "" << ab100 + ab888 << "DEMO" << planned100;
        QTest::newRow("a cancelled plan before a leg the schedule lacks")
            << QString() << ""
            << "" << ab1234Cancelled + ab9999 << "DEMO" << cancelled1234;
        // The schedule is checked for each line in its turn: before a planned leg its failure is
        // the answer, after one, as in the rows above, the plan's is.
        QTest::newRow("a leg whose schedule ended before a planned leg")
            << QString() << ""
            << "" << ab888 + ab100 << "DEMO"
            << "Linha 1 da lista de vôos: o vôo AB 888/01 não decola em 05/03/2004 11:00.";

        // A plan beside a forecast of its take-off passes every other check: the plan's key
        // refuses it, or a later leg's failure, with the same sentence.
        QTest::newRow("a planned leg with a forecast") << QString() << "" << raced100 << ab100 << "DEMO" << planned100;
        QTest::newRow("a planned leg with a forecast after a good leg")
            << forecast1234 << "" << raced100 << ab1234 + ab100 << "DEMO" << planned100;
        QTest::newRow("a cancelled plan with a forecast")
            << QString() << "" << raced1234Cancelled << ab1234Cancelled << "DEMO" << cancelled1234;
        QTest::newRow("a cancelled plan with a forecast after a good leg")
            << forecast1234 << "" << raced1234Cancelled << ab1234 + ab1234Cancelled << "DEMO" << cancelled1234;
        QTest::newRow("a planned leg with a forecast before a leg without passengers")
            << forecast777 << "E2" << raced100 << ab100 + ab777 << "DEMO" << planned100;
        QTest::newRow("a cancelled plan with a forecast before a leg without forecast")
            << QString() << "" << raced1234Cancelled << ab1234Cancelled + ab1234 << "DEMO" << cancelled1234;
        // The longest mix: a plan that is only found when its key is refused stands between a good
        // leg and one that fails an ordinary check. The order of the list still decides, although
        // the last leg's failure could be known earlier.
        QTest::newRow("a good leg, a planned one with a forecast, then an airline without cycle frequency")
            << forecast1234 + forecast500 << "" << raced100 << ab1234 + ab100 + ef500 << "DEMO" << planned100;
        QTest::newRow("a planned leg with a forecast before a leg whose schedule ended")
            << QString() << "" << raced100 << ab100 + ab888 << "DEMO" << planned100;
        QTest::newRow("a cancelled plan with a forecast before a leg the schedule lacks")
            << QString() << "" << raced1234Cancelled << ab1234Cancelled + ab9999 << "DEMO" << cancelled1234;
    }

    void generationFailures()
    {
        QFETCH(QString, forecast);
        QFETCH(QString, equip);
        QFETCH(QString, raced);
        QFETCH(QString, list);
        QFETCH(QString, op);
        QFETCH(QString, message);
        // Only kind 1 is used. With E2 the forecast of AB 777 comes out with zero passengers,
        // which several rows need.
        if (!forecast.isEmpty())
            QVERIFY(prevPax(forecast, "1", equip).ok());
        // Written straight into the table, because GeraPrevPax refuses a take-off that has a plan,
        // and after the forecasts, so those calls do not meet these rows.
        writeForecastRows(raced);
        // The snapshot includes the forecasts prepared above: a refused generation must leave them
        // in place, so that it can be repeated.
        const QString before = snapshot();
        const RpcAnswer a = client().call("GeraPlanoVoo", {list, "01", op, false});
        QCOMPARE(a.code(), -32000);
        QCOMPARE(a.message(), message);
        QCOMPARE(snapshot(), before);
    }

    void generatingAsCancelled()
    {
        // passengers or not, a plan generated as cancelled carries the situation "3"
        QVERIFY(prevPax(forecastLine("0001", "777", "01", ab777()), "1", "E2").ok());
        QVERIFY(
            client().call("GeraPlanoVoo", {branchLine("01", "0001", "777", "01", ab777()), "01", "DEMO", true}).ok());
        // The forecast had no passengers, and with the last argument true it is accepted all the
        // same.
        QCOMPARE(m_fx->sql().scalar("SELECT IDSITABASPV FROM PLANOVOO WHERE NRVOO = ?", {"777"}).toString(),
                 QStringLiteral("3"));
        // The three classes of E2 are stored even at zero.
        QCOMPARE(m_fx->sql().scalar("SELECT COUNT(*) FROM PLANOVOOCLASSE WHERE NRVOO = ?", {"777"}).toInt(), 3);
        // and the leg cannot be selected again
        QCOMPARE(prevPax(forecastLine("0001", "777", "01", ab777()), "1").message(),
                 kLong + "Voo_Ja_Can           AB 777/01*");
    }

    // --- access and bad input ---------------------------------------------------------------

    void everyMethodAsksForTheModule_data()
    {
        // The two forms of the name GetParamComis, with a capital and a small first letter, are
        // both listed, so the right is asked for whichever is used.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonArray>("params");
        const QString ab = branchLine("01", "0001", "1234", "01", ab1234());
        // A delta that changes nothing still has to be refused. The right is asked for before the
        // server looks at whether there is work.
        const QJsonObject emptyDelta{{"fields", QJsonArray{}}, {"changes", QJsonArray{}}};
        QTest::newRow("GetParamComis") << "GetParamComis" << QJsonArray{"01"};
        QTest::newRow("getParamComis") << "getParamComis" << QJsonArray{"01"};
        for (const char *m : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
            QTest::newRow(m) << m << dayArgs(0, 0);
        QTest::newRow("GeraPrevPax") << "GeraPrevPax" << QJsonArray{"01", forecastLine("0001", "1234", "01", ab1234()),
                                                                    "3",  "",
                                                                    "",   wire(ab1234()),
                                                                    "",   "9",
                                                                    "P",  0};
        QTest::newRow("LimpaTodaPrevPaxTemp") << "LimpaTodaPrevPaxTemp" << QJsonArray{ab};
        QTest::newRow("GetPrevPaxTemp") << "GetPrevPaxTemp" << QJsonArray{"01", "0001", "1234", "01", wire(ab1234())};
        QTest::newRow("SetPrevPaxTemp") << "SetPrevPaxTemp" << QJsonArray{emptyDelta};
        QTest::newRow("AtualizaPrefEqui") << "AtualizaPrefEqui" << QJsonArray{"01", ab, "E2", "", "1", 0};
        QTest::newRow("GetPrevPaxTempZerada") << "GetPrevPaxTempZerada" << QJsonArray{"01"};
        QTest::newRow("SetPrevPaxTempZerada") << "SetPrevPaxTempZerada" << QJsonArray{emptyDelta};
        // The operator sent is the one of the session that calls, so the refusal cannot come from
        // the check that compares the two.
        QTest::newRow("GeraPlanoVoo") << "GeraPlanoVoo" << QJsonArray{ab, "01", "SEMACESSO", false};
    }

    // An operator the shell would not let open the screen gets nothing from its server either.
    void everyMethodAsksForTheModule()
    {
        QFETCH(QString, method);
        QFETCH(QJsonArray, params);
        // Gives the reading and dropping calls something to show or destroy, written by an
        // operator who has the right.
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", ab1234()), "3").ok());
        RpcClient outsider(m_fx->port());
        // The login succeeds without the right to the module. It is each call that is refused.
        QVERIFY(outsider.login("SEMACESSO", "semacesso"));
        const QString before = snapshot();
        const RpcAnswer refused = outsider.call(method, params);
        QCOMPARE(refused.code(), -32000);
        QCOMPARE(refused.message(), QStringLiteral("Operador não possui acesso a esta opção."));
        // The member is absent and not just null, so nothing that was read travels beside the
        // error.
        QVERIFY(refused.body.value("result").isUndefined());
        QCOMPARE(snapshot(), before);

        // the right is read on every call: granted, the same session is served
        m_fx->sql().exec("INSERT INTO ACESSOMODULO (CDOPERADOR, CDMODULO) VALUES (?, ?)", {"SEMACESSO", "KIV21100"});
        const RpcAnswer served = outsider.call(method, params);
        // Only the refusal has to be gone. The call is not required to succeed, as its arguments
        // are checked by the rules of its own method from here on.
        QVERIFY(served.message() != refused.message());
    }

    void badInputIsRefusedBeforeTheDatabase_data()
    {
        // The code tells two kinds of refusal apart: -32602 for a text with a control character,
        // and -32000 for a value that is well formed but outside what the method takes.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonArray>("params");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString ab = forecastLine("0001", "1234", "01", ab1234());
        const QString now = wire(QDateTime(fixtureDay(), QTime(5, 0)));
        const QString nul(QChar(0));
        // Builds the expected sentence from the place and name of the argument, the method and the
        // character's code in four digits, such as U+0009 for a tab. The number is filled in first
        // and the three texts then together.
        const auto control = [](int arg, const char *name, const char *method, const char *code) {
            return QStringLiteral("O argumento %1 (%2) de %3 contém um caractere de controle (U+%4); nenhum texto "
                                  "pode tê-lo.")
                .arg(arg)
                .arg(QString::fromUtf8(name), QLatin1String(method), QLatin1String(code));
        };
        QTest::newRow("a NUL in a prefix")
            << "GeraPrevPax" << QJsonArray{"01", ab, "3", "", "AB" + nul + "CD", now, "", "9", "P", 0} << -32602
            << control(5, "prefixo", "GeraPrevPax", "0000");
        QTest::newRow("a forecast kind that is a NUL")
            << "GeraPrevPax" << QJsonArray{"01", ab, nul, "", "", now, "", "9", "P", 0} << -32602
            << control(3, "tipo de previsão", "GeraPrevPax", "0000");
        QTest::newRow("a tab in a branch code")
            << "GetParamComis" << QJsonArray{"0\t1"} << -32602 << control(1, "filial", "GetParamComis", "0009");
        // CR and LF are allowed in a list because they end its lines. That must not let other
        // control characters through in the same argument.
        QTest::newRow("a NUL inside a flight list, whose lines may end in CR LF")
            << "LimpaTodaPrevPaxTemp" << QJsonArray{branchLine("01", "00" + nul + "1", "1234", "01", ab1234())}
            << -32602 << control(1, "lista de vôos", "LimpaTodaPrevPaxTemp", "0000");
        // The text is written in two pieces because a hexadecimal escape in C++ takes every digit
        // that follows: "\x1b1" would be one escape, not an escape character and a 1. The field
        // description is valid, so the value is the one thing to refuse.
        QTest::newRow("an escape in a value of a delta")
            << "SetPrevPaxTemp"
            << QJsonArray{QJsonObject{{"fields", QJsonArray{QJsonObject{{"name", "CDFILIAL"}, {"type", "string"}}}},
                                      {"changes", QJsonArray{QJsonObject{{"kind", "modify"},
                                                                         {"original", QJsonArray{"01"}},
                                                                         {"current", QJsonArray{"0\x1b"
                                                                                                "1"}}}}}}}
            << -32602 << control(1, "delta", "SetPrevPaxTemp", "001b");
        // Counting back that many days would leave the range of dates. The limit is 99999, and the
        // sentence repeats the number received.
        QTest::newRow("an average over 2^31-1 days")
            << "GeraPrevPax" << QJsonArray{"01", ab, "5", "", "", now, "", "9", "P", 2147483647} << -32000
            << "A média vai no máximo 99999 dias para trás, não 2147483647.";
        QTest::newRow("a day of the year 1")
            << "GetVooDisp" << QJsonArray{0, 0, "01", "0001-03-05T00:00:00"} << -32000
            << "O argumento 4 (data) de GetVooDisp tem o ano 1; aceitam-se os anos de 1900 a 9998. #Dt_Inv";
        // Unlike the year 1 above, this does not read as a date at all, so the message speaks of
        // the form and not of the range of years.
        QTest::newRow("a day of the year -1")
            << "GetVooDisp" << QJsonArray{0, 0, "01", "-001-03-05T00:00:00"} << -32000
            << "O argumento 4 (data) de GetVooDisp não é uma data válida: '-001-03-05T00:00:00'. #Dt_Inv";
        QTest::newRow("a workstation clock of the year 1")
            << "GeraPrevPax" << QJsonArray{"01", ab, "3", "", "", "0001-01-01T00:00:00", "", "9", "P", 0} << -32000
            << "O argumento 6 (agora) de GeraPrevPax tem o ano 1; aceitam-se os anos de 1900 a 9998. #Dt_Inv";
        // The last year accepted is 9998, so 9999 is the first one refused at the upper end. The
        // same limit holds inside the lines of a list, where the sentence names the line instead
        // of the argument.
        QTest::newRow("a take-off of the year 9999")
            << "GeraPrevPax"
            << QJsonArray{"01", forecastLine("0001", "1234", "01", QDateTime(QDate(9999, 3, 5), QTime(6, 45))),
                          "3",  "",
                          "",   now,
                          "",   "9",
                          "P",  0}
            << -32000
            << "Linha 1 da lista de vôos: a decolagem '05/03/9999 06:45:00' tem o ano 9999; aceitam-se os anos de "
               "1900 a 9998. #Dt_Inv";
    }

    // Refused with a sentence that names the argument; the engine never sees the value, and
    // nothing of a statement comes back.
    void badInputIsRefusedBeforeTheDatabase()
    {
        QFETCH(QString, method);
        QFETCH(QJsonArray, params);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString before = snapshot();
        const RpcAnswer a = client().call(method, params);
        QCOMPARE(a.code(), code);
        QCOMPARE(a.message(), message);
        // Nothing was stored, also for the calls whose list was good and whose other argument was
        // refused.
        QCOMPARE(snapshot(), before);
    }

    // Calendar days are days, not instants at local midnight: this process runs in a zone
    // whose summer time began at midnight on 4 November 2018 (see main).
    void aDayWithoutMidnight()
    {
        const QDate day(2018, 11, 4);
        // Checks that the run really is in such a zone. Where the day has its midnight, the rest
        // would pass without having tried anything, for example when TZ was set to another zone
        // from outside.
        QVERIFY2(!QDateTime(day, QTime(0, 0)).isValid(), "the zone does not skip that midnight");
        const RpcAnswer listed = client().call("GetVooDisp", {0, 1, "01", "2018-11-04T00:00:00"});
        QVERIFY2(listed.ok(), listed.raw.constData());
        QStringList legs;
        for (const QVariantMap &r : packetRows(listed.data()))
            legs << legOf(r, "DTDECOLVOO");
        // The four legs of the day in the order of their time. A day turned into an instant at
        // midnight could have come out invalid or an hour away.
        QCOMPARE(legs, (QStringList{"CD 99/01 2018-11-04T01:30:00", "AB 1234/01 2018-11-04T06:45:00",
                                    "AB 100/01 2018-11-04T14:05:00", "EF 500/01 2018-11-04T23:59:00"}));
        // and a selected leg of that day is listed as selected, its forecast read back
        QVERIFY(prevPax(forecastLine("0001", "1234", "01", at(day, "06:45")), "3").ok());
        // The day goes without a time here. The date alone is accepted as well as the form with
        // zeros.
        QCOMPARE(client().call("GetVooSelec", {0, 0, "01", "2018-11-04"}).data()["rows"].toArray().size(), 1);
        // The maximum of AB 1234 has two classes, C and Y, and both are found under that take-off.
        QCOMPARE(forecastOf("0001", "1234", at(day, "06:45")).size(), 2);
    }

    // --- faults -----------------------------------------------------------------------------

    // The database file removed under a running server: no write pretends to succeed, and
    // the health check says why.
    void theDatabaseFileRemoved()
    {
        if (m_fx->db().dialect() != kiv::Dialect::SQLite)
            QSKIP("a file of its own only on SQLite");
        // A server and database of its own: the file is about to be destroyed, and the shared
        // fixture has to serve the tests after this one.
        ServerFixture fx;
        const QString file = fx.target();
        RpcClient c(fx.port());
        QVERIFY(c.login());
        QVERIFY(c.call("GeraPrevPax", {"01", forecastLine("0001", "1234", "01", ab1234()), "3", "", "", wire(ab1234()),
                                       "", "9", "P", 0})
                    .ok());
        // The same check answers 503 at the end, so this shows that the removal is what changed
        // it.
        QCOMPARE(c.get("/health").status, 200);
        // With write-ahead logging SQLite keeps two more files beside the database. On Linux a
        // removed file lives on for those who have it open, so a write could appear to succeed and
        // be lost. A name that does not exist is simply not removed.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);

        // A path of more than 60 characters is cut to its first 57 and three dots, which makes 60
        // again. The name of a temporary directory may be on either side of that.
        const QString gone = QStringLiteral("O arquivo do banco de dados '%1' não existe mais: foi removido com o "
                                            "servidor no ar. Nada pode ser gravado; restaure o arquivo e reinicie o "
                                            "servidor.")
                                 .arg(file.length() > 60 ? file.left(57) + "..." : file);
        // Repeated because one refusal proves little: every further attempt has to give the same
        // sentence, and none may succeed.
        for (int i = 0; i < 6; ++i) {
            const RpcAnswer a =
                c.call("GeraPlanoVoo", {branchLine("01", "0001", "1234", "01", ab1234()), "01", "DEMO", false});
            QCOMPARE(a.code(), -32000);
            QCOMPARE(a.message(), gone);
        }
        // in a batch the writer fails so too, and the read beside it is answered as alone
        const QJsonArray calls{
            c.callObject("GetParamComis", {"01"}),
            c.callObject("GeraPlanoVoo", {branchLine("01", "0001", "1234", "01", ab1234()), "01", "DEMO", false})};
        const BatchAnswer batch = c.batch(calls);
        QCOMPARE(batch.answers.size(), 2);
        // The parameters can still be read, and the failure of the writer beside them does not
        // spoil their answer.
        QVERIFY2(batch.at(0).ok(), batch.raw.constData());
        // The failed call keeps its own id, so the client can tell which of the two was refused.
        QCOMPARE(batch.at(1).body.value("id"), calls.at(1).toObject().value("id"));
        QCOMPARE(batch.at(1).code(), -32000);
        QCOMPARE(batch.at(1).message(), gone);
        const RpcAnswer health = c.get("/health");
        QCOMPARE(health.status, 503);
        QCOMPARE(health.body.value("error").toString(), gone);
        // SQLite creates a missing file when it opens one for writing. An empty database in the
        // old place would hide the loss.
        QVERIFY(!QFile::exists(file)); // and no empty database was made in its place
    }

    // A file that could not be written for a while: writes refused meanwhile in a sentence,
    // with the engine's text in the log only, and every later write served.
    void theDatabaseFileReadOnlyForAWhile()
    {
        if (m_fx->db().dialect() != kiv::Dialect::SQLite)
            QSKIP("file permissions only on SQLite");
        // Separate from the shared fixture, as the permissions of its file are changed.
        ServerFixture fx(QString(), 4);
        const QString file = fx.target();
        // before any worker opened its connection
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        RpcClient c(fx.port());
        // The health check does not fail for a file that can be read but not written.
        QCOMPARE(c.get("/health").status, 200);
        // Tries the permission directly, in the same process as the server. A process with the
        // right to pass over permissions could still write, and the test would prove nothing,
        // which is what obeyFilePermissions prevents.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY);
        if (fd >= 0)
            ::close(fd);
        QVERIFY2(fd < 0, "the file can still be written");
        QVERIFY(c.login());
        // Each call on a connection of its own reaches the workers in turn; one of them may
        // reuse the descriptor SQLite kept open for this process, the others open the file
        // read-only.
        const auto select = [&](int i) {
            // A new client means a new connection, and the token of the first one spares a login
            // for each.
            RpcClient fresh(fx.port());
            fresh.setToken(c.token());
            // A day of its own for every call, so that no call replaces the forecast of another.
            const QDateTime takeOff = at(fixtureDay().addDays(i), "06:45");
            return fresh.call("GeraPrevPax", {"01", forecastLine("0001", "1234", "01", takeOff), "3", "", "",
                                              wire(takeOff), "", "9", "P", 0});
        };
        int refused = 0;
        for (int i = 1; i <= 8; ++i) {
            const RpcAnswer a = select(i);
            // A call may succeed through a descriptor that was opened for writing earlier, so
            // success is not counted as an error here.
            if (a.ok())
                continue;
            ++refused;
            QCOMPARE(a.code(), -32000);
            QVERIFY2(a.message().startsWith(QStringLiteral("O banco de dados recusou a operação GeraPrevPax; nada "
                                                           "foi gravado.")),
                     qPrintable(a.message()));
            // The engine's wording is kept from the operator, and further down it is looked for in
            // the log, where it has to be.
            QVERIFY(!a.message().contains(QLatin1String("readonly")));
        }
        // At least one call has to have met the read-only file, or the checks in the loop never
        // ran.
        QVERIFY(refused > 0);
        QVERIFY(fx.log().join('\n').contains(QLatin1String("readonly")));

        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // 24 calls, on days the first loop did not use, and none may fail. Repeating them gives a
        // connection that was opened read-only the chance to be used again, where it would still
        // refuse.
        for (int i = 11; i <= 34; ++i) {
            const RpcAnswer a = select(i);
            QVERIFY2(a.ok(), a.raw.constData());
        }
    }
};

namespace {
// As root the file permissions of the fault tests would not hold: this process gives up the
// right to pass over them (threads started later inherit it).
void obeyFilePermissions()
{
    // Version 3 of the interface describes 64 capabilities in two blocks of 32 bits, hence the
    // array of two. Process id 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    // Without the current sets there is nothing to write back. The process goes on unchanged, and
    // the test that needs the permissions checks them for itself.
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    // A capability's number gives the block and the bit: 1 and 2 are both in block 0, where the
    // mask clears the values 2 and 4. Only the effective set is changed, which is the one the
    // kernel looks at when a file is opened.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    syscall(SYS_capset, &header, data);
}
} // namespace

// Sets up the process before anything runs in it: the zone first, since dates are turned into
// local time from then on, then the permissions, then the application object. The result is the
// exit code of the run over the engines.
int main(int argc, char **argv)
{
    // A zone whose summer time begins at midnight (4 November 2018), unless the run names one.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "America/Sao_Paulo");
    // Capabilities belong to a thread and are inherited when it starts another one. The call has
    // to come before the servers start their workers, which would otherwise keep the right this
    // thread gave up.
    obeyFilePermissions();
    QCoreApplication app(argc, argv);
    // Builds the suite through its constructor, with the engine's name and the reason to skip it,
    // if there is one.
    return runOnEveryEngine<TstMethods>(argc, argv);
}

#include "tst_methods.moc"
