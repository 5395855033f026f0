// The reads and drops of a list's rows by their keys, on every engine: each listed key's rows
// once, whatever the list's size, its repeats, keys without rows and codes that look like
// statement text.
#include "appserver/keyedreads.h"
#include "framework/database/sqlexec.h"
#include "tests/database/engines.h"

#include <QtTest>
#include <algorithm>

using namespace kiv;
using namespace kiv::appserver;

namespace {
const QString kBranch = QStringLiteral("0001");
// Airline codes that would break a statement written with them, or match more than
// themselves in a LIKE or an array literal.
const QStringList kAirlines = {"AB", "'", "a'b", "\"", "%", "_", "?", "\\", ")OR(", "K.K1"};
const QStringList kFlights = {"100", "1'1", "200"};

// A leg of the schedule: airline, flight, leg; each flight has legs 01 and 02.
using Leg = QStringList;

QVector<Leg> schedule()
{
    QVector<Leg> legs;
    for (const QString &cia : kAirlines)
        for (const QString &voo : kFlights)
            for (const QString &trecho : {QStringLiteral("01"), QStringLiteral("02")})
                legs.append({cia, voo, trecho});
    return legs;
}

// A list of `size` keys: every third leg of the schedule (its neighbours stay out), a repeat
// of the key before every fifth place, and every seventh a key without a row.
QVector<Leg> listOf(int size)
{
    const QVector<Leg> legs = schedule();
    QVector<Leg> list;
    for (int i = 0; list.size() < size; ++i) {
        if (i % 5 == 4 && !list.isEmpty())
            list.append(list.last());
        else if (i % 7 == 6)
            list.append({kAirlines.at(i % kAirlines.size()), QStringLiteral("999"), QStringLiteral("01")});
        else
            list.append(legs.at((i * 3) % legs.size()));
    }
    return list;
}

QVector<QVariantList> keysOf(const QVector<Leg> &list)
{
    QVector<QVariantList> keys;
    for (const Leg &l : list)
        keys.append({kBranch, l.at(0), l.at(1), l.at(2)});
    return keys;
}

// The legs of the list that the schedule has, each once, in the schedule's order.
QVector<Leg> scheduledOf(const QVector<Leg> &list)
{
    QVector<Leg> out;
    for (const Leg &l : schedule())
        if (list.contains(l))
            out.append(l);
    return out;
}

void writeSchedule(SqlExec &sql)
{
    SqlTransaction t(sql);
    for (const Leg &l : schedule())
        sql.exec(QStringLiteral("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, "
                                "SGBASEDES, HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG) "
                                "VALUES (?, ?, ?, ?, 'N', 'GRU', 'POA', '10:00', '08:00', 'XXXXXXX', ?)"),
                 {kBranch, l.at(0), l.at(1), l.at(2), QDate(2030, 1, 1)});
    t.commit();
}

// The legs a keyed read of TRECHOVOO gives, in the order it gives them: the text has the
// columns qualified, a join after the keyed table and an order.
QVector<Leg> readLegs(SqlExec &sql, const QVector<QVariantList> &keys)
{
    const KeyedText text =
        keyedText(QStringLiteral("SELECT T.CDCIA, T.NRVOO, T.CDTRECHO, C.SGCIA FROM TRECHOVOO T "
                                 "LEFT JOIN CIA C ON C.CDCIA = T.CDCIA WHERE "),
                  {"T.CDFILIAL", "T.CDCIA", "T.NRVOO", "T.CDTRECHO"}, QStringLiteral(" ORDER BY 1, 2, 3"));
    QVector<Leg> out;
    inBatches(sql, keys, text, [&](const QString &batchText, const QVariantList &params) {
        sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next())
                out.append({r.text(0), r.text(1), r.text(2)});
        });
    });
    return out;
}

QVector<Leg> sorted(QVector<Leg> legs)
{
    std::sort(legs.begin(), legs.end());
    return legs;
}

