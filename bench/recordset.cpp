// kiv-bench recordset [--rows N,...]: load and delta export of a record set. For each size: the
// time of parsing the JSON text, then of loading the parsed packet into a declared set in two
// steps (decoded into a packet of values, then loaded) and straight (the JSON rows decoded into
// the set's storage, as the screen loads what the server sends), median and spread of nine
// runs; the memory the set holds per row against the packet's JSON size per row, and the cost
// of posting and exporting 1,000 changes (or one per row for smaller sets).
#include "framework/recordset/recordset.h"
#include "bench/benchregistry.h"
#include "bench/stats.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <malloc.h>

namespace {

using kiv::FieldType;

// One field of the layout. makePacket() and declare() both walk the same table, so the packet and
// the set agree on names, types, sizes and order.
struct Column {
    const char *name;
    FieldType type;
    int size;
};

// The forecast layout: sixteen fields, texts, quantities and a date.
const Column kColumns[] = {{"ORDEM", FieldType::String, 1},         {"CDCIAPPT", FieldType::String, 4},
                           {"NRVOOPPT", FieldType::String, 5},      {"CDTRECHOPPT", FieldType::String, 4},
                           {"CDCLASSEPPT", FieldType::String, 4},   {"QTPAXSBYPPT", FieldType::Float, 0},
                           {"QTTOTPAXATPPT", FieldType::Float, 0},  {"DTHRPLAPPT", FieldType::DateTime, 0},
                           {"SGCLASSE", FieldType::String, 5},      {"DSEQUIP", FieldType::String, 30},
                           {"IDTPPREVPPT", FieldType::String, 1},   {"CDEQUIPPPT", FieldType::String, 4},
                           {"SGPREFIXOPPT", FieldType::String, 10}, {"SGEQUIP", FieldType::String, 10},
                           {"IDTPGERPPT", FieldType::String, 1},    {"CDFILIAL", FieldType::String, 4}};

// Every value is computed from the row number and a fixed date, so a given size yields the same
// packet on each run.
kiv::DataPacket makePacket(int rows)
{
    kiv::DataPacket p;
    for (const Column &c : kColumns)
        p.fields.append({QString::fromLatin1(c.name), c.type, c.size});
    const QDateTime plan(QDate(2004, 3, 5), QTime(6, 45));
    for (int r = 0; r < rows; ++r) {
        // Values are matched to fields by position and must follow the order of kColumns. Row
        // 1000, for example, gets ORDEM "1", flight 1333, class "Y1" and 06:45 plus 1,000 minutes,
        // which is 23:25 the same day. Three neighbouring rows share a flight number, and the
        // times start over after 1,440 rows.
        p.rows.append({QString::number(r % 9), QStringLiteral("0001"), QString::number(1000 + r / 3),
                       QStringLiteral("01"), QStringLiteral("Y%1").arg(r % 3), double(r % 7), double(100 + r % 50),
                       plan.addSecs(60 * (r % 1440)), QStringLiteral("Econ"), QStringLiteral("Boeing 737-800 Geração"),
                       QStringLiteral("1"), QStringLiteral("B738"), QStringLiteral("PR-GT%1").arg(r % 100),
                       QStringLiteral("738"), QStringLiteral("A"), QStringLiteral("0001")});
    }
    return p;
}

void declare(kiv::TClientDataSet &ds)
{
    for (const Column &c : kColumns)
        ds.AddField(kiv::FieldDef::of(QString::fromLatin1(c.name), c.type, c.size));
}

// The C library's count of allocated bytes for the whole process, so only the difference between
// two readings says something about one object.
size_t heapInUse() { return mallinfo2().uordblks; }

} // namespace

KIV_BENCH_OPTIONS(recordset, "Record sets of the forecast layout: decoding, loading, memory, changes and deltas.")
{
    cl.add(QStringLiteral("rows"), QStringLiteral("Sizes measured, rows, separated by commas."),
           QStringLiteral("N,..."), QStringLiteral("1000,10000"));
}

