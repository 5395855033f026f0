// The writers' statement helper on every engine: values, names, transactions, threads.
#include "engines.h"
#include "framework/core/kiverror.h"
#include "framework/database/firebirdreads.h"
#include "framework/database/sqlexec.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace kiv;

// The tests share the connections kept by m_engines, so each test that counts rows empties the
// tables first through fresh() and leaves no transaction open for the next.
class TestSqlExec : public QObject {
    Q_OBJECT
    kivtest::Engines m_engines;

    // Gives the engine's shared connection with its tables emptied, or null when there is none.
    // Tests that already have db from KIV_ENGINE_DB call it only for the emptying.
    TDMDBGeral *fresh(const QString &engine)
    {
        TDMDBGeral *db = m_engines.db(engine);
        if (db)
            m_engines.clear(engine);
        return db;
    }

private slots:
    // Qt Test calls this once before the first test, so the zone is set before any date-time is
    // made or read.
    void initTestCase()
    {
        // Date-times must not move with time zones: the client is in one, the server session
        // (set below) in another.
        qputenv("TZ", "America/Sao_Paulo");
        // Makes the C library take up the TZ just set.
        tzset();
    }

    void values_data() { m_engines.addEngineRows(); }
    // Takes one row of each kind through insert, search and reading, and checks types, column
    // names, nulls and the counts that exec() answers.
    void values()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        SqlExec sql(db);
        // The last argument, false, makes the zone last for the session and not just for one
        // transaction. Tokyo is twelve hours ahead of São Paulo on the day used, so a converted
        // 06:45 would show up as 18:45.
        if (db->dialect() == Dialect::PostgreSQL)
            sql.select(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {QStringLiteral("Asia/Tokyo")});

        const QDateTime when(QDate(2004, 3, 5), QTime(6, 45, 0));
        // A null that still carries its type, so the binding knows it stands for a date-time.
        const QVariant nullTime = QVariant(QMetaType(QMetaType::QDateTime));
        // exec() answers the number of rows changed, here the one inserted.
        QCOMPARE(sql.exec(QStringLiteral(
                              "INSERT INTO PARAMCOMIS (CDFILIAL, DTHRULTGERA, IDTPGERBREAK, IDINTKIVPCP, "
                              "QTMINBREAK, QTMININTBD, CDGRUPOPALTDEL, DTBLOQDEL) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {QStringLiteral("0001"), when, QStringLiteral("1"), QStringLiteral("2"), 30.5, 60000.0,
                           QStringLiteral("02"), nullTime}),
                 1);
        // The names are written in mixed case and one is an alias, because engines fold unquoted
        // names differently. The moment is also the search value, so a shift in binding would find
        // no row.
        const SqlRows rows = sql.select(QStringLiteral("SELECT cdfilial, DTHRULTGERA, qtminbreak AS window, DTBLOQDEL "
                                                       "FROM PARAMCOMIS WHERE DTHRULTGERA = ?"),
                                        {when});
        // Whatever the engine reports, the helper answers names in capitals.
        QCOMPARE(rows.columns, (QStringList{"CDFILIAL", "DTHRULTGERA", "WINDOW", "DTBLOQDEL"}));
        QCOMPARE(rows.size(), 1);
        // The lookup by name ignores case: "cdfilial" finds the column CDFILIAL.
        QCOMPARE(rows.value(0, "cdfilial").toString(), QStringLiteral("0001"));
        // The value must arrive as a date-time and not as text. This matters most on SQLite, which
        // has no date type of its own.
        QCOMPARE(rows.value(0, "DTHRULTGERA").typeId(), int(QMetaType::QDateTime));
        QCOMPARE(rows.value(0, "DTHRULTGERA").toDateTime(), when);
        QCOMPARE(rows.value(0, "WINDOW").toDouble(), 30.5);
        QVERIFY(rows.value(0, "DTBLOQDEL").isNull());
        // A name that is not in the result raises an error; a null would look like an empty
        // column.
        QVERIFY_THROWS_EXCEPTION(kiv::Error, rows.value(0, "NOPE"));
        // the same moments read row by row without a time zone, a null as no value
        sql.read(QStringLiteral("SELECT DTHRULTGERA, DTBLOQDEL FROM PARAMCOMIS WHERE CDFILIAL = ?"),
                 {QStringLiteral("0001")}, [&](SqlReader &r) {
                     // Inside the lambda these macros return from the lambda only. A failure is
                     // still recorded, but the rest of the test runs on.
                     QVERIFY(r.next());
                     QCOMPARE(r.wallTime(0), WallTime::of(when));
                     QCOMPARE(r.wallTime(0).toDateTime(), when);
                     QVERIFY(!r.wallTime(1).isValid());
                     // The end of the rows is reported as false after the single row.
                     QVERIFY(!r.next());
                 });

