#pragma once
// A throw-away SQLite database with the few reference rows a screen test reads directly,
// installed as the process-wide data module.
#include "framework/database/dmdbgeral.h"

#include <QTemporaryDir>
#include <memory>

namespace kivtest {

class FixtureDb {
public:
    FixtureDb();   // branches 0001 "Porto Alegre", 0002 "Guarulhos", 0003 "Galeão"
    ~FixtureDb();
    kiv::TDMDBGeral &db() { return *m_db; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kiv::TDMDBGeral> m_db;
};

} // namespace kivtest
