// The schema on every engine: the tables the other tiers rely on, their keys, texts in UTF-8,
// and the demo data the seed fills them with.
#include "engines.h"
#include "framework/core/kiverror.h"
#include "framework/core/password.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"
#include "schema/seed/seeder.h"

#include <QtTest>

using namespace kiv;

namespace {

// The contract between the database, the server and the screen: every table with its columns.
const QList<QPair<QString, QStringList>> &contract()
{
    // The order of the tables counts: installOnEmptyDatabase compares the names taken from here
    // with SchemaInstaller::tables() as lists, so a new table has to stand where the installer
    // lists it. The order of the columns is free, since the queries are built from this same list.
    static const QList<QPair<QString, QStringList>> tables = {
        {"FILIAL", {"CDFILIAL", "NMFILIAL"}},
        {"CIA", {"CDCIA", "SGCIA", "NMCIA"}},
        {"EQUIPAMENTO", {"CDEQUIP", "SGEQUIP", "DSEQUIP"}},
        {"EQUIPCIA", {"CDFILIAL", "CDCIA", "CDEQUIP"}},
        {"PREFIXOCIA", {"CDFILIAL", "CDCIA", "CDEQUIP", "SGPREFIXO"}},
        {"CIAFILI", {"CDFILIAL", "CDCIA", "IDBREAKCIA"}},
        {"CLASSE", {"CDCLASSE", "SGCLASSE", "ORDEM"}},
        {"VOO", {"CDFILIAL", "CDCIA", "NRVOO", "CDEQUIP", "SGPREFIXO"}},
        {"CONFIGVOO", {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "CDCLASSE", "QTPAXVOO", "QTPAXSBYVOO"}},
        {"CONFIGPREF", {"CDFILIAL", "CDCIA", "CDCLASSE", "SGPREFIXO", "QTPAXPREFIXO", "QTPAXSBYPREF"}},
        {"CONFIGEQUI", {"CDFILIAL", "CDCIA", "CDCLASSE", "CDEQUIP", "QTPAXEQUI", "QTPAXSBYEQUI"}},
        {"OPERADOR", {"CDOPERADOR", "NMOPERADOR", "CDSENHOPER"}},
        {"GRUPOPER", {"CDGRUPOPER", "NMGRUPOPER"}},
        {"OPERGRUPOP", {"CDOPERADOR", "CDGRUPOPER"}},
        {"PARAMCOMIS",
         {"CDFILIAL", "DTHRULTGERA", "IDTPGERBREAK", "IDINTKIVPCP", "QTMINBREAK", "QTMININTBD", "CDGRUPOPALTDEL",
          "DTBLOQDEL", "NRULTDELIVERY"}},
        {"TRECHOVOO",
         {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "IDTIPVOO", "SGBASEORI", "SGBASEDES", "HRDECOLVOO", "HRPRODVOO",
          "DSDIASSEMANA", "DTINIVIG", "DTFIMVIG"}},
        {"PREVPAXTEMP",
         {"CDFILIAL", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "DTHRPLAPPT", "CDCLASSEPPT", "ORDEM", "QTTOTPAXATPPT",
          "QTPAXSBYPPT", "IDTPPREVPPT", "CDEQUIPPPT", "SGPREFIXOPPT", "IDTPGERPPT", "DTHRGERAPPT"}},
        {"PLANOVOO",
         {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "IDSITABASPV", "CDEQUIP", "SGPREFIXO", "CDOPERADOR",
          "DTHRGERACAO", "NRVERSAOPV"}},
        {"PLANOVOOCLASSE",
         {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "CDCLASSE", "QTTOTPAX", "QTPAXSBY"}},
        {"DELIVERY",
         {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "IDSITDEL", "NRDELIVERY", "CDOPERDEL",
          "DTHREMISDEL"}},
        {"CICLOFREQ", {"CDFILIAL", "CDCIA", "DTINICIO", "DTFIM"}},
        {"MODULO", {"CDMODULO", "NMMODULO"}},
        {"ACESSOMODULO", {"CDOPERADOR", "CDMODULO"}},
        {"MODULOFILIAL", {"CDMODULO", "CDFILIAL"}},
        {"SESSAO", {"CDSESSAO", "CDOPERADOR", "NRSEGCRIACAO", "NRSEGULTUSO", "CDFILIALZERADA"}},
    };
    return tables;
}

// Keeps the order of the contract, which the comparison with the installer's list depends on.
QStringList names(const QList<QPair<QString, QStringList>> &tables)
{
    QStringList out;
    for (const auto &t : tables)
        out << t.first;
    return out;
}

// A whole table as sorted text lines, for comparing two databases.
QStringList dump(SqlExec &sql, const QString &table, const QStringList &columns)
{
    QStringList lines;
    // Table and column names cannot be bound as parameters, so they are put into the text. They
    // come from contract() and not from outside.
    const SqlRows rows = sql.select(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(", "), table));
    for (const QVariantList &row : rows.rows) {
        QStringList fields;
        // A null gets its own mark, so that it differs from an empty text: a code with a null name
        // gives "0001|<null>", one with an empty name "0001|".
        for (const QVariant &v : row)
            fields << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        lines << fields.join(QLatin1Char('|'));
    }
    // The query has no ORDER BY, so an engine may return the rows in any order. Sorting makes two
    // dumps of equal tables equal.
    lines.sort();
    return lines;
}

} // namespace

