// kiv-bench query [--db target] [--count N]: the cost of the query component over the bare
// driver. Times N openings of qryCiafili as the screen's timer does them (close, set the
// parameters, open) against N executions of the same statement prepared once on the engine.
// Default: N = 1000 on a temporary SQLite database.
#include "bench/benchregistry.h"
#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"

#include "kiv21100/data/querytexts.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

KIV_BENCH_OPTIONS(query, "The query component against the bare driver: N openings of qryCiafili.")
{
    cl.add(QStringLiteral("db"), QStringLiteral("Database target. Default: a temporary SQLite database."),
           QStringLiteral("target"));
    cl.add(QStringLiteral("count"), QStringLiteral("Openings per measurement."), QStringLiteral("N"),
           QStringLiteral("1000"));
}

KIV_BENCH(query)
{
    QTextStream out(stdout);
    QString target = args.value(QStringLiteral("db"));
    const int count = args.intValue(QStringLiteral("count"), 1, 100000000);
    // Declared outside the try block, so the database opened inside it is closed before the
    // directory and its file are removed.
    QTemporaryDir dir;
    if (target.isEmpty())
        target = dir.filePath(QStringLiteral("bench.db"));

    try {
        auto db = kiv::TDMDBGeral::open(target);
        kiv::SchemaInstaller::ensure(*db);
        kiv::SqlExec sql(db.get());
        // a few branches and airlines, as a real branch table holds them (an existing
        // database is only read)
        const bool empty = sql.scalar(QStringLiteral("SELECT COUNT(*) AS N FROM CIAFILI")).toInt() == 0;
        // The test for an empty table sits in the loop condition, so a filled table skips the loop
        // altogether. Otherwise 4 branches times 8 airlines give 32 rows, with "S" for odd
        // airlines and "N" for even ones.
        for (int f = 1; empty && f <= 4; ++f) {
            for (int c = 1; c <= 8; ++c)
                sql.exec(QStringLiteral("INSERT INTO CIAFILI (CDFILIAL, CDCIA, IDBREAKCIA) VALUES (?, ?, ?)"),
                         {QStringLiteral("%1").arg(f, 4, 10, QLatin1Char('0')),
                          QStringLiteral("%1").arg(c, 4, 10, QLatin1Char('0')), c % 2 ? "S" : "N"});
        }
        // Pads to four digits, so 7 becomes "0007", the same form as the keys inserted above.
        auto code = [](int i) { return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')); };

        kiv::TADOIBQuery q(QStringLiteral("qryCiafili"));
        kiv21100::setupQryCiafili(q);
        q.SetConnection(db.get());
        int found = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            q.Close();
            // The parameters change at each opening, so no two neighbouring openings ask for the
            // same row. As 4 divides 8, the pairs repeat after eight turns: i = 5 asks for branch
            // 0002 and airline 0006, i = 8 is back at 0001 and 0001.
            q.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(code(1 + i % 4));
            q.ParamByName(QStringLiteral("P_CDCIA")).SetAsString(code(1 + i % 8));
            q.Open();
            // The comparison adds 0 or 1. Reading the field makes the row part of the timed work,
            // and the total is checked against the driver's below.
            found += q.FieldByName(QStringLiteral("IDBREAKCIA")).AsString() == QLatin1String("S");
        }
        // Read before the driver's statement is prepared, so that preparation counts for neither
        // side.
        const qint64 componentNs = timer.nsecsElapsed();

        QSqlQuery raw(db->database());
        raw.setForwardOnly(true);
        // The driver gets the component's own SQL with its named parameters turned into positional
        // ones. The bindings below go by position, so they rely on P_CDFILIAL standing before
        // P_CDCIA in the text, each of them once.
        if (!raw.prepare(q.SQL.join(QLatin1Char('\n'))
                             .replace(QLatin1String(":P_CDFILIAL"), QLatin1String("?"))
                             .replace(QLatin1String(":P_CDCIA"), QLatin1String("?"))))
            throw kiv::DatabaseError(raw.lastError().text());
        int rawFound = 0;
        timer.restart();
        for (int i = 0; i < count; ++i) {
            raw.bindValue(0, code(1 + i % 4));
            raw.bindValue(1, code(1 + i % 8));
            if (!raw.exec())
                throw kiv::DatabaseError(raw.lastError().text());
            // The flag is read by position here, so it has to be the first column of the
            // statement. This loop visits every row, while the component loop looks at one row per
            // opening; the totals agree as long as a pair matches at most one row with "S".
            while (raw.next())
                rawFound += raw.value(0).toString() == QLatin1String("S");
            // Releases the result but keeps the statement prepared, ready for the next bindings.
            raw.finish();
        }
        const qint64 rawNs = timer.nsecsElapsed();
        // The ratio means something only if both loops did the same work, so differing totals end
        // the run with an error instead of figures.
        if (found != rawFound)
            throw kiv::Error(QStringLiteral("the two ways found different rows"));

        out << "engine: " << kiv::dialectName(db->dialect()) << " (" << db->target().display() << ")\n";
        // Nanoseconds divided by 1,000,000 give milliseconds; divided by the count and by 1,000
        // they give microseconds per opening. 50,000,000 ns over 1,000 openings print as 50 ms and
        // 50 us each.
        out << "qryCiafili close/set/open x" << count << ": " << componentNs / 1000000.0 << " ms ("
            << double(componentNs) / count / 1000.0 << " us each)\n";
        out << "prepared statement x" << count << ":        " << rawNs / 1000000.0 << " ms ("
            << double(rawNs) / count / 1000.0 << " us each)\n";
        out << "ratio component/driver: " << QString::number(double(componentNs) / double(rawNs), 'f', 2) << '\n';
    } catch (const kiv::Error &e) {
        out << "kiv-bench query: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
