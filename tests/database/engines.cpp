/*
 * Creates, opens and removes the databases that tests use on each engine. The constructor settles
 * which engines can be used and notes a reason for the others. An engine's main database is made
 * on the first request for its target; `db` opens it, installs the schema and keeps the connection
 * for later calls. Databases made on a server are recorded and dropped by the destructor, while
 * file databases disappear with the temporary folder. Only `db` checks availability, so callers of
 * the other methods that reach a database ask `why` first.
 */
#include "engines.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"
#include "schema/seed/fbcreate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <algorithm>

namespace kivtest {

namespace {
// A name of our own making for a test database: prefix, process and a random part.
QString uniqueName()
{
    // Process 4711 gets "kivt_4711_" and eight hex digits; the random part keeps apart databases
    // of one process, and equal process numbers on different machines.
    return QStringLiteral("kivt_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
}

// PostgreSQL has no bound form for CREATE/DROP DATABASE; the name is ours and quoted.
void postgresAdmin(const kiv::DbTarget &server, const QString &verb, const QString &name)
{
    // Connects through an existing database, since PostgreSQL cannot drop the one a connection is
    // using.
    auto admin = kiv::TDMDBGeral::open(server);
    QSqlQuery q(admin->database());
    const QString quoted = admin->database().driver()->escapeIdentifier(name, QSqlDriver::TableName);
    if (!q.exec(verb + QLatin1Char(' ') + quoted))
        throw kiv::DatabaseError(kiv::TDMDBGeral::errorText(q.lastError()));
}
} // namespace

Engines::Engines()
{
    m_engines << Engine{QStringLiteral("sqlite"), QString(), QString()};

    Engine embedded{QStringLiteral("firebird-embedded"), QString(), QString()};
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        embedded.why = QStringLiteral("Qt's Firebird driver is not installed");
    } else {
        // An installed driver does not prove that the embedded engine works, so a probe database
        // is really created.
        try {
            kivseed::createFirebirdDatabase(
                kiv::DbTarget::parse(QStringLiteral("firebird://") + m_dir.filePath("probe.fdb")));
        } catch (const kiv::Error &e) {
            embedded.why = QStringLiteral("embedded Firebird is not available: ") + e.text();
        }
    }
    m_engines << embedded;

    // For server engines only the variable is checked; an unreachable server shows up when its
    // first database is made.
    const QString fb = qEnvironmentVariable("KIV_TEST_FIREBIRD");
    m_engines << Engine{QStringLiteral("firebird"), fb,
                        fb.isEmpty() ? QStringLiteral("KIV_TEST_FIREBIRD is not set") : QString()};
    const QString pg = qEnvironmentVariable("KIV_TEST_POSTGRES");
    m_engines << Engine{QStringLiteral("postgresql"), pg,
                        pg.isEmpty() ? QStringLiteral("KIV_TEST_POSTGRES is not set") : QString()};
}

Engines::~Engines()
{
    // Connections close first, because a database in use cannot be dropped. Those from
    // `openAnother` belong to their callers and must be gone by now.
    m_open.clear();
    for (const kiv::DbTarget &t : m_serverDatabases) {
        // Caught per database, so one failure neither stops the remaining drops nor leaves the
        // destructor as an exception.
        try {
            if (t.dialect == kiv::Dialect::Firebird) {
                kivseed::dropFirebirdDatabase(t);
            } else {
                kiv::DbTarget server = kiv::DbTarget::parse(engine(QStringLiteral("postgresql")).server);
                postgresAdmin(server, QStringLiteral("DROP DATABASE IF EXISTS"), t.database);
            }
        } catch (const kiv::Error &e) {
            qWarning("could not remove the test database %s: %s", qPrintable(t.display()), qPrintable(e.text()));
        }
    }
}

const Engine &Engines::engine(const QString &name) const
{
    for (const Engine &e : m_engines) {
        if (e.name == name)
            return e;
    }
    qFatal("unknown engine %s", qPrintable(name));
}

QString Engines::why(const QString &name) const { return engine(name).why; }

void Engines::addEngineRows() const
{
    QTest::addColumn<QString>("engine");
    // Absent engines get a row too, so that they appear as skipped.
    for (const Engine &e : m_engines)
        QTest::newRow(qPrintable(e.name)) << e.name;
}

kiv::DbTarget Engines::makeDatabase(const Engine &e)
{
    const QString name = QStringLiteral("%1-%2").arg(e.name).arg(++m_made);
    if (e.name == QLatin1String("sqlite"))
        return kiv::DbTarget::parse(m_dir.filePath(name + QStringLiteral(".db")));
    if (e.name == QLatin1String("firebird-embedded")) {
        kiv::DbTarget t =
            kiv::DbTarget::parse(QStringLiteral("firebird://") + m_dir.filePath(name + QStringLiteral(".fdb")));
        kivseed::createFirebirdDatabase(t);
        return t;
    }
    kiv::DbTarget t = kiv::DbTarget::parse(e.server);
    if (t.dialect == kiv::Dialect::Firebird) {
        // next to the server's test database, in a folder the server may write
        t.database = QFileInfo(t.database).path() + QLatin1Char('/') + uniqueName() + QStringLiteral(".fdb");
        kivseed::createFirebirdDatabase(t);
    } else {
        // Copied before the name changes: the administrative connection needs the database that
        // already exists.
        const kiv::DbTarget server = t;
        t.database = uniqueName();
        postgresAdmin(server, QStringLiteral("CREATE DATABASE"), t.database);
    }
    // Reached only when creation succeeded, so the destructor has no drop to try for a failed one.
    m_serverDatabases << t;
    return t;
}

kiv::DbTarget Engines::target(const QString &name)
{
    // Looked up first because the arguments of `emplace` are evaluated in any case: calling it
    // directly would make a new database each time.
    auto it = m_main.find(name);
    if (it == m_main.end())
        it = m_main.emplace(name, makeDatabase(engine(name))).first;
    return it->second;
}

kiv::TDMDBGeral *Engines::db(const QString &name)
{
    if (!why(name).isEmpty())
        return nullptr;
    auto it = m_open.find(name);
    if (it != m_open.end())
        return it->second.get();
    auto db = kiv::TDMDBGeral::open(target(name), QStringLiteral("test-") + name);
    // Runs before the connection is stored, so a failed installation is tried again on the next
    // call.
    kiv::SchemaInstaller::ensure(*db);
    return m_open.emplace(name, std::move(db)).first->second.get();
}

std::unique_ptr<kiv::TDMDBGeral> Engines::openAnother(const QString &name)
{
    // Installs no schema; that is there only once `db` has run for this engine.
    return kiv::TDMDBGeral::open(target(name), QStringLiteral("test-%1-other-%2").arg(name).arg(++m_made));
}

kiv::DbTarget Engines::freshDatabase(const QString &name) { return makeDatabase(engine(name)); }

void Engines::clear(const QString &name)
{
    kiv::TDMDBGeral *conn = db(name);
    QStringList tables = kiv::SchemaInstaller::tables(conn->dialect());
    // Reversed so that rows go before the rows they refer to.
    std::reverse(tables.begin(), tables.end());
    kiv::SqlExec sql(conn);
    for (const QString &t : tables)
        sql.exec(QStringLiteral("DELETE FROM %1").arg(t)); // the schema's own table names
}

} // namespace kivtest