// Most tests run once per engine row added by m_engines. seedIsDeterministic has no engine rows
// and opens files of its own in m_dir.
class TestSchema : public QObject {
    Q_OBJECT
    kivtest::Engines m_engines;
    // Holds the database files of seedIsDeterministic and removes them when the test object goes.
    QTemporaryDir m_dir;

private slots:
    void installOnEmptyDatabase_data() { m_engines.addEngineRows(); }
    // Follows one new database from no tables to the full contract, and checks that installing a
    // second time changes nothing.
    void installOnEmptyDatabase()
    {
        QFETCH(QString, engine);
        // A non-empty reason means that the engine cannot be used here. The test is then skipped
        // with that reason instead of failing.
        if (!m_engines.why(engine).isEmpty())
            QSKIP(qPrintable(m_engines.why(engine)));
        std::unique_ptr<TDMDBGeral> db;
        KIV_NO_THROW(db = TDMDBGeral::open(m_engines.freshDatabase(engine), QStringLiteral("install-") + engine));
        // Opening alone must not create the tables, or the first ensure() below would have nothing
        // to do.
        QVERIFY(!SchemaInstaller::isInstalled(*db));
        // ensure() answers whether it installed anything: true on the empty database, false on the
        // second call two lines down, when the tables are already there.
        QVERIFY(SchemaInstaller::ensure(*db));
        QVERIFY(SchemaInstaller::isInstalled(*db));
        QVERIFY(!SchemaInstaller::ensure(*db));
        // A list comparison: a table missing, added or moved on either side fails here, before any
        // table is read.
        QCOMPARE(SchemaInstaller::tables(db->dialect()), names(contract()));

        SqlExec sql(db.get());
        for (const auto &t : contract()) {
            // every column answers under its name, and every table is empty
            const SqlRows rows = sql.select(QStringLiteral("SELECT %1 FROM %2").arg(t.second.join(", "), t.first));
            // The names come back in capitals and in the order asked for, on engines that fold
            // unquoted names to small letters too.
            QCOMPARE(rows.columns, t.second);
            QCOMPARE(rows.size(), 0);
        }
    }