QVector<Leg> legsIn(SqlExec &sql)
{
    QVector<Leg> out;
    for (const QVariantList &r : sql.select(QStringLiteral("SELECT CDCIA, NRVOO, CDTRECHO FROM TRECHOVOO")).rows)
        out.append({r.at(0).toString(), r.at(1).toString(), r.at(2).toString()});
    return sorted(out);
}
} // namespace

class TestKeyedReads : public QObject {
    Q_OBJECT
    kivtest::Engines m_engines;

    // The engine's database emptied, with the schedule's legs.
    SqlExec *scheduled(TDMDBGeral *db, const QString &engine)
    {
        m_engines.clear(engine);
        m_sql = std::make_unique<SqlExec>(db);
        writeSchedule(*m_sql);
        return m_sql.get();
    }
    std::unique_ptr<SqlExec> m_sql;

    // The engine rows times lists of sizes around each batch size (32, 16, 4, 1) and each
    // lot of keys written at once (64 and its halves).
    void addListRows() const
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("size");
        for (const kivtest::Engine &e : m_engines.all())
            for (int size : {1, 2, 4, 5, 16, 17, 31, 32, 33, 53, 64, 65, 100})
                QTest::addRow("%s, %d keys", qPrintable(e.name), size) << e.name << size;
    }