        // dates, and a comparison on a bound date
        sql.exec(
            QStringLiteral("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, SGBASEDES, "
                           "HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG, DTFIMVIG) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {"0001", "0001", "01234", "0001", "N", "GRU", "POA", "06:45", "04:00", ".X.X.X.", QDate(2004, 1, 31),
             QVariant(QMetaType(QMetaType::QDate))});
        // The leg starts on 31 January and has no end date, so it is found through the IS NULL
        // half of the condition.
        const SqlRows legs = sql.select(QStringLiteral("SELECT DTINIVIG, DTFIMVIG, DSDIASSEMANA FROM TRECHOVOO "
                                                       "WHERE DTINIVIG <= ? AND (DTFIMVIG IS NULL OR DTFIMVIG >= ?)"),
                                        {QDate(2004, 3, 5), QDate(2004, 3, 5)});
        QCOMPARE(legs.size(), 1);
        // A column holding only a date comes back as QDate, not as a date-time at midnight.
        QCOMPARE(legs.value(0, "DTINIVIG").typeId(), int(QMetaType::QDate));
        QCOMPARE(legs.value(0, "DTINIVIG").toDate(), QDate(2004, 1, 31));
        QVERIFY(legs.value(0, "DTFIMVIG").isNull());
        QCOMPARE(legs.value(0, "DSDIASSEMANA").toString(), QStringLiteral(".X.X.X."));

        // The leg starts on 31 January, one day before the bound date, so nothing is later. The
        // count still gives one row, with the value 0.
        QCOMPARE(
            sql.scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TRECHOVOO WHERE DTINIVIG > ?"), {QDate(2004, 2, 1)})
                .toInt(),
            0);
        // When no row is found, scalar() answers a null value and raises no error.
        QVERIFY(sql.scalar(QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = ?"), {"none"}).isNull());
        QCOMPARE(sql.exec(QStringLiteral("UPDATE TRECHOVOO SET HRPRODVOO = ? WHERE CDFILIAL = ?"), {"04:15", "0001"}),
                 1);
        // The connection is shared with the tests that follow, so the session's zone is set again
        // before leaving.
        if (db->dialect() == Dialect::PostgreSQL)
            sql.select(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {QStringLiteral("UTC")});
    }

    void paddedChar_data() { m_engines.addEngineRows(); }
    // CHAR(5) fills 'AB' with three spaces on the right, and the helper has to take them off
    // before the value reaches its caller.
    void paddedChar()
    {
        KIV_ENGINE_DB(m_engines, db);
        if (db->dialect() != Dialect::Firebird)
            QSKIP("only Firebird pads CHAR values");
        // RDB$DATABASE is Firebird's own table with a single row, used where a SELECT needs a FROM
        // but no data.
        const SqlRows rows = SqlExec(db).select(QStringLiteral("SELECT CAST('AB' AS CHAR(5)) AS X FROM RDB$DATABASE"));
        QCOMPARE(rows.value(0, "X").toString(), QStringLiteral("AB"));
    }

    void transactions_data() { m_engines.addEngineRows(); }
    // Covers the explicit calls, the SqlTransaction scope and the misuse of both, always checking
    // the outcome by the number of rows in FILIAL.
    void transactions()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        SqlExec sql(db);
        const QString insert = QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)");
        const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM FILIAL");

        sql.transaction();
        sql.exec(insert, {"0001", "Guarulhos"});
        // The connection itself knows of the transaction that was started through the helper.
        QVERIFY(db->inTransaction());
        sql.rollback();
        QCOMPARE(sql.scalar(count).toInt(), 0);

        {
            // The scope starts the transaction. Only commit() keeps its work; leaving without it
            // rolls back.
            SqlTransaction tx(sql);
            sql.exec(insert, {"0001", "Guarulhos"});
            tx.commit();
        }
        QCOMPARE(sql.scalar(count).toInt(), 1);

        // a failing statement: the engine's text, and the scope's work undone
        try {
            SqlTransaction tx(sql);
            sql.exec(insert, {"0002", "Confins"});
            // Code 0001 was committed above, so this insert fails. The exception leaves the scope
            // before commit() and takes 0002 with it, which is why the count below is still 1.
            sql.exec(insert, {"0001", "Guarulhos de novo"});
            tx.commit();
            QFAIL("duplicate key accepted");
        } catch (const kiv::DatabaseError &e) {
            QVERIFY(!e.text().isEmpty());
        }
        // The scope must have ended the transaction during the exception, or the reads and
        // transactions that follow would run inside it.
        QVERIFY(!db->inTransaction());
        QCOMPARE(sql.scalar(count).toInt(), 1);

        // what one connection commits, another sees
        auto other = m_engines.openAnother(engine);
        // A second connection counts the committed row, so the 1 above is not just this
        // connection's own view.
        QCOMPARE(SqlExec(other.get()).scalar(count).toInt(), 1);

