// kiv-seed --db <target> [--reset] [--flights N] [--days D] [--seed S] [--demo-password P]
//          [--today YYYY-MM-DD]
#include "framework/core/commandline.h"
#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/existingdatabase.h"
#include "schema/seed/fbcreate.h"
#include "schema/seed/seeder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

// Checks the options first, then prepares the folder and file of an embedded database, opens the
// target and hands it to the seeder; the summary goes to stdout. A refusal to overwrite data and
// the errors caught below go to stderr with exit code 1, so a script can tell them from the 0 of a
// finished run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kiv-seed"));
    kiv::CommandLine cl(QStringLiteral("kiv-seed"),
                        QStringLiteral("Creates the schema when missing and fills the database with demo data.\n"
                                       "A database that holds data is refused unless --reset is given."));
    cl.add(QStringLiteral("db"),
           QStringLiteral("Database target (file path, firebird://..., postgresql://...). Required."),
           QStringLiteral("target"));
    cl.addFlag(QStringLiteral("reset"), QStringLiteral("Empty a database that holds data before filling it."));
    cl.add(QStringLiteral("flights"), QStringLiteral("About this many flight legs operating per day."),
           QStringLiteral("N"), QStringLiteral("40"));
    cl.add(QStringLiteral("days"), QStringLiteral("Days of the period around today."), QStringLiteral("D"),
           QStringLiteral("7"));
    cl.add(QStringLiteral("seed"), QStringLiteral("Seed of the generator."), QStringLiteral("S"), QStringLiteral("1"));
    cl.add(QStringLiteral("demo-password"), QStringLiteral("Password of the operator DEMO."), QStringLiteral("P"),
           QStringLiteral("demo"));
    cl.add(QStringLiteral("today"), QStringLiteral("The day the period is centred on. Default: today."),
           QStringLiteral("YYYY-MM-DD"));
    cl.process(app.arguments());
    cl.require(QStringLiteral("db"));

    kivseed::SeedOptions options;
    // Each number is read with its allowed range. The lower bound of one day also matters for the
    // summary, which divides by the number of days.
    options.flightsPerDay = cl.intValue(QStringLiteral("flights"), 1, 100000);
    options.days = cl.intValue(QStringLiteral("days"), 1, 3650);
    options.seed = static_cast<quint32>(cl.intValue(QStringLiteral("seed"), 0, 2147483647));
    options.demoPassword = cl.value(QStringLiteral("demo-password"));
    if (cl.isSet(QStringLiteral("today"))) {
        // fromString() answers an invalid date for text such as 2004-02-30, so the test catches
        // impossible days as well as wrong formats.
        options.today = QDate::fromString(cl.value(QStringLiteral("today")), Qt::ISODate);
        if (!options.today.isValid())
            cl.refuse(
                QStringLiteral("--today takes a date YYYY-MM-DD, not '%1'.").arg(cl.value(QStringLiteral("today"))));
    }

    QTextStream err(stderr);
    QTextStream out(stdout);
    try {
        QElapsedTimer timer;
        timer.start();
        const kiv::DbTarget target = kiv::DbTarget::parse(cl.value(QStringLiteral("db")));
        // The embedded engines keep the database in a file of this machine; its folder is made here.
        const bool embedded = target.dialect == kiv::Dialect::SQLite || kiv::isEmbeddedFirebird(target);
        // A SQLite database named :memory: has no file and so no folder to make; server targets
        // skip the whole block.
        if (embedded && target.database != QLatin1String(":memory:")) {
            const QString folder = QFileInfo(target.database).absolutePath();
            // mkpath() also succeeds when the folder is already there, so repeated runs pass.
            if (!QDir().mkpath(folder))
                throw kiv::Error(QStringLiteral("the folder %1 cannot be created.").arg(folder));
            // An embedded Firebird file that does not exist yet is created; a server's must exist.
            if (kiv::isEmbeddedFirebird(target) && !QFileInfo::exists(target.database))
                kivseed::createFirebirdDatabase(target);
        }
        auto db = kiv::TDMDBGeral::open(target);
        // With --reset the test is not made at all. Seeding empties the schema's tables in any
        // case, so this refusal is what keeps existing rows from being deleted.
        if (!cl.isSet(QStringLiteral("reset")) && kivseed::holdsData(*db)) {
            err << "kiv-seed: " << target.display()
                << " already holds data; give --reset to replace it with the demo data.\n";
            return 1;
        }
        // Installs the schema where needed, then deletes and refills the tables in one
        // transaction.
        const kivseed::SeedReport r = kivseed::seed(*db, options);
        // legDays counts a leg once for each day it operates, so 287 leg-days over 7 days print as
        // 41.0; the cast to double keeps the decimal that integer division would drop.
        out << "seeded " << target.display() << ": " << r.legs << " scheduled legs (TRECHOVOO rows), "
            << QString::number(double(r.legDays) / r.days, 'f', 1) << " legs operating per day over " << r.days
            << " days (" << r.legsToday << " on " << options.today.toString(Qt::ISODate) << "), " << r.plans
            << " plans (" << r.planClasses << " class rows), " << r.deliveries << " deliveries in " << timer.elapsed()
            << " ms\n";
    } catch (const kiv::Error &e) {
        err << "kiv-seed: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
