// kiv-seed --db <target> [--flights N] [--days D] [--seed S] [--demo-password P] [--today YYYY-MM-DD]
#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"
#include "schema/seed/fbcreate.h"
#include "schema/seed/seeder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kiv-seed"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the schema when missing and fills the database with demo data."));
    parser.addHelpOption();
    const QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("Database target (file path, firebird://..., postgresql://...)."), QStringLiteral("target"));
    const QCommandLineOption flightsOpt(QStringLiteral("flights"), QStringLiteral("About this many flight legs per day (default 40)."), QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption daysOpt(QStringLiteral("days"), QStringLiteral("Days of the period around today (default 7)."), QStringLiteral("D"), QStringLiteral("7"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the generator (default 1)."), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption pwOpt(QStringLiteral("demo-password"), QStringLiteral("Password of the operator DEMO (default demo)."), QStringLiteral("P"), QStringLiteral("demo"));
    const QCommandLineOption todayOpt(QStringLiteral("today"), QStringLiteral("The day the period is centred on (default: today)."), QStringLiteral("YYYY-MM-DD"));
    parser.addOptions({dbOpt, flightsOpt, daysOpt, seedOpt, pwOpt, todayOpt});
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    if (!parser.isSet(dbOpt)) {
        err << "kiv-seed: --db <target> is required\n";
        return 2;
    }
    kivseed::SeedOptions options;
    bool ok1 = false, ok2 = false, ok3 = false;
    options.flightsPerDay = parser.value(flightsOpt).toInt(&ok1);
    options.days = parser.value(daysOpt).toInt(&ok2);
    options.seed = parser.value(seedOpt).toUInt(&ok3);
    options.demoPassword = parser.value(pwOpt);
    if (!ok1 || !ok2 || !ok3 || options.flightsPerDay < 1 || options.days < 1) {
        err << "kiv-seed: --flights, --days and --seed take positive whole numbers\n";
        return 2;
    }
    if (parser.isSet(todayOpt)) {
        options.today = QDate::fromString(parser.value(todayOpt), Qt::ISODate);
        if (!options.today.isValid()) {
            err << "kiv-seed: --today takes a date YYYY-MM-DD\n";
            return 2;
        }
    }
    try {
        QElapsedTimer timer;
        timer.start();
        const kiv::DbTarget target = kiv::DbTarget::parse(parser.value(dbOpt));
        // An embedded Firebird file that does not exist yet is created; a server's must exist.
        if (target.dialect == kiv::Dialect::Firebird && target.host.isEmpty() && !QFileInfo::exists(target.database))
            kivseed::createFirebirdDatabase(target);
        auto db = kiv::TDMDBGeral::open(target);
        const kivseed::SeedReport r = kivseed::seed(*db, options);
        out << "seeded " << db->target().display() << ": " << r.legs << " legs, " << r.plans << " plans ("
            << r.planClasses << " class rows), " << r.deliveries << " deliveries in " << timer.elapsed() << " ms\n";
    } catch (const kiv::Error &e) {
        err << "kiv-seed: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