private slots:
    void readsTheListedRowsOnce_data() { addListRows(); }
    void readsTheListedRowsOnce()
    {
        KIV_ENGINE_DB(m_engines, db);
        QFETCH(int, size);
        SqlExec *sql = nullptr;
        KIV_NO_THROW(sql = scheduled(db, engine));
        const QVector<Leg> list = listOf(size);
        QVector<Leg> read;
        KIV_NO_THROW(read = readLegs(*sql, keysOf(list)));
        const QVector<Leg> expected = scheduledOf(list);
        QCOMPARE(sorted(read), sorted(expected));
        if (db->dialect() == Dialect::SQLite) // in one statement, ordered as the texts sort
            QVERIFY(std::is_sorted(read.begin(), read.end()));
        // A shorter list after a longer one reads its own rows only.
        KIV_NO_THROW(read = readLegs(*sql, keysOf(list.mid(0, 1))));
        QCOMPARE(read, scheduledOf(list.mid(0, 1)));
    }

    void dropsTheListedRows_data() { addListRows(); }
    void dropsTheListedRows()
    {
        const KeyedText text =
            keyedText(QStringLiteral("DELETE FROM TRECHOVOO WHERE "), {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO"});
        KIV_ENGINE_DB(m_engines, db);
        QFETCH(int, size);
        const QVector<Leg> list = listOf(size);
        SqlExec *sql = nullptr;
        KIV_NO_THROW(sql = scheduled(db, engine));
        KIV_NO_THROW(inBatches(*sql, keysOf(list), text, [&](const QString &batchText, const QVariantList &params) {
            sql->write(batchText, params);
        }));
        QVector<Leg> left;
        for (const Leg &l : schedule())
            if (!list.contains(l))
                left.append(l);
        QCOMPARE(legsIn(*sql), sorted(left));
    }

    // Keys that held take-offs: the forecasts of some take-offs of a leg dropped, the same
    // leg's other take-off and the other class of a take-off kept or dropped with it.
    void dropsTheForecastsOfTakeOffs_data() { m_engines.addEngineRows(); }
    void dropsTheForecastsOfTakeOffs()
    {
        KIV_ENGINE_DB(m_engines, db);
        KIV_NO_THROW(m_engines.clear(engine));
        SqlExec sql(db);
        const QDateTime morning(QDate(2030, 6, 14), QTime(6, 45)), evening(QDate(2030, 6, 14), QTime(18, 5, 30));
        auto forecastsLeft = [&] {
            QStringList out;
            sql.read(QStringLiteral("SELECT CDCIAPPT, DTHRPLAPPT, CDCLASSEPPT FROM PREVPAXTEMP "
                                    "ORDER BY CDCIAPPT, DTHRPLAPPT, CDCLASSEPPT"),
                     {}, [&](SqlReader &r) {
                         while (r.next())
                             out << r.text(0) + QLatin1Char(' ') + r.dateTime(1).toString("HH:mm:ss") + QLatin1Char(' ')
                                        + r.text(2);
                     });
            return out.join(QStringLiteral(", "));
        };
        KIV_NO_THROW({
            SqlTransaction t(sql);
            for (const QString &cia : {QStringLiteral("AB"), QStringLiteral("'")})
                for (const QDateTime &at : {morning, evening})
                    for (const QString &cls : {QStringLiteral("C"), QStringLiteral("Y")})
                        sql.exec(QStringLiteral("INSERT INTO PREVPAXTEMP (CDFILIAL, CDCIAPPT, NRVOOPPT, CDTRECHOPPT, "
                                                "DTHRPLAPPT, CDCLASSEPPT, ORDEM, QTTOTPAXATPPT, QTPAXSBYPPT, "
                                                "IDTPPREVPPT, DTHRGERAPPT) VALUES (?, ?, '100', '01', ?, ?, '1', 80, "
                                                "2, '1', ?)"),
                                 {kBranch, cia, at, cls, morning.addDays(-1)});
            t.commit();
        });
        const KeyedText text = keyedText(QStringLiteral("DELETE FROM PREVPAXTEMP WHERE "),
                                         {"CDFILIAL", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "DTHRPLAPPT"});
        const QVector<QVariantList> keys{{kBranch, "AB", "100", "01", evening},
                                         {kBranch, "'", "100", "01", morning},
                                         {kBranch, "AB", "100", "01", evening.addSecs(1)},
                                         {kBranch, "'", "100", "01", morning}};
        KIV_NO_THROW(inBatches(sql, keys, text, [&](const QString &batchText, const QVariantList &params) {
            sql.write(batchText, params);
        }));
        QCOMPARE(forecastsLeft(), QStringLiteral("' 18:05:30 C, ' 18:05:30 Y, AB 06:45:00 C, AB 06:45:00 Y"));
    }

    // A read that fails half-way, one inside a transaction rolled back and one inside
    // another's rows: the reads after them read their own keys.
    void readsAfterFailuresAndInsideReads_data() { m_engines.addEngineRows(); }
    void readsAfterFailuresAndInsideReads()
    {
        KIV_ENGINE_DB(m_engines, db);
        SqlExec *sql = nullptr;
        KIV_NO_THROW(sql = scheduled(db, engine));
        const QVector<Leg> list = listOf(40);
        bool failed = false;
        try {
            readLegsFailingAtFirstRow(*sql, keysOf(list));
        } catch (const Error &) {
            failed = true;
        }
        QVERIFY(failed);
        QVector<Leg> read;
        KIV_NO_THROW(read = readLegs(*sql, keysOf(list.mid(2, 1))));
        QCOMPARE(read, scheduledOf(list.mid(2, 1)));

        KIV_NO_THROW({
            sql->transaction();
            read = readLegs(*sql, keysOf(list));
            sql->rollback();
        });
        QCOMPARE(sorted(read), sorted(scheduledOf(list)));
        KIV_NO_THROW(read = readLegs(*sql, keysOf(list.mid(0, 5))));
        QCOMPARE(read, sorted(scheduledOf(list.mid(0, 5))));

        // For each leg of one list, the other legs of its flight.
        const QVector<Leg> outer = scheduledOf(listOf(12));
        QVector<Leg> inner;
        KIV_NO_THROW({
            QVector<QVariantList> keys = keysOf(outer);
            const KeyedText text = keyedText(QStringLiteral("SELECT CDCIA, NRVOO, CDTRECHO FROM TRECHOVOO WHERE "),
                                             {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO"});
            inBatches(*sql, keys, text, [&](const QString &batchText, const QVariantList &params) {
                auto readOthers = [&](const QString &cia, const QString &voo, const QString &trecho) {
                    const Leg other{cia, voo, trecho == QLatin1String("01") ? "02" : "01"};
                    inner += readLegs(*sql, keysOf({other}));
                };
                // PostgreSQL's driver takes no statement while a read takes its rows.
                if (db->dialect() == Dialect::PostgreSQL) {
                    for (const QVariantList &r : sql->select(batchText, params).rows)
                        readOthers(r.at(0).toString(), r.at(1).toString(), r.at(2).toString());
                    return;
                }
                sql->read(batchText, params, [&](SqlReader &r) {
                    while (r.next())
                        readOthers(r.text(0), r.text(1), r.text(2));
                });
            });
        });
        QVector<Leg> others;
        for (const Leg &l : outer)
            others.append({l.at(0), l.at(1), l.at(2) == QLatin1String("01") ? "02" : "01"});
        QCOMPARE(sorted(inner), sorted(others));
    }

    // On SQLite the keys are found in the primary key, even where the statistics make
    // another index look better: the day's index would read every forecast of the branch's
    // days for each key.
    void sqliteSeeksEachKeyInThePrimaryKey()
    {
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = m_engines.db(QStringLiteral("sqlite")));
        SqlExec sql(db);
        KIV_NO_THROW({
            sql.exec(QStringLiteral("ANALYZE"));
            sql.exec(QStringLiteral("DELETE FROM sqlite_stat1 WHERE tbl = 'PREVPAXTEMP'"));
            sql.exec(QStringLiteral("INSERT INTO sqlite_stat1 VALUES ('PREVPAXTEMP', 'IX_PREVPAXTEMP_DIA', "
                                    "'1000000 1000000 1'), ('PREVPAXTEMP', 'sqlite_autoindex_PREVPAXTEMP_1', "
                                    "'1000000 1000000 100000 1000 1000 2 1')"));
            sql.exec(QStringLiteral("ANALYZE sqlite_schema"));
        });
        const KeyedText text = keyedText(QStringLiteral("SELECT CDCLASSEPPT FROM PREVPAXTEMP WHERE "),
                                         {"CDFILIAL", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "DTHRPLAPPT"});
        const QDateTime at(QDate(2030, 6, 14), QTime(6, 45));
        QStringList plan;
        KIV_NO_THROW(inBatches(sql, {{kBranch, "AB", "100", "01", at}, {kBranch, "AB", "200", "01", at}}, text,
                               [&](const QString &batchText, const QVariantList &params) {
                                   sql.read(QStringLiteral("EXPLAIN QUERY PLAN ") + batchText, params,
                                            [&](SqlReader &r) {
                                                while (r.next())
                                                    plan << r.text(3);
                                            });
                               }));
        KIV_NO_THROW(sql.exec(QStringLiteral("DELETE FROM sqlite_stat1")));
        const QString all = plan.join(QLatin1Char('\n'));
        QVERIFY2(!all.contains(QLatin1String("IX_PREVPAXTEMP_DIA")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("sqlite_autoindex_PREVPAXTEMP_1 (CDFILIAL=? AND CDCIAPPT=? AND "
                                            "NRVOOPPT=? AND CDTRECHOPPT=? AND DTHRPLAPPT=?)")),
                 qPrintable(all));
    }

private:
    static void readLegsFailingAtFirstRow(SqlExec &sql, const QVector<QVariantList> &keys)
    {
        const KeyedText text =
            keyedText(QStringLiteral("SELECT CDCIA FROM TRECHOVOO WHERE "), {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO"});
        inBatches(sql, keys, text, [&](const QString &batchText, const QVariantList &params) {
            sql.read(batchText, params, [&](SqlReader &r) {
                if (r.next())
                    throw Error(QStringLiteral("stop"));
            });
        });
    }
};

QTEST_GUILESS_MAIN(TestKeyedReads)
#include "tst_keyedreads.moc"
