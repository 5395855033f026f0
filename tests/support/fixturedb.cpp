/*
 * Creates a SQLite file in the object's own temporary directory, installs the schema and three
 * branches, and publishes the result as the process-wide instance until destruction.
 */
#include "tests/support/fixturedb.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"

namespace kivtest {

FixtureDb::FixtureDb()
{
    m_db = kiv::TDMDBGeral::open(m_dir.filePath(QStringLiteral("fixture.db")));
    kiv::SchemaInstaller::install(*m_db); // the suite's whole schema, empty
    kiv::SqlExec sql(m_db.get());
    const QList<QVariantList> branches = {{QStringLiteral("0001"), QStringLiteral("Porto Alegre")},
                                          {QStringLiteral("0002"), QStringLiteral("Guarulhos")},
                                          {QStringLiteral("0003"), QStringLiteral("Galeão")}};
    for (const QVariantList &b : branches)
        sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"), b);
    kiv::TDMDBGeral::setInstance(m_db.get());
}

void FixtureDb::exec(const QString &statement, const QVariantList &values)
{
    kiv::SqlExec(m_db.get()).exec(statement, values);
}

FixtureDb::~FixtureDb()
{
    // Withdraws the instance only while it is still this database, so one set later by other code
    // stays. This body runs before m_db is destroyed, so no dangling pointer is left behind.
    if (kiv::TDMDBGeral::instance() == m_db.get())
        kiv::TDMDBGeral::setInstance(nullptr);
}

} // namespace kivtest