    void keysAndTexts_data() { m_engines.addEngineRows(); }
    // Stores accented texts and reads them back, then tries rows that the keys must refuse. The
    // parent rows inserted first are what the later refusals are measured against.
    void keysAndTexts()
    {
        // The macro brings both engine and db into the function; the lines below use them without
        // any other declaration.
        KIV_ENGINE_DB(m_engines, db);
        // The inserts below use fixed codes such as 0001, so rows left by another test on the same
        // database would collide with them.
        m_engines.clear(engine);
        SqlExec sql(db);
        const QString screen = QStringLiteral("Geração do Plano de Vôo");
        const QString full = QStringLiteral("ÇÃÉÍÓÚçãéíóúÂÊÔâêôÀàÜüÕõÁáÈèÌì"); // 30 characters, 60 bytes
        // Checks the literal itself before any engine sees it. Were the source read as a one-byte
        // encoding, each letter would become two characters and the size 60.
        QCOMPARE(full.size(), 30);
        sql.exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {"0001", screen});
        sql.exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {"0002", full});
        QCOMPARE(sql.scalar("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = ?", {"0001"}).toString(), screen);
        // Here the accented text is also the search value, so it must reach the engine unchanged
        // as a parameter and compare equal to the stored one.
        QCOMPARE(sql.scalar("SELECT NMFILIAL FROM FILIAL WHERE NMFILIAL = ?", {full}).toString(), full);
        // The airline and the equipment are the parents EQUIPCIA needs. With them in place, each
        // refused EQUIPCIA row below lacks just one parent.
        sql.exec("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)", {"0001", "ASL", "Aerovia"});
        sql.exec("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES (?, ?, ?)", {"0001", "JM", "Jato"});

        // Passes when the engine raises a DatabaseError. QFAIL returns from the lambda only, so
        // the test goes on to the next case but is marked as failed. Another kind of exception is
        // not caught here.
        auto refused = [&](const char *what, const QString &text, const QVariantList &values) {
            try {
                sql.exec(text, values);
            } catch (const kiv::DatabaseError &) {
                return;
            }
            QFAIL(what);
        };
        // Code 0001 was inserted above with another name, so only the key can object to this row.
        refused("duplicate primary key", "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", {"0001", "Outra"});
        // Qt's Firebird driver sends a null for a NOT NULL column as an empty value, so only
        // the other engines can be asked to refuse it.
        if (db->dialect() != Dialect::Firebird)
            refused("missing name", "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)",
                    {"0003", QVariant(QMetaType(QMetaType::QString))});
        // Branch 0009 does not exist, while airline 0001 and equipment 0001 do.
        refused("equipment of an unknown branch", "INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, ?, ?)",
                {"0009", "0001", "0001"});
        // The reverse case: branch and airline exist, equipment 0009 does not.
        refused("unknown equipment", "INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, ?, ?)",
                {"0001", "0001", "0009"});
        // The planned take-off is one of the values that tie a class or a delivery to its plan. No
        // PLANOVOO row is inserted in this test.
        const QDateTime takeOff(QDate(2004, 3, 5), QTime(6, 45));
        refused(
            "class of a plan that does not exist",
            "INSERT INTO PLANOVOOCLASSE (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, QTTOTPAX, QTPAXSBY) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {"0001", "0001", "01234", "0001", takeOff, "0003", 100, 0});
        refused(
            "delivery of a plan that does not exist",
            "INSERT INTO DELIVERY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITDEL) VALUES (?, ?, ?, ?, ?, ?)",
            {"0001", "0001", "01234", "0001", takeOff, "1"});
        // The same statement with all three parents present goes through, which shows that the two
        // refusals above came from the keys and not from the statement.
        sql.exec("INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, ?, ?)", {"0001", "0001", "0001"});
    }

    // Seeds three separate files: runs 0 and 1 with seed 7, run 2 with seed 8. The first two must
    // hold the same rows and the third must not.
    void seedIsDeterministic()
    {
        kivseed::SeedOptions o;
        // A fixed day keeps the clock out of the data; the dates seeded depend on the day given.
        o.today = QDate(2026, 12, 18);
        o.seed = 7;
        QStringList runs[3];
        for (int run = 0; run < 3; ++run) {
            // Each run has a file of its own, so no run finds rows of the one before. The
            // connection closes at the end of the pass.
            auto db = TDMDBGeral::open(m_dir.filePath(QStringLiteral("seed%1.db").arg(run)));
            o.seed = run < 2 ? 7 : 8;
            kivseed::seed(*db, o);
            SqlExec sql(db.get());
            for (const auto &t : contract()) {
                QStringList columns = t.second;
                columns.removeAll("CDSENHOPER"); // salted hashes differ by design
                // The table's name goes in front of its rows, so equal lines in different tables
                // cannot stand in for each other and a difference can be traced to its table.
                runs[run] << t.first << dump(sql, t.first, columns);
            }
        }
        QCOMPARE(runs[0], runs[1]);
        // Without this, a seeder that ignored its seed would pass the comparison above.
        QVERIFY(runs[0] != runs[2]);
    }

    void seededOperation_data() { m_engines.addEngineRows(); }
    // Seeds each engine for the current day and checks the situations the demo data has to offer:
    // a locked branch, a timer, an airline without cycle frequencies, past plans and deliveries in
    // several states.
    void seededOperation()
    {
        KIV_ENGINE_DB(m_engines, db);
        kivseed::SeedOptions o;
        // The day is taken once and used for each later comparison, so the checks and the seeded
        // data share the same idea of today.
        o.today = QDate::currentDate();
        o.flightsPerDay = 30;
        // The quote, the semicolon and the dashes would break a statement if the password were
        // pasted into its text.
        o.demoPassword = QStringLiteral("s3nha'; --");
        const kivseed::SeedReport report = kivseed::seed(*db, o);
        SqlExec sql(db);
        auto count = [&](const QString &text, const QVariantList &values = {}) {
            return sql.scalar(text, values).toInt();
        };

        // about the flights asked for on each day of the week around today
        QCOMPARE(count("SELECT COUNT(*) AS N FROM TRECHOVOO"), report.legs);
        int today = 0;
        // Qt counts Monday as 1 and Sunday as 7, while the mask starts on Sunday. The remainder by
        // 7 turns Sunday into position 0 and leaves Friday at 5. The comparison adds 1 for each
        // leg flown today.
        for (const QVariantList &row : sql.select("SELECT DSDIASSEMANA FROM TRECHOVOO").rows)
            today += row.first().toString().at(o.today.dayOfWeek() % 7) == QLatin1Char('X');
        // From half to twice the 30 flights asked for, since the seeder does not promise the exact
        // number for one day.
        QVERIFY2(today >= 15 && today <= 60, qPrintable(QString::number(today)));

        // operators: hashes, never clear passwords; DEMO and SUPERV authorise the locked branch
        const QString demoHash =
            sql.scalar("SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = ?", {"DEMO"}).toString();
        // The prefix that an encoded Argon2id hash starts with; a password stored as it is would
        // not have it.
        QVERIFY(demoHash.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(verifyPassword(o.demoPassword, demoHash));
        // With a password given in the options, the plain word "demo" must no longer open the
        // account.
        QVERIFY(!verifyPassword("demo", demoHash));
        // SUPERV keeps its own password even when demoPassword is set.
        QVERIFY(verifyPassword(
            "superv", sql.scalar("SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = ?", {"SUPERV"}).toString()));
        QCOMPARE(sql.scalar("SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = ?", {"DEMO"}).toString(),
                 QStringLiteral("Operador de Demonstração"));
        const SqlRows locked =
            sql.select("SELECT CDFILIAL, CDGRUPOPALTDEL, DTBLOQDEL FROM PARAMCOMIS WHERE DTBLOQDEL IS NOT NULL");
        QCOMPARE(locked.size(), 1);
        // The lock lies before today's midnight, so it is already in the past whatever the hour of
        // the run.
        QVERIFY(locked.value(0, "DTBLOQDEL").toDateTime() < QDateTime(o.today, QTime(0, 0)));
        const QString group = locked.value(0, "CDGRUPOPALTDEL").toString();
        // The group comes from the locked branch's own row. A count of 2 means that both operators
        // belong to it.
        QCOMPARE(count("SELECT COUNT(*) AS N FROM OPERGRUPOP WHERE CDGRUPOPER = ? AND CDOPERADOR IN (?, ?)",
                       {group, "DEMO", "SUPERV"}),
                 2);

        // the branch on production times with the selection timer
        const SqlRows timer = sql.select("SELECT QTMININTBD, QTMINBREAK FROM PARAMCOMIS WHERE IDINTKIVPCP = ?", {"2"});
        // Exactly one branch has IDINTKIVPCP "2", and the two values below are read from that row.
        QCOMPARE(timer.size(), 1);
        QCOMPARE(timer.value(0, "QTMININTBD").toDouble(), 60000.0);
        QCOMPARE(timer.value(0, "QTMINBREAK").toDouble(), 30.0);
        QVERIFY(count("SELECT COUNT(*) AS N FROM PARAMCOMIS WHERE IDINTKIVPCP = ?", {"1"}) >= 1);
        QCOMPARE(count("SELECT COUNT(*) AS N FROM MODULOFILIAL WHERE CDMODULO = ?", {"KIV21100"}), 1);
        // Four codes asked for and four rows found: none of the modules is missing.
        QCOMPARE(count("SELECT COUNT(*) AS N FROM MODULO WHERE CDMODULO IN (?, ?, ?, ?)",
                       {"KIV21100", "KIV01500", "KIV02200", "KIV25200"}),
                 4);
        QVERIFY(count("SELECT COUNT(*) AS N FROM ACESSOMODULO WHERE CDOPERADOR = ?", {"DEMO"}) == 4);

        // cycle frequencies cover today for every airline with flights but one
        const SqlRows uncovered = sql.select(
            "SELECT DISTINCT T.CDFILIAL, T.CDCIA FROM TRECHOVOO T WHERE NOT EXISTS (SELECT 1 FROM CICLOFREQ C "
            "WHERE C.CDFILIAL = T.CDFILIAL AND C.CDCIA = T.CDCIA AND C.DTINICIO <= ? AND C.DTFIM >= ?)",
            {o.today, o.today});
        // An airline may be uncovered in several branches and then fills several rows. The set
        // counts it once, so the check is on airlines, not on pairs of branch and airline.
        QSet<QString> airlines;
        for (const QVariantList &row : uncovered.rows)
            airlines << row.at(1).toString();
        QCOMPARE(airlines.size(), 1);

        // history for the forecasts, and today's plans in several delivery states
        const QDateTime midnight(o.today, QTime(0, 0));
        // The past must hold more plans than two days like today would give: with 30 legs today,
        // more than 60.
        QVERIFY(count("SELECT COUNT(*) AS N FROM PLANOVOO WHERE DTHRPLAVOOPV < ?", {midnight}) > 2 * today);
        QVERIFY(count("SELECT COUNT(*) AS N FROM PLANOVOOCLASSE WHERE DTHRPLAVOOPV < ?", {midnight}) > 0);
        QStringList states;
        for (const QVariantList &row :
             sql.select("SELECT DISTINCT IDSITDEL FROM DELIVERY WHERE DTHRPLAVOOPV >= ?", {midnight}).rows)
            states << row.first().toString();
        // States 1 and 4 must both occur, with at least one other beside them. The text shows the
        // states found when the check fails.
        QVERIFY2(states.contains("1") && states.contains("4") && states.size() >= 3, qPrintable(states.join(',')));
        // some legs lack a layout of their own, so the fallbacks have work
        QVERIFY(
            count("SELECT COUNT(*) AS N FROM TRECHOVOO T WHERE NOT EXISTS (SELECT 1 FROM CONFIGVOO C WHERE "
                  "C.CDFILIAL = T.CDFILIAL AND C.CDCIA = T.CDCIA AND C.NRVOO = T.NRVOO AND C.CDTRECHO = T.CDTRECHO)")
            > 0);
        // Some flights have no equipment of their own, so readers of VOO have to cope with a null
        // there.
        QVERIFY(count("SELECT COUNT(*) AS N FROM VOO WHERE CDEQUIP IS NULL") > 0);
    }
};

// Runs the tests without a GUI. The .moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
