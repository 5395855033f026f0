#pragma once
// A throw-away SQLite database with the suite's schema and three branches, installed as the
// process-wide data module. Tests add the rows they read through sql().
#include "framework/database/dmdbgeral.h"

#include <QTemporaryDir>
#include <memory>

namespace kivtest {

class FixtureDb {
public:
    FixtureDb(); // branches 0001 "Porto Alegre", 0002 "Guarulhos", 0003 "Galeão"
    ~FixtureDb();
    kiv::TDMDBGeral &db() { return *m_db; }
    // Runs a statement with bound values on the fixture.
    void exec(const QString &statement, const QVariantList &values = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kiv::TDMDBGeral> m_db;
};

} // namespace kivtest
