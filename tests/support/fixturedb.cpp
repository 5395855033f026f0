#include "tests/support/fixturedb.h"
#include "framework/database/sqlexec.h"

namespace kivtest {

FixtureDb::FixtureDb()
{
    m_db = kiv::TDMDBGeral::open(m_dir.filePath(QStringLiteral("fixture.db")));
    kiv::SqlExec sql(m_db.get());
    sql.exec(QStringLiteral("CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) PRIMARY KEY, NMFILIAL VARCHAR(30))"));
    sql.exec(QStringLiteral("CREATE TABLE CIAFILI (CDFILIAL VARCHAR(4), CDCIA VARCHAR(4), IDBREAKCIA VARCHAR(1), "
                            "PRIMARY KEY (CDFILIAL, CDCIA))"));
    sql.exec(QStringLiteral("CREATE TABLE EQUIPAMENTO (CDEQUIP VARCHAR(4) PRIMARY KEY, SGEQUIP VARCHAR(10), DSEQUIP VARCHAR(30))"));
    sql.exec(QStringLiteral("CREATE TABLE EQUIPCIA (CDFILIAL VARCHAR(4), CDCIA VARCHAR(4), CDEQUIP VARCHAR(4))"));
    sql.exec(QStringLiteral("CREATE TABLE PREFIXOCIA (CDFILIAL VARCHAR(4), CDCIA VARCHAR(4), CDEQUIP VARCHAR(4), SGPREFIXO VARCHAR(10))"));
    const QList<QVariantList> branches = {{QStringLiteral("0001"), QStringLiteral("Porto Alegre")},
                                          {QStringLiteral("0002"), QStringLiteral("Guarulhos")},
                                          {QStringLiteral("0003"), QStringLiteral("Galeão")}};
    for (const QVariantList &b : branches)
        sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"), b);
    kiv::TDMDBGeral::setInstance(m_db.get());
}

FixtureDb::~FixtureDb()
{
    if (kiv::TDMDBGeral::instance() == m_db.get())
        kiv::TDMDBGeral::setInstance(nullptr);
}

} // namespace kivtest