        // Committing with no transaction open is an error, not an empty success.
        QVERIFY_THROWS_EXCEPTION(kiv::Error, sql.commit());
        sql.transaction();
        // Transactions do not nest: a second start is refused and the first stays open, so the
        // rollback below has one to end.
        QVERIFY_THROWS_EXCEPTION(kiv::Error, sql.transaction());
        sql.rollback();
    }

    // Reads outside a transaction keep their statements between uses (on Firebird in one
    // read-committed transaction): each use still sees what others committed before it, never
    // what they have not committed, without waiting for them; a read given up half-way leaves
    // its statement ready for the next use.
    void keptReadsSeeCommits_data() { m_engines.addEngineRows(); }
    // The reader uses the same query text again and again while another connection writes, so a
    // kept statement that held on to an old view would give itself away by its count.
    void keptReadsSeeCommits()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        SqlExec reader(db);
        auto other = m_engines.openAnother(engine);
        SqlExec writer(other.get());
        const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM FILIAL");
        const QString insert = QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)");
        // The first use prepares the statement on the empty table; the later counts use the same
        // text.
        QCOMPARE(reader.scalar(count).toInt(), 0);

        writer.exec(insert, {"0001", "Guarulhos"});
        QCOMPARE(reader.scalar(count).toInt(), 1);

        if (db->dialect() != Dialect::SQLite) { // SQLite's writer holds the whole file
            // Left open while the reader works, so its changes are written but not committed.
            SqlTransaction pending(writer);
            writer.exec(insert, {"0002", "Confins"});
            writer.exec(QStringLiteral("UPDATE FILIAL SET NMFILIAL = ? WHERE CDFILIAL = ?"), {"Cumbica", "0001"});
            // Still 1: the second row is pending. The name read next is the old one for the same
            // reason, and neither read may wait for the writer.
            QCOMPARE(reader.scalar(count).toInt(), 1);
            QCOMPARE(
                reader.scalar(QStringLiteral("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = ?"), {"0001"}).toString(),
                QStringLiteral("Guarulhos"));
            pending.commit();
        } else {
            // On SQLite the row is committed at once, so both branches arrive at two rows.
            writer.exec(insert, {"0002", "Confins"});
        }
        QCOMPARE(reader.scalar(count).toInt(), 2);

        const QString codes = QStringLiteral("SELECT CDFILIAL FROM FILIAL ORDER BY CDFILIAL");
        // The consumer fails after one of two rows. Its exception must pass out through read() to
        // the caller.
        QVERIFY_THROWS_EXCEPTION(kiv::Error, reader.read(codes, {}, [](SqlReader &r) {
            r.next();
            throw kiv::Error(QStringLiteral("given up"));
        }));
        QStringList read;
        // The same text again: it must start at the first row, not at the second, where the failed
        // read stopped.
        reader.read(codes, {}, [&](SqlReader &r) {
            while (r.next())
                read << r.text(0);
        });
        QCOMPARE(read, (QStringList{"0001", "0002"}));
        // one row wanted of a text that finds several, the first time and the next
        for (int use = 0; use < 2; ++use) {
            // The limit of 1 stops with a row still unread. The second pass shows that the
            // statement was reset, or it would begin at 0002.
            const SqlRows first = reader.select(codes, {}, 1);
            QCOMPARE(first.size(), 1);
            QCOMPARE(first.value(0, "CDFILIAL").toString(), QStringLiteral("0001"));
        }
        // A limit does not turn "nothing found" into an error or an empty row.
        QVERIFY(reader.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = ?"), {"none"}, 1).isEmpty());
    }

    // A writer's reads run in its transaction: they see what it wrote before it commits, and
    // nothing of it once it rolled back. On SQLite, whose kept statements serve every read, a
    // read of the same text inside a read gets its own rows.
    void readsInWriterTransaction_data() { m_engines.addEngineRows(); }
    // Uses one connection for writing and reading, first inside a transaction that is rolled back,
    // then with one read inside another.
    void readsInWriterTransaction()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        SqlExec sql(db);
        const QString insert = QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)");
        const QString names = QStringLiteral("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = ?");
        // Reads with the shared text for a given code. A list lets the tests tell no row from one
        // row with an empty name.
        const auto namesRead = [&](const QString &code) {
            QStringList out;
            sql.read(names, {code}, [&](SqlReader &r) {
                while (r.next())
                    out << r.text(0);
            });
            return out;
        };
        sql.exec(insert, {"0001", "Guarulhos"});
        QCOMPARE(namesRead("0001"), QStringList{"Guarulhos"});
        {
            SqlTransaction tx(sql);
            sql.exec(insert, {"0002", "Confins"});
            sql.exec(QStringLiteral("UPDATE FILIAL SET NMFILIAL = ? WHERE CDFILIAL = ?"), {"Cumbica", "0001"});
            // The row is not committed yet, but the read goes through the same transaction and
            // must find it.
            QCOMPARE(namesRead("0002"), QStringList{"Confins"});
            // The change of 0001 is also visible to scalar(), which reads the same text by another
            // way in.
            QCOMPARE(sql.scalar(names, {"0001"}).toString(), QStringLiteral("Cumbica"));
        } // rolled back
        // After the rollback the inserted row is gone, and 0001 has its old name again below.
        QVERIFY(namesRead("0002").isEmpty());
        QCOMPARE(namesRead("0001"), QStringList{"Guarulhos"});

        // A read of the same text inside a read: each has its own cursor. PostgreSQL's driver
        // cannot run a statement while a result is being taken; it is refused there, not
        // answered with the outer read cut short.
        sql.exec(insert, {"0002", "Confins"});
        QStringList pairs;
        const QString codes = QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL >= ? ORDER BY CDFILIAL");
        // The inner read uses the same text with another parameter while the outer one is
        // half-way. If both shared a cursor, the inner read would move or end the outer one.
        const auto nested = [&] {
            sql.read(codes, {"0001"}, [&](SqlReader &outer) {
                while (outer.next()) {
                    const QString code = outer.text(0);
                    sql.read(codes, {code}, [&](SqlReader &inner) {
                        while (inner.next())
                            pairs << code + QLatin1Char('/') + inner.text(0);
                    });
                }
            });
        };
        if (db->dialect() == Dialect::PostgreSQL) {
            // The refusal comes as an exception from the inner read and ends the outer one too.
            QVERIFY_THROWS_EXCEPTION(kiv::Error, nested());
            QCOMPARE(namesRead("0002"), QStringList{"Confins"}); // the connection serves on
            return;
        }
        nested();
        // The outer row 0001 gives the inner rows 0001 and 0002; the outer row 0002 gives only
        // itself. Fewer pairs would mean that the outer read was cut short.
        QCOMPARE(pairs, (QStringList{"0001/0001", "0001/0002", "0002/0002"}));
    }

    // Reads of a Firebird server take a place on their client library instance, a few
    // connections at a time: each way a read ends gives its place back (one kept would, a few
    // times over, stop every read of the server), a read inside a read of the same connection
    // takes no second place (it would wait for itself once all are taken), and a failure
    // reads as the engine's own text whichever instance the connection reads on.
    void serverReadsGiveTheirPlaceBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("params");
        // The number of rows the consumer takes before it stops; -1 means no limit.
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<bool>("consumerFails");
        QTest::addColumn<QString>("failure"); // a word of the failure's text; empty: none
        const QString codes = QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL >= ? ORDER BY CDFILIAL");
        const QVariantList first{"0001"};
        QTest::newRow("every row") << codes << first << -1 << false << QString();
        QTest::newRow("given up after a row") << codes << first << 1 << false << QString();
        QTest::newRow("the reader fails") << codes << first << -1 << true << QStringLiteral("given up");
        // The parameter "um" is no number, so the cast of it fails.
        QTest::newRow("the engine fails opening")
            << QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CAST(CDFILIAL AS INTEGER) >= CAST(? AS INTEGER)")
            << QVariantList{"um"} << -1 << false << QStringLiteral("conversion");
        // Ordered by code, the first row gives 1 / (1 - 2) and is delivered. The second divides by
        // 2 - 2 = 0, so the failure comes in the middle of fetching.
        QTest::newRow("the engine fails fetching")
            << QStringLiteral("SELECT 1 / (CAST(CDFILIAL AS INTEGER) - 2) AS Q FROM FILIAL WHERE CDFILIAL >= ? "
                              "ORDER BY CDFILIAL")
            << first << -1 << false << QStringLiteral("divide");
        // The table does not exist, so there is never a row. The engine's text must name the
        // table.
        QTest::newRow("no such table") << QStringLiteral("SELECT A FROM KIVNOTHERE WHERE A = ?") << first << -1 << false
                                       << QStringLiteral("KIVNOTHERE");
    }
    // Runs each way of ending a read ten times on one connection and checks after each that the
    // number of open server reads is back at 0.
    void serverReadsGiveTheirPlaceBack()
    {
        // The test has no engine column, as its rows describe endings of a read. It always uses
        // Firebird and is skipped without it.
        const QString engine = QStringLiteral("firebird");
        if (!m_engines.why(engine).isEmpty())
            QSKIP(qPrintable(m_engines.why(engine)));
        QFETCH(QString, text);
        QFETCH(QVariantList, params);
        QFETCH(int, maxRows);
        QFETCH(bool, consumerFails);
        QFETCH(QString, failure);
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = fresh(engine));
        SqlExec sql(db);
        // Three rows: enough to give up after the first with others unread, and to reach the
        // division by zero at 0002.
        for (const char *code : {"0001", "0002", "0003"})
            sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"), {code, "F"});
        // The starting point must be 0, or the comparisons in the loop would measure what an
        // earlier read left behind.
        QCOMPARE(FirebirdReads::serverReadsOpen(), 0);

        // Stays -1 until an inner read has run, so a case in which none ran cannot be taken for a
        // count.
        int insideDuring = -1;
        const auto readOnce = [&] {
            sql.read(text, params, [&](SqlReader &r) {
                // The limit is tested before next(), so a limit of 1 fetches one row and leaves
                // the loop with the read unfinished.
                for (int n = 0; (maxRows < 0 || n < maxRows) && r.next(); ++n) {
                    if (consumerFails)
                        throw kiv::Error(QStringLiteral("given up"));
                    // a read of another text inside this one, on the same connection
                    sql.read(QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = ?"), {r.text(0)},
                             [&](SqlReader &inner) {
                                 inner.next();
                                 // Taken while both the outer and the inner read are open on this
                                 // connection.
                                 insideDuring = FirebirdReads::serverReadsOpen();
                             });
                }
            });
        };
        // more times than the gate lets connections in
        for (int use = 0; use < 10; ++use) {
            // Starts empty on each pass, so an error of an earlier pass cannot satisfy the check
            // of a later one.
            QString raised;
            try {
                readOnce();
            } catch (const kiv::Error &e) {
                raised = e.text();
            }
            // A case either expects no error at all or a word of the engine's text, compared
            // without regard to case.
            if (failure.isEmpty())
                QVERIFY2(raised.isEmpty(), qPrintable(raised));
            else
                QVERIFY2(raised.contains(failure, Qt::CaseInsensitive), qPrintable(raised));
            // Checked after each pass and not only at the end, so the first pass that keeps its
            // place is the one that fails.
            QCOMPARE(FirebirdReads::serverReadsOpen(), 0);
        }
        // Two reads were open and only one place was taken. The failing cases are left out, since
        // there an inner read may never have run.
        if (failure.isEmpty())
            QCOMPARE(insideDuring, 1);
        // After ten endings of the same kind, the connection must still read all three rows.
        QCOMPARE(sql.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL ORDER BY CDFILIAL")).size(), 3);
    }

    // Statements kept on a connection hold no lock: another connection, and the same one, drop
    // and create again the table they read, and the next use reads the new table's rows and
    // columns. A read given up half-way counts too.
    void keptReadsLetTablesGo()
    {
        TDMDBGeral *db = m_engines.db(QStringLiteral("sqlite"));
        if (!db)
            QSKIP("no SQLite");
        SqlExec sql(db);
        auto other = m_engines.openAnother(QStringLiteral("sqlite"));
        SqlExec dropper(other.get());
        // The star leaves the columns to the table as it is when the statement is prepared, so a
        // statement kept from the old table would answer the old columns.
        const QString all = QStringLiteral("SELECT * FROM KIVKEPT ORDER BY 1");
        // A run that stopped early may have left the table in the database.
        sql.exec(QStringLiteral("DROP TABLE IF EXISTS KIVKEPT"));
        sql.exec(QStringLiteral("CREATE TABLE KIVKEPT (A VARCHAR(4))"));
        sql.exec(QStringLiteral("INSERT INTO KIVKEPT (A) VALUES (?), (?)"), {"x", "y"});
        QCOMPARE(sql.select(all).size(), 2);
        // Leaves a kept statement that was stopped after the first of two rows, the state most
        // likely to still hold the table.
        QVERIFY_THROWS_EXCEPTION(kiv::Error, sql.read(all, {}, [](SqlReader &r) {
            r.next();
            throw kiv::Error(QStringLiteral("given up"));
        }));

        // SQLite refuses to drop a table while a statement is still reading it, so this succeeds
        // only if the reads above were reset.
        dropper.exec(QStringLiteral("DROP TABLE KIVKEPT"));
        dropper.exec(QStringLiteral("CREATE TABLE KIVKEPT (A VARCHAR(4), DTB DATE)"));
        dropper.exec(QStringLiteral("INSERT INTO KIVKEPT (A, DTB) VALUES (?, ?)"), {"z", QDate(2004, 3, 5)});
        const SqlRows rows = sql.select(all);
        // The new table has a second column and one row. The old answer would have been A alone
        // with two rows.
        QCOMPARE(rows.columns, (QStringList{"A", "DTB"}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, "DTB").toDate(), QDate(2004, 3, 5));

        // Now the connection that keeps the statement drops the table itself.
        sql.exec(QStringLiteral("DROP TABLE KIVKEPT"));
        // With the table gone, the same text must fail and not answer from what was kept.
        QVERIFY_THROWS_EXCEPTION(kiv::DatabaseError, sql.select(all));
    }

    // Values bound to a read as the writers bind them: a null text is NULL, an empty one is not.
    void sqliteBoundValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");
        // In Qt 6 a QVariant that holds a null QString is not itself null, so the binding has to
        // look at the text inside.
        QTest::newRow("null text") << QVariant(QString()) << QStringLiteral("null");
        QTest::newRow("typed null") << QVariant(QMetaType(QMetaType::QString)) << QStringLiteral("null");
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QStringLiteral("text:");
        QTest::newRow("text") << QVariant(QStringLiteral("São")) << QStringLiteral("text:São");
        QTest::newRow("flag") << QVariant(true) << QStringLiteral("integer:1");
        // 2 to the power of 40 does not fit in 32 bits, so a binding through int would lose the
        // value.
        QTest::newRow("integer") << QVariant(qlonglong(1) << 40) << QStringLiteral("integer:1099511627776");
        QTest::newRow("number") << QVariant(2.5) << QStringLiteral("real:2.5");
        QTest::newRow("date") << QVariant(QDate(2004, 3, 5)) << QStringLiteral("text:2004-03-05");
        // Date and time are parted by a space and the seconds are written even when zero. Moments
        // compare as text in SQLite, so they need one form.
        QTest::newRow("moment") << QVariant(QDateTime(QDate(2004, 3, 5), QTime(6, 45)))
                                << QStringLiteral("text:2004-03-05 06:45:00");
        // The QVariant has a type and a value, but the date in it is invalid and must become NULL,
        // not an empty text.
        QTest::newRow("invalid date") << QVariant(QDate()) << QStringLiteral("null");
    }
    void sqliteBoundValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        TDMDBGeral *db = m_engines.db(QStringLiteral("sqlite"));
        if (!db)
            QSKIP("no SQLite");
        QString seen;
        // ?1 stands twice for one parameter, so type and value describe the same bound value.
        // typeof gives SQLite's storage class, such as text or integer.
        SqlExec(db).read(QStringLiteral("SELECT typeof(?1) AS T, ?1 AS V"), {value}, [&](SqlReader &r) {
            QVERIFY(r.next());
            // The value's column is tested and not the type's, as typeof answers the word null as
            // an ordinary text.
            seen = r.isNull(1) ? QStringLiteral("null") : r.text(0) + QLatin1Char(':') + r.text(1);
        });
        QCOMPARE(seen, stored);
    }

    // A writer's statement binds many texts at once, ASCII codes and names with accents side
    // by side: each row keeps its own, and the statement answers the rows it changed.
    void writtenTexts_data() { m_engines.addEngineRows(); }
    // Binds six names in a single INSERT, reads them back in order, then deletes by accented and
    // empty texts to check the counts.
    void writtenTexts()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        if (db->dialect() == Dialect::Firebird)
            QSKIP("Firebird's INSERT takes one row");
        SqlExec sql(db);
        // The names mix plain ASCII, letters of two bytes in UTF-8, signs of three bytes and an
        // empty text, so a wrong length or offset in one would show in its neighbours. The empty
        // one is made from "" to be empty but not null.
        const QStringList names{QStringLiteral("São Paulo"),   QStringLiteral("plain"), QString(QLatin1String("")),
                                QStringLiteral("Ølândia € ✓"), QStringLiteral("x"),     QStringLiteral("Goiânia")};
        QVariantList params;
        QStringList rows;
        for (int i = 0; i < names.size(); ++i) {
            // Codes run from 0000 to 0005. Padded with zeros, they sort in the order of the list,
            // which the comparison further down needs.
            params << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) << names.at(i);
            rows << QStringLiteral("(?, ?)");
        }
        // One statement with six value groups and twelve parameters answers 6, the number of rows.
        QCOMPARE(sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ") + rows.join(", "), params),
                 int(names.size()));
        QStringList read;
        sql.read(QStringLiteral("SELECT NMFILIAL FROM FILIAL ORDER BY CDFILIAL"), {}, [&](SqlReader &r) {
            while (r.next())
                read << r.text(0);
        });
        QCOMPARE(read, names);
        // Two rows match: the name with the euro sign and the empty one.
        QCOMPARE(sql.exec(QStringLiteral("DELETE FROM FILIAL WHERE NMFILIAL = ? OR NMFILIAL = ?"),
                          {names.at(3), names.at(2)}),
                 2);
        // That row is already deleted. Changing nothing answers 0 and is no error.
        QCOMPARE(sql.exec(QStringLiteral("DELETE FROM FILIAL WHERE NMFILIAL = ?"), {names.at(3)}), 0);
        // Code 0000 is still in the table with the first name, so the key refuses it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) "
                                                                        "VALUES (?, ?)"),
                                                         {QStringLiteral("0000"), QStringLiteral("again")}));
    }

    // A list's new rows in batches of every size the helper makes (101 = 64 + 32 + 4 + 1): each
    // row keeps its own values, an optional code left empty is NULL, a moment repeated down a
    // column and then changed is written as each row has it; after a failed insert the same
    // insert runs again on the connection.
    void insertedRows_data() { m_engines.addEngineRows(); }
    // Writes 101 rows whose values all follow from the row number, so the reading side can work
    // out what each row must hold.
    void insertedRows()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        SqlExec sql(db);
        const QDateTime generated(QDate(2030, 6, 1), QTime(5, 0, 7));
        // Three neighbouring rows share a moment: rows 0 to 2 take off at 00:15, rows 3 to 5 at
        // 01:15, and row 72 is back at 00:15 because of the remainder by 24.
        auto takeOff = [](int row) { return QDateTime(QDate(2030, 6, 2), QTime(row / 3 % 24, 15)); };
        const QStringList columns{"CDFILIAL",    "CDCIAPPT",     "NRVOOPPT",      "CDTRECHOPPT", "DTHRPLAPPT",
                                  "CDCLASSEPPT", "ORDEM",        "QTTOTPAXATPPT", "QTPAXSBYPPT", "IDTPPREVPPT",
                                  "CDEQUIPPPT",  "SGPREFIXOPPT", "IDTPGERPPT",    "DTHRGERAPPT"};
        // The calls must follow the order of columns, one for each of them, since the values carry
        // no names.
        auto rowValues = [&](int row, SqlRowValues &v) {
            v.text(QStringLiteral("0001"));
            v.text(QStringLiteral("0002"));
            // The row number is the flight number, which keeps the keys apart. Padded to five
            // digits, it also sorts as the rows were written.
            v.text(QStringLiteral("%1").arg(row, 5, 10, QLatin1Char('0')));
            v.text(QStringLiteral("01"));
            v.moment(takeOff(row));
            // Each seventh row has a code with an accent, so longer texts in UTF-8 stand between
            // plain ones in the same batch.
            v.text(row % 7 == 0 ? QStringLiteral("Ç1") : QStringLiteral("Y"));
            v.text(QStringLiteral("2"));
            v.number(row);
            v.number(row % 3);
            v.text(QStringLiteral("1"));
            // An empty text here and a null one in the next line: both must be stored as NULL.
            v.textOrNull(row % 2 ? QStringLiteral("E1") : QString(QLatin1String("")));
            v.textOrNull(row % 5 ? QString() : QStringLiteral("PR-%1").arg(row));
            v.textOrNull(QStringLiteral("P"));
            v.moment(generated);
        };
        const int rows = 101;
        sql.insertRows(QStringLiteral("PREVPAXTEMP"), columns, rows, rowValues);
        int seen = 0;
        sql.read(QStringLiteral("SELECT NRVOOPPT, DTHRPLAPPT, CDCLASSEPPT, QTTOTPAXATPPT, QTPAXSBYPPT, CDEQUIPPPT, "
                                "SGPREFIXOPPT, DTHRGERAPPT, IDTPGERPPT FROM PREVPAXTEMP ORDER BY NRVOOPPT"),
                 {}, [&](SqlReader &r) {
                     while (r.next()) {
                         // Rows come ordered by flight number, so the running count is the row
                         // number and gives the expected values.
                         const int row = seen++;
                         QCOMPARE(r.text(0), QStringLiteral("%1").arg(row, 5, 10, QLatin1Char('0')));
                         QCOMPARE(r.dateTime(1), takeOff(row));
                         QCOMPARE(r.text(2), row % 7 == 0 ? QStringLiteral("Ç1") : QStringLiteral("Y"));
                         // number() gives a floating value, which is rounded before the comparison
                         // with the whole number.
                         QCOMPARE(qRound(r.number(3)), row);
                         QCOMPARE(qRound(r.number(4)), row % 3);
                         // Even rows were given an empty text and must be NULL, while odd rows
                         // have E1. Reading a NULL as text gives an empty one.
                         QCOMPARE(r.isNull(5), row % 2 == 0);
                         QCOMPARE(r.text(5), row % 2 ? QStringLiteral("E1") : QString());
                         QCOMPARE(r.isNull(6), row % 5 != 0);
                         QCOMPARE(r.text(6), row % 5 ? QString() : QStringLiteral("PR-%1").arg(row));
                         QCOMPARE(r.dateTime(7), generated);
                         QCOMPARE(r.text(8), QStringLiteral("P"));
                     }
                 });
        // The checks inside the lambda see only the rows that arrive; this one notices missing
        // rows.
        QCOMPARE(seen, rows);

        // The first row again, among new ones: the key refuses the batch.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, sql.insertRows(QStringLiteral("PREVPAXTEMP"), columns, 3,
                                          [&](int row, SqlRowValues &v) { rowValues(row == 1 ? 0 : rows + row, v); }));
        // The refused call was given rows 101, 0 and 103. Whatever it may have left from 00101
        // upwards is removed, so the count at the end does not depend on how the engine split the
        // batch.
        sql.exec(QStringLiteral("DELETE FROM PREVPAXTEMP WHERE NRVOOPPT >= ?"),
                 {QStringLiteral("%1").arg(rows, 5, 10, QLatin1Char('0'))});
        // A single new row, number 102, through the same helper on the same connection after the
        // failure.
        sql.insertRows(QStringLiteral("PREVPAXTEMP"), columns, 1,
                       [&](int, SqlRowValues &v) { rowValues(rows + 1, v); });
        // The 101 rows from the start and the one just added, 102 in all.
        QCOMPARE(sql.scalar(QStringLiteral("SELECT COUNT(*) FROM PREVPAXTEMP")).toInt(), rows + 1);
    }

    // A read outside a transaction (straight through the engine's client library where there
    // is one) and the same read inside a writer's transaction (Qt's driver) bind values of
    // every kind the same way and answer the same rows, one text after another with values of
    // other kinds on the same kept statement.
    void readersAgree_data() { m_engines.addEngineRows(); }
    // Runs each case twice, outside and inside a transaction, and compares the two answers with
    // each other and with the expected number of rows.
    void readersAgree()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        SqlExec sql(db);
        // Branch, airline, equipment and class come before the rows that refer to them, as the
        // foreign keys demand.
        sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"), {"0001", "Guarulhos"});
        sql.exec(QStringLiteral("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)"), {"0001", "AA", "Alfa"});
        sql.exec(QStringLiteral("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES (?, ?, ?)"),
                 {"E1", "A320", "Airbus"});
        sql.exec(QStringLiteral("INSERT INTO CLASSE (CDCLASSE, SGCLASSE, ORDEM) VALUES (?, ?, ?)"), {"Y", "Y", "2"});
        sql.exec(QStringLiteral("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, QTPAXEQUI, QTPAXSBYEQUI) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 {"0001", "0001", "Y", "E1", 150, 6});
        sql.exec(
            QStringLiteral("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, SGBASEDES, "
                           "HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {"0001", "0001", "01234", "01", "N", "GRU", "POA", "06:45", "04:00", "XXXXXXX", QDate(2004, 1, 31)});
        const QString byBranch = QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE CDFILIAL = ?");
        const QString byStart = QStringLiteral("SELECT NRVOO, DTINIVIG FROM TRECHOVOO WHERE DTINIVIG <= ?");
        const QString bySeats = QStringLiteral("SELECT CDCLASSE, QTPAXEQUI FROM CONFIGEQUI WHERE QTPAXEQUI = ?");
        // With a null parameter, COALESCE falls back to the column itself and each row matches.
        // With a code it is an ordinary search.
        const QString anyBranch =
            QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = COALESCE(?, CDFILIAL) ORDER BY CDFILIAL");
        const QVariant nullText = QVariant(QMetaType(QMetaType::QString));
        // The cases run in this order on purpose: the same text follows itself with a text, a null
        // and a text again, so a value or type left over from the use before would show.
        const struct {
            const char *what;
            QString sql;
            QVariantList params;
            int rows;
        } cases[] = {
            {"a text", byBranch, {"0001"}, 1},
            {"a text not there", byBranch, {"0002"}, 0},
            {"a null text", byBranch, {nullText}, 0},
            {"a text again", byBranch, {"0001"}, 1},
            {"a null standing for every row", anyBranch, {nullText}, 1},
            {"a date", byStart, {QDate(2004, 2, 1)}, 1},
            {"a date before", byStart, {QDate(2004, 1, 30)}, 0},
            {"a date-time", byStart, {QDateTime(QDate(2004, 1, 31), QTime(0, 0))}, 1},
            {"a date as text", byStart, {QStringLiteral("2004-02-01")}, 1},
            {"an integer", bySeats, {150}, 1},
            {"a whole double", bySeats, {150.0}, 1},
            {"an integer as text", bySeats, {QStringLiteral("150")}, 1},
            {"another integer", bySeats, {qlonglong(151)}, 0},
        };
        for (const auto &c : cases) {
            const SqlRows outside = sql.select(c.sql, c.params);
            SqlRows inside;
            {
                // Only reads happen here, so the scope may end without a commit. The next case is
                // then outside a transaction again.
                SqlTransaction tx(sql);
                inside = sql.select(c.sql, c.params);
            }
            // The expected number is checked as well, because two readers that were wrong in the
            // same way would still agree.
            QVERIFY2(outside.size() == c.rows, c.what);
            QVERIFY2(outside.columns == inside.columns, c.what);
            QVERIFY2(outside.rows == inside.rows, c.what);
        }
    }

    void limitedFetch_data() { m_engines.addEngineRows(); }
    // Stops a read of five rows after two and then runs the same text without a limit.
    void limitedFetch()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        SqlExec sql(db);
        for (int i = 1; i <= 5; ++i)
            sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"),
                     {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("F%1").arg(i)});
        // The third argument is the most rows to fetch: 0001 and 0002 of the five.
        const SqlRows rows = sql.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL ORDER BY CDFILIAL"), {}, 2);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.value(1, "CDFILIAL").toString(), QStringLiteral("0002"));
        // the statement was released: the next use starts over
        QCOMPARE(sql.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL ORDER BY CDFILIAL")).size(), 5);
    }

    // The server's pool: one connection per worker thread, all writing at once.
    void workerThreads_data() { m_engines.addEngineRows(); }
    // Four threads each insert 25 rows in their own transactions. Failures are gathered and
    // reported by the main thread after all have ended.
    void workerThreads()
    {
        KIV_ENGINE_DB(m_engines, db);
        fresh(engine);
        const DbTarget target = m_engines.target(engine);
        constexpr int kThreads = 4;
        constexpr int kRows = 25;
        // Several threads may count a failure at the same time, hence the atomic; the list of
        // texts has a mutex for the same reason.
        std::atomic<int> failures{0};
        QStringList errors;
        std::mutex errorsLock;
        std::vector<std::thread> workers;
        workers.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value, since the loop changes t while the threads
            // are already running.
            workers.emplace_back([&, t] {
                try {
                    // Opened inside the thread because Qt allows a database connection to be used
                    // only in the thread that created it. The name holds the engine and the thread
                    // number, so no two workers share one.
                    auto conn = TDMDBGeral::open(target, QStringLiteral("worker-%1-%2").arg(engine).arg(t));
                    SqlExec sql(conn.get());
                    for (int i = 0; i < kRows; ++i) {
                        // Reading first and writing later is the hard order on SQLite: a
                        // transaction that began as a reader can be refused as busy when another
                        // connection writes in between.
                        SqlTransaction tx(sql);
                        // The thread's digit and three digits for the row: thread 2, row 7 gives
                        // 2007. No two threads can make the same code, so a key error cannot come
                        // from the test itself.
                        const QString code = QStringLiteral("%1%2").arg(t).arg(i, 3, 10, QLatin1Char('0'));
                        // read then write in one transaction, as the server's methods do
                        sql.scalar(QStringLiteral("SELECT COUNT(*) AS N FROM FILIAL WHERE CDFILIAL = ?"), {code});
                        sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"),
                                 {code, QStringLiteral("Filial %1").arg(code)});
                        tx.commit();
                    }
                } catch (const kiv::Error &e) {
                    // Only kiv::Error is caught. Any other exception leaving the thread's function
                    // would end the whole program.
                    ++failures;
                    std::lock_guard<std::mutex> lock(errorsLock);
                    errors << e.text();
                }
            });
        }
        // All workers are joined before errors is read, so the read below needs no lock.
        for (auto &w : workers)
            w.join();
        QVERIFY2(failures == 0, qPrintable(errors.join(QLatin1Char('\n'))));
        // 4 threads with 25 rows each must give 100, seen from the main connection, which wrote
        // none of them.
        QCOMPARE(SqlExec(db).scalar(QStringLiteral("SELECT COUNT(*) AS N FROM FILIAL")).toInt(), kThreads * kRows);
    }

    // Checks what opening a SQLite database sets up: two settings and the functions NVLSTR and
    // PARAM, which SQLite does not have by itself.
    void sqliteSettings()
    {
        TDMDBGeral *db = m_engines.db(QStringLiteral("sqlite"));
        SqlExec sql(db);
        // In WAL mode readers go on while another connection writes.
        QCOMPARE(sql.scalar(QStringLiteral("PRAGMA journal_mode")).toString().toLower(), QStringLiteral("wal"));
        // SQLite keeps this setting for each connection and usually starts with it off. Without
        // it, the foreign keys of the schema would be ignored.
        QCOMPARE(sql.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        // An empty first text counts as missing, so the second is answered; the next check expects
        // the same of a null.
        QCOMPARE(sql.scalar(QStringLiteral("SELECT NVLSTR(?, ?) AS X"), {QString(""), "b"}).toString(),
                 QStringLiteral("b"));
        QCOMPARE(sql.scalar(QStringLiteral("SELECT NVLSTR(?, ?) AS X"), {QVariant(QMetaType(QMetaType::QString)), "b"})
                     .toString(),
                 QStringLiteral("b"));
        QCOMPARE(sql.scalar(QStringLiteral("SELECT NVLSTR(?, ?) AS X"), {"a", "b"}).toString(), QStringLiteral("a"));
        // PARAM works as a table whose PARAM column holds the bound value. The quote in the text
        // must come back as it went in.
        QCOMPARE(sql.scalar(QStringLiteral("SELECT P.PARAM FROM PARAM(?) P"), {"x'y"}).toString(),
                 QStringLiteral("x'y"));
        QCOMPARE(sql.select(QStringLiteral("SELECT PARAM FROM PARAM(?)"), {"v"}).size(), 1);
    }
};

// Runs the tests without a GUI. The .moc included after it belongs to the Q_OBJECT class defined
// in this source file.
QTEST_GUILESS_MAIN(TestSqlExec)
#include "tst_sqlexec.moc"