KIV_BENCH(recordset)
{
    QTextStream out(stdout);
    const QList<int> sizes = kivbench::sizeList(args.value(QStringLiteral("rows")));
    if (sizes.isEmpty())
        args.refuse(QStringLiteral("--rows takes positive whole numbers separated by commas."));

    constexpr int kRuns = 9;
    out << "record set: 16 fields (forecast layout); times are the median (10th-90th percentile) of " << kRuns
        << " runs\n";
    for (const int rows : sizes) {
        const QByteArray json = QJsonDocument(makePacket(rows).toJson()).toJson(QJsonDocument::Compact);

        QJsonObject parsed;
        const kivbench::Sample parse =
            kivbench::timeRounds(kRuns, [&] { parsed = QJsonDocument::fromJson(json).object(); });

        kiv::DataPacket decoded;
        const kivbench::Sample decode =
            kivbench::timeRounds(kRuns, [&] { decoded = kiv::DataPacket::fromJson(parsed); });
        kiv::TClientDataSet ds(QStringLiteral("cdsBench"));
        declare(ds);
        const kivbench::Sample load = kivbench::timeRounds(kRuns, [&] { ds.SetData(decoded); });
        const kivbench::Sample straight =
            kivbench::timeRounds(kRuns, [&] { ds.SetData(kiv::DataPacket::fromWire(parsed)); });
        decoded = kiv::DataPacket();

        // Memory held by the loaded set alone: load the text afresh, then drop the packet.
        ds.Close();
        parsed = QJsonObject();
        const size_t before = heapInUse();
        ds.SetData(kiv::DataPacket::fromWire(QJsonDocument::fromJson(json).object()));
        const double heldPerRow = double(heapInUse() - before) / rows;

        // Post and export: one field of every tenth-but-evenly-spread row, up to 1,000 changes.
        const int changes = std::min(rows, 1000);
        const int step = rows / changes;
        kiv::TField *pax = ds.FieldByName(QStringLiteral("QTTOTPAXATPPT"));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < changes; ++i) {
            ds.SetRecNo(1 + i * step);
            ds.Edit();
            pax->SetValue(pax->AsFloat() + 1);
            ds.Post();
        }
        const double post = t.nsecsElapsed() / 1e9;
        int exported = 0;
        const kivbench::Sample delta = kivbench::timeRounds(kRuns, [&] { exported = int(ds.Delta().changes.size()); });
        QByteArray deltaJson;
        const kivbench::Sample deltaText = kivbench::timeRounds(
            kRuns, [&] { deltaJson = QJsonDocument(ds.Delta().toJson()).toJson(QJsonDocument::Compact); });
        if (ds.ChangeCount() != changes || exported != changes)
            out << "unexpected change count " << ds.ChangeCount() << '\n';

        const double jsonPerRow = double(json.size()) / rows;
        const double twoSteps = decode.median() + load.median();
        out << QStringLiteral("%1 rows: parse %2 ms; decode %3 ms + load %4 ms = %5 ms; straight %6 ms (%7 rows/s): "
                              "%8 of the two steps\n")
                   .arg(rows)
                   .arg(parse.text(2))
                   .arg(decode.text(2))
                   .arg(load.text(2))
                   .arg(twoSteps, 0, 'f', 2)
                   .arg(straight.text(2))
                   .arg(qRound64(rows / straight.median() * 1000))
                   .arg(kivbench::ratioText(straight.median(), twoSteps));
        out << QStringLiteral("  memory: %1 B held per row against %2 JSON B per row: %3\n")
                   .arg(heldPerRow, 0, 'f', 0)
                   .arg(jsonPerRow, 0, 'f', 0)
                   .arg(kivbench::ratioText(heldPerRow, jsonPerRow));
        out << QStringLiteral("  %1 changes: post %2 changes/s, delta %3 ms, delta with JSON text %4 ms\n")
                   .arg(changes)
                   .arg(qRound64(changes / post))
                   .arg(delta.text(2))
                   .arg(deltaText.text(2));
        out.flush();
    }
    out << "parse: JSON text to Qt's JSON values; decode: JSON values to a packet of values; load: that packet\n"
           "into the set (validation, conversion); straight: the JSON values into the set at once;\n"
           "held: heap the loaded set keeps per row; post: Edit, SetValue, Post of one row;\n"
           "delta: the change log as a delta packet; delta json: the same, then to compact JSON text.\n";
    return 0;
}
